// The main window's part of converting: runs the batch engine from the window's actions and settings,
// answers the engine's questions, shows the batch in the list, the captions and the progress window,
// and drives the error-log, command-line and file information windows.
#pragma once

#include "core/conversion/batch_engine.h"

#include <QObject>
#include <QPointer>

class QAction;
class TFormCmdLine;
class TFormErrors;
class TFormFileInfo;
class TFormMain;
class TFormProgress;
class TUiServices;

class TConversionController final : public QObject, public IBatchHost
{
    Q_OBJECT
public:
    using TAnalyser = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &p)>;

    // Creates the four windows (hidden) and connects them to the main window's hooks. With
    // `saveProgressSettings` the progress window's settings are written when the main window closes.
    explicit TConversionController(TFormMain &main, bool saveProgressSettings = true);
    ~TConversionController() override;

    void setServices(TUiServices *services);
    // The analysis used by the batch, the command-line and the file information windows.
    void setAnalyser(const TAnalyser &analyser);

    TBatchEngine &engine() { return *m_engine; }
    TFormProgress *formProgress() const { return m_progress; }
    TFormErrors *formErrors() const { return m_errors; }
    TFormCmdLine *formCmdLine() const { return m_cmdLine; }
    TFormFileInfo *formFileInfo() const { return m_fileInfo; }
    QAction *saveShellScriptAction() const { return m_actSaveShellScript; }

    // "Convert checked files".
    void actConvertExecute();
    // The batch in batch-file mode: a Windows batch file, or the same commands as a POSIX sh script.
    void actSaveBATExecute();
    void actSaveShellScriptExecute();
    // Runs the batch in batch-file mode into `fileName`; false when a batch is running.
    bool saveScript(TScriptMode mode, const QString &fileName);
    // fromGrid: the selection changed while the window is shown; otherwise the window is toggled.
    void actShowCmdLineExecute(bool fromGrid);
    void actShowHideFileInfo();
    void actShowProgressWindow();
    void actShowHideFormErrors();

    // IBatchHost
    void ShowWarning(const QString &text) override;
    void ShowError(const QString &text) override;
    bool AskDeletePartialFile(const QString &question) override;
    void AfterConversion(TAfterConversion choice) override;

Q_SIGNALS:
    void batchFinished(const TBatchResult &result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBatchOptions batchOptions() const;
    void startBatch(const TBatchOptions &options);
    void onBusyChanged(bool busy);
    void onRowStatus(int row, const QString &status);
    void onFinished(const TBatchResult &result);
    void onSelectedRowSettled(int row);
    void setLang();
    void addShellScriptAction();
    void saveProgressSettings();

    TFormMain &m_main;
    TUiServices *m_services;
    TBatchEngine *m_engine = nullptr;
    TFormProgress *m_progress = nullptr;
    TFormErrors *m_errors = nullptr;
    TFormCmdLine *m_cmdLine = nullptr;
    TFormFileInfo *m_fileInfo = nullptr;
    QAction *m_actSaveShellScript = nullptr;
    QList<quint64> m_rowIds; // the list's rows at the start of the batch, by id
    bool m_saveProgressSettings = true;
    bool m_mainClosing = false;
};
