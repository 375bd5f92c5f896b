/*
 * Builds and runs the main window around two parts, the file list part and the settings panel
 * host, which share the window's params, strings and action registry. The constructor creates the
 * registry and both parts first, because the action wiring, menus, toolbar, central layout and
 * tray all reach into them, and formCreate runs last to load params, language, profile, saved
 * placement and command-line files. Signals from both parts funnel into InitControls, which
 * refreshes enabling, the tray item's text and the footer while holding the host's updating flag.
 * Closing saves settings at most once and is put off while a conversion runs; stay-on-top and
 * show/hide are passed on to the registered secondary windows.
 */
#include "gui/app/form_main.h"

#include "core/app/web_links.h"
#include "core/ini/ini_file.h"
#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "core/process/quit_signals.h"
#include "core/settings/param_builders.h"
#include "gui/app/app_icon.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"
#include "gui/settings/settings_panel.h"
#include "gui/shared/mnemonics.h"
#include "gui/windows/window_support.h"

#include <QAbstractButton>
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

// Reaches only the widgets that exist at the call, so it runs at the end of formCreate, once the
// window is built, and again for each secondary window as it is registered.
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

// Order matters: the registry must exist before the list and host take their actions from it,
// setServices needs both parts, and formCreate needs the tray icon, menus and tool buttons that
// the create steps make.
TFormMain::TFormMain(const TFormMainOptions &options, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"FormMain"_s);
    m_services = &TUiServices::standard();
    m_saveOnClose = options.SaveOnClose;
    m_actions = new TActionRegistry(this);
    m_actions->createStandardActions();
    m_list = new TFileListPart(m_params, m_strings, *m_actions, this);
    m_host = new TSettingsPanelHost(m_params, m_strings, *m_actions, this);
    // Passes the standard services on to both parts; a later setServices call replaces them in all
    // three places.
    setServices(m_services);
    connectActions();
    createMenus();
    createToolBar();
    createCentralWidget();
    createTray();

    // While DisableAll is in force only the footer is recomputed, so row counts stay current;
    // otherwise the full InitControls runs.
    connect(m_list, &TFileListPart::refreshRequested, this, [this] {
        if (!m_allDisabled)
            InitControls();
        else
            CalcFooter();
    });
    connect(m_list, &TFileListPart::selectedRowSettled, this, &TFormMain::onSelectionSettled);
    connect(m_list, &TFileListPart::filesAdded, this, &TFormMain::filesAdded);
    connect(m_host, &TSettingsPanelHost::edited, this, &TFormMain::InitControls);
    connect(m_host, &TSettingsPanelHost::conversionSettingsChanged, this, &TFormMain::conversionSettingsChanged);
    connect(m_host, &TSettingsPanelHost::ffmpegHelpShown, this, &TFormMain::ffmpegHelpShown);

    formCreate(options);
}

TFormMain::~TFormMain() = default;

void TFormMain::createCentralWidget()
{
    auto *central = new QWidget(this);
    central->setObjectName(u"pnCentral"_s);
    // The layout is kept so that addBelowList can insert a bar between the grid and the settings
    // frame.
    auto *v = m_centralLayout = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    // Stretch 1 gives the grid all spare height; the settings frame and output panel keep their
    // own heights.
    v->addWidget(fileListView(), 1);
    v->addWidget(m_host->settingsFrame());
    v->addWidget(m_host->outputPanel());
    setCentralWidget(central);
}

void TFormMain::connectActions()
{
    // `on` connects an action's triggered signal to a functor, so a lambda taking a bool (as for
    // actStayOnTop) receives the checked state; `act` looks an action up by name.
    auto on = [this](QAction *a, auto fn) { connect(a, &QAction::triggered, this, fn); };
    auto act = [this](const char16_t *name) { return action(QString::fromUtf16(name)); };
    // Actions whose windows are built elsewhere: they emit the window's signal.
    on(act(u"actConvert"), [this] { Q_EMIT convertRequested(); });
    on(act(u"actSaveBat"), [this] { Q_EMIT saveBatRequested(); });
    on(act(u"actShowOptions"), [this] { Q_EMIT showOptionsRequested(); });
    on(act(u"actShowProgressWindow"), [this] { Q_EMIT showProgressWindowRequested(); });
    on(act(u"actShowHideFileInfo"), [this] {
        // With rows but no selection the first row is selected, so the window has a file to show.
        if (fileListModel()->rowCount() > 0 && !IsValidRowIndex(selectedRow()))
            fileListView()->selectRow(0);
        Q_EMIT showHideFileInfoRequested();
    });
    on(act(u"actShowHideFormErrors"), [this] { Q_EMIT showHideFormErrorsRequested(); });
    on(act(u"actShowCmdLine"), [this] { Q_EMIT showCmdLineRequested(); });
    on(act(u"actToolsInfo"), [this] { Q_EMIT toolsInfoRequested(); });
    on(act(u"actCheckUpdate"), [this] { Q_EMIT checkUpdateRequested(); });
    on(act(u"actAbout"), [this] { Q_EMIT aboutRequested(); });

    // Each web action opens its page through the services, which show the no-browser message when
    // the page cannot be opened.
    auto open = [this](const char16_t *url) {
        OpenWebPage(this, QUrl(QString::fromUtf16(url)), *m_services, m_strings.Main.NoWebBrowser);
    };
    on(act(u"actHelp"), [open] { open(WebHelpPage); });
    on(act(u"actGoToHomePage"), [open] { open(WebHomePage); });
    on(act(u"actGoToDonation"), [open] { open(WebDonationPage); });
    on(act(u"actGoToFacebook"), [open] { open(WebFacebookPage); });
    on(act(u"actGoToTwitter"), [open] { open(WebTwitterPage); });
    on(act(u"actStayOnTop"), [this](bool checked) { setStayOnTop(checked); });
    // Without a system tray the window would have nothing to restore it from, so it is only
    // minimized.
    on(act(u"actMinimizeToTray"), [this] {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            ti->show();
            hide();
        } else {
            showMinimized();
        }
    });
    on(act(u"actShowHideMainWindow"), [this] { showHideMainWindow(); });
    // While a conversion runs, Esc never closes the window, even with EscExit on.
    on(act(u"actEsc"), [this] {
        if (m_params.EscExit && !m_conversionInProgress)
            close();
    });
    // Exit goes through close(), so closeEvent's save and its conversion guard apply to it as to
    // any other close.
    on(act(u"actExit"), [this] { close(); });
}

void TFormMain::createMenus()
{
    auto add = [this](QMenu *menu, std::initializer_list<const char16_t *> names) { m_actions->fillMenu(menu, names); };
    // Built three times (View menu, grid popup submenu, header popup) over the same toggle
    // actions; the active and file name columns get no toggle, so they cannot be hidden. Syncing
    // on aboutToShow makes the checks match the header as it is at that moment.
    auto columnsMenu = [this](const char16_t *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromUtf16(name));
        for (int c = 0; c < FileListColumnCount; ++c)
            if (c != colActive && c != colFileName)
                m->addAction(action(ColumnVisibleActionName(c)));
        connect(m, &QMenu::aboutToShow, m_list, &TFileListPart::syncColumnActions);
        return m;
    };

    // Menu titles start empty; SetLang fills them in the current language.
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

    // The grid popup receives viewport coordinates and maps them to the screen, while the header's
    // own signal already carries a global position.
    QMenu *gridMenu = m_actions->menu(
        this, u"popGrid"_s,
        {u"actConvert", nullptr, u"actAddFiles", u"actAddFolder", u"actRemoveChecked", u"actClearFileList", nullptr,
         u"actCheckAll", u"actUncheckAll", u"actInvertSelection", u"actCheckSelected", u"actUncheckSelected", nullptr,
         u"actLoadFileList", u"actSaveFileList", nullptr, u"actShowHideFileInfo", u"actExploreDirectory", nullptr});
    popColumnsSubmenu = columnsMenu(u"popColumnsSubmenu");
    gridMenu->addMenu(popColumnsSubmenu);
    QMenu *headerMenu = columnsMenu(u"popColumns");
    TFileListView *view = fileListView();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [view, gridMenu](const QPoint &pos) { gridMenu->popup(view->viewport()->mapToGlobal(pos)); });
    connect(view, &TFileListView::headerContextMenuRequested, this,
            [headerMenu](const QPoint &globalPos) { headerMenu->popup(globalPos); });
}

void TFormMain::createToolBar()
{
    tbMain = addToolBar(QString());
    tbMain->setObjectName(u"tbMain"_s);
    tbMain->setMovable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMain->setIconSize(QSize(16, 16));
    // Each tool button mirrors an action: a click triggers it, and every change of the action
    // copies its enabled and checked state back to the button. The style icon is used only when
    // the action has none; captions and hints come later from SetLang.
    auto button = [this](const char16_t *name, const char16_t *action, QStyle::StandardPixmap icon) {
        QAction *a = m_actions->action(QString::fromUtf16(action));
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
    // Set before the button is made, so the style's fallback icon is not used for the home page.
    action(u"actGoToHomePage"_s)->setIcon(HomePageIcon());
    QToolButton *home = button(u"btnHomePage", u"actGoToHomePage", QStyle::SP_DirHomeIcon);
    home->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // SetLang does not touch this button, so its hint stays the page's address in every language.
    home->setToolTip(QString::fromUtf16(WebHomePage));
    tbMain->addSeparator();
    // Icon only; SetLang gives it an empty caption and the action's text as its hint.
    QToolButton *top = button(u"btnStayOnTop", u"actStayOnTop", QStyle::SP_TitleBarShadeButton);
    top->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TFormMain::createTray()
{
    ti = new QSystemTrayIcon(this);
    ti->setObjectName(u"ti"_s);
    ti->setIcon(AppIcon());
    ti->setContextMenu(m_actions->menu(this, u"popTray"_s, {u"actShowHideMainWindow", nullptr, u"actExit"}));
    // Only a single click while the window is hidden restores it; clicks on a visible window are
    // ignored.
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
    setWindowTitle(AppCaption());

    TInitLangInput lang;
    lang.LangDir = m_params.LangDir;
    lang.LanguageIni = m_params.LanguageIni;
    // The saved language is read from the MAIN section only when settings are loaded and
    // CheckIniFile returns false; otherwise the system language is used.
    lang.UseSystemLanguage = !options.LoadSettings || CheckIniFile(m_params.IniName);
    if (options.LoadSettings && !lang.UseSystemLanguage)
        lang.SavedLanguageIni = IniFile(m_params.IniName).readString(u"MAIN"_s, u"LanguageIni"_s);
    // InitLang returns the language file it settled on, which replaces the one in the params.
    m_params.LanguageIni = InitLang(m_strings, m_langList, lang);

    m_host->prepare();
    int defaultCodec = defaultVideoCodec();
    // The host's updating flag is raised while the defaults are written into its settings, and
    // lowered again right after.
    m_host->updating() = true;
    SetDefaultParams(m_host->settings(), m_strings, defaultCodec);
    m_host->updating() = false;
    // Until the settings say otherwise: beside a portable program, else the user's videos (or home).
    UpdateInitialFolders(m_params.LastDir.isEmpty() ? m_params.AppDir : m_params.LastDir);
    QDir().mkpath(m_params.ProfilesDir);
    // The last profile, if present, overrides the defaults just set; the default codec is applied
    // only after that.
    if (options.LoadSettings && QFileInfo::exists(m_params.LastProfileFile))
        LoadProfile(m_params.LastProfileFile, m_host->settings(), m_strings, defaultCodec);
    setDefaultVideoCodec(defaultCodec);
    setAcceptDrops(true);
    bool placed = false;
    if (options.LoadSettings) {
        // The settings start from the window's present state before the ini is read into them.
        // With no primary screen, a 1920x1080 screen is assumed for the loaded values.
        TMainSettings ms = mainSettings();
        const QSize screen =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1920, 1080);
        LoadSettingsFromIni(ms, m_params, m_strings, screen);
        LoadBatchSettings(m_params);
        // Sets the saved geometry directly; placeWindow below then fits it onto the screens that
        // are available now.
        applyMainSettings(ms);
        // A file without a placement (the first start) gets the first size, centred.
        if (IniFile(m_params.IniName).valueExists(u"MAIN"_s, u"Width"_s)) {
            placeWindow(&ms.Window);
            placed = true;
        }
        // A saved folder that no longer exists leaves the folders chosen above in place.
        if (!m_params.LastDir.isEmpty() && QFileInfo(m_params.LastDir).isDir())
            UpdateInitialFolders(m_params.LastDir);
    }
    if (!placed)
        placeWindow(nullptr);
    // Runs after the settings are loaded, so captions follow the loaded language; hint durations
    // are set last, once all child widgets exist.
    SetLang();
    m_host->settingsToControls();
    InitControls();
    GetProfiles();
    addArguments(options.Arguments);
    CalcFooter();
    setHintDuration(this);
    m_host->askEncoders();
}

// Saved and set rectangles are the client area, but fitting is done on the outer frame. For
// example, with no saved placement on a 1280x720 area, 998x712 grown by the estimated frame (4,
// 30, 4, 4) is 1006x746, bounded to 1006x720 and centred; removing the frame leaves a 998x686
// client area.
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
        // With no available screen areas, a 1920x1080 area at the origin is assumed.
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
    // A path that is neither a folder nor a file (for example one that no longer exists) is
    // skipped without a message.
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
    // A null pointer restores the standard services rather than leaving the parts without any.
    m_services = services ? services : &TUiServices::standard();
    m_list->setServices(m_services);
    m_host->setServices(m_services);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // After the first accepted close, any later close is accepted at once without saving again.
    if (m_closed) {
        event->accept();
        return;
    }
    // While a conversion runs, the close is refused and the request is reported only once;
    // setConversionInProgress(false) closes the window later.
    if (m_conversionInProgress) {
        event->ignore();
        if (!m_closeAfterConversion) {
            m_closeAfterConversion = true;
            Q_EMIT closeRequestedDuringConversion();
        }
        return;
    }
    m_closed = true;
    // No drops are taken once shutdown has begun.
    setAcceptDrops(false);
    if (m_saveOnClose) {
        // A second quit signal (a session ending, GNU timeout) waits until this run's settings are whole.
        const TQuitSignals::TSaveGuard saving;
        SaveSettingsToIni(mainSettings(), m_params); // a failed write stays silent
        SaveProfile(m_params.LastProfileFile, conversionSettings(), m_strings);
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
        // Deferred to the event loop, so the close happens after this call returns and closeEvent
        // then sees no conversion running.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TFormMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The list's actions depend on the window's state and activation, so they are refreshed on
    // both kinds of change.
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange)
        m_list->refreshListActions();
    // Back from the options window the tool may be another one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_host)
        m_host->askEncoders();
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

// The tray item offers to hide a visible window and to show a hidden one; showEvent and hideEvent
// keep it in step.
void TFormMain::updateTrayItemText()
{
    action(u"actShowHideMainWindow"_s)
        ->setText(isVisible() ? m_strings.Main.actMinimizeToTray : m_strings.Main.actShowMainWindow);
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted; dropEvent turns them into local paths for the list
    // part.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    HandleDroppedPaths(DroppedLocalPaths(event->mimeData()));
}

void TFormMain::registerSecondaryWindow(QWidget *window, bool hideWithMainWindow)
{
    // A null window is ignored; registering the same window twice adds a second entry.
    if (!window)
        return;
    m_secondaryWindows.append({window, hideWithMainWindow});
    // Every secondary window stays above others, so it is not lost behind the main window when
    // that window is on top.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setHintDuration(window);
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
    // Keeps the menu check in step when this is called other than from the action, for example
    // from loaded settings.
    action(u"actStayOnTop"_s)->setChecked(on);
}

void TFormMain::showHideMainWindow()
{
    if (isVisible()) {
        // Only windows registered with hideWithMainWindow are hidden; on showing again none of
        // them is shown back, apart from the progress window when a conversion is running.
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
    // Refreshes enabling and the tray item's text for the new visibility.
    InitControls();
}

// DisableAll sets m_allDisabled, which the refreshRequested handler and InitControls read to keep
// everything off until EnableAll.
void TFormMain::DisableAll()
{
    m_allDisabled = true;
    tbMain->setEnabled(false);
    fileListView()->setEnabled(false);
    m_list->setLocked(true);
    m_host->setLocked(true);
    m_actions->setAllEnabled(false);
}

void TFormMain::EnableAll()
{
    m_allDisabled = false;
    tbMain->setEnabled(true);
    fileListView()->setEnabled(true);
    m_list->setLocked(false);
    // Every action is switched on at once, then InitControls turns off those that do not apply to
    // the present state.
    m_actions->setAllEnabled(true);
    m_host->setLocked(false);
    InitControls();
}

void TFormMain::InitControls()
{
    // The previous flag is restored rather than cleared, so a call made inside another update does
    // not end that update early.
    bool &updating = m_host->updating();
    const bool wasUpdating = updating;
    updating = true;
    // With no rows there is no file for the title to name, so the plain caption is restored.
    if (fileListModel()->rowCount() == 0)
        setWindowTitle(AppCaption());
    m_list->refreshListActions();
    action(u"actShowHideMainWindow"_s)
        ->setText(isVisible() ? m_strings.Main.actMinimizeToTray : m_strings.Main.actShowMainWindow);
    m_host->applyEnabling(m_allDisabled);
    CalcFooter();
    updating = wasUpdating;
}

void TFormMain::onSelectionSettled(int row)
{
    // The caption is reset first so that a row of -1 leaves no stale file name in the title.
    setWindowTitle(AppCaption());
    if (row >= 0) {
        setWindowTitle(AppCaption() + u" - "_s + GetNgFullFileName(row));
        // The audio tracks shown follow the settled file.
        m_host->updateAudioTracks(GetNgFullFileName(row));
    }
    Q_EMIT selectedRowSettled(row);
}

QStringList TFormMain::footerTexts() const
{
    return fileListView()->footer()->texts();
}

void TFormMain::setConversionSettings(const TConversionSettings &s)
{
    m_host->settings() = s;
    m_host->settingsToControls();
    InitControls();
}

TMainSettings TFormMain::mainSettings() const
{
    TMainSettings ms;
    const bool maximized = isMaximized();
    ms.Window.Maximized = maximized;
    // normalGeometry keeps the restored size of a maximized window; before the window is first
    // shown it is not valid, so the current geometry is used instead.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ms.Window.Left = g.left();
    ms.Window.Top = g.top();
    ms.Window.Width = g.width();
    ms.Window.Height = g.height();
    ms.Output = outputOptions();
    ms.Grid = gridLayout();
    ms.ConversionSettingsExpanded = action(u"actShowHideBottomPanel"_s)->isChecked();
    ms.DefaultVideoCodec = defaultVideoCodec();
    ms.OutputFormat = conversionSettings().OutputFormat;
    ms.Mp4Container = conversionSettings().Mp4.Container;
    ms.SshLogins = m_sshLogins;
    // Progress settings are stored only when a provider for them has been set.
    if (m_progressSettings)
        ms.Progress = m_progressSettings();
    return ms;
}

void TFormMain::applyMainSettings(const TMainSettings &ms)
{
    setGeometry(ms.Window.Left, ms.Window.Top, ms.Window.Width, ms.Window.Height);
    if (ms.Window.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_host->applyOutputOptions(ms.Output);
    applyGridLayout(ms.Grid);
    action(u"actShowHideBottomPanel"_s)->setChecked(ms.ConversionSettingsExpanded);
    setDefaultVideoCodec(ms.DefaultVideoCodec);
    m_sshLogins = ms.SshLogins;
    m_host->settings().OutputFormat = ms.OutputFormat;
    // A container index out of range leaves the current container as it is.
    if (ms.Mp4Container >= 0 && ms.Mp4Container < Mp4ContainerCount)
        m_host->settings().Mp4.Container = ms.Mp4Container;
}

void TFormMain::SetLang()
{
    const TMainModuleStrings &s = m_strings.Main;
    m_actions->setLang(m_strings);
    mnuFile->setTitle(s.mnuFile);
    mnuView->setTitle(s.mnuView);
    mnuFileList->setTitle(s.mnuFileList);
    mnuEncoder->setTitle(s.mnuEncoder);
    mnuHelp->setTitle(s.mnuHelp);
    mnuColumnsMenu->setTitle(s.mnuColumns);
    popColumnsSubmenu->setTitle(s.mnuColumns);

    // Tool buttons are looked up by name; a missing one is skipped. Each button's hint is its
    // action's longer text.
    auto toolButton = [this](const char16_t *name, const QString &text, const QString &hint) {
        if (auto *b = tbMain->findChild<QToolButton *>(QString::fromUtf16(name))) {
            b->setText(text);
            b->setToolTip(hint);
        }
    };
    toolButton(u"btnAdd", s.btnAdd, s.actAddFiles);
    toolButton(u"btnAddFolder", s.btnAddFolder, s.actAddFolder);
    toolButton(u"btnRemove", s.btnRemove, s.actRemoveChecked);
    toolButton(u"btnConvert", s.btnConvert, s.actConvert);
    toolButton(u"btnOptions", s.btnOptions, s.actShowOptions);
    toolButton(u"btnFileInfo", s.btnFileInfo, s.actShowHideFileInfo);
    toolButton(u"btnStayOnTop", QString(), s.actStayOnTop);
    m_list->setLang();
    m_host->setLang();
    // One group for the window: the menu bar's menus and the buttons that Alt reaches.
    QList<QObject *> reachable = {mnuFile, mnuView, mnuFileList, mnuEncoder, mnuHelp};
    for (const char16_t *name : {u"btnAdd", u"btnAddFolder", u"btnRemove", u"btnConvert", u"btnFileInfo", u"btnOptions",
                                 u"btnBrowseOutDir", u"btnExploreOutDir"})
        reachable << findChild<QAbstractButton *>(QString::fromUtf16(name));
    ApplyMnemonics(reachable);
    // Emitted after every caption has been updated, so listeners see the new language throughout.
    Q_EMIT languageChanged();
}

void TFormMain::addBelowList(QWidget *bar)
{
    // Index 1 puts the bar directly under the grid; a later call places its bar above the earlier
    // one.
    m_centralLayout->insertWidget(1, bar);
}
