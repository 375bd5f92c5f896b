// The main window's part of converting: runs the batch engine from the window's actions and settings
// (or, with machines' logins set, the batch on those machines), answers the engine's questions, shows the
// batch in the list, the captions, the progress window and the error-log window, and exports the batch as
// a BAT file or a shell script.
#pragma once

#include "core/conversion/batch_engine.h"
#include "core/persistence/settings_file.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class QAction;
class QWidget;
class TBatchPresenter;
class TBatchSummaryBar;
class TFormErrors;
class TFormMain;
class TFinishedNoticeHost;
class TFormProgress;
class TRemoteBatch;
class TUiServices;

class TConversionController final : public QObject, public IBatchHost
{
    Q_OBJECT
public:
    using TAnalyser = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &p)>;

    // Creates the progress and error-log windows (hidden) and connects them to the main window's hooks.
    explicit TConversionController(TFormMain &main);
    ~TConversionController() override;

    void setServices(TUiServices *services);
    // What shows the notice of a batch that ended while the main window was not active; nullptr: the
    // desktop notification (or the tray balloon).
    void setNoticeHost(TFinishedNoticeHost *host);
    // The analysis of each input before it is converted.
    void setAnalyser(const TAnalyser &analyser);

    TBatchEngine &engine() { return *m_engine; }
    TRemoteBatch &remoteBatch() { return *m_remote; }
    TBatchPresenter &presenter() { return *m_presenter; }
    bool batchRunning() const;
    TFormProgress *formProgress() const { return m_progress; }
    TFormErrors *formErrors() const { return m_errors; }
    QAction *saveShellScriptAction() const { return m_actSaveShellScript; }
    // The progress window's section of the settings file (check boxes and size).
    TProgressSettings progressSettings() const;
    // The progress and error-log windows take the current strings.
    void SetLang();

    // "Convert checked files".
    void actConvertExecute();
    // The batch in batch-file mode: a Windows batch file, or the same commands as a POSIX sh script.
    void actSaveBATExecute();
    void actSaveShellScriptExecute();
    // Runs the batch in batch-file mode into `fileName`; false when a batch is running.
    bool saveScript(TScriptMode mode, const QString &fileName);
    void actShowProgressWindow();
    void actShowHideFormErrors();

    // IBatchHost
    void ShowWarning(const QString &text) override;
    void ShowError(const QString &text) override;
    bool AskDeletePartialFile(const QString &question) override;
    void AfterConversion(TAfterConversion choice) override;

Q_SIGNALS:
    void batchFinished(const TBatchResult &result);

private:
    TBatchOptions batchOptions() const;
    void startBatch(const TBatchOptions &options);
    // What the presenter makes of either batch's values, to the windows.
    void connectPresenter();
    void onRemoteFinished(const TBatchResult &result);
    void onBusyChanged(bool busy);
    void onRowStatus(int row, const QString &status);
    void onRowDone(int row, const QString &status, bool ok);
    void onFinished(const TBatchResult &result);
    void hideProgressAfterConversion();
    void addShellScriptAction();
    // The window that the batch's messages and questions open above.
    QWidget *messageOwner() const;

    TFormMain &m_main;
    TUiServices *m_services;
    std::unique_ptr<TFinishedNoticeHost> m_standardNotice;
    TFinishedNoticeHost *m_notice = nullptr;
    QElapsedTimer m_batchClock;
    TBatchEngine *m_engine = nullptr;
    TRemoteBatch *m_remote = nullptr;
    TBatchPresenter *m_presenter = nullptr;
    TAfterConversion m_remoteAfter = TAfterConversion::acDoNothing;
    TFormProgress *m_progress = nullptr;
    TFormErrors *m_errors = nullptr;
    QAction *m_actSaveShellScript = nullptr;
    QList<quint64> m_rowIds;      // the list's rows at the start of the batch, by id
    bool m_scriptMode = false;    // the running batch writes a script: the list is left alone
    QSet<quint64> m_convertedIds; // rows converted since the program started
    QSet<quint64> m_leaveOut;     // rows the next batch leaves out although they are checked
    QString m_lastOutput;         // the last file the running batch made
    TBatchSummaryBar *m_summary = nullptr;
};
