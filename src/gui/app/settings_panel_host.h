// The main window's conversion settings: the pages, the audio and advanced parts and the output options,
// bound to one record; the profiles, copy and paste of each group, and their language switch.
#pragma once

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/persistence/copy_buffers.h"
#include "core/persistence/presets.h"
#include "core/persistence/profiles.h"
#include "core/persistence/settings_file.h"
#include "core/settings/conversion_settings.h"
#include "core/settings/enabling.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QWidget;
class TActionRegistry;
class TAdvancedPanel;
class TAudioPanel;
class TAviPagePanel;
class TMp4PagePanel;
class TMpgPagePanel;
class TSettingsPanel;
class TUiServices;

class TSettingsPanelHost final : public QObject
{
    Q_OBJECT
public:
    using TFFmpegAnalyser = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &p)>;

    // The controls are children of `window`; the actions of the groups come from `actions`.
    TSettingsPanelHost(TAppParams &params, const TAppStrings &strings, TActionRegistry &actions, QWidget *window);

    // The folding settings panel (pages, audio, profile and advanced) and the output options below it.
    QWidget *settingsFrame() const { return m_frame; }
    QWidget *outputPanel() const { return m_pnMid; }
    void setServices(TUiServices *services) { m_services = services; }
    void setFFmpegAnalyser(TFFmpegAnalyser analyser) { m_ffmpegAnalyser = std::move(analyser); }

    TConversionSettings &settings() { return m_settings; }
    const TConversionSettings &settings() const { return m_settings; }
    const TEnabling &enabling() const { return m_enabling; }
    // True while the window writes the controls itself: no change goes back into the record.
    bool &updating() { return m_updating; }
    int defaultVideoCodec() const { return m_defaultVideoCodec; }
    void setDefaultVideoCodec(int index) { m_defaultVideoCodec = index; }
    const QStringList &resolutionPresets() const { return m_resolutionPresets; }
    const QList<TBuiltInPreset> &builtInPresets() const { return m_presets; }
    int audioTrackIndex() const;
    TOutputOptions outputOptions() const;
    void applyOutputOptions(const TOutputOptions &o);

    // The lists and the first values, before the settings are read.
    void prepare();
    void settingsToControls();
    // The enabling rules over the record; `locked` while a batch runs (the actions stay off).
    void applyEnabling(bool locked);
    void setLocked(bool locked);
    void refreshPasteActions();
    void setLang();
    // Which encoders the installed ffmpeg offers, asked once per tool path; the pages disable the rest.
    void askEncoders();
    // The audio-track list follows the selected file (FFmpeg runs in a worker thread).
    void updateAudioTracks(const QString &file);

    void GetProfiles();
    void LoadProfileFile(const QString &fileName);
    bool SaveProfileFile(const QString &fileName);

Q_SIGNALS:
    // A control, a profile, a paste or a default changed the record (or the output options).
    void edited();
    // The record changed: the window announces it when the enabling rules have run.
    void conversionSettingsChanged();
    // The encoder's help file was opened (empty: it could not be made).
    void ffmpegHelpShown(const QString &file);

private:
    QWidget *createVideoPanel();
    QWidget *createAudioPanel();
    QWidget *createAdvancedPanel();
    QWidget *createOutputPanel();
    void createFrame();
    void connectControls();
    void connectProfiles();
    void connectCopyPaste();
    void fillProfileBox(); // the presets (read again) and the profiles, keeping the selection
    bool isInPresetsDir(const QString &fileName) const;
    void updateProfileBoxColours();
    // Shows the record after it changed behind the controls, then tells the window.
    void recordReplaced();

    TAppParams &m_params;
    const TAppStrings &m_strings;
    TActionRegistry &m_actions;
    QWidget *m_window;
    TUiServices *m_services = nullptr;
    TConversionSettings m_settings;
    TConversionSettings m_announcedSettings; // as conversionSettingsChanged() last told it
    TEnabling m_enabling;
    bool m_updating = false;
    bool m_locked = false;
    int m_defaultVideoCodec = vcXvid;
    QStringList m_resolutionPresets;
    QList<TProfileInfo> m_profiles;
    QList<TBuiltInPreset> m_presets;
    QList<TProfileComboItem> m_profileItems; // what each item of cbProfileNew is
    TCopyBuffers m_copyBuffers;
    QString m_encodersAskedOf; // the tool path whose encoders were asked for
    TFFmpegAnalyser m_ffmpegAnalyser;
    quint64 m_audioTrackRequest = 0; // only the newest selection fills the audio-track list

    QWidget *m_frame = nullptr;
    QToolButton *m_flipButton = nullptr;
    QWidget *m_settingsBody = nullptr;
    QWidget *m_pnMid = nullptr, *m_pnVideo = nullptr, *m_pnAudio = nullptr, *m_pnProfile = nullptr;
    QScrollArea *m_pnAdvanced = nullptr;
    QTabWidget *m_pages = nullptr;
    TAviPagePanel *m_aviPage = nullptr;
    TMpgPagePanel *m_mpgPage = nullptr;
    TMp4PagePanel *m_mp4Page = nullptr;
    TAudioPanel *m_audioPanel = nullptr;
    TAdvancedPanel *m_advancedPanel = nullptr;
    QList<TSettingsPanel *> m_panels; // the pages in the order of pcVideoFormat, then audio and advanced
    QLabel *m_lblProfile = nullptr;
    QComboBox *m_cbProfile = nullptr;
    QLabel *m_lblHeaderVideo = nullptr, *m_lblHeaderAudio = nullptr, *m_lblHeaderAdvanced = nullptr;
    QLabel *m_lblIfOutputExists = nullptr, *m_lblAfterConversion = nullptr;
    QComboBox *m_cbOutputExists = nullptr, *m_cbAfterConversion = nullptr;
    QCheckBox *m_chKeepDates = nullptr;
    QGroupBox *m_gbOutputDir = nullptr;
    QRadioButton *m_rbOutDirIsInDir = nullptr, *m_rbOutDir = nullptr;
    QLineEdit *m_edOutDir = nullptr;
    QPushButton *m_btnBrowseOutDir = nullptr, *m_btnExploreOutDir = nullptr;
};
