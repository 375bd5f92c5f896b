/*
 * Builds the lower settings area of the main window and keeps its controls in step with one shared
 * conversion record. createFrame builds a fold button over a fixed-height body: the AVI, MPG and
 * MP4 tabs, the audio panel, the profile box and the scrolling advanced panel. createOutputPanel
 * builds the output-options strip. Every panel gets the same record, strings and updating flag.
 * User edits come back as edited, and whole-record replacements (profile, paste, defaults) go
 * through recordReplaced, which reloads every control first. Slow tool runs go through
 * RunInWorker, and an answer is dropped when a newer request or path has replaced it.
 */
#include "gui/app/settings_panel_host.h"

#include "gui/app/action_registry.h"

#include "core/app/ffmpeg_help.h"
#include "core/app/web_links.h"
#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "core/settings/param_builders.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"
#include "gui/settings/advanced_panel.h"
#include "gui/settings/audio_panel.h"
#include "gui/settings/avi_page_panel.h"
#include "gui/settings/mp4_page_panel.h"
#include "gui/settings/mpg_page_panel.h"
#include "gui/shared/gui_helpers.h"
#include "gui/shared/list_delegates.h"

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
#include <QScrollBar>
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

// Scrolls up and down only, and asks its layout for the width of the page it shows, so that a page
// taller than the panel is never cut at the side.
class TWidthFittingScrollArea final : public QScrollArea
{
public:
    // Both hints keep the base class's height and take their width from fitted, so the layout
    // around the area reserves the page's full width.
    QSize minimumSizeHint() const override { return fitted(QScrollArea::minimumSizeHint()); }
    QSize sizeHint() const override { return fitted(QScrollArea::sizeHint()); }

protected:
    // LayoutRequest is passed on after updateGeometry, so the base class still handles it;
    // updateGeometry makes the enclosing layouts ask for the hints again.
    bool viewportEvent(QEvent *e) override
    {
        // A language switch changes the page's width: the panel around it follows.
        if (e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::viewportEvent(e);
    }

private:
    // Width is the page's minimum width plus the vertical bar plus the frame on both sides; for
    // example a page of 300 px, a bar of 14 px and NoFrame (frame width 0) give 314 px. With no
    // page set, the base hint is returned unchanged.
    QSize fitted(QSize base) const
    {
        if (!widget())
            return base;
        const int page = widget()->minimumSizeHint().width();
        // The bar's width is always reserved, even when the page fits in height, so a bar that
        // appears later never covers part of the page.
        const int bar = verticalScrollBar()->sizeHint().width();
        base.setWidth(page + bar + 2 * frameWidth());
        return base;
    }
};

} // namespace

// The host is a child of the window and dies with it. createFrame must run before connectControls,
// which connects signals of m_pages, m_rbOutDir, m_audioPanel and m_advancedPanel. The lists stay
// empty until prepare.
TSettingsPanelHost::TSettingsPanelHost(TAppParams &params, const TAppStrings &strings, TActionRegistry &actions,
                                       QWidget *window)
    : QObject(window)
    , m_params(params)
    , m_strings(strings)
    , m_actions(actions)
    , m_window(window)
{
    // updateAudioTracks copies this function into its worker and does nothing when it is empty.
    m_ffmpegAnalyser = [](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeWithFFmpegCached(file, vfi, p);
    };
    createFrame();
    createOutputPanel();
    connectControls();
}

QWidget *TSettingsPanelHost::createVideoPanel()
{
    // The tab order is fixed: index 0 is AVI, 1 is MPG and 2 holds the MP4 scroll area. The tab
    // handler in connectControls maps these indexes back to output formats.
    m_pages = named(new QTabWidget, u"pcVideoFormat");
    m_pages->setDocumentMode(false);
    // All five panels receive this same context, so they write into the one record and see the
    // same updating flag.
    const TSettingsPanelContext ctx{m_settings, m_strings, m_updating};
    m_aviPage = new TAviPagePanel(ctx);
    m_mpgPage = new TMpgPagePanel(ctx);
    m_pages->addTab(m_aviPage, u"AVI"_s);
    m_pages->addTab(m_mpgPage, u"MPG"_s);
    m_mp4Page = new TMp4PagePanel(ctx);
    // The MP4 page has more rows than the panel's height holds with larger fonts.
    auto *mp4Scroll = named(new TWidthFittingScrollArea, u"tsMp4Scroll");
    mp4Scroll->setWidget(m_mp4Page);
    // widgetResizable lets the page follow the viewport's width. The horizontal bar is switched
    // off because fitted already asks for the page's full width.
    mp4Scroll->setWidgetResizable(true);
    mp4Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mp4Scroll->setFrameShape(QFrame::NoFrame);
    m_pages->addTab(mp4Scroll, u"MP4 / MKV / WebM"_s);

    // One menu serves all three tabs, holding copy, paste and default actions for each format in
    // tab order; connectCopyPaste gives these actions their handlers.
    QMenu *menu =
        m_actions.menu(m_window, u"popVideoSettings"_s,
                       {u"actCopyVideoSettings_Avi", u"actPasteVideoSettings_Avi", u"actDefaultVideoSettings_Avi", u"",
                        u"actCopyVideoSettings_Mpg", u"actPasteVideoSettings_Mpg", u"actDefaultVideoSettings_Mpg", u"",
                        u"actCopyVideoSettings_Mp4", u"actPasteVideoSettings_Mp4", u"actDefaultVideoSettings_Mp4"});
    QToolButton *sbtnVideoSettings = menuButton(u"sbtnVideoSettings", menu);
    m_lblHeaderVideo = headerLabel(u"lblHeader_Video");
    // m_pnVideo is kept so that setLocked can disable the whole video side.
    m_pnVideo = headerPanel(m_lblHeaderVideo, sbtnVideoSettings, m_pages, u"pnVideo");
    return m_pnVideo;
}

QWidget *TSettingsPanelHost::createAudioPanel()
{
    m_audioPanel = new TAudioPanel({m_settings, m_strings, m_updating});
    QMenu *menu = m_actions.menu(m_window, u"popAudioSettings"_s,
                                 {u"actCopyAudioSettings", u"actPasteAudioSettings", u"actDefaultAudioSettings"});
    QToolButton *sbtnAudioSettings = menuButton(u"sbtnAudioSettings", menu);
    m_lblHeaderAudio = headerLabel(u"lblHeader_Audio");
    m_pnAudio = headerPanel(m_lblHeaderAudio, sbtnAudioSettings, m_audioPanel, u"pnAudio");
    return m_pnAudio;
}

QWidget *TSettingsPanelHost::createAdvancedPanel()
{
    m_advancedPanel = new TAdvancedPanel({m_settings, m_strings, m_updating});
    // Unlike the MP4 area, this one scrolls sideways when needed. setLocked disables m_pnAdvanced,
    // while the header panel returned below is not stored.
    m_pnAdvanced = named(new QScrollArea, u"pnAdvancedSettings");
    m_pnAdvanced->setWidget(m_advancedPanel);
    m_pnAdvanced->setWidgetResizable(true);
    m_pnAdvanced->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pnAdvanced->setFrameShape(QFrame::NoFrame);

    QMenu *menu =
        m_actions.menu(m_window, u"popAdvancedSettings"_s,
                       {u"actCopyAdvancedSettings", u"actPasteAdvancedSettings", u"actDefaultAdvancedSettings"});
    QToolButton *sbtnAdvancedSettings = menuButton(u"sbtnAdvancedSettings", menu);
    m_lblHeaderAdvanced = headerLabel(u"lblHeader_Advanced");
    return headerPanel(m_lblHeaderAdvanced, sbtnAdvancedSettings, m_pnAdvanced, u"pnAdvancedFrame");
}

QWidget *TSettingsPanelHost::createOutputPanel()
{
    // Parented to the window, not the settings frame. The constructor ignores the returned
    // pointer, and other methods reach the strip through m_pnMid.
    m_pnMid = named(new QWidget(m_window), u"pnMid");
    m_lblIfOutputExists = label(u"lblIfOutputExists");
    m_cbOutputExists = combo(u"cbOutputExists", false);
    m_lblAfterConversion = label(u"lblAfterConversion");
    m_cbAfterConversion = combo(u"cbAfterConversion", false);
    m_chKeepDates = check(u"chKeepDates");
    m_gbOutputDir = named(new QGroupBox, u"gbOutputDir");
    m_rbOutDirIsInDir = named(new QRadioButton, u"rbOutDirIsInDir");
    m_rbOutDir = named(new QRadioButton, u"rbOutDir");
    m_edOutDir = named(new QLineEdit, u"edOutDir");
    m_btnBrowseOutDir = named(new QPushButton, u"btnBrowseOutDir");
    m_btnExploreOutDir = named(new QPushButton, u"btnExploreOutDir");
    // The buttons only trigger the registered actions, so the button and the action share one
    // handler in connectControls, and applyEnabling enables both.
    connect(m_btnBrowseOutDir, &QPushButton::clicked, m_actions.action(u"actBrowseOutDir"_s), &QAction::trigger);
    connect(m_btnExploreOutDir, &QPushButton::clicked, m_actions.action(u"actExploreOutDir"_s), &QAction::trigger);
    {
        // Row 0 holds the "same folder" choice across all three columns. Row 1 holds the other
        // radio button, the folder edit and the two buttons. Column 1 stretches, so the edit takes
        // any extra width.
        auto *g = new QGridLayout(m_gbOutputDir);
        g->setContentsMargins(6, 2, 6, 4);
        g->addWidget(m_rbOutDirIsInDir, 0, 0, 1, 3);
        g->addWidget(m_rbOutDir, 1, 0);
        g->addWidget(m_edOutDir, 1, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(m_btnBrowseOutDir);
        buttons->addWidget(m_btnExploreOutDir);
        g->addLayout(buttons, 1, 2);
        g->setColumnStretch(1, 1);
    }
    auto *h = new QHBoxLayout(m_pnMid);
    h->setContentsMargins(4, 2, 4, 2);
    auto *left = new QGridLayout;
    left->addWidget(m_lblIfOutputExists, 0, 0);
    left->addWidget(m_cbOutputExists, 0, 1);
    left->addWidget(m_lblAfterConversion, 1, 0);
    left->addWidget(m_cbAfterConversion, 1, 1);
    left->addWidget(m_chKeepDates, 2, 0, 1, 2);
    h->addLayout(left);
    // Only the group box stretches, so the left grid keeps its natural width.
    h->addWidget(m_gbOutputDir, 1);
    return m_pnMid;
}

void TSettingsPanelHost::createFrame()
{
    m_frame = named(new QFrame(m_window), u"fpConversionSettings");
    auto *fv = new QVBoxLayout(m_frame);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(0);
    m_flipButton = named(new QToolButton, u"btnFlipConversionSettings");
    // The default action makes a click toggle the show/hide action; the handler at the end of this
    // method folds the body and turns the arrow.
    m_flipButton->setDefaultAction(m_actions.action(u"actShowHideBottomPanel"_s));
    m_flipButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_flipButton->setArrowType(Qt::DownArrow);
    m_flipButton->setAutoRaise(true);
    m_flipButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fv->addWidget(m_flipButton);

    m_settingsBody = new QWidget(m_frame);
    m_settingsBody->setObjectName(u"pnConversionSettingsBody"_s);
    // The body's height is fixed at 280 px, which is why the MP4 page and the advanced panel sit
    // in scroll areas.
    m_settingsBody->setFixedHeight(280);
    auto *h = new QHBoxLayout(m_settingsBody);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    QWidget *video = createVideoPanel();
    // The video and audio panels are as wide as their texts in the chosen language; the rest goes to
    // the profile and the advanced settings, which scroll when that is too little.
    video->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    h->addWidget(video);
    QWidget *audio = createAudioPanel();
    audio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    h->addWidget(audio);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    m_pnProfile = named(new QFrame, u"pnProfile");
    m_lblProfile = label(u"lblProfile");
    m_cbProfile = combo(u"cbProfileNew", false);
    // The delegate starts with the profiles held at this point; fillProfileBox gives it the new
    // profiles and items each time the box is refilled.
    m_cbProfile->setItemDelegate(new TProfileItemDelegate(m_profiles, m_cbProfile));
    // The user names the profiles: the box takes the room the row leaves, not its longest name.
    m_cbProfile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box never shrinks below room for 12 characters plus the icon.
    m_cbProfile->setMinimumContentsLength(12);
    {
        auto *p = new QHBoxLayout(m_pnProfile);
        p->setContentsMargins(4, 2, 4, 2);
        p->addWidget(m_lblProfile);
        p->addWidget(m_cbProfile, 1);
    }
    // fillProfileBox blocks this signal while it refills the box, so GetProfiles calls
    // updateProfileBoxColours itself.
    connect(m_cbProfile, &QComboBox::currentIndexChanged, this, &TSettingsPanelHost::updateProfileBoxColours);
    right->addWidget(m_pnProfile);
    right->addWidget(createAdvancedPanel(), 1);
    h->addLayout(right, 1);
    fv->addWidget(m_settingsBody);
    // Open shows the body with a down arrow; closed hides it and shows a right arrow.
    connect(m_actions.action(u"actShowHideBottomPanel"_s), &QAction::toggled, this, [this](bool open) {
        m_settingsBody->setVisible(open);
        m_flipButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    // Set only after the three create methods have built every panel; every loop over panels in
    // this class uses this list.
    m_panels = {m_aviPage, m_mpgPage, m_mp4Page, m_audioPanel, m_advancedPanel};
}

// ---- binding ---------------------------------------------------------------------------------------

void TSettingsPanelHost::connectControls()
{
    // Every user change goes into the record (the panels write it) and then through the enabling rules.
    for (TSettingsPanel *panel : std::as_const(m_panels)) {
        // settingsEdited means the panel has already written the record; recordChanged means the
        // record was replaced, so recordReplaced reloads all controls before emitting edited.
        connect(panel, &TSettingsPanel::settingsEdited, this, &TSettingsPanelHost::edited);
        connect(panel, &TSettingsPanel::recordChanged, this, &TSettingsPanelHost::recordReplaced);
    }
    // Skipped while m_updating is set; settingsToControls also blocks this tab widget's signals
    // when it changes the tab.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_updating)
            return;
        // Tab 2 gives ofMp4 and tab 1 gives ofMpg. Any other index, including 0, gives ofAvi.
        m_settings.OutputFormat =
            page == 2 ? TOutputFormat::ofMp4 : (page == 1 ? TOutputFormat::ofMpg : TOutputFormat::ofAvi);
        Q_EMIT edited();
    });
    // Only m_rbOutDir is connected. The two buttons are exclusive, so a change of either one
    // toggles it, and edited lets the folder controls' enabling follow.
    connect(m_rbOutDir, &QRadioButton::toggled, this, [this] {
        if (!m_updating)
            Q_EMIT edited();
    });

    connectProfiles();
    connectCopyPaste();

    // Output folder.
    // Output folder.
    connect(m_actions.action(u"actBrowseOutDir"_s), &QAction::triggered, this, [this] {
        // The dialog starts in the typed folder when it exists, else in the application folder.
        // Cancelling returns an empty string and leaves the edit unchanged.
        const QString start = QFileInfo(m_edOutDir->text()).isDir() ? m_edOutDir->text() : m_params.AppDir;
        const QString dir = QFileDialog::getExistingDirectory(m_window, QString(), start);
        if (!dir.isEmpty())
            m_edOutDir->setText(QDir::toNativeSeparators(dir));
    });
    connect(m_actions.action(u"actExploreOutDir"_s), &QAction::triggered, this, [this] {
        // Uses the same fallback to the application folder and opens the result with the desktop's
        // file handler.
        const QString dir = QFileInfo(m_edOutDir->text()).isDir() ? m_edOutDir->text() : m_params.AppDir;
        QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    });

    // Info buttons.
    connect(m_audioPanel, &TAudioPanel::bitratesInfoRequested, this, [this] {
        // The file is written on every request and opened only if it exists afterwards.
        WriteAudioBitratesInfoFile(m_params.AudioBitratesTxt); // a failed write is ignored
        if (QFileInfo::exists(m_params.AudioBitratesTxt))
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_params.AudioBitratesTxt));
    });
    // Packages of the system put no help file beside the tool: the tool's own long help is written
    // once into the cache folder. Running the tool takes a moment, so it runs off the window's thread.
    connect(m_advancedPanel, &TAdvancedPanel::ffmpegHelpRequested, this, [this] {
        // Without a tool path, nothing runs and no signal is sent.
        const QString ffmpeg = GetFFmpegExe(m_params);
        if (ffmpeg.isEmpty())
            return;
        const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // The help file's path comes back from the worker. ffmpegHelpShown is emitted even with an
        // empty path, so listeners learn of a failed attempt too.
        RunInWorker(
            this, [ffmpeg, cacheDir] { return EnsureFFmpegHelpFile(ffmpeg, cacheDir); },
            [this](const QString &help) {
                if (!help.isEmpty())
                    m_services->openUrl(QUrl::fromLocalFile(help));
                Q_EMIT ffmpegHelpShown(help);
            });
    });
}

void TSettingsPanelHost::connectProfiles()
{
    // activated fires only on a user's pick, including a pick of the entry already shown. Index
    // changes made by the code load nothing.
    connect(m_cbProfile, &QComboBox::activated, m_actions.action(u"actLoadSelectedProfile"_s), &QAction::trigger);
    connect(m_actions.action(u"actLoadSelectedProfile"_s), &QAction::triggered, this, [this] {
        // Guards against an empty box (index -1) and against items that are out of step with the
        // box.
        const int item = m_cbProfile->currentIndex();
        if (item < 0 || item >= m_profileItems.size())
            return;
        const TProfileComboItem &chosen = m_profileItems.at(item);
        switch (chosen.Kind) {
        case TProfileItemKind::pkLastSession:
            LoadProfile(m_params.LastProfileFile, m_settings, m_strings, m_defaultVideoCodec);
            break;
        case TProfileItemKind::pkDefault:
            // The defaults action refreshes the controls, selects entry 1 and emits edited itself,
            // so this case returns instead of breaking.
            m_actions.action(u"actSetDefaultEncoderSettings"_s)->trigger();
            return;
        case TProfileItemKind::pkPreset:
            // Entry indexes m_presets for presets and m_profiles for user profiles.
            LoadBuiltInPreset(m_presets.at(chosen.Entry).FilePath, m_settings, m_strings, m_defaultVideoCodec);
            m_advancedPanel->setAudioTrackIndex(0); // the defaults it starts from include the track choice
            break;
        case TProfileItemKind::pkProfile:
            LoadProfile(QDir(m_params.ProfilesDir).filePath(m_profiles.at(chosen.Entry).ShortFileName), m_settings,
                        m_strings, m_defaultVideoCodec);
            break;
        case TProfileItemKind::pkHeading:
            // Headings are disabled in fillProfileBox, so this case only covers an index set by
            // the code.
            return;
        }
        recordReplaced();
    });
    connect(m_actions.action(u"actSetDefaultEncoderSettings"_s), &QAction::triggered, this, [this] {
        // The track index lives in the advanced panel, not in the record, so it is reset
        // separately before the controls are refreshed.
        SetDefaultParams(m_settings, m_strings, m_defaultVideoCodec);
        m_advancedPanel->setAudioTrackIndex(0); // the advanced reset's part outside the record
        settingsToControls();
        setComboIndex(m_cbProfile, 1);
        Q_EMIT edited();
    });
    connect(m_actions.action(u"actSaveProfile"_s), &QAction::triggered, this, [this] {
        QFileDialog dlg(m_window, QString(), m_params.ProfilesDir,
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
    connect(m_actions.action(u"actLoadProfile"_s), &QAction::triggered, this, [this] {
        // Cancelling gives an empty name and loads nothing.
        const QString file = QFileDialog::getOpenFileName(m_window, QString(), m_params.ProfilesDir,
                                                          DialogFilter(m_strings.Main.dlgOpenProfile_Filter, u"ini"_s));
        if (!file.isEmpty())
            LoadProfileFile(file);
    });
}

// This is the path for every replacement of the whole record: the controls first show the new
// values, then listeners hear of the change.
void TSettingsPanelHost::recordReplaced()
{
    settingsToControls();
    Q_EMIT edited();
}

// The previous flag is saved and restored, so a call nested inside setLang or updateAudioTracks
// leaves their flag set when it returns.
void TSettingsPanelHost::settingsToControls()
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    // Whatever brought the values (a profile, a paste), the controls show what the record holds.
    NormalizeConversionSettings(m_settings, m_defaultVideoCodec);
    // The advanced resolution choice is normalised against the number of loaded resolution
    // presets, which prepare reads.
    NormalizeResolutionChoice(m_settings.Advanced, int(m_resolutionPresets.size()));
    const TConversionSettings &s = m_settings;
    {
        // The blocker keeps the tab handler from writing the format back. The round trip holds
        // only while the format's numeric value equals the tab order mapped in connectControls.
        const QSignalBlocker b(m_pages);
        m_pages->setCurrentIndex(int(s.OutputFormat));
    }
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->settingsToControls();
    m_updating = wasUpdating;
}

// Stores the lock state, recomputes enabling from the record and hands the result to every panel.
void TSettingsPanelHost::applyEnabling(bool locked)
{
    m_locked = locked;
    m_enabling = ComputeEnabling(m_settings);
    // Every change of the record comes through here; what shows a command line follows it at once.
    if (!(m_settings == m_announcedSettings)) {
        m_announcedSettings = m_settings;
        Q_EMIT conversionSettingsChanged();
    }
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->applyEnabling(m_enabling);

    const bool ownDir = m_rbOutDir->isChecked();
    m_edOutDir->setEnabled(ownDir);
    m_btnBrowseOutDir->setEnabled(ownDir);
    m_btnExploreOutDir->setEnabled(ownDir);
    // While locked, the two actions are left as the lock set them. The buttons still follow the
    // radio button, inside the already disabled strip.
    if (!m_locked) {
        m_actions.action(u"actBrowseOutDir"_s)->setEnabled(ownDir);
        m_actions.action(u"actExploreOutDir"_s)->setEnabled(ownDir);
    }
}

// Runs after construction. The resolution presets are read first, because the advanced panel
// receives them and settingsToControls normalises against their count. The chosen monospace font
// is stored back into the parameters.
void TSettingsPanelHost::prepare()
{
    m_resolutionPresets = ReadResolutionPresets(m_params.ResolutionTxt);
    m_params.MonospaceFont = ChooseMonospaceFont(QFontDatabase::families());
    m_advancedPanel->prepare(m_resolutionPresets, ReadVideoTags(m_params.FourccTagsFile),
                             QFont(m_params.MonospaceFont.Name, m_params.MonospaceFont.Size));
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->fillLists();
    // The fill order sets the meaning of the indexes that outputOptions and applyOutputOptions
    // pass around: 0 is rename, 1 overwrite, 2 skip.
    fillCombo(m_cbOutputExists, {m_strings.Main.cbOutputExists_Rename, m_strings.Main.cbOutputExists_Overwrite,
                                 m_strings.Main.cbOutputExists_Skip});
    fillCombo(m_cbAfterConversion,
              {m_strings.Main.cbAfterConversion_DoNothing, m_strings.Main.cbAfterConversion_CloseApplication,
               m_strings.Main.cbAfterConversion_CloseWindows});
    m_cbOutputExists->setCurrentIndex(0);
    m_cbAfterConversion->setCurrentIndex(0);
    m_rbOutDirIsInDir->setChecked(true);
    // Starting defaults: rename, do nothing, same folder as the input. The desktop is filled in as
    // the folder for when the user switches to an own folder.
    m_edOutDir->setText(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// The combo choices are passed as raw indexes in the fill order used in prepare and setLang.
TOutputOptions TSettingsPanelHost::outputOptions() const
{
    TOutputOptions o;
    o.OutputExists = m_cbOutputExists->currentIndex();
    o.AfterConversion = m_cbAfterConversion->currentIndex();
    o.OutIn = m_rbOutDirIsInDir->isChecked();
    o.OutDir = m_edOutDir->text();
    o.KeepFileDates = m_chKeepDates->isChecked();
    return o;
}

// The audio track choice is kept only in the advanced panel, outside the record.
int TSettingsPanelHost::audioTrackIndex() const
{
    return m_advancedPanel->audioTrackIndex();
}

// ---- copy, paste and defaults of the four groups -------------------------------------------------

void TSettingsPanelHost::connectCopyPaste()
{
    // Each copy, paste or default action runs its function, updates the paste actions from the
    // copy flags, then reloads the controls and emits edited. A copy also takes this path, even
    // though it leaves the record unchanged.
    auto on = [this](const char16_t *name, auto fn) {
        connect(m_actions.action(QString::fromUtf16(name)), &QAction::triggered, this, [this, fn] {
            fn();
            refreshPasteActions();
            recordReplaced();
        });
    };
    on(u"actCopyVideoSettings_Avi", [this] { CopyVideoSettings_Avi(m_copyBuffers, m_settings.Avi, m_strings); });
    on(u"actCopyVideoSettings_Mpg", [this] { CopyVideoSettings_Mpg(m_copyBuffers, m_settings.Mpg, m_strings); });
    on(u"actCopyVideoSettings_Mp4", [this] { CopyVideoSettings_Mp4(m_copyBuffers, m_settings.Mp4); });
    on(u"actCopyAudioSettings", [this] { CopyAudioSettings(m_copyBuffers, m_settings.Audio, m_strings); });
    on(u"actCopyAdvancedSettings",
       [this] { CopyAdvancedSettings(m_copyBuffers, m_settings.Advanced, m_advancedPanel->audioTrackIndex()); });
    // The video pastes receive the whole record rather than a single format's part.
    on(u"actPasteVideoSettings_Avi", [this] { PasteVideoSettings_Avi(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteVideoSettings_Mpg", [this] { PasteVideoSettings_Mpg(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteVideoSettings_Mp4", [this] { PasteVideoSettings_Mp4(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteAudioSettings", [this] { PasteAudioSettings(m_copyBuffers, m_settings.Audio, m_strings); });
    on(u"actPasteAdvancedSettings", [this] {
        // The current track is passed in and may be changed against the panel's track count; the
        // result is written back to the panel.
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
        // Defaults start from track 0, and the function may set another track before it goes to
        // the panel.
        int track = 0;
        DefaultAdvancedSettings(m_settings.Advanced, track);
        m_advancedPanel->setAudioTrackIndex(track);
    });
}

// While locked, nothing changes here, so the lock's disabled state holds; setLocked calls this
// again on unlock.
void TSettingsPanelHost::refreshPasteActions()
{
    if (m_locked)
        return;
    m_actions.action(u"actPasteVideoSettings_Avi"_s)->setEnabled(m_copyBuffers.AviCopied);
    m_actions.action(u"actPasteVideoSettings_Mpg"_s)->setEnabled(m_copyBuffers.MpgCopied);
    m_actions.action(u"actPasteVideoSettings_Mp4"_s)->setEnabled(m_copyBuffers.Mp4Copied);
    m_actions.action(u"actPasteAudioSettings"_s)->setEnabled(m_copyBuffers.AudioCopied);
    m_actions.action(u"actPasteAdvancedSettings"_s)->setEnabled(m_copyBuffers.AdvancedCopied);
}

// ---- profiles -----------------------------------------------------------------------------------

void TSettingsPanelHost::GetProfiles()
{
    // Reads the profiles from disk, refills the box and selects entry 0. The refill blocks
    // signals, so the colours are updated by hand.
    m_profiles = ::GetProfiles(m_params.ProfilesDir, m_params.LastProfileFile);
    fillProfileBox();
    setComboIndex(m_cbProfile, 0);
    updateProfileBoxColours();
}

void TSettingsPanelHost::fillProfileBox()
{
    // The presets are reread too, because their names and descriptions depend on the language
    // strings; setLang calls this for that reason.
    m_presets = GetBuiltInPresets(m_params.DataDir, m_strings);
    m_profileItems = ProfileComboLayout(m_presets, m_profiles, m_strings);
    const QSignalBlocker b(m_cbProfile);
    const int current = m_cbProfile->currentIndex();
    m_cbProfile->clear();
    // The delegate receives the new lists before the items are added, so it draws rows that match
    // the box.
    if (auto *d = dynamic_cast<TProfileItemDelegate *>(m_cbProfile->itemDelegate())) {
        d->setProfiles(m_profiles);
        d->setItems(m_profileItems);
    }
    // Headings are disabled only when the box uses a QStandardItemModel; with another model the
    // cast gives null and they stay selectable.
    auto *model = qobject_cast<QStandardItemModel *>(m_cbProfile->model());
    for (int i = 0; i < m_profileItems.size(); ++i) {
        const TProfileComboItem &item = m_profileItems.at(i);
        m_cbProfile->addItem(item.Text);
        if (!item.Description.isEmpty())
            m_cbProfile->setItemData(i, item.Description, Qt::ToolTipRole);
        // A heading only names what follows.
        if (item.Kind == TProfileItemKind::pkHeading && model)
            model->item(i)->setFlags(Qt::NoItemFlags);
    }
    // The selection is kept by position. For example, index 7 stays selected as long as the
    // refilled box has more than 7 entries; otherwise clear leaves none selected.
    if (current >= 0 && current < m_cbProfile->count())
        m_cbProfile->setCurrentIndex(current);
}

// Compares the file's folder with the presets folder after both are cleaned. The comparison is
// case-sensitive, unlike the profiles-folder check in SaveProfileFile.
bool TSettingsPanelHost::isInPresetsDir(const QString &fileName) const
{
    return QDir::cleanPath(QFileInfo(fileName).absolutePath()) ==
           QDir::cleanPath(QFileInfo(BuiltInPresetsDir(m_params.DataDir)).absoluteFilePath());
}

void TSettingsPanelHost::updateProfileBoxColours()
{
    // The closed box takes the colours of the chosen entry.
    auto *d = dynamic_cast<TProfileItemDelegate *>(m_cbProfile->itemDelegate());
    if (!d)
        return;
    // With an empty box the index passed to the delegate is -1.
    const auto [bg, fg] = d->itemColors(m_cbProfile->currentIndex());
    QPalette pal = m_cbProfile->palette();
    pal.setColor(QPalette::Button, bg);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::ButtonText, fg);
    pal.setColor(QPalette::Text, fg);
    m_cbProfile->setPalette(pal);
}

void TSettingsPanelHost::LoadProfileFile(const QString &fileName)
{
    LoadProfile(fileName, m_settings, m_strings, m_defaultVideoCodec);
    recordReplaced();
}

// Refuses a preset's display name and any file inside the presets folder, with a warning in either
// case. A failed save shows the error text from SaveProfile. Each failure returns false.
bool TSettingsPanelHost::SaveProfileFile(const QString &fileName)
{
    if (const TBuiltInPreset *preset = BuiltInPresetNamed(m_presets, fileName)) {
        m_services->warning(m_window, FormatLangStr(m_strings.Main.PresetNameTaken, preset->DisplayName));
        return false;
    }
    if (isInPresetsDir(fileName)) {
        m_services->warning(m_window,
                            FormatLangStr(m_strings.Main.PresetNameTaken, QFileInfo(fileName).completeBaseName()));
        return false;
    }
    QString error;
    if (!SaveProfile(fileName, m_settings, m_strings, &error)) {
        m_services->warning(m_window, error);
        return false;
    }
    const QFileInfo saved(fileName);
    // Only a save into the profiles folder reloads the list; the paths are compared without regard
    // to case.
    if (QDir::cleanPath(saved.absolutePath())
            .compare(QDir::cleanPath(QFileInfo(m_params.ProfilesDir).absoluteFilePath()), Qt::CaseInsensitive) == 0) {
        GetProfiles();
        // For example, an index of 5 from ProfileComboIndexOf gives entry 3, which is mapped to
        // its row in the box. An index of 1 or lower selects row 0.
        const int entry = ProfileComboIndexOf(m_profiles, saved.fileName()) - 2;
        setComboIndex(m_cbProfile,
                      entry >= 0 ? ProfileComboItemOf(m_profileItems, TProfileItemKind::pkProfile, entry) : 0);
    }
    return true;
}

// ---- language -------------------------------------------------------------------------------------

void TSettingsPanelHost::setLang()
{
    // With the flag set, the refills below are not taken as user edits; the old value is restored
    // at the end.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const TMainModuleStrings &s = m_strings.Main;
    m_chKeepDates->setText(s.chKeepDates);
    m_chKeepDates->setToolTip(s.KeepDates);
    m_lblHeaderVideo->setText(s.lblOutputFormatVideoSettings);
    m_lblHeaderAudio->setText(s.lblAudioSettings);
    m_lblHeaderAdvanced->setText(s.lblAdvancedSettings);
    m_rbOutDirIsInDir->setText(s.rbOutDirIsInDir);
    m_rbOutDir->setText(QString());
    m_gbOutputDir->setTitle(s.OutputDir);
    m_btnBrowseOutDir->setText(s.actBrowseOutDir);
    m_btnExploreOutDir->setText(s.actExploreOutDir);
    m_lblProfile->setText(s.lblProfile);
    m_lblIfOutputExists->setText(s.lblIfOutputExists);
    m_lblAfterConversion->setText(s.lblAfterConversion);

    // Lists: translated entries are replaced in place, so that every selection survives.
    fillCombo(m_cbAfterConversion,
              {s.cbAfterConversion_DoNothing, s.cbAfterConversion_CloseApplication, s.cbAfterConversion_CloseWindows});
    fillCombo(m_cbOutputExists, {s.cbOutputExists_Rename, s.cbOutputExists_Overwrite, s.cbOutputExists_Skip});
    // The headings and the presets' names and descriptions are the language's; the selection stays.
    if (m_cbProfile->count() > 1)
        fillProfileBox();
    // Each part refills its lists in place, so that every selection survives, and gives the
    // record's automatic entries the new word for "Auto".
    for (TSettingsPanel *panel : std::as_const(m_panels))
        panel->setLang();
    // Runs after the panels have refilled their lists, so the controls show the record's values
    // with the new words.
    settingsToControls();
    m_pnProfile->update();
    m_updating = wasUpdating;
}

// ---- the window's other needs -----------------------------------------------------------------------

void TSettingsPanelHost::setLocked(bool locked)
{
    // Disables the five containers. The cast gives the initializer list one element type.
    m_locked = locked;
    for (QWidget *w : {m_pnMid, m_pnVideo, m_pnAudio, m_pnProfile, static_cast<QWidget *>(m_pnAdvanced)})
        w->setEnabled(!locked);
    // When the lock ends, the paste actions follow the copy flags again.
    if (!locked)
        refreshPasteActions();
}

void TSettingsPanelHost::applyOutputOptions(const TOutputOptions &o)
{
    setComboIndex(m_cbOutputExists, o.OutputExists);
    setComboIndex(m_cbAfterConversion, o.AfterConversion);
    (o.OutIn ? m_rbOutDirIsInDir : m_rbOutDir)->setChecked(true);
    // An empty folder keeps whatever the edit already shows, such as the desktop path set in
    // prepare.
    if (!o.OutDir.isEmpty())
        m_edOutDir->setText(o.OutDir);
    m_chKeepDates->setChecked(o.KeepFileDates);
}

void TSettingsPanelHost::askEncoders()
{
    const QString ffmpeg = GetFFmpegExe(m_params);
    // Repeated calls for the same path do nothing. The path is recorded before the answer arrives,
    // so a failed run is not retried for that path.
    if (ffmpeg == m_encodersAskedOf)
        return;
    m_encodersAskedOf = ffmpeg;
    // The tool runs in a worker thread; only the answer for the newest path is shown.
    RunInWorker(
        this, [ffmpeg] { return FFmpegEncoders(ffmpeg); },
        [this, ffmpeg](const QStringList &encoders) {
            // An answer for a path that has since changed is dropped.
            if (ffmpeg != m_encodersAskedOf)
                return;
            for (TSettingsPanel *panel : std::as_const(m_panels))
                panel->setEncoders(encoders);
        });
}

void TSettingsPanelHost::updateAudioTracks(const QString &file)
{
    // The counter makes a quick run of selections show only the last file's tracks.
    if (!m_ffmpegAnalyser)
        return;
    // A later selection makes this result stale.
    const quint64 request = ++m_audioTrackRequest;
    // The worker gets its own copies of the parameters and the analyser; any change the analyser
    // makes to its copy is discarded.
    const TAppParams params = m_params;
    const TFFmpegAnalyser analyser = m_ffmpegAnalyser;
    RunInWorker(
        this,
        [file, params, analyser] {
            TVideoFileInfo vfi;
            TAppParams p = params;
            analyser(file, vfi, p);
            return vfi;
        },
        [this, request](const TVideoFileInfo &vfi) {
            // Results of older requests are dropped.
            if (request != m_audioTrackRequest)
                return;
            const bool wasUpdating = m_updating;
            m_updating = true;
            const QStringList items = AudioTrackItems(vfi, m_strings);
            m_advancedPanel->setAudioTracks(items,
                                            ReselectAudioTrack(m_advancedPanel->audioTrackIndex(), int(items.size())));
            m_updating = wasUpdating;
        });
}
