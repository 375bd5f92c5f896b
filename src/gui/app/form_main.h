// The main window: menus, tool bar and tray around its parts (the file list, the settings panel and the
// actions), and the state that the other windows and the batch share with it.
#pragma once

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/localization/lang_ini_list.h"
#include "core/persistence/settings_file.h"
#include "core/settings/conversion_settings.h"
#include "gui/app/action_registry.h"
#include "gui/app/file_list_part.h"
#include "gui/app/settings_panel_host.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QVBoxLayout;
class TUiServices;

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

    // ---- the parts ----
    TActionRegistry &actionRegistry() { return *m_actions; }
    TFileListPart &fileList() { return *m_list; }
    TSettingsPanelHost &settingsHost() { return *m_host; }
    QAction *action(const QString &name) const { return m_actions->action(name); }

    // ---- shared state, read and changed by the other windows and the batch ----
    TAppParams &appParams() { return m_params; }
    TAppStrings &strings() { return m_strings; }
    const TLangIniList &langIniList() const { return m_langList; }
    // The user's conversion choices; the controls are bound to this record both ways.
    const TConversionSettings &conversionSettings() const { return m_host->settings(); }
    void setConversionSettings(const TConversionSettings &s); // then the enabling rules
    const TEnabling &enabling() const { return m_host->enabling(); }
    TOutputOptions outputOptions() const { return m_host->outputOptions(); }
    int audioTrackIndex() const { return m_host->audioTrackIndex(); }
    int defaultVideoCodec() const { return m_host->defaultVideoCodec(); }
    void setDefaultVideoCodec(int index) { m_host->setDefaultVideoCodec(index); }
    // SSH logins of the machines that convert the batch (GNU parallel's form); empty: this machine alone.
    const QStringList &sshLogins() const { return m_sshLogins; }
    void setSshLogins(const QStringList &logins) { m_sshLogins = logins; }
    TFileListModel *fileListModel() const { return m_list->model(); }
    TFileListView *fileListView() const { return m_list->view(); }
    const QStringList &resolutionPresets() const { return m_host->resolutionPresets(); }
    TGridLayout gridLayout() const { return m_list->gridLayout(); }
    void applyGridLayout(const TGridLayout &layout) { m_list->applyGridLayout(layout); }
    bool updatingControls() const { return m_host->updating(); }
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
    // A bar of another part (the end of a batch) between the list and the settings.
    void addBelowList(QWidget *bar);

    // ---- the file list ----
    void AddToList(const QString &fName, bool checked = true) { m_list->AddToList(fName, checked); }
    // Queues files to be added in this order; rows appear over the next turns of the event loop.
    void AddFiles(const QStringList &paths) { m_list->AddFiles(paths); }
    void AddFolder(const QString &dir) { m_list->AddFolder(dir); }
    void HandleDroppedPaths(const QStringList &paths) { m_list->HandleDroppedPaths(paths); }
    TGridInfo GetGridInfo() const { return m_list->GetGridInfo(); }
    bool IsValidRowIndex(int row) const { return fileListModel()->isValidRowIndex(row); }
    QString GetNgFullFileName(int row) const { return fileListModel()->fullFileName(row); }
    int selectedRow() const { return m_list->selectedRow(); } // the row of the current cell, -1 when none
    void RenumNg() { fileListModel()->renumber(); }
    void CalcFooter() { m_list->CalcFooter(); }
    QStringList footerTexts() const;
    // Every file dialog starts in `dir`; the add-files dialog's folder is the settings file's LastDir.
    void UpdateInitialFolders(const QString &dir) { m_list->UpdateInitialFolders(dir); }
    QString initialFolder(TDialogFolder dialog) const { return m_list->initialFolder(dialog); }
    void setInitialFolder(TDialogFolder dialog, const QString &dir) { m_list->setInitialFolder(dialog, dir); }
    // Message boxes and questions of this window.
    void setServices(TUiServices *services);
    // True while files wait to be added or analysed.
    bool isAddingFiles() const { return m_list->isAddingFiles(); }
    void setFileAnalyser(TFileListPart::TFileAnalyser a) { m_list->setFileAnalyser(std::move(a)); }
    void setFFmpegAnalyser(TSettingsPanelHost::TFFmpegAnalyser a) { m_host->setFFmpegAnalyser(std::move(a)); }
    QSystemTrayIcon *trayIcon() const { return ti; }

    // ---- controls ----
    void InitControls();
    void DisableAll();
    void EnableAll();
    void SetLang();
    void GetProfiles() { m_host->GetProfiles(); }
    void LoadProfileFile(const QString &fileName) { m_host->LoadProfileFile(fileName); }
    bool SaveProfileFile(const QString &fileName) { return m_host->SaveProfileFile(fileName); }
    const QList<TBuiltInPreset> &builtInPresets() const { return m_host->builtInPresets(); }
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
    void formCreate(const TFormMainOptions &options);
    void connectActions();
    void createMenus();
    void createToolBar();
    void createTray();
    void createCentralWidget();
    void onSelectionSettled(int row);
    // The saved placement, or the first size centred, brought onto a screen's available area.
    void placeWindow(const TWindowPlacement *saved);
    void addArguments(const QStringList &arguments);
    void setStayOnTop(bool on);
    void updateTrayItemText();
    void showHideMainWindow();

    TAppParams m_params;
    TAppStrings m_strings;
    TLangIniList m_langList;
    QStringList m_sshLogins;
    bool m_stayOnTop = false;
    bool m_conversionInProgress = false;
    bool m_allDisabled = false;
    bool m_saveOnClose = true;
    bool m_closed = false;
    bool m_closeAfterConversion = false;
    std::function<TProgressSettings()> m_progressSettings;
    TUiServices *m_services = nullptr;
    QList<QPair<QPointer<QWidget>, bool>> m_secondaryWindows;

    TActionRegistry *m_actions = nullptr;
    TFileListPart *m_list = nullptr;
    TSettingsPanelHost *m_host = nullptr;
    QVBoxLayout *m_centralLayout = nullptr;
    QToolBar *tbMain = nullptr;
    QSystemTrayIcon *ti = nullptr;
    QMenu *mnuFile = nullptr, *mnuView = nullptr, *mnuFileList = nullptr, *mnuEncoder = nullptr, *mnuHelp = nullptr,
          *mnuColumnsMenu = nullptr, *popColumnsSubmenu = nullptr;
};
