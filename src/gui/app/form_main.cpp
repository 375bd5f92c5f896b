#include "gui/app/form_main.h"

#include "core/app/web_links.h"
#include "core/ini/ini_file.h"
#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "core/settings/param_builders.h"
#include "gui/app/app_icon.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"
#include "gui/settings/settings_panel.h"
#include "gui/windows/window_support.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {
// Hints stay up this long, long enough to read the longer ones.
constexpr int kHintDuration = 6000;
// The first size of the window, when the screen has room for it.
constexpr QSize kFirstSize(998, 712);
// Before a window is shown its frame is not known: room for a title bar and a thin border.
constexpr QMargins kFrameEstimate(4, 30, 4, 4);

void setHintDuration(QWidget *window)
{
    window->setToolTipDuration(kHintDuration);
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->setToolTipDuration(kHintDuration);
}
} // namespace

TFormMain::TFormMain(QWidget *parent)
    : TFormMain(TFormMainOptions{}, parent)
{}

TFormMain::TFormMain(const TFormMainOptions &options, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"FormMain"_s);
    m_services = &TUiServices::standard();
    m_saveOnClose = options.SaveOnClose;
    m_analyser = [](const QString &file, TFileAnalysis mode, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeFile(file, mode, vfi, p);
    };
    m_ffmpegAnalyser = [](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeWithFFmpegCached(file, vfi, p);
    };
    m_model = new TFileListModel(m_strings, this);
    createActions();
    createFileList();
    createMenus();
    createToolBar();
    createSettingsPanel();
    createTray();
    connectSettingsControls();

    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(200);
    connect(&m_selectionTimer, &QTimer::timeout, this, &TFormMain::onSelectionTimer);

    formCreate(options);
}

TFormMain::~TFormMain()
{
    qDeleteAll(m_addQueue);
}

QAction *TFormMain::makeAction(const char16_t *name, const QKeySequence &shortcut)
{
    auto *a = new QAction(this);
    const QString n = QString::fromUtf16(name);
    a->setObjectName(n);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    addAction(a); // shortcuts work while the menus are closed
    actions.insert(n, a);
    return a;
}

void TFormMain::createActions()
{
    auto on = [this](QAction *a, auto fn) { connect(a, &QAction::triggered, this, fn); };
    // Actions whose windows are built elsewhere: they emit the window's signal.
    on(makeAction(u"actConvert", QKeySequence(u"Ctrl+E"_s)), [this] { Q_EMIT convertRequested(); });
    on(makeAction(u"actSaveBat"), [this] { Q_EMIT saveBatRequested(); });
    on(makeAction(u"actShowOptions", QKeySequence(Qt::Key_F12)), [this] { Q_EMIT showOptionsRequested(); });
    on(makeAction(u"actShowProgressWindow", QKeySequence(Qt::Key_F8)),
       [this] { Q_EMIT showProgressWindowRequested(); });
    on(makeAction(u"actShowHideFileInfo", QKeySequence(Qt::Key_F10)), [this] {
        // With rows but no selection the first row is selected, so the window has a file to show.
        if (m_model->rowCount() > 0 && !IsValidRowIndex(selectedRow()))
            m_view->selectRow(0);
        Q_EMIT showHideFileInfoRequested();
    });
    on(makeAction(u"actShowHideFormErrors", QKeySequence(Qt::Key_F11)),
       [this] { Q_EMIT showHideFormErrorsRequested(); });
    on(makeAction(u"actShowCmdLine", QKeySequence(Qt::Key_F2)), [this] { Q_EMIT showCmdLineRequested(); });
    on(makeAction(u"actToolsInfo", QKeySequence(u"Ctrl+Shift+I"_s)), [this] { Q_EMIT toolsInfoRequested(); });
    on(makeAction(u"actCheckUpdate", QKeySequence(u"Ctrl+Shift+U"_s)), [this] { Q_EMIT checkUpdateRequested(); });
    on(makeAction(u"actAbout", QKeySequence(u"Ctrl+Shift+F1"_s)), [this] { Q_EMIT aboutRequested(); });

    auto open = [this](const char16_t *url) { OpenWebPage(this, QUrl(QString::fromUtf16(url)), *m_services); };
    on(makeAction(u"actHelp", QKeySequence(Qt::Key_F1)), [open] { open(WebHelpPage); });
    on(makeAction(u"actGoToHomePage"), [open] { open(WebHomePage); });
    on(makeAction(u"actGoToDonation"), [open] { open(WebDonationPage); });
    on(makeAction(u"actGoToFacebook"), [open] { open(WebFacebookPage); });
    on(makeAction(u"actGoToTwitter"), [open] { open(WebTwitterPage); });
    actions[u"actGoToFacebook"_s]->setText(u"Facebook"_s);
    actions[u"actGoToTwitter"_s]->setText(u"Twitter"_s);

    QAction *top = makeAction(u"actStayOnTop");
    top->setCheckable(true);
    on(top, [this](bool checked) { setStayOnTop(checked); });
    on(makeAction(u"actMinimizeToTray", QKeySequence(u"Ctrl+Shift+M"_s)), [this] {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            ti->show();
            hide();
        } else {
            showMinimized();
        }
    });
    on(makeAction(u"actShowHideMainWindow"), [this] { showHideMainWindow(); });
    on(makeAction(u"actEsc", QKeySequence(Qt::Key_Escape)), [this] {
        if (m_params.EscExit && !m_conversionInProgress)
            close();
    });
    on(makeAction(u"actExit"), [this] { close(); });
    QAction *bottom = makeAction(u"actShowHideBottomPanel");
    bottom->setCheckable(true);
    bottom->setChecked(true);

    // File list, profiles, encoder settings and output folder; their handlers live beside their parts.
    for (const char16_t *name : {u"actAddFiles",
                                 u"actAddFolder",
                                 u"actRemoveChecked",
                                 u"actClearFileList",
                                 u"actCheckAll",
                                 u"actUncheckAll",
                                 u"actInvertSelection",
                                 u"actCheckSelected",
                                 u"actUncheckSelected",
                                 u"actLoadFileList",
                                 u"actSaveFileList",
                                 u"actExploreDirectory",
                                 u"actLoadProfile",
                                 u"actSaveProfile",
                                 u"actLoadSelectedProfile",
                                 u"actSetDefaultEncoderSettings",
                                 u"actBrowseOutDir",
                                 u"actExploreOutDir",
                                 u"actCopyVideoSettings_Avi",
                                 u"actPasteVideoSettings_Avi",
                                 u"actDefaultVideoSettings_Avi",
                                 u"actCopyVideoSettings_Mpg",
                                 u"actPasteVideoSettings_Mpg",
                                 u"actDefaultVideoSettings_Mpg",
                                 u"actCopyVideoSettings_Mp4",
                                 u"actPasteVideoSettings_Mp4",
                                 u"actDefaultVideoSettings_Mp4",
                                 u"actCopyAudioSettings",
                                 u"actPasteAudioSettings",
                                 u"actDefaultAudioSettings",
                                 u"actCopyAdvancedSettings",
                                 u"actPasteAdvancedSettings",
                                 u"actDefaultAdvancedSettings"})
        makeAction(name);
    const QList<QPair<const char16_t *, QKeySequence>> keys = {
        {u"actAddFiles", QKeySequence(u"Ctrl+O"_s)},           {u"actAddFolder", QKeySequence(u"Ctrl+F"_s)},
        {u"actCheckAll", QKeySequence(u"Ctrl+A"_s)},           {u"actInvertSelection", QKeySequence(u"Ctrl+I"_s)},
        {u"actLoadFileList", QKeySequence(u"Ctrl+Shift+O"_s)}, {u"actSaveFileList", QKeySequence(u"Ctrl+Shift+S"_s)},
        {u"actLoadProfile", QKeySequence(u"Ctrl+P"_s)},        {u"actSaveProfile", QKeySequence(u"Ctrl+S"_s)}};
    for (const auto &[name, key] : keys)
        actions[QString::fromUtf16(name)]->setShortcut(key);
    for (const char16_t *paste : {u"actPasteVideoSettings_Avi", u"actPasteVideoSettings_Mpg",
                                  u"actPasteVideoSettings_Mp4", u"actPasteAudioSettings", u"actPasteAdvancedSettings"})
        actions[QString::fromUtf16(paste)]->setEnabled(false);

    // One visibility toggle per column that may be hidden.
    for (int c = 0; c < FileListColumnCount; ++c) {
        if (c == colActive || c == colFileName)
            continue;
        const QString name = ColumnVisibleActionName(c);
        QAction *a = new QAction(this);
        a->setObjectName(name);
        a->setCheckable(true);
        actions.insert(name, a);
        connect(a, &QAction::triggered, this, [this, c](bool checked) {
            setColumnShown(c, checked);
            m_view->footer()->update();
        });
    }
}

void TFormMain::createMenus()
{
    auto add = [this](QMenu *menu, std::initializer_list<const char16_t *> names) {
        for (const char16_t *n : names) {
            if (n == nullptr)
                menu->addSeparator();
            else
                menu->addAction(actions.value(QString::fromUtf16(n)));
        }
    };
    auto columnsMenu = [this](const char16_t *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromUtf16(name));
        for (int c = 0; c < FileListColumnCount; ++c)
            if (c != colActive && c != colFileName)
                m->addAction(actions.value(ColumnVisibleActionName(c)));
        connect(m, &QMenu::aboutToShow, this, &TFormMain::InitColVisibleActions);
        return m;
    };

    mnuFile = menuBar()->addMenu(QString());
    mnuFile->setObjectName(u"mnuFile"_s);
    add(mnuFile, {u"actConvert", nullptr, u"actSaveBat", nullptr, u"actShowOptions", u"actStayOnTop", nullptr,
                  u"actMinimizeToTray", u"actExit"});
    mnuView = menuBar()->addMenu(QString());
    mnuView->setObjectName(u"mnuView"_s);
    add(mnuView, {u"actShowProgressWindow", u"actShowHideFileInfo", nullptr, u"actShowHideFormErrors", nullptr});
    mnuColumnsMenu = columnsMenu(u"mnuColumnsMenu");
    mnuView->addMenu(mnuColumnsMenu);
    mnuFileList = menuBar()->addMenu(QString());
    mnuFileList->setObjectName(u"mnuFileList"_s);
    add(mnuFileList,
        {u"actAddFiles", u"actAddFolder", u"actRemoveChecked", u"actClearFileList", nullptr, u"actCheckAll",
         u"actUncheckAll", u"actInvertSelection", u"actCheckSelected", u"actUncheckSelected", nullptr,
         u"actLoadFileList", u"actSaveFileList", nullptr, u"actExploreDirectory"});
    mnuEncoder = menuBar()->addMenu(QString());
    mnuEncoder->setObjectName(u"mnuEncoder"_s);
    add(mnuEncoder, {u"actLoadProfile",
                     u"actSaveProfile",
                     nullptr,
                     u"actSetDefaultEncoderSettings",
                     nullptr,
                     u"actCopyVideoSettings_Avi",
                     u"actPasteVideoSettings_Avi",
                     u"actDefaultVideoSettings_Avi",
                     nullptr,
                     u"actCopyVideoSettings_Mpg",
                     u"actPasteVideoSettings_Mpg",
                     u"actDefaultVideoSettings_Mpg",
                     nullptr,
                     u"actCopyVideoSettings_Mp4",
                     u"actPasteVideoSettings_Mp4",
                     u"actDefaultVideoSettings_Mp4",
                     nullptr,
                     u"actCopyAudioSettings",
                     u"actPasteAudioSettings",
                     u"actDefaultAudioSettings",
                     nullptr,
                     u"actCopyAdvancedSettings",
                     u"actPasteAdvancedSettings",
                     u"actDefaultAdvancedSettings",
                     nullptr,
                     u"actShowCmdLine",
                     nullptr,
                     u"actToolsInfo"});
    mnuHelp = menuBar()->addMenu(QString());
    mnuHelp->setObjectName(u"mnuHelp"_s);
    add(mnuHelp, {u"actHelp", nullptr, u"actGoToHomePage", u"actGoToDonation", u"actGoToFacebook", u"actGoToTwitter",
                  nullptr, u"actCheckUpdate", nullptr, u"actAbout"});

    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(u"popGrid"_s);
    add(m_gridMenu,
        {u"actConvert", nullptr, u"actAddFiles", u"actAddFolder", u"actRemoveChecked", u"actClearFileList", nullptr,
         u"actCheckAll", u"actUncheckAll", u"actInvertSelection", u"actCheckSelected", u"actUncheckSelected", nullptr,
         u"actLoadFileList", u"actSaveFileList", nullptr, u"actShowHideFileInfo", u"actExploreDirectory", nullptr});
    popColumnsSubmenu = columnsMenu(u"popColumnsSubmenu");
    m_gridMenu->addMenu(popColumnsSubmenu);
    m_headerMenu = columnsMenu(u"popColumns");
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_gridMenu->popup(m_view->viewport()->mapToGlobal(pos)); });
    connect(m_view, &TFileListView::headerContextMenuRequested, this,
            [this](const QPoint &globalPos) { m_headerMenu->popup(globalPos); });
}

void TFormMain::createToolBar()
{
    tbMain = addToolBar(QString());
    tbMain->setObjectName(u"tbMain"_s);
    tbMain->setMovable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMain->setIconSize(QSize(16, 16));
    auto button = [this](const char16_t *name, const char16_t *action, QStyle::StandardPixmap icon) {
        QAction *a = actions.value(QString::fromUtf16(action));
        auto *b = new QToolButton(tbMain);
        b->setObjectName(QString::fromUtf16(name));
        // Not the button's default action: the buttons have shorter captions of their own.
        if (a->icon().isNull())
            a->setIcon(style()->standardIcon(icon));
        b->setIcon(a->icon());
        b->setCheckable(a->isCheckable());
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] {
            b->setEnabled(a->isEnabled());
            b->setChecked(a->isChecked());
        });
        tbMain->addWidget(b);
        return b;
    };
    button(u"btnAdd", u"actAddFiles", QStyle::SP_FileIcon);
    button(u"btnAddFolder", u"actAddFolder", QStyle::SP_DirOpenIcon);
    button(u"btnRemove", u"actRemoveChecked", QStyle::SP_TrashIcon);
    tbMain->addSeparator();
    button(u"btnConvert", u"actConvert", QStyle::SP_MediaPlay);
    tbMain->addSeparator();
    button(u"btnFileInfo", u"actShowHideFileInfo", QStyle::SP_FileDialogInfoView);
    button(u"btnOptions", u"actShowOptions", QStyle::SP_FileDialogDetailedView);
    tbMain->addSeparator();
    actions.value(u"actGoToHomePage"_s)->setIcon(HomePageIcon());
    QToolButton *home = button(u"btnHomePage", u"actGoToHomePage", QStyle::SP_DirHomeIcon);
    home->setToolButtonStyle(Qt::ToolButtonIconOnly);
    home->setToolTip(QString::fromUtf16(WebHomePage));
    tbMain->addSeparator();
    QToolButton *top = button(u"btnStayOnTop", u"actStayOnTop", QStyle::SP_TitleBarShadeButton);
    top->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TFormMain::createTray()
{
    ti = new QSystemTrayIcon(this);
    ti->setObjectName(u"ti"_s);
    ti->setIcon(AppIcon());
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(u"popTray"_s);
    m_trayMenu->addAction(actions.value(u"actShowHideMainWindow"_s));
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(actions.value(u"actExit"_s));
    ti->setContextMenu(m_trayMenu);
    connect(ti, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !isVisible())
            showHideMainWindow();
    });
}

void TFormMain::formCreate(const TFormMainOptions &options)
{
    setMinimumSize(650, 400);
    resize(kFirstSize);
    m_stayOnTop = false;

    const QString appDir = options.AppDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.AppDir;
    InitAppParams(m_params, appDir);
    GetFFmpegExe(m_params);
    GetMediaInfoDll(m_params);
    m_params.ScrollProgressToBottom = true;
    ti->setToolTip(u"Halvex"_s);
    setWindowCaption(AppCaption());

    TInitLangInput lang;
    lang.LangDir = m_params.LangDir;
    lang.LanguageIni = m_params.LanguageIni;
    lang.UseSystemLanguage = !options.LoadSettings || CheckIniFile(m_params.IniName);
    if (options.LoadSettings && !lang.UseSystemLanguage)
        lang.SavedLanguageIni = IniFile(m_params.IniName).readString(u"MAIN"_s, u"LanguageIni"_s);
    m_params.LanguageIni = InitLang(m_strings, m_langList, lang);

    PrepareControls();
    m_updatingControls = true;
    SetDefaultParams(m_settings, m_strings, m_defaultVideoCodec);
    m_updatingControls = false;
    // Until the settings say otherwise: beside a portable program, else the user's videos (or home).
    UpdateInitialFolders(m_params.LastDir.isEmpty() ? m_params.AppDir : m_params.LastDir);
    QDir().mkpath(m_params.ProfilesDir);
    if (options.LoadSettings && QFileInfo::exists(m_params.LastProfileFile))
        LoadProfile(m_params.LastProfileFile, m_settings, m_strings, m_defaultVideoCodec);
    setAcceptDrops(true);
    bool placed = false;
    if (options.LoadSettings) {
        TMainSettings ms = mainSettings();
        const QSize screen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
        LoadSettingsFromIni(ms, m_params, m_strings, screen);
        LoadBatchSettings(m_params);
        applyMainSettings(ms);
        // A file without a placement (the first start) gets the first size, centred.
        if (IniFile(m_params.IniName).valueExists(u"MAIN"_s, u"Width"_s)) {
            placeWindow(&ms.Window);
            placed = true;
        }
        if (!m_params.LastDir.isEmpty() && QFileInfo(m_params.LastDir).isDir())
            UpdateInitialFolders(m_params.LastDir);
    }
    if (!placed)
        placeWindow(nullptr);
    SetLang();
    settingsToControls();
    InitControls();
    GetProfiles();
    addArguments(options.Arguments);
    CalcFooter();
    setHintDuration(this);
    askEncoders();
}

void TFormMain::askEncoders()
{
    const QString ffmpeg = GetFFmpegExe(m_params);
    if (ffmpeg == m_encodersAskedOf)
        return;
    m_encodersAskedOf = ffmpeg;
    // The tool runs in a worker thread; only the answer for the newest path is shown.
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ffmpeg] {
        watcher->deleteLater();
        if (ffmpeg != m_encodersAskedOf)
            return;
        const QStringList encoders = watcher->result();
        for (TSettingsPanel *panel : std::as_const(m_panels))
            panel->setEncoders(encoders);
    });
    watcher->setFuture(QtConcurrent::run([ffmpeg] { return FFmpegEncoders(ffmpeg); }));
}

void TFormMain::placeWindow(const TWindowPlacement *saved)
{
    const QList<QRect> areas = AvailableScreenAreas();
    const QMargins frame =
        isVisible()
            ? QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom())
            : kFrameEstimate;
    QRect outer;
    if (saved) {
        outer = QRect(saved->Left, saved->Top, saved->Width, saved->Height).marginsAdded(frame);
    } else {
        const QRect area = areas.value(0, QRect(0, 0, 1920, 1080));
        outer = QRect(QPoint(), kFirstSize.grownBy(frame).boundedTo(area.size()));
        outer.moveCenter(area.center());
    }
    setGeometry(FitOnScreen(outer, areas).marginsRemoved(frame));
}

// A file manager's "Open with" passes every chosen item: files and folders are added in their order
// (a list file among them is refused by the extension test, as when it is named alone).
void TFormMain::addArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir())
            AddFolder(info.absoluteFilePath());
        else if (info.isFile())
            AddFiles({info.absoluteFilePath()});
    }
    InitControls(); // the rows added so far enable their actions at once
}

void TFormMain::setServices(TUiServices *services)
{
    m_services = services ? services : &TUiServices::standard();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (m_conversionInProgress) {
        event->ignore();
        if (!m_closeAfterConversion) {
            m_closeAfterConversion = true;
            Q_EMIT closeRequestedDuringConversion();
        }
        return;
    }
    m_closed = true;
    setAcceptDrops(false);
    if (m_saveOnClose) {
        SaveSettingsToIni(mainSettings(), m_params); // a failed write stays silent
        SaveProfile(m_params.LastProfileFile, m_settings, m_strings);
    }
    ti->hide();
    event->accept();
    // Hidden secondary windows would otherwise keep the program alive.
    for (const auto &[w, hideWithMain] : std::as_const(m_secondaryWindows))
        if (w)
            w->close();
}

void TFormMain::setConversionInProgress(bool running)
{
    m_conversionInProgress = running;
    if (!running && m_closeAfterConversion) {
        m_closeAfterConversion = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TFormMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange)
        refreshListActions();
    // Back from the options window the tool may be another one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_panels.isEmpty())
        askEncoders();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    updateTrayItemText();
}

void TFormMain::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    updateTrayItemText();
}

void TFormMain::updateTrayItemText()
{
    actions[u"actShowHideMainWindow"_s]->setText(isVisible() ? m_strings.Main.actMinimizeToTray
                                                             : m_strings.Main.actShowMainWindow);
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    HandleDroppedPaths(DroppedLocalPaths(event->mimeData()));
}

void TFormMain::setWindowCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TFormMain::registerSecondaryWindow(QWidget *window, bool hideWithMainWindow)
{
    if (!window)
        return;
    m_secondaryWindows.append({window, hideWithMainWindow});
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setHintDuration(window);
}

bool TFormMain::hasVisibleSecondaryWindow() const
{
    for (const auto &[w, hideWithMain] : m_secondaryWindows)
        if (w && w->isVisible())
            return true;
    return false;
}

void TFormMain::setStayOnTop(bool on)
{
    m_stayOnTop = on;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible)
        show(); // changing a window flag hides the window
    if (on)
        raise();
    // Secondary windows are switched to normal style and back to stay-on-top, so that they stay
    // above the main window whichever style it has now.
    for (const auto &[w, hideWithMain] : std::as_const(m_secondaryWindows)) {
        if (!w)
            continue;
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            w->show();
    }
    actions[u"actStayOnTop"_s]->setChecked(on);
}

void TFormMain::showHideMainWindow()
{
    if (isVisible()) {
        for (const auto &[w, hideWithMain] : std::as_const(m_secondaryWindows))
            if (w && hideWithMain)
                w->hide();
        hide();
        if (QSystemTrayIcon::isSystemTrayAvailable())
            ti->show();
    } else {
        show();
        raise();
        activateWindow();
        ti->hide();
        if (m_conversionInProgress)
            Q_EMIT showProgressWindowRequested();
    }
    InitControls();
}

void TFormMain::DisableAll()
{
    m_allDisabled = true;
    tbMain->setEnabled(false);
    m_view->setEnabled(false);
    pnMid->setEnabled(false);
    pnVideo->setEnabled(false);
    pnAudio->setEnabled(false);
    pnProfile->setEnabled(false);
    pnAdvancedSettings->setEnabled(false);
    for (QAction *a : std::as_const(actions))
        a->setEnabled(false);
}

void TFormMain::EnableAll()
{
    m_allDisabled = false;
    tbMain->setEnabled(true);
    m_view->setEnabled(true);
    pnMid->setEnabled(true);
    pnVideo->setEnabled(true);
    pnAudio->setEnabled(true);
    pnProfile->setEnabled(true);
    pnAdvancedSettings->setEnabled(true);
    for (QAction *a : std::as_const(actions))
        a->setEnabled(true);
    refreshPasteActions();
    InitControls();
}

void TFormMain::InitControls()
{
    const bool wasUpdating = m_updatingControls;
    m_updatingControls = true;
    if (m_model->rowCount() == 0)
        setWindowCaption(AppCaption());
    refreshListActions();
    actions[u"actShowHideMainWindow"_s]->setText(isVisible() ? m_strings.Main.actMinimizeToTray
                                                             : m_strings.Main.actShowMainWindow);
    applyEnabling();
    CalcFooter();
    m_updatingControls = wasUpdating;
}
