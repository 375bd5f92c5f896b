// The conversion batch: converts the checked files through the encoder, one after the other or several at
// once, or writes the same command lines into a batch file, and reports everything a window or a terminal
// shows. Each converting row is a job (conversion_job.h); the engine starts them in list order as slots
// free up.
#pragma once

#include "core/app/app_params.h"
#include "core/conversion/batch_figures.h"
#include "core/conversion/command_line.h"
#include "core/conversion/conversion_job.h"
#include "core/conversion/encoder_output.h"
#include "core/conversion/error_log.h"
#include "core/conversion/job_runner.h"
#include "core/conversion/output_names.h"
#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/settings/conversion_settings.h"
#include "core/support/file_ops.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

enum class TOutputExistsPolicy { oeRename = 0, oeOverwrite = 1, oeSkip = 2 };
enum class TAfterConversion { acDoNothing = 0, acCloseApplication = 1, acPowerOff = 2 };
enum class TScriptMode { smNone, smBat, smShell };

struct TBatchRow {
    QString FileName; // full path
    bool Checked = true;
    qint64 DurationMs = -1; // the playing time as the list knows it, for the batch's figures; -1: unknown
};

// Everything the batch reads from the main window at its start.
struct TBatchOptions {
    TConversionSettings Settings;
    int AudioTrackNo = 0;
    QStringList ResolutionPresets; // the presets behind resolution indexes 2..
    bool OutDirIsInDir = true;
    QString OutDir;
    TOutputExistsPolicy OutputExists = TOutputExistsPolicy::oeRename;
    TAfterConversion AfterConversion = TAfterConversion::acDoNothing;
    bool KeepDates = false;
    bool HideEncoderOutput = false; // chHideEncoderOutput of the progress window
    // Batch-file mode: the command lines go into ScriptFile; nothing is converted.
    TScriptMode ScriptMode = TScriptMode::smNone;
    QString ScriptFile;
    // Files converted at the same time (1..8); batch files are always written one file after the other.
    int Jobs = 1;
    // Seconds an encoder may print nothing before it is stopped and its file fails; 0: never.
    int StallTimeoutSec = DefaultStallTimeoutSec;
};

// The things that need an answer or act outside the engine; the program and the terminal each have one,
// and tests replace it.
// The output name that `options` give `input`, before any clash with a file or another output: in the
// input's folder or the output folder (absolute and cleaned), with the output format's extension, the
// stem shortened when the longer extension would pass the file-name limit.
QString PlannedOutputName(const TBatchOptions &options, const QString &input);

class IBatchHost
{
public:
    virtual ~IBatchHost() = default;
    // A warning for the user (missing tool, a folder that cannot be made, a builder's message).
    virtual void ShowWarning(const QString &text) = 0;
    // A failure of the system (the tool could not be started, the batch file could not be written).
    virtual void ShowError(const QString &text) = 0;
    // After an abort: true deletes the partly written files (one question names them all).
    virtual bool AskDeletePartialFile(const QString &question) = 0;
    virtual void AfterConversion(TAfterConversion choice) = 0;
};

// A summary for hosts that only need the outcome.
struct TBatchResult {
    int CheckedCount = 0;
    int Converted = 0; // rows whose runs ended with exit code 0
    int Skipped = 0;
    int Errors = 0;
    int Stalled = 0; // rows whose encoder went silent (counted in Errors too)
    bool Aborted = false;
    bool Stopped = false; // a warning or a failure ended the batch early
};

class TBatchEngine final : public QObject
{
    Q_OBJECT
public:
    using TAnalyzer = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &params)>;

    TBatchEngine(TAppParams &params, const TAppStrings &strings, IBatchHost &host, QObject *parent = nullptr);
    ~TBatchEngine() override;

    // The analysis of each input before it is converted (FFmpeg's, reusing an unchanged file's earlier
    // analysis of that kind, by default).
    void setAnalyzer(TAnalyzer analyzer) { m_analyzer = std::move(analyzer); }
    // Where the tool runs (a child process of this program, by default).
    void setRunnerFactory(TJobRunnerFactory factory);

    // Starts the batch; false when one is already running. The end is announced by finished().
    bool start(const QList<TBatchRow> &rows, const TBatchOptions &options);
    // The abort button: "q" to every running tool and a kill 2500 ms later. Repeated presses do nothing
    // more. Outside a batch it does nothing.
    void abort();
    // The running file whose output, status and names the labels and the memo show (several at once only).
    void setFocusedRow(int row);
    int focusedRow() const { return m_focusedRow; }

    // "Don't show encoder output" may change while a file converts.
    void setHideEncoderOutput(bool hide) { m_options.HideEncoderOutput = hide; }

    bool ConversionInProgress() const { return m_inProgress; }
    bool AbortRequested() const { return m_abortRequested; }
    bool ForceTerminate() const { return m_forceTerminate; }
    const TErrorLog &ErrorLog() const { return m_errorLog; }
    TErrorLog &ErrorLog() { return m_errorLog; }
    // The shown file's console lines and analysis (the last file's once it is through).
    const QStringList &ConsoleOutput() const { return m_consoleOutput; }
    const TVideoFileInfo &CurrentFileInfo() const { return m_currentFileInfo; }
    const TBatchResult &Result() const { return m_result; }
    int runningJobs() const { return int(m_jobs.size()); }

    // The wait before each file and after each analysis (150 ms); tests of the flow may shorten it.
    void setStepDelay(int ms) { m_stepDelayMs = ms; }
    // The delay between the abort request and the kill (2500 ms).
    void setAbortKillDelay(int ms) { m_killDelayMs = ms; }
    // The stall watchdog in milliseconds, over the options' seconds; 0 turns it off, -1 follows the options.
    void setStallTimeoutMs(int ms) { m_stallTimeoutOverrideMs = ms; }

    // The stalled row's status: "Error - stalled (no output for 120 s)".
    static QString StalledStatusText(const QString &errorWord, int seconds);

Q_SIGNALS:
    void busyChanged(bool busy);                    // DisableAll / EnableAll
    void showProgressWindow();                      // the batch begins converting
    void progressBarVisible(bool visible);          // hidden for audio-only output
    void progressChanged(int percent);              // the bar
    void rowStatus(int row, const QString &status); // the list's status cell
    // A row is through (converted, failed, skipped or aborted); also in batch-file mode.
    void rowDone(int row, const QString &input, const QString &output, const QString &status, bool ok);
    void inputLabel(const QString &text);         // plain text
    void outputLabel(const QString &html);        // with markup
    void statusLabel(const QString &html);        // with markup
    void memoText(const QString &text);           // the encoder output
    void progressCaption(const QString &caption); // "Progress: 42%" / "Conversion"
    void applicationTitle(const QString &title);  // "(3/10) 42 % - Halvex" / the program's caption
    void abortCaption(const QString &caption);    // "Abort" / "Close"
    void errorEntryAdded(int errorNo);            // the error log has a new entry
    void errorLogCaption(const QString &caption); // "Errors" / "Errors (2)"
    void showErrorLog();                          // after a batch with errors
    void finished(const TBatchResult &result);    // the batch has ended, after clean-up
    // Several files at once: each running file's line, and the whole batch's figures (also with one).
    void jobProgress(int row, const QString &input, int percent, const QString &speed);
    void jobEnded(int row);
    void focusedRowChanged(int row);
    void batchProgress(int percent, qint64 elapsedMs, qint64 leftMs);

private:
    using TJob = TConversionJob;

    void begin();
    void fillSlots();
    bool nextCheckedRow();
    void startJob();
    void processRow(TJob *j);
    void decideOutput(TJob *j, QString out);
    void startAnalysis(TJob *j);
    void analysisDone(TJob *j);
    void continueWhenAnalysed(TJob *j);
    void buildAndRun(TJob *j);
    void runPass(TJob *j, TRunKind kind);
    void onConsoleText(TJob *j, const QString &text, bool newEntry);
    void onRunFinished(TJob *j, quint32 exitCode);
    void onRunFailedToStart(TJob *j, const QString &message);
    void onStalled(TJob *j);
    void recordFailure(TJob *j, quint32 exitCode);
    void addErrorEntry(TJob *j, const QString &details);
    // The row cannot be converted (its input, its temporary file): an error, and the batch goes on.
    void refuseRow(TJob *j, const QString &output, const QString &reason);
    void commitEntries();
    void finishRow(TJob *j);
    void jobThrough(TJob *j);
    void dropJob(TJob *j);
    void finishLoop();
    void stop();
    void stopWhenIdle();
    void cleanUp(bool runFinish);
    void clearLogs();
    bool ensureLogDir(TJob *j);
    int threadsPerJob() const;
    bool isShown(const TJob *j) const;
    void showJob(TJob *j);
    void showPercent(const TJob *j, int percent); // the shown file's bar, and the captions with it
    void emitBatchFigures();
    QString statusHtml(const QString &text, bool ok) const;
    void emitOutputLabel(const QString &fileName, bool skipped);
    TStatusContext statusContext(const TJob *j) const;
    TStatusWords statusWords() const;
    int stallTimeoutMs() const;
    bool aborting() const { return m_abortRequested || m_forceTerminate; }

    TAppParams &m_params;
    const TAppStrings &m_strings;
    IBatchHost &m_host;
    TAnalyzer m_analyzer;
    TJobRunnerFactory m_runnerFactory;
    QTimer m_abortTimer;
    QTimer m_figuresTimer; // the elapsed time and the time left move on while no tool prints
    QElapsedTimer m_clock;
    TAppParams m_analysisParams; // the batch's copy for the workers, its tool paths resolved once
    // Analyses still running for rows that no longer need them; waited for at the end.
    QList<QFuture<TAnalysisOutcome>> m_droppedAnalyses;
    int m_stepDelayMs = 150;
    int m_killDelayMs = 2500;
    int m_stallTimeoutOverrideMs = -1;

    // The batch
    QList<TBatchRow> m_rows;
    TBatchOptions m_options;
    TBatchResult m_result;
    TErrorLog m_errorLog;
    TOutputNames m_names;
    QList<TJob *> m_jobs;      // running, in the order they started (which is list order)
    QList<TJob *> m_logQueue;  // started and not yet through the error log, in list order; owns them
    QList<TRowShare> m_shares; // by row
    QStringList m_partials;    // partly written files of aborted jobs, for the one question at the end
    QString m_ffmpeg;
    QStringList m_batLines;
    QStringList m_shellLines;
    bool m_inProgress = false;
    bool m_abortRequested = false;
    bool m_forceTerminate = false;
    bool m_everAborted = false;
    bool m_stopping = false; // a warning or a failure ends the batch once the running jobs are through
    bool m_aviNoVideo = false;
    bool m_audioOnly = false;
    bool m_anyTwoPass = false; // some file of the batch ran two passes: logs are cleared at the end
    bool m_logDirCreated = false;
    int m_slots = 1;
    int m_checkedCount = 0;
    int m_fileNo = 0;
    int m_rowIndex = -1;
    int m_focusedRow = -1;
    int m_lastBatchPercent = -1;

    // What the labels and the memo show: the shown job's, kept after it is through.
    TVideoFileInfo m_currentFileInfo;
    QStringList m_consoleOutput;
};
