/*
 * Options dialog whose changes take effect at once. The file list's icon click, file analysis,
 * conversion jobs and stall timeout are written straight into the shared TAppParams. Grid layout,
 * default codec and SSH logins are reported by signals, and a language choice switches the texts.
 * Construction builds the widgets, translates them, fills the language list and loads the values;
 * InitControls reloads the values whenever the window is shown or activated. m_updating guards
 * every handler, so values that the code itself puts into controls while loading or translating
 * are neither stored nor emitted. Grid changes read the current layout through m_sources, change
 * one field and emit the whole layout.
 */
#include "gui/windows/form_options.h"

#include "core/app/app_params.h"
#include "core/app/desktop_shortcut.h"
#include "core/localization/app_strings.h"
#include "core/localization/lang_ini_list.h"
#include "core/persistence/settings_file.h"
#include "core/remote/ssh_login.h"
#include "core/settings/conversion_settings.h"
#include "gui/windows/window_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// cbDefaultVideoCodec's entries and the AVI codec each stands for.
constexpr int kDefaultCodecH264Item = 0;
// The item indexes double as insertion positions in createControls and are mapped back to the
// codec in the handler.
constexpr int kDefaultCodecXvidItem = 1;

// The combo box lists Full, Quick and None in that order (see SetLang), so Full and any value not
// listed map to item 0.
int analysisItem(TFileAnalysis a)
{
    switch (a) {
    case TFileAnalysis::faNone:
        return 2;
    case TFileAnalysis::faQuick:
        return 1;
    case TFileAnalysis::faFull:
        break;
    }
    return 0;
}

// This is the reverse of analysisItem; any index other than 1 or 2, including -1, gives Full.
TFileAnalysis analysisOfItem(int item)
{
    return item == 2 ? TFileAnalysis::faNone : item == 1 ? TFileAnalysis::faQuick : TFileAnalysis::faFull;
}

// A file counts as English by its file name or by its English language name. Both checks ignore
// case and the name is trimmed, so " english " counts.
bool isEnglishFile(const TLangIniListItem &item)
{
    return QFileInfo(item.FileName).fileName().compare(u"English.ini"_s, Qt::CaseInsensitive) == 0 ||
           item.LangName_InEnglish.trimmed().compare(u"English"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

// The order matters: SetLang needs the controls, and the language list and values are loaded after
// the texts are in place.
TFormOptions::TFormOptions(TAppParams &params, TAppStrings &strings, const TLangIniList &langList,
                           TFormOptionsSources sources, QWidget *parent)
    : QDialog(parent)
    , m_params(params)
    , m_strings(strings)
    , m_langList(langList)
    , m_sources(std::move(sources))
{
    setObjectName(u"FormOptions"_s);
    prepareAuxWindow(this);
    createControls();
    SetLang(strings);
    InitCbLanguage();
    InitControls();
}

void TFormOptions::createControls()
{
    gbLanguage = new QGroupBox(this);
    gbLanguage->setObjectName(u"gbLanguage"_s);
    cbLanguage = new QComboBox(gbLanguage);
    cbLanguage->setObjectName(u"cbLanguage"_s);
    // This is only a placeholder item; InitCbLanguage clears the list and fills it again.
    cbLanguage->addItem(QString::fromUtf16(BuiltInEnglish));
    (new QVBoxLayout(gbLanguage))->addWidget(cbLanguage);
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the list does
    // not switch the language.
    connect(cbLanguage, &QComboBox::activated, this, &TFormOptions::cbLanguageChange);

    pnFileList = new QGroupBox(this);
    pnFileList->setObjectName(u"pnFileList"_s);
    auto label = [this](const QString &name, QWidget *buddy) {
        auto *l = new QLabel(pnFileList);
        l->setObjectName(name);
        l->setBuddy(buddy);
        return l;
    };
    auto check = [this](const QString &name) {
        auto *c = new QCheckBox(pnFileList);
        c->setObjectName(name);
        return c;
    };

    cbFileListFont = new QComboBox(pnFileList);
    cbFileListFont->setObjectName(u"cbFileListFont"_s);
    cbFileListFont->addItems(QFontDatabase::families());
    cbFileListFont->setMaxVisibleItems(20);
    lblFileListFontName = label(u"lblFileListFontName"_s, cbFileListFont);
    edFileListFontSize = new QSpinBox(pnFileList);
    edFileListFontSize->setObjectName(u"edFileListFontSize"_s);
    edFileListFontSize->setRange(6, 20);
    lblFileListFontSize = label(u"lblFileListFontSize"_s, edFileListFontSize);
    edFileListRowHeight = new QSpinBox(pnFileList);
    edFileListRowHeight->setObjectName(u"edFileListRowHeight"_s);
    edFileListRowHeight->setRange(12, 50);
    lblFileListRowHeight = label(u"lblFileListRowHeight"_s, edFileListRowHeight);

    chFileListGridLines = check(u"chFileListGridLines"_s);
    chFileListFooter = check(u"chFileListFooter"_s);
    chFileListRowIndicator = check(u"chFileListRowIndicator"_s);
    chFileListAllowRowMoving = check(u"chFileListAllowRowMoving"_s);
    chFileListAllowColumnMoving = check(u"chFileListAllowColumnMoving"_s);
    chFileListIconClickOpen = check(u"chFileListIconClickOpen"_s);

    cbFileListFileAnalysis = new QComboBox(pnFileList);
    cbFileListFileAnalysis->setObjectName(u"cbFileListFileAnalysis"_s);
    // Three empty items are added; SetLang gives them their texts, so they follow the language.
    cbFileListFileAnalysis->addItems({QString(), QString(), QString()});
    lblFileListAnalysis = label(u"lblFileListAnalysis"_s, cbFileListFileAnalysis);

    auto *sizes = new QHBoxLayout;
    sizes->addWidget(lblFileListFontSize);
    sizes->addWidget(edFileListFontSize);
    sizes->addSpacing(16);
    sizes->addWidget(lblFileListRowHeight);
    sizes->addWidget(edFileListRowHeight);
    sizes->addStretch(1);

    auto *fileList = new QGridLayout(pnFileList);
    fileList->addWidget(lblFileListFontName, 0, 0);
    fileList->addWidget(cbFileListFont, 0, 1);
    fileList->addLayout(sizes, 1, 0, 1, 2);
    int row = 2;
    // Each check box gets its own row spanning both columns, starting below the font rows.
    for (QCheckBox *c : {chFileListGridLines, chFileListFooter, chFileListRowIndicator, chFileListAllowRowMoving,
                         chFileListAllowColumnMoving, chFileListIconClickOpen})
        fileList->addWidget(c, row++, 0, 1, 2);
    fileList->addWidget(lblFileListAnalysis, row, 0);
    fileList->addWidget(cbFileListFileAnalysis, row, 1);
    fileList->setColumnStretch(1, 1);

    cbDefaultVideoCodec = new QComboBox(this);
    cbDefaultVideoCodec->setObjectName(u"cbDefaultVideoCodec"_s);
    cbDefaultVideoCodec->insertItem(kDefaultCodecH264Item, u"H.264"_s);
    cbDefaultVideoCodec->insertItem(kDefaultCodecXvidItem, u"Xvid"_s);
    lblDefaultVideoCodec = new QLabel(this);
    lblDefaultVideoCodec->setObjectName(u"lblDefaultVideoCodec"_s);
    lblDefaultVideoCodec->setBuddy(cbDefaultVideoCodec);
    auto *codec = new QHBoxLayout;
    codec->addWidget(lblDefaultVideoCodec);
    codec->addWidget(cbDefaultVideoCodec, 1);

    btnCreateShortcutOnDesktop = new QPushButton(this);
    btnCreateShortcutOnDesktop->setObjectName(u"btnCreateShortcutOnDesktop"_s);
    btnCreateShortcutOnDesktop->setAutoDefault(false);
    connect(btnCreateShortcutOnDesktop, &QPushButton::clicked, this, &TFormOptions::btnCreateShortcutOnDesktopClick);

    actClose = new QAction(this);
    actClose->setObjectName(u"actClose"_s);
    // This is the default close key; setCloseShortcut can replace it.
    actClose->setShortcut(QKeySequence(Qt::Key_F12));
    connect(actClose, &QAction::triggered, this, &QDialog::close);
    addAction(actClose);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    // OK only closes the window, because every value has already been applied as it changed.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::close);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnCreateShortcutOnDesktop);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);

    // The two groups must exist before the right-hand column below adds them.
    createConversionGroup();
    createMachinesGroup();

    // Two columns: the window stays low enough for a small screen.
    auto *left = new QVBoxLayout;
    left->addWidget(gbLanguage);
    left->addWidget(pnFileList);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addLayout(codec);
    right->addWidget(gbConversion);
    right->addWidget(gbMachines);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addSpacing(6);
    layout->addLayout(bottom);

    // The change handlers; each ignores what InitControls does.
    connect(cbFileListFont, &QComboBox::activated, this, [this](int index) {
        // The chosen font's name is captured by value, so the grid gets the text of the item that
        // was activated.
        if (index >= 0)
            changeGrid([name = cbFileListFont->itemText(index)](TGridLayout &g) { g.FontName = name; });
    });
    connect(edFileListFontSize, &QSpinBox::valueChanged, this,
            [this](int size) { changeGrid([size](TGridLayout &g) { g.FontSize = size; }); });
    connect(edFileListRowHeight, &QSpinBox::valueChanged, this,
            [this](int height) { changeGrid([height](TGridLayout &g) { g.RowHeight = height; }); });
    // One handler serves every boolean grid field through a pointer to member. changeGrid runs its
    // callback at once, so capturing on and field by reference inside it is sound.
    auto onCheck = [this](QCheckBox *c, bool TGridLayout::*field) {
        connect(c, &QCheckBox::toggled, this,
                [this, field](bool on) { changeGrid([&](TGridLayout &g) { g.*field = on; }); });
    };
    onCheck(chFileListGridLines, &TGridLayout::GridLines);
    onCheck(chFileListFooter, &TGridLayout::Footer);
    onCheck(chFileListRowIndicator, &TGridLayout::RowIndicator);
    onCheck(chFileListAllowRowMoving, &TGridLayout::AllowRowMoving);
    onCheck(chFileListAllowColumnMoving, &TGridLayout::AllowColumnMoving);
    connect(chFileListIconClickOpen, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_params.OpenFileAfterIconClick = on;
    });
    connect(cbFileListFileAnalysis, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!m_updating && item >= 0)
            m_params.FileAnalysis = analysisOfItem(item);
    });
    connect(cbDefaultVideoCodec, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (m_updating || item < 0)
            return;
        // Only the next reset of the AVI video settings uses it; the current codec stays.
        Q_EMIT defaultVideoCodecChanged(item == kDefaultCodecH264Item ? vcH264 : vcXvid);
    });
}

void TFormOptions::createConversionGroup()
{
    gbConversion = new QGroupBox(this);
    gbConversion->setObjectName(u"gbConversion"_s);
    edConversionJobs = new QSpinBox(gbConversion);
    edConversionJobs->setObjectName(u"edConversionJobs"_s);
    // The spin box's range limits how many conversions can run at once.
    edConversionJobs->setRange(MinConversionJobs, MaxConversionJobs);
    lblConversionJobs = new QLabel(gbConversion);
    lblConversionJobs->setObjectName(u"lblConversionJobs"_s);
    lblConversionJobs->setBuddy(edConversionJobs);
    // 0 stands for "never"; the spin box steps from it straight to the shortest timeout.
    edStallTimeout = new QSpinBox(gbConversion);
    edStallTimeout->setObjectName(u"edStallTimeout"_s);
    // 0 is the lowest value, which SetLang labels with the "off" text.
    edStallTimeout->setRange(0, MaxStallTimeoutSec);
    edStallTimeout->setSingleStep(10);
    lblStallTimeout = new QLabel(gbConversion);
    lblStallTimeout->setObjectName(u"lblStallTimeout"_s);
    lblStallTimeout->setBuddy(edStallTimeout);

    auto *grid = new QGridLayout(gbConversion);
    grid->addWidget(lblConversionJobs, 0, 0);
    grid->addWidget(edConversionJobs, 0, 1);
    grid->addWidget(lblStallTimeout, 1, 0);
    grid->addWidget(edStallTimeout, 1, 1);
    grid->setColumnStretch(2, 1);

    connect(edConversionJobs, &QSpinBox::valueChanged, this, [this](int jobs) {
        if (!m_updating)
            m_params.ConversionJobs = jobs;
    });
    connect(edStallTimeout, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (m_updating)
            return;
        // A value that the spin box accepts but ClampStallTimeout changes is stored clamped and
        // then written back into the box. m_updating is set for the write-back so it does not
        // re-enter this handler.
        const int clamped = ClampStallTimeout(seconds);
        m_params.StallTimeoutSec = clamped;
        if (clamped != seconds) {
            const bool wasUpdating = m_updating;
            m_updating = true;
            edStallTimeout->setValue(clamped);
            m_updating = wasUpdating;
        }
    });
}

void TFormOptions::createMachinesGroup()
{
    gbMachines = new QGroupBox(this);
    gbMachines->setObjectName(u"gbMachines"_s);
    lblSshLoginsHint = new QLabel(gbMachines);
    lblSshLoginsHint->setObjectName(u"lblSshLoginsHint"_s);
    lblSshLoginsHint->setWordWrap(true);
    edSshLogins = new QPlainTextEdit(gbMachines);
    edSshLogins->setObjectName(u"edSshLogins"_s);
    edSshLogins->setTabChangesFocus(true);
    edSshLogins->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for four lines of the edit's own font plus 12 pixels.
    edSshLogins->setFixedHeight(edSshLogins->fontMetrics().lineSpacing() * 4 + 12);
    lblSshLoginsHint->setBuddy(edSshLogins);
    lblSshLoginsError = new QLabel(gbMachines);
    lblSshLoginsError->setObjectName(u"lblSshLoginsError"_s);
    lblSshLoginsError->setWordWrap(true);
    // Plain text, so reasons that quote the user's input are never read as markup.
    lblSshLoginsError->setTextFormat(Qt::PlainText);
    lblSshLoginsError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = lblSshLoginsError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblSshLoginsError->setPalette(red);
    // The label stays hidden until a list is refused.
    lblSshLoginsError->hide();

    auto *box = new QVBoxLayout(gbMachines);
    box->addWidget(lblSshLoginsHint);
    box->addWidget(edSshLogins);
    box->addWidget(lblSshLoginsError);
    connect(edSshLogins, &QPlainTextEdit::textChanged, this, &TFormOptions::sshLoginsEdited);
}

// logins gets the texts of whatever the parser produced even on failure; callers use them only
// when it returns true.
bool TFormOptions::parseSshLoginsEdit(QStringList &logins, QStringList &reasons) const
{
    QList<TSshLogin> parsed;
    const bool ok = ParseSshLoginList(edSshLogins->toPlainText(), parsed, &reasons);
    logins = SshLoginTexts(parsed);
    return ok;
}

void TFormOptions::sshLoginsEdited()
{
    if (m_updating)
        return;
    QStringList logins, reasons;
    // A list with a line that does not parse is refused whole: taking the rest would silently convert
    // on fewer machines than the user wrote.
    const bool ok = parseSshLoginsEdit(logins, reasons);
    // When the list parses, the label is cleared; otherwise it lists one reason per line under the
    // translated message.
    lblSshLoginsError->setText(ok ? QString() : FormatLangStr(m_strings.Main.MachinesRefused, reasons.join(u'\n')));
    lblSshLoginsError->setVisible(!ok);
    fitToTexts(); // room for the reasons
    // No signal is sent for a refused list, so the logins in use stay as they were.
    if (ok)
        Q_EMIT sshLoginsChanged(logins);
}

void TFormOptions::SetLang(const TAppStrings &strings)
{
    const TOptionsModuleStrings &s = strings.Options;
    setWindowTitle(s.Caption);
    btnOK->setText(strings.Main.Close);
    actClose->setText(strings.Main.Close);
    gbLanguage->setTitle(s.gbLanguage);
    pnFileList->setTitle(s.pnFileList);
    lblFileListFontName->setText(s.lblFileListFontName);
    lblFileListFontSize->setText(s.lblFileListFontSize);
    lblFileListRowHeight->setText(s.lblFileListRowHeight);
    lblDefaultVideoCodec->setText(s.lblDefaultVideoCodec);
    chFileListAllowRowMoving->setText(s.chFileListAllowRowMoving);
    chFileListAllowColumnMoving->setText(s.chFileListAllowColumnMoving);
    chFileListGridLines->setText(s.chFileListGridLines);
    chFileListFooter->setText(s.chFileListFooter);
    chFileListRowIndicator->setText(s.chFileListRowIndicator);
    chFileListIconClickOpen->setText(s.chFileListIconClickOpen);
    btnCreateShortcutOnDesktop->setText(s.btnCreateShortcutOnDesktop);
    lblFileListAnalysis->setText(s.lblFileAnalysis);
    gbConversion->setTitle(s.gbConversion);
    lblConversionJobs->setText(s.lblConversionJobs);
    lblStallTimeout->setText(s.lblStallTimeout);
    // The box shows this text instead of the number at its minimum, 0.
    edStallTimeout->setSpecialValueText(s.StallTimeoutOff);
    edStallTimeout->setSuffix(u' ' + s.SecondsUnit);
    gbMachines->setTitle(s.gbMachines);
    lblSshLoginsHint->setText(s.lblSshLoginsHint);
    edSshLogins->setPlaceholderText(FormatLangStr(s.SshLoginsExamples));
    // The index is read and set again under m_updating, so retitling the analysis items never
    // writes to m_params.FileAnalysis.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const int selected = cbFileListFileAnalysis->currentIndex();
    cbFileListFileAnalysis->setItemText(0, s.FileAnalysis_Full);
    cbFileListFileAnalysis->setItemText(1, s.FileAnalysis_Quick);
    cbFileListFileAnalysis->setItemText(2, s.FileAnalysis_None);
    cbFileListFileAnalysis->setCurrentIndex(selected);
    m_updating = wasUpdating;
    // The new texts may be longer, so the window may need to grow.
    fitToTexts();
}

void TFormOptions::fitToTexts()
{
    // The window keeps its size, but a language with longer texts must not cut them off.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The inner layouts are activated first, then the dialog's own layout, so sizeHint reflects
    // the new texts.
    for (QWidget *w : {static_cast<QWidget *>(gbLanguage), static_cast<QWidget *>(pnFileList),
                       static_cast<QWidget *>(gbConversion), static_cast<QWidget *>(gbMachines)})
        w->layout()->activate();
    layout()->activate();
    // The window grows to its hint but never shrinks. Before it has ever been sized it starts from
    // 340×0. For example, a size of 400×300 with a hint of 420×280 becomes 420×300.
    const QSize current = testAttribute(Qt::WA_Resized) ? size() : QSize(340, 0);
    resize(current.expandedTo(sizeHint()));
    // The maximum size is set to the current size again, so the user cannot enlarge the window.
    setMaximumSize(size());
}

void TFormOptions::InitCbLanguage()
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    cbLanguage->clear();
    QStringList names;
    bool hasEnglishFile = false;
    // Without the language folder no file names are listed, and only built-in English is offered.
    if (QDir(m_params.LangDir).exists()) {
        for (const TLangIniListItem &item : m_langList.Items) {
            names.append(item.LangName_Native);
            hasEnglishFile = hasEnglishFile || isEnglishFile(item);
        }
    }
    // Without a file of its own, English stays reachable as the built-in texts.
    m_builtInEnglish = !hasEnglishFile;
    if (m_builtInEnglish)
        names.prepend(QString::fromUtf16(BuiltInEnglish));
    cbLanguage->addItems(names);
    int selected = 0;
    // The current file's place in Items gives the index, shifted by one when built-in English
    // takes index 0. For example, Items[2] with no English file gives index 3. A file that is not
    // found, or a missing folder, gives 0.
    if (const TLangIniListItem *item = m_langList.GetItemByShortFileName(m_params.LanguageIni);
        item && QDir(m_params.LangDir).exists())
        selected = int(item - m_langList.Items.constData()) + (m_builtInEnglish ? 1 : 0);
    cbLanguage->setCurrentIndex(selected);
    m_updating = wasUpdating;
}

void TFormOptions::InitControls()
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    // Without a grid source, the grid controls keep whatever values they had.
    if (m_sources.GridLayout) {
        const TGridLayout g = m_sources.GridLayout();
        // MatchFixedString compares without case, so a font name from the settings matches an
        // installed family whatever its capitals.
        int font = cbFileListFont->findText(g.FontName, Qt::MatchFixedString);
        if (font < 0 && !g.FontName.isEmpty()) {
            // A font from the settings file that is not installed is still what the grid asks for.
            cbFileListFont->insertItem(0, g.FontName);
            font = 0;
        }
        cbFileListFont->setCurrentIndex(font);
        edFileListFontSize->setValue(g.FontSize);
        edFileListRowHeight->setValue(g.RowHeight);
        chFileListGridLines->setChecked(g.GridLines);
        chFileListFooter->setChecked(g.Footer);
        chFileListRowIndicator->setChecked(g.RowIndicator);
        chFileListAllowRowMoving->setChecked(g.AllowRowMoving);
        chFileListAllowColumnMoving->setChecked(g.AllowColumnMoving);
    }
    chFileListIconClickOpen->setChecked(m_params.OpenFileAfterIconClick);
    // Without a codec source, Xvid is preselected.
    const int codec = m_sources.DefaultVideoCodec ? m_sources.DefaultVideoCodec() : vcXvid;
    cbDefaultVideoCodec->setCurrentIndex(codec == vcH264 ? kDefaultCodecH264Item : kDefaultCodecXvidItem);
    cbFileListFileAnalysis->setCurrentIndex(analysisItem(m_params.FileAnalysis));
    edConversionJobs->setValue(m_params.ConversionJobs);
    edStallTimeout->setValue(m_params.StallTimeoutSec);
    if (m_sources.SshLogins) {
        // The text as the user wrote it stays while it stands for the logins in use, and so does a text
        // that was refused, with its reasons, until the user mends it.
        QStringList edited, reasons;
        // The edit's text is replaced only when it parses and its logins differ from those in use.
        // A refused text is left alone.
        if (parseSshLoginsEdit(edited, reasons) && edited != m_sources.SshLogins())
            edSshLogins->setPlainText(m_sources.SshLogins().join(u'\n'));
    }
    m_updating = wasUpdating;
}

void TFormOptions::setCloseShortcut(const QKeySequence &shortcut)
{
    actClose->setShortcut(shortcut);
}

QString TFormOptions::desktopDir() const
{
    // A directory set on the form takes precedence; otherwise the system's desktop folder is used.
    return m_desktopDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : m_desktopDir;
}

bool TFormOptions::event(QEvent *e)
{
    // Shown again or back from another window: the grid may have changed meanwhile.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        InitControls();
    return QDialog::event(e);
}

void TFormOptions::changeGrid(const std::function<void(TGridLayout &)> &change)
{
    // Nothing is changed while values are being loaded or when no grid source is set.
    if (m_updating || !m_sources.GridLayout)
        return;
    // The layout is read fresh each time, so the fields this change leaves alone carry their
    // current values.
    TGridLayout g = m_sources.GridLayout();
    change(g);
    Q_EMIT gridLayoutChanged(g);
}

void TFormOptions::cbLanguageChange(int index)
{
    if (m_updating || index < 0)
        return;
    // Index 0 is built-in English only when no English file was listed; otherwise index 0 is a
    // file's language.
    if (m_builtInEnglish && index == 0) {
        m_strings.SetEN();
        // No such file: at the next start the settings name a language that loads nothing, i.e. English.
        m_params.LanguageIni = u"English.ini"_s;
    } else {
        // The language is looked up by the name shown in the list. With no result, the settings
        // and texts are left as they were and nothing is emitted.
        const std::optional<QString> ini = SwitchLanguage(m_strings, m_langList, cbLanguage->itemText(index));
        if (!ini)
            return;
        m_params.LanguageIni = *ini;
    }
    // This window is translated here; languageChanged lets the other windows do the same.
    SetLang(m_strings);
    Q_EMIT languageChanged();
}

void TFormOptions::btnCreateShortcutOnDesktopClick()
{
    const QString dir = desktopDir();
    const QString exe = QCoreApplication::applicationFilePath();
    // When no application folder is set, the executable's own folder serves as the working
    // directory.
    const QString workDir = m_params.AppDir.isEmpty() ? QFileInfo(exe).absolutePath() : m_params.AppDir;
    switch (CreateDesktopShortcut(dir, exe, workDir, AppCaption())) {
    case TShortcutResult::Created:
        Q_EMIT shortcutCreated(QDir(dir).filePath(QString::fromUtf16(DesktopShortcutName)));
        break;
    // An existing shortcut is neither replaced nor reported.
    case TShortcutResult::AlreadyExists:
        break;
    case TShortcutResult::Failed:
        // The message names the folder in the platform's own path notation.
        QMessageBox::warning(this, u"Halvex"_s,
                             m_strings.Main.ShortcutNotCreated + u'\n' + QDir::toNativeSeparators(dir));
        break;
    }
}
