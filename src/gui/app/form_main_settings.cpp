// The main window's conversion settings panel (composed of its parts), the output options, the
// copy buffers, the language and the profiles.
#include "gui/app/form_main.h"

#include "core/app/ffmpeg_help.h"
#include "core/app/web_links.h"
#include "core/settings/param_builders.h"
#include "gui/app/list_delegates.h"
#include "gui/conversion/gui_helpers.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"
#include "gui/settings/advanced_panel.h"
#include "gui/settings/audio_panel.h"
#include "gui/settings/avi_page_panel.h"
#include "gui/settings/mp4_page_panel.h"
#include "gui/settings/mpg_page_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace panelui;

namespace {
// A menu of the window's actions; an empty name is a separator.
QMenu *actionMenu(QWidget *parent, const char16_t *name, const QHash<QString, QAction *> &actions,
                  std::initializer_list<const char16_t *> names)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QString::fromUtf16(name));
    for (const char16_t *n : names) {
        if (*n == 0)
            menu->addSeparator();
        else
            menu->addAction(actions.value(QString::fromUtf16(n)));
    }
    return menu;
}
} // namespace

QWidget *TFormMain::createVideoPanel()
{
    pcVideoFormat = named(new QTabWidget, u"pcVideoFormat");
    pcVideoFormat->setDocumentMode(false);
    const TSettingsPanelContext ctx{m_settings, m_strings, m_updatingControls};
    m_aviPage = new TAviPagePanel(ctx);
    m_mpgPage = new TMpgPagePanel(ctx);
    pcVideoFormat->addTab(m_aviPage, u"AVI"_s);
    pcVideoFormat->addTab(m_mpgPage, u"MPG"_s);
    m_mp4Page = new TMp4PagePanel(ctx);
    // The MP4 page has more rows than the panel's height holds with larger fonts.
    auto *mp4Scroll = named(new QScrollArea, u"tsMp4Scroll");
    mp4Scroll->setWidget(m_mp4Page);
    mp4Scroll->setWidgetResizable(true);
    mp4Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mp4Scroll->setFrameShape(QFrame::NoFrame);
    pcVideoFormat->addTab(mp4Scroll, u"MP4 / MKV / WebM"_s);

    QMenu *menu =
        actionMenu(this, u"popVideoSettings", actions,
                   {u"actCopyVideoSettings_Avi", u"actPasteVideoSettings_Avi", u"actDefaultVideoSettings_Avi", u"",
                    u"actCopyVideoSettings_Mpg", u"actPasteVideoSettings_Mpg", u"actDefaultVideoSettings_Mpg", u"",
                    u"actCopyVideoSettings_Mp4", u"actPasteVideoSettings_Mp4", u"actDefaultVideoSettings_Mp4"});
    sbtnVideoSettings = menuButton(u"sbtnVideoSettings", menu);
    lblHeader_Video = headerLabel(u"lblHeader_Video");
    pnVideo = headerPanel(lblHeader_Video, sbtnVideoSettings, pcVideoFormat, u"pnVideo");
    return pnVideo;
}

QWidget *TFormMain::createAudioPanel()
{
    m_audioPanel = new TAudioPanel({m_settings, m_strings, m_updatingControls});
    QMenu *menu = actionMenu(this, u"popAudioSettings", actions,
                             {u"actCopyAudioSettings", u"actPasteAudioSettings", u"actDefaultAudioSettings"});
    sbtnAudioSettings = menuButton(u"sbtnAudioSettings", menu);
    lblHeader_Audio = headerLabel(u"lblHeader_Audio");
    pnAudio = headerPanel(lblHeader_Audio, sbtnAudioSettings, m_audioPanel, u"pnAudio");
    return pnAudio;
}

QWidget *TFormMain::createAdvancedPanel()
{
    m_advancedPanel = new TAdvancedPanel({m_settings, m_strings, m_updatingControls});
    pnAdvancedSettings = named(new QScrollArea, u"pnAdvancedSettings");
    pnAdvancedSettings->setWidget(m_advancedPanel);
    pnAdvancedSettings->setWidgetResizable(true);
    pnAdvancedSettings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnAdvancedSettings->setFrameShape(QFrame::NoFrame);

    QMenu *menu = actionMenu(this, u"popAdvancedSettings", actions,
                             {u"actCopyAdvancedSettings", u"actPasteAdvancedSettings", u"actDefaultAdvancedSettings"});
    sbtnAdvancedSettings = menuButton(u"sbtnAdvancedSettings", menu);
    lblHeader_Advanced = headerLabel(u"lblHeader_Advanced");
    return headerPanel(lblHeader_Advanced, sbtnAdvancedSettings, pnAdvancedSettings, u"pnAdvancedFrame");
}

QWidget *TFormMain::createOutputPanel()
{
    pnMid = named(new QWidget, u"pnMid");
    lblIfOutputExists = label(u"lblIfOutputExists");
    cbOutputExists = combo(u"cbOutputExists", false);
    lblAfterConversion = label(u"lblAfterConversion");
    cbAfterConversion = combo(u"cbAfterConversion", false);
    chKeepDates = check(u"chKeepDates");
    gbOutputDir = named(new QGroupBox, u"gbOutputDir");
    rbOutDirIsInDir = named(new QRadioButton, u"rbOutDirIsInDir");
    rbOutDir = named(new QRadioButton, u"rbOutDir");
    edOutDir = named(new QLineEdit, u"edOutDir");
    btnBrowseOutDir = named(new QPushButton, u"btnBrowseOutDir");
    btnExploreOutDir = named(new QPushButton, u"btnExploreOutDir");
    connect(btnBrowseOutDir, &QPushButton::clicked, actions[u"actBrowseOutDir"_s], &QAction::trigger);
    connect(btnExploreOutDir, &QPushButton::clicked, actions[u"actExploreOutDir"_s], &QAction::trigger);
    {
        auto *g = new QGridLayout(gbOutputDir);
        g->setContentsMargins(6, 2, 6, 4);
        g->addWidget(rbOutDirIsInDir, 0, 0, 1, 3);
        g->addWidget(rbOutDir, 1, 0);
        g->addWidget(edOutDir, 1, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(btnBrowseOutDir);
        buttons->addWidget(btnExploreOutDir);
        g->addLayout(buttons, 1, 2);
        g->setColumnStretch(1, 1);
    }
    auto *h = new QHBoxLayout(pnMid);
    h->setContentsMargins(4, 2, 4, 2);
    auto *left = new QGridLayout;
    left->addWidget(lblIfOutputExists, 0, 0);
    left->addWidget(cbOutputExists, 0, 1);
    left->addWidget(lblAfterConversion, 1, 0);
    left->addWidget(cbAfterConversion, 1, 1);
    left->addWidget(chKeepDates, 2, 0, 1, 2);
    h->addLayout(left);
    h->addWidget(gbOutputDir, 1);
    return pnMid;
}

void TFormMain::createSettingsPanel()
{
    auto *central = new QWidget(this);
    central->setObjectName(u"pnCentral"_s);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    v->addWidget(m_view, 1);

    fpConversionSettings = named(new QFrame, u"fpConversionSettings");
    auto *fv = new QVBoxLayout(fpConversionSettings);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(0);
    m_flipButton = named(new QToolButton, u"btnFlipConversionSettings");
    m_flipButton->setDefaultAction(actions[u"actShowHideBottomPanel"_s]);
    m_flipButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_flipButton->setArrowType(Qt::DownArrow);
    m_flipButton->setAutoRaise(true);
    m_flipButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fv->addWidget(m_flipButton);

    m_settingsBody = new QWidget;
    m_settingsBody->setObjectName(u"pnConversionSettingsBody"_s);
    m_settingsBody->setFixedHeight(280);
    auto *h = new QHBoxLayout(m_settingsBody);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    QWidget *video = createVideoPanel();
    video->setFixedWidth(280);
    h->addWidget(video);
    QWidget *audio = createAudioPanel();
    audio->setFixedWidth(285);
    h->addWidget(audio);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    pnProfile = named(new QFrame, u"pnProfile");
    lblProfile = label(u"lblProfile");
    cbProfileNew = combo(u"cbProfileNew", false);
    cbProfileNew->setItemDelegate(new TProfileItemDelegate(m_profiles, cbProfileNew));
    {
        auto *p = new QHBoxLayout(pnProfile);
        p->setContentsMargins(4, 2, 4, 2);
        p->addWidget(lblProfile);
        p->addWidget(cbProfileNew, 1);
    }
    connect(cbProfileNew, &QComboBox::currentIndexChanged, this, &TFormMain::updateProfileBoxColours);
    right->addWidget(pnProfile);
    right->addWidget(createAdvancedPanel(), 1);
    h->addLayout(right, 1);
    fv->addWidget(m_settingsBody);
    connect(actions[u"actShowHideBottomPanel"_s], &QAction::toggled, this, [this](bool open) {
        m_settingsBody->setVisible(open);
        m_flipButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    m_panels = {m_aviPage, m_mpgPage, m_mp4Page, m_audioPanel, m_advancedPanel};

    v->addWidget(fpConversionSettings);
    v->addWidget(createOutputPanel());
    setCentralWidget(central);
}

// ---- binding ---------------------------------------------------------------------------------------

void TFormMain::connectSettingsControls()
{
    // Every user change goes into the record (the panels write it) and then through the enabling rules.
    for (TSettingsPanel *panel : std::as_const(m_panels)) {
        connect(panel, &TSettingsPanel::settingsEdited, this, &TFormMain::InitControls);
        connect(panel, &TSettingsPanel::recordChanged, this, [this] {
            settingsToControls();
            InitControls();
        });
    }
    connect(pcVideoFormat, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_updatingControls)
            return;
        m_settings.OutputFormat =
            page == 2 ? TOutputFormat::ofMp4 : (page == 1 ? TOutputFormat::ofMpg : TOutputFormat::ofAvi);
        InitControls();
    });
    connect(rbOutDir, &QRadioButton::toggled, this, [this] {
        if (!m_updatingControls)
            InitControls();
    });

    // Profiles.
    connect(cbProfileNew, &QComboBox::activated, actions[u"actLoadSelectedProfile"_s], &QAction::trigger);
    connect(actions[u"actLoadSelectedProfile"_s], &QAction::triggered, this, [this] {
        const int item = cbProfileNew->currentIndex();
        if (item < 0 || item >= m_profileItems.size())
            return;
        const TProfileComboItem &chosen = m_profileItems.at(item);
        switch (chosen.Kind) {
        case TProfileItemKind::pkLastSession:
            LoadProfile(m_params.LastProfileFile, m_settings, m_strings, m_defaultVideoCodec);
            break;
        case TProfileItemKind::pkDefault:
            actions[u"actSetDefaultEncoderSettings"_s]->trigger();
            return;
        case TProfileItemKind::pkPreset:
            LoadBuiltInPreset(m_presets.at(chosen.Entry).FilePath, m_settings, m_strings, m_defaultVideoCodec);
            m_advancedPanel->setAudioTrackIndex(0); // the defaults it starts from include the track choice
            break;
        case TProfileItemKind::pkProfile:
            LoadProfile(QDir(m_params.ProfilesDir).filePath(m_profiles.at(chosen.Entry).ShortFileName), m_settings,
                        m_strings, m_defaultVideoCodec);
            break;
        case TProfileItemKind::pkHeading:
            return;
        }
        settingsToControls();
        InitControls();
    });
    connect(actions[u"actSetDefaultEncoderSettings"_s], &QAction::triggered, this, [this] {
        SetDefaultParams(m_settings, m_strings, m_defaultVideoCodec);
        m_advancedPanel->setAudioTrackIndex(0); // the advanced reset's part outside the record
        settingsToControls();
        setComboIndex(cbProfileNew, 1);
        InitControls();
    });
    connect(actions[u"actSaveProfile"_s], &QAction::triggered, this, [this] {
        QFileDialog dlg(this, QString(), m_params.ProfilesDir,
                        DialogFilter(m_strings.Main.dlgSaveProfile_Filter, u"ini"_s));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(u"ini"_s);
        // A preset's name is refused with a word why; the dialog then asks again.
        while (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            const QString file = dlg.selectedFiles().first();
            const bool presetName = BuiltInPresetNamed(m_presets, file) || isInPresetsDir(file);
            SaveProfileFile(file);
            if (!presetName)
                return;
        }
    });
    connect(actions[u"actLoadProfile"_s], &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), m_params.ProfilesDir,
                                                          DialogFilter(m_strings.Main.dlgOpenProfile_Filter, u"ini"_s));
        if (!file.isEmpty())
            LoadProfileFile(file);
    });

    connectCopyPaste();

    // Output folder.
    connect(actions[u"actBrowseOutDir"_s], &QAction::triggered, this, [this] {
        const QString start = QFileInfo(edOutDir->text()).isDir() ? edOutDir->text() : m_params.AppDir;
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), start);
        if (!dir.isEmpty())
            edOutDir->setText(QDir::toNativeSeparators(dir));
    });
    connect(actions[u"actExploreOutDir"_s], &QAction::triggered, this, [this] {
        const QString dir = QFileInfo(edOutDir->text()).isDir() ? edOutDir->text() : m_params.AppDir;
        QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    });

    // Info buttons.
    connect(m_audioPanel, &TAudioPanel::bitratesInfoRequested, this, [this] {
        WriteAudioBitratesInfoFile(m_params.AudioBitratesTxt); // a failed write is ignored
        if (QFileInfo::exists(m_params.AudioBitratesTxt))
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_params.AudioBitratesTxt));
    });
    // Packages of the system put no help file beside the tool: the tool's own long help is written
    // once into the cache folder. Running the tool takes a moment, so it runs off the window's thread.
    connect(m_advancedPanel, &TAdvancedPanel::ffmpegHelpRequested, this, [this] {
        const QString ffmpeg = GetFFmpegExe(m_params);
        if (ffmpeg.isEmpty())
            return;
        const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        RunInWorker(
            this, [ffmpeg, cacheDir] { return EnsureFFmpegHelpFile(ffmpeg, cacheDir); },
            [this](const QString &help) {
                if (!help.isEmpty())
                    m_services->openUrl(QUrl::fromLocalFile(help));
                Q_EMIT ffmpegHelpShown(help);
            });
    });
}

void TFormMain::setConversionSettings(const TConversionSettings &s)
{
    m_settings = s;
    settingsToControls();
    InitControls();
}

void TFormMain::settingsToControls()
{
    const bool wasUpdating = m_updatingControls;
    m_updatingControls = true;
    // Whatever brought the values (a profile, a paste), the controls show what the record holds.
    NormalizeConversionSettings(m_settings, m_defaultVideoCodec);
    NormalizeResolutionChoice(m_settings.Advanced, int(m_resolutionPresets.size()));
    const TConversionSettings &s = m_settings;
    {
        const QSignalBlocker b(pcVideoFormat);
        pcVideoFormat->setCurrentIndex(int(s.OutputFormat));
    }
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->settingsToControls();
    m_updatingControls = wasUpdating;
}

void TFormMain::applyEnabling()
{
    m_enabling = ComputeEnabling(m_settings);
    // Every change of the record comes through here; what shows a command line follows it at once.
    if (!(m_settings == m_announcedSettings)) {
        m_announcedSettings = m_settings;
        Q_EMIT conversionSettingsChanged();
    }
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->applyEnabling(m_enabling);

    const bool ownDir = rbOutDir->isChecked();
    edOutDir->setEnabled(ownDir);
    btnBrowseOutDir->setEnabled(ownDir);
    btnExploreOutDir->setEnabled(ownDir);
    if (!m_allDisabled) {
        actions[u"actBrowseOutDir"_s]->setEnabled(ownDir);
        actions[u"actExploreOutDir"_s]->setEnabled(ownDir);
    }
}

void TFormMain::PrepareControls()
{
    m_resolutionPresets = ReadResolutionPresets(m_params.ResolutionTxt);
    m_params.MonospaceFont = ChooseMonospaceFont(QFontDatabase::families());
    m_advancedPanel->prepare(m_resolutionPresets, ReadVideoTags(m_params.FourccTagsFile),
                             QFont(m_params.MonospaceFont.Name, m_params.MonospaceFont.Size));
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->fillLists();
    fillCombo(cbOutputExists, {m_strings.Main.cbOutputExists_Rename, m_strings.Main.cbOutputExists_Overwrite,
                               m_strings.Main.cbOutputExists_Skip});
    fillCombo(cbAfterConversion,
              {m_strings.Main.cbAfterConversion_DoNothing, m_strings.Main.cbAfterConversion_CloseApplication,
               m_strings.Main.cbAfterConversion_CloseWindows});
    cbOutputExists->setCurrentIndex(0);
    cbAfterConversion->setCurrentIndex(0);
    rbOutDirIsInDir->setChecked(true);
    edOutDir->setText(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

TOutputOptions TFormMain::outputOptions() const
{
    TOutputOptions o;
    o.OutputExists = cbOutputExists->currentIndex();
    o.AfterConversion = cbAfterConversion->currentIndex();
    o.OutIn = rbOutDirIsInDir->isChecked();
    o.OutDir = edOutDir->text();
    o.KeepFileDates = chKeepDates->isChecked();
    return o;
}

int TFormMain::audioTrackIndex() const
{
    return m_advancedPanel->audioTrackIndex();
}

TMainSettings TFormMain::mainSettings() const
{
    TMainSettings ms;
    const bool maximized = isMaximized();
    ms.Window.Maximized = maximized;
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ms.Window.Left = g.left();
    ms.Window.Top = g.top();
    ms.Window.Width = g.width();
    ms.Window.Height = g.height();
    ms.Output = outputOptions();
    ms.Grid = gridLayout();
    ms.ConversionSettingsExpanded = actions.value(u"actShowHideBottomPanel"_s)->isChecked();
    ms.DefaultVideoCodec = m_defaultVideoCodec;
    ms.OutputFormat = m_settings.OutputFormat;
    ms.Mp4Container = m_settings.Mp4.Container;
    ms.SshLogins = m_sshLogins;
    if (m_progressSettings)
        ms.Progress = m_progressSettings();
    return ms;
}

void TFormMain::applyMainSettings(const TMainSettings &ms)
{
    setGeometry(ms.Window.Left, ms.Window.Top, ms.Window.Width, ms.Window.Height);
    if (ms.Window.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    setComboIndex(cbOutputExists, ms.Output.OutputExists);
    setComboIndex(cbAfterConversion, ms.Output.AfterConversion);
    (ms.Output.OutIn ? rbOutDirIsInDir : rbOutDir)->setChecked(true);
    if (!ms.Output.OutDir.isEmpty())
        edOutDir->setText(ms.Output.OutDir);
    chKeepDates->setChecked(ms.Output.KeepFileDates);
    applyGridLayout(ms.Grid);
    actions.value(u"actShowHideBottomPanel"_s)->setChecked(ms.ConversionSettingsExpanded);
    m_defaultVideoCodec = ms.DefaultVideoCodec;
    m_sshLogins = ms.SshLogins;
    m_settings.OutputFormat = ms.OutputFormat;
    if (ms.Mp4Container >= 0 && ms.Mp4Container < Mp4ContainerCount)
        m_settings.Mp4.Container = ms.Mp4Container;
}

// ---- copy, paste and defaults of the four groups -------------------------------------------------

void TFormMain::connectCopyPaste()
{
    auto on = [this](const char16_t *name, auto fn) {
        connect(actions[QString::fromUtf16(name)], &QAction::triggered, this, [this, fn] {
            fn();
            settingsToControls();
            refreshPasteActions();
            InitControls();
        });
    };
    on(u"actCopyVideoSettings_Avi", [this] { CopyVideoSettings_Avi(m_copyBuffers, m_settings.Avi, m_strings); });
    on(u"actCopyVideoSettings_Mpg", [this] { CopyVideoSettings_Mpg(m_copyBuffers, m_settings.Mpg, m_strings); });
    on(u"actCopyVideoSettings_Mp4", [this] { CopyVideoSettings_Mp4(m_copyBuffers, m_settings.Mp4); });
    on(u"actCopyAudioSettings", [this] { CopyAudioSettings(m_copyBuffers, m_settings.Audio, m_strings); });
    on(u"actCopyAdvancedSettings",
       [this] { CopyAdvancedSettings(m_copyBuffers, m_settings.Advanced, m_advancedPanel->audioTrackIndex()); });
    on(u"actPasteVideoSettings_Avi", [this] { PasteVideoSettings_Avi(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteVideoSettings_Mpg", [this] { PasteVideoSettings_Mpg(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteVideoSettings_Mp4", [this] { PasteVideoSettings_Mp4(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteAudioSettings", [this] { PasteAudioSettings(m_copyBuffers, m_settings.Audio, m_strings); });
    on(u"actPasteAdvancedSettings", [this] {
        int track = m_advancedPanel->audioTrackIndex();
        PasteAdvancedSettings(m_copyBuffers, m_settings.Advanced, track, m_advancedPanel->audioTrackCount());
        m_advancedPanel->setAudioTrackIndex(track);
    });
    on(u"actDefaultVideoSettings_Avi",
       [this] { DefaultVideoSettings_Avi(m_settings, m_strings, m_defaultVideoCodec); });
    on(u"actDefaultVideoSettings_Mpg", [this] { DefaultVideoSettings_Mpg(m_settings, m_strings); });
    on(u"actDefaultVideoSettings_Mp4", [this] { DefaultVideoSettings_Mp4(m_settings, m_strings); });
    on(u"actDefaultAudioSettings", [this] { DefaultAudioSettings(m_settings.Audio, m_strings); });
    on(u"actDefaultAdvancedSettings", [this] {
        int track = 0;
        DefaultAdvancedSettings(m_settings.Advanced, track);
        m_advancedPanel->setAudioTrackIndex(track);
    });
}

void TFormMain::refreshPasteActions()
{
    if (m_allDisabled)
        return;
    actions[u"actPasteVideoSettings_Avi"_s]->setEnabled(m_copyBuffers.AviCopied);
    actions[u"actPasteVideoSettings_Mpg"_s]->setEnabled(m_copyBuffers.MpgCopied);
    actions[u"actPasteVideoSettings_Mp4"_s]->setEnabled(m_copyBuffers.Mp4Copied);
    actions[u"actPasteAudioSettings"_s]->setEnabled(m_copyBuffers.AudioCopied);
    actions[u"actPasteAdvancedSettings"_s]->setEnabled(m_copyBuffers.AdvancedCopied);
}

// ---- profiles -----------------------------------------------------------------------------------

void TFormMain::GetProfiles()
{
    m_profiles = ::GetProfiles(m_params.ProfilesDir, m_params.LastProfileFile);
    fillProfileBox();
    setComboIndex(cbProfileNew, 0);
    updateProfileBoxColours();
}

void TFormMain::fillProfileBox()
{
    m_presets = GetBuiltInPresets(m_params.DataDir, m_strings);
    m_profileItems = ProfileComboLayout(m_presets, m_profiles, m_strings);
    const QSignalBlocker b(cbProfileNew);
    const int current = cbProfileNew->currentIndex();
    cbProfileNew->clear();
    if (auto *d = dynamic_cast<TProfileItemDelegate *>(cbProfileNew->itemDelegate())) {
        d->setProfiles(m_profiles);
        d->setItems(m_profileItems);
    }
    auto *model = qobject_cast<QStandardItemModel *>(cbProfileNew->model());
    for (int i = 0; i < m_profileItems.size(); ++i) {
        const TProfileComboItem &item = m_profileItems.at(i);
        cbProfileNew->addItem(item.Text);
        if (!item.Description.isEmpty())
            cbProfileNew->setItemData(i, item.Description, Qt::ToolTipRole);
        // A heading only names what follows.
        if (item.Kind == TProfileItemKind::pkHeading && model)
            model->item(i)->setFlags(Qt::NoItemFlags);
    }
    if (current >= 0 && current < cbProfileNew->count())
        cbProfileNew->setCurrentIndex(current);
}

bool TFormMain::isInPresetsDir(const QString &fileName) const
{
    return QDir::cleanPath(QFileInfo(fileName).absolutePath()) ==
           QDir::cleanPath(QFileInfo(BuiltInPresetsDir(m_params.DataDir)).absoluteFilePath());
}

void TFormMain::updateProfileBoxColours()
{
    // The closed box takes the colours of the chosen entry.
    auto *d = dynamic_cast<TProfileItemDelegate *>(cbProfileNew->itemDelegate());
    if (!d)
        return;
    const auto [bg, fg] = d->itemColors(cbProfileNew->currentIndex());
    QPalette pal = cbProfileNew->palette();
    pal.setColor(QPalette::Button, bg);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::ButtonText, fg);
    pal.setColor(QPalette::Text, fg);
    cbProfileNew->setPalette(pal);
}

void TFormMain::LoadProfileFile(const QString &fileName)
{
    LoadProfile(fileName, m_settings, m_strings, m_defaultVideoCodec);
    settingsToControls();
    InitControls();
}

bool TFormMain::SaveProfileFile(const QString &fileName)
{
    if (const TBuiltInPreset *preset = BuiltInPresetNamed(m_presets, fileName)) {
        m_services->warning(this, FormatLangStr(m_strings.Main.PresetNameTaken, preset->DisplayName));
        return false;
    }
    if (isInPresetsDir(fileName)) {
        m_services->warning(this,
                            FormatLangStr(m_strings.Main.PresetNameTaken, QFileInfo(fileName).completeBaseName()));
        return false;
    }
    QString error;
    if (!SaveProfile(fileName, m_settings, m_strings, &error)) {
        m_services->warning(this, error);
        return false;
    }
    const QFileInfo saved(fileName);
    if (QDir::cleanPath(saved.absolutePath())
            .compare(QDir::cleanPath(QFileInfo(m_params.ProfilesDir).absoluteFilePath()), Qt::CaseInsensitive) == 0) {
        GetProfiles();
        const int entry = ProfileComboIndexOf(m_profiles, saved.fileName()) - 2;
        setComboIndex(cbProfileNew,
                      entry >= 0 ? ProfileComboItemOf(m_profileItems, TProfileItemKind::pkProfile, entry) : 0);
    }
    return true;
}

// ---- language -------------------------------------------------------------------------------------

void TFormMain::SetLang()
{
    const bool wasUpdating = m_updatingControls;
    m_updatingControls = true;
    const TMainModuleStrings &s = m_strings.Main;
    chKeepDates->setText(s.chKeepDates);
    chKeepDates->setToolTip(s.KeepDates);

    auto caption = [this](const char16_t *name, const QString &t, bool hint = true) {
        QAction *a = actions.value(QString::fromUtf16(name));
        a->setText(t);
        if (hint)
            a->setToolTip(t);
    };
    caption(u"actCopyVideoSettings_Avi", s.CopyVideoSettings_AVI, false);
    caption(u"actPasteVideoSettings_Avi", s.PasteVideoSettings_AVI, false);
    caption(u"actDefaultVideoSettings_Avi", s.DefaultVideoSettings_AVI, false);
    caption(u"actCopyVideoSettings_Mpg", s.CopyVideoSettings_MPG, false);
    caption(u"actPasteVideoSettings_Mpg", s.PasteVideoSettings_MPG, false);
    caption(u"actDefaultVideoSettings_Mpg", s.DefaultVideoSettings_MPG, false);
    caption(u"actCopyVideoSettings_Mp4", s.CopyVideoSettings_MP4, false);
    caption(u"actPasteVideoSettings_Mp4", s.PasteVideoSettings_MP4, false);
    caption(u"actDefaultVideoSettings_Mp4", s.DefaultVideoSettings_MP4, false);
    caption(u"actCopyAudioSettings", s.CopyAudioSettings, false);
    caption(u"actPasteAudioSettings", s.PasteAudioSettings, false);
    caption(u"actDefaultAudioSettings", s.DefaultAudioSettings, false);
    caption(u"actCopyAdvancedSettings", s.CopyAdvancedSettings, false);
    caption(u"actPasteAdvancedSettings", s.PasteAdvancedSettings, false);
    caption(u"actDefaultAdvancedSettings", s.DefaultAdvancedSettings, false);

    const QHash<int, QString> columnCaptions = {
        {colNo, s.colNo},
        {colIcon, s.colIcon},
        {colDirectory, s.colDirectory},
        {colSize, s.colSize},
        {colDuration, s.colDuration},
        {colVideo, s.colVideo},
        {colVideoCodec, s.colVideoCodec},
        {colVideoCodecID, s.colVideoCodecID},
        {colVideoProfile, s.colVideoProfile},
        {colVideoBitrate, s.colVideoBitrate},
        {colVideoWidth, s.colVideoWidth},
        {colVideoHeight, s.colVideoHeight},
        {colVideoResolution, s.colVideoResolution},
        {colVideoDisplayAspect, s.colVideoDisplayAspect},
        {colVideoFPS, s.colVideoFPS},
        {colVideoScanType, s.colVideoScanType},
        {colVideoBpp, s.colVideoBpp},
        {colVideoStreamSize, s.colVideoStreamSize},
        {colAudio, s.colAudio},
        {colAudioCodec, s.colAudioCodec},
        {colAudioCodecID, s.colAudioCodecID},
        {colAudioProfile, s.colAudioProfile},
        {colAudioBitrate, s.colAudioBitrate},
        {colAudioChannels, s.colAudioChannels},
        {colAudioSampling, s.colAudioSampling},
        {colAudioStreamSize, s.colAudioStreamSize},
        {colStatus, s.colStatus},
    };
    for (auto it = columnCaptions.cbegin(); it != columnCaptions.cend(); ++it) {
        QAction *a = actions.value(ColumnVisibleActionName(it.key()));
        if (a)
            a->setText(it.value());
    }

    caption(u"actToolsInfo", s.actToolsInfo);
    caption(u"actStayOnTop", s.actStayOnTop);
    caption(u"actShowCmdLine", s.actShowCmdLine);
    caption(u"actLoadSelectedProfile", s.actLoadSelectedProfile);
    caption(u"actConvert", s.actConvert);
    caption(u"actMinimizeToTray", s.actMinimizeToTray);
    caption(u"actExit", s.actExit);
    caption(u"actLoadProfile", s.actLoadProfile);
    caption(u"actSaveProfile", s.actSaveProfile);
    caption(u"actAddFiles", s.actAddFiles);
    caption(u"actAddFolder", s.actAddFolder);
    caption(u"actRemoveChecked", s.actRemoveChecked);
    caption(u"actLoadFileList", s.actLoadFileList);
    caption(u"actSaveFileList", s.actSaveFileList);
    caption(u"actCheckAll", s.actCheckAll);
    caption(u"actUncheckAll", s.actUncheckAll);
    caption(u"actInvertSelection", s.actInvertSelection);
    caption(u"actCheckSelected", s.actCheckSelected);
    caption(u"actUncheckSelected", s.actUncheckSelected);
    caption(u"actClearFileList", s.actClearFileList);
    caption(u"actGoToHomePage", s.actGoToHomePage);
    actions[u"actGoToHomePage"_s]->setToolTip(QString::fromUtf16(WebHomePage));
    caption(u"actAbout", s.actAbout);
    caption(u"actShowOptions", s.actShowOptions);
    caption(u"actBrowseOutDir", s.actBrowseOutDir);
    caption(u"actExploreOutDir", s.actExploreOutDir);
    caption(u"actSetDefaultEncoderSettings", s.actSetDefaultEncoderSettings);
    caption(u"actShowHideFormErrors", s.actShowHideFormErrors);
    caption(u"actShowHideFileInfo", s.actShowHideFileInfo);
    caption(u"actShowHideBottomPanel", s.pnConversionSettings);
    caption(u"actShowProgressWindow", s.actShowProgressWindow);
    caption(u"actCheckUpdate", s.actCheckUpdate);
    caption(u"actSaveBat", s.actSaveBAT);
    caption(u"actHelp", s.mnuHelp);
    caption(u"actGoToDonation", m_strings.About.Donation);
    mnuFile->setTitle(s.mnuFile);
    mnuView->setTitle(s.mnuView);
    mnuFileList->setTitle(s.mnuFileList);
    mnuEncoder->setTitle(s.mnuEncoder);
    mnuHelp->setTitle(s.mnuHelp);
    mnuColumnsMenu->setTitle(s.mnuColumns);
    popColumnsSubmenu->setTitle(s.mnuColumns);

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

    lblHeader_Video->setText(s.lblOutputFormatVideoSettings);
    lblHeader_Audio->setText(s.lblAudioSettings);
    lblHeader_Advanced->setText(s.lblAdvancedSettings);
    rbOutDirIsInDir->setText(s.rbOutDirIsInDir);
    rbOutDir->setText(QString());
    gbOutputDir->setTitle(s.OutputDir);
    btnBrowseOutDir->setText(s.actBrowseOutDir);
    btnExploreOutDir->setText(s.actExploreOutDir);
    lblProfile->setText(s.lblProfile);
    lblIfOutputExists->setText(s.lblIfOutputExists);
    lblAfterConversion->setText(s.lblAfterConversion);
    m_model->retranslate();
    m_view->setEmptyHint(FormatLangStr(s.lblEmptyList));
    m_addFilesFilter = s.dlgOpen_Filter1 + u" (*.mp4 *.m4v *.mp4v);;"_s + s.dlgOpen_Filter2 + u" ("_s +
                       SupportedFilesPattern().replace(u';', u' ') + u')';

    // Lists: translated entries are replaced in place, so that every selection survives.
    fillCombo(cbAfterConversion,
              {s.cbAfterConversion_DoNothing, s.cbAfterConversion_CloseApplication, s.cbAfterConversion_CloseWindows});
    fillCombo(cbOutputExists, {s.cbOutputExists_Rename, s.cbOutputExists_Overwrite, s.cbOutputExists_Skip});
    // The headings and the presets' names and descriptions are the language's; the selection stays.
    if (cbProfileNew->count() > 1)
        fillProfileBox();
    // Each part refills its lists in place, so that every selection survives, and gives the
    // record's automatic entries the new word for "Auto".
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->setLang();
    settingsToControls();
    pnProfile->update();
    m_updatingControls = wasUpdating;
}
