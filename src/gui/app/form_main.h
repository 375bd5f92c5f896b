// The main window: menus, tool bar, file list, conversion settings panel, output options and tray.
#pragma once

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/localization/lang_ini_list.h"
#include "core/persistence/copy_buffers.h"
#include "core/persistence/presets.h"
#include "core/persistence/profiles.h"
#include "core/persistence/settings_file.h"
#include "core/settings/conversion_settings.h"
#include "core/settings/enabling.h"
#include "gui/media/file_list_model.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QQueue>
#include <QTimer>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class QToolButton;
class TFileListView;
class TSettingsPanel;
class TAviPagePanel;
class TMpgPagePanel;
class TMp4PagePanel;
class TAudioPanel;
class TAdvancedPanel;
class TUiServices;

// The file dialogs that start in the folder last used for adding files; each keeps its own folder
// afterwards, so that saving a list elsewhere does not move where files are added from.
enum class TDialogFolder { AddFiles, AddFolder, LoadList, SaveList, SaveBat };

// Everything the main window takes from outside at start-up.
struct TFormMainOptions {
    QString AppDir;           // the executable's folder; empty: the running program's folder
    QStringList Arguments;    // the command line without the program: files and folders to add, in order
    bool LoadSettings = true; // read the settings file and the last-session profile
    bool SaveOnClose = true;  // write them when the window closes
};

class TFormMain final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);
    explicit TFormMain(const TFormMainOptions &options, QWidget *parent = nullptr);
    ~TFormMain() override;

    // ---- shared state, read and changed by the other windows and the batch ----
    TAppParams &appParams() { return m_params; }
    TAppStrings &strings() { return m_strings; }
    const TLangIniList &langIniList() const { return m_langList; }
    // The user's conversion choices; the controls are bound to this record both ways.
    const TConversionSettings &conversionSettings() const { return m_settings; }
    void setConversionSettings(const TConversionSettings &s); // then the enabling rules
    const TEnabling &enabling() const { return m_enabling; }
    TOutputOptions outputOptions() const;
    int audioTrackIndex() const; // cbAudioTrackNo
    int defaultVideoCodec() const { return m_defaultVideoCodec; }
    void setDefaultVideoCodec(int index) { m_defaultVideoCodec = index; }
    // SSH logins of the machines that convert the batch (GNU parallel's form); empty: this machine alone.
    const QStringList &sshLogins() const { return m_sshLogins; }
    void setSshLogins(const QStringList &logins) { m_sshLogins = logins; }
    TFileListModel *fileListModel() const { return m_model; }
    TFileListView *fileListView() const { return m_view; }
    const QStringList &resolutionPresets() const { return m_resolutionPresets; }
    TGridLayout gridLayout() const;
    void applyGridLayout(const TGridLayout &layout);
    bool updatingControls() const { return m_updatingControls; }
    bool stayOnTop() const { return m_stayOnTop; }
    // A close asked for during a batch aborts it (closeRequestedDuringConversion) and happens once the
    // batch has ended, so that the running file is never left half-written without a question.
    void setConversionInProgress(bool running);
    bool conversionInProgress() const { return m_conversionInProgress; }
    // Where the settings file's PROGRESS section comes from when the window writes it.
    void setProgressSettingsSource(std::function<TProgressSettings()> source)
    {
        m_progressSettings = std::move(source);
    }

    // Secondary windows follow the stay-on-top flag and are hidden with the main window.
    void registerSecondaryWindow(QWidget *window, bool hideWithMainWindow);

    // ---- operations of the file list ----
    void AddToList(const QString &fName, bool checked = true);
    // Queues files to be added in this order; rows appear over the next turns of the event loop.
    void AddFiles(const QStringList &paths);
    void AddFolder(const QString &dir);
    void LoadFileList(const QString &lstFile);
    bool SaveFileList(const QString &lstFile) const;
    void HandleDroppedPaths(QStringList paths);
    bool IsFileOnList(const QString &fName) const;
    TGridInfo GetGridInfo() const;
    int GetNgCheckedCount() const;
    bool IsValidRowIndex(int row) const;
    QString GetNgDirectory(int row) const;
    QString GetNgShortFileName(int row) const;
    QString GetNgFullFileName(int row) const;
    int selectedRow() const; // the row of the current cell, -1 when none
    void RenumNg();
    void CalcFooter();
    QStringList footerTexts() const;
    // Every file dialog starts in `dir`; the add-files dialog's folder is the settings file's LastDir.
    void UpdateInitialFolders(const QString &dir);
    QString initialFolder(TDialogFolder dialog) const { return m_initialFolders.value(int(dialog)); }
    void setInitialFolder(TDialogFolder dialog, const QString &dir);
    // Removes the given rows; removing every row of the list asks first. False when nothing was removed.
    bool removeRows(const QList<int> &rows);
    // Message boxes and questions of this window.
    void setServices(TUiServices *services);
    // True while files wait to be added or analysed.
    bool isAddingFiles() const;
    // The analysis of added files, run in worker threads with a copy of the parameters.
    using TFileAnalyser =
        std::function<bool(const QString &file, TFileAnalysis mode, TVideoFileInfo &vfi, TAppParams &p)>;
    void setFileAnalyser(TFileAnalyser analyser) { m_analyser = std::move(analyser); }
    // The FFmpeg analysis behind the audio-track list of the selected file.
    using TFFmpegAnalyser = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &p)>;
    void setFFmpegAnalyser(TFFmpegAnalyser analyser) { m_ffmpegAnalyser = std::move(analyser); }
    QSystemTrayIcon *trayIcon() const { return ti; }

    // ---- controls ----
    void InitControls();
    void DisableAll();
    void EnableAll();
    void SetLang();
    void GetProfiles();
    void LoadProfileFile(const QString &fileName); // a profile chosen by the user, then the rules
    bool SaveProfileFile(const QString &fileName); // reports a failure to the user
    const QList<TBuiltInPreset> &builtInPresets() const { return m_presets; }
    // Copies the main window's stored state into the settings record (and back).
    TMainSettings mainSettings() const;
    void applyMainSettings(const TMainSettings &ms);

    // ---- hooks for the windows built elsewhere; the actions emit these ----
Q_SIGNALS:
    void convertRequested();
    void saveBatRequested();
    void showCmdLineRequested();
    void showHideFileInfoRequested();
    void showProgressWindowRequested();
    void showHideFormErrorsRequested();
    void showOptionsRequested();
    void toolsInfoRequested();
    void checkUpdateRequested();
    void aboutRequested();
    // The selection settled on a row (200 ms after it last changed); -1 when no valid row.
    void selectedRowSettled(int row);
    // A conversion setting changed (a control, a profile, a paste, the output page).
    void conversionSettingsChanged();
    // After the main window's own SetLang, for the other windows' SetLang.
    void languageChanged();
    // Adding and analysing files went idle.
    void filesAdded();
    // The user closed the window while a batch runs: the batch is to be aborted.
    void closeRequestedDuringConversion();
    // The encoder's help file was opened (empty: it could not be made).
    void ffmpegHelpShown(const QString &file);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct TAddJob;
    void formCreate(const TFormMainOptions &options);
    void createActions();
    void createMenus();
    void createToolBar();
    void createFileList();
    QWidget *createVideoPanel();
    QWidget *createAudioPanel();
    QWidget *createAdvancedPanel();
    QWidget *createOutputPanel();
    void createSettingsPanel();
    void createTray();
    void connectSettingsControls();
    void connectCopyPaste();
    void refreshPasteActions();
    void PrepareControls();
    void settingsToControls();
    void applyEnabling();
    void InitColVisibleActions();
    void refreshListActions();
    void scheduleRefresh();
    void processAddQueue();
    // The checks of AddToList; the full path when the file may become a row, else empty.
    QString acceptedPath(const QString &fName, qint64 *size) const;
    // A file that was not added because it can never be converted (a FIFO, a device, a name that is not
    // UTF-8) is told to the user once the adding is through.
    void noteRefusedFile(const QString &fName);
    void showRefusedFiles();
    void afterRowsAdded(const QList<quint64> &ids, const QStringList &paths);
    void startAnalysis();
    void onSelectionTimer();
    void UpdateCbAudioTrackNo(int row);
    void setWindowCaption(const QString &caption);
    // The saved placement, or the first size centred, brought onto a screen's available area.
    void placeWindow(const TWindowPlacement *saved);
    void addArguments(const QStringList &arguments);
    void setStayOnTop(bool on);
    // Which encoders the installed ffmpeg offers, asked once per tool path; the panels disable the rest.
    void askEncoders();
    void updateTrayItemText();
    void updateProfileBoxColours();
    void fillProfileBox(); // the presets (read again) and the profiles, keeping the selection
    bool isInPresetsDir(const QString &fileName) const;
    void showHideMainWindow();
    // Shows or hides a grid column, keeping the width of a hidden one for the settings file.
    void setColumnShown(int column, bool shown);
    QAction *makeAction(const char16_t *name, const QKeySequence &shortcut = {});
    bool hasVisibleSecondaryWindow() const;

    // state
    TAppParams m_params;
    TAppStrings m_strings;
    TLangIniList m_langList;
    TConversionSettings m_settings;
    TConversionSettings m_announcedSettings; // as conversionSettingsChanged() last told it
    TEnabling m_enabling;
    QList<TProfileInfo> m_profiles;
    QList<TBuiltInPreset> m_presets;
    QList<TProfileComboItem> m_profileItems; // what each item of cbProfileNew is
    TCopyBuffers m_copyBuffers;
    QStringList m_resolutionPresets;
    int m_defaultVideoCodec = vcXvid;
    QStringList m_sshLogins;
    bool m_updatingControls = false;
    bool m_stayOnTop = false;
    bool m_conversionInProgress = false;
    bool m_allDisabled = false;
    bool m_saveOnClose = true;
    bool m_closed = false;
    bool m_closeAfterConversion = false;
    std::function<TProgressSettings()> m_progressSettings;
    bool m_refreshPending = false;
    QList<QString> m_initialFolders = QList<QString>(int(TDialogFolder::SaveBat) + 1);
    TUiServices *m_services = nullptr;
    QString m_addFilesFilter;
    int m_lastSelectedRow = -1;
    QTimer m_selectionTimer;
    QList<QPair<QPointer<QWidget>, bool>> m_secondaryWindows;
    // The header reports 0 for a hidden column; its width is kept here (0: not known).
    std::array<int, GridColumnCount> m_hiddenColumnWidth{};

    // adding: a queue of jobs, each either paths or a folder being scanned in a worker thread
    QQueue<TAddJob *> m_addQueue;
    QStringList m_refusedFiles;
    bool m_addScheduled = false;
    QList<QPair<quint64, QString>> m_toAnalyse;
    bool m_analysisScheduled = false;
    int m_analysesRunning = 0;
    TFileAnalyser m_analyser;
    TFFmpegAnalyser m_ffmpegAnalyser;
    quint64 m_audioTrackRequest = 0; // only the newest selection fills the audio-track list

    // widgets
    TFileListModel *m_model = nullptr;
    TFileListView *m_view = nullptr;
    QToolBar *tbMain = nullptr;
    QSystemTrayIcon *ti = nullptr;
    QMenu *m_trayMenu = nullptr;
    QMenu *mnuFile = nullptr, *mnuView = nullptr, *mnuFileList = nullptr, *mnuEncoder = nullptr, *mnuHelp = nullptr,
          *mnuColumnsMenu = nullptr, *popColumnsSubmenu = nullptr, *m_headerMenu = nullptr, *m_gridMenu = nullptr;
    QWidget *fpConversionSettings = nullptr;
    QToolButton *m_flipButton = nullptr;
    QWidget *m_settingsBody = nullptr;
    QWidget *pnMid = nullptr;
    QWidget *pnVideo = nullptr, *pnAudio = nullptr, *pnProfile = nullptr;
    QScrollArea *pnAdvancedSettings = nullptr;
    QTabWidget *pcVideoFormat = nullptr;
    // The parts of the settings panel, each bound to m_settings; the pages in the order of pcVideoFormat.
    TAviPagePanel *m_aviPage = nullptr;
    TMpgPagePanel *m_mpgPage = nullptr;
    TMp4PagePanel *m_mp4Page = nullptr;
    TAudioPanel *m_audioPanel = nullptr;
    TAdvancedPanel *m_advancedPanel = nullptr;
    QList<TSettingsPanel *> m_panels;
    QString m_encodersAskedOf; // the tool path whose encoders were asked for

public:
    // Actions and controls by their names; tests and other windows find them by objectName too.
    QHash<QString, QAction *> actions;
    QAction *action(const QString &name) const { return actions.value(name); }

private:
    QLabel *lblProfile;
    QComboBox *cbProfileNew;
    QToolButton *sbtnVideoSettings, *sbtnAudioSettings, *sbtnAdvancedSettings;
    QLabel *lblHeader_Video, *lblHeader_Audio, *lblHeader_Advanced;
    QLabel *lblIfOutputExists, *lblAfterConversion;
    QComboBox *cbOutputExists, *cbAfterConversion;
    QCheckBox *chKeepDates;
    QGroupBox *gbOutputDir;
    QRadioButton *rbOutDirIsInDir, *rbOutDir;
    QLineEdit *edOutDir;
    QPushButton *btnBrowseOutDir, *btnExploreOutDir;
};
