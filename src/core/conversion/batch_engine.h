// The conversion batch: converts the checked files one after the other through the encoder, or writes
// the same command lines into a batch file, and reports everything a window or a terminal shows.
#pragma once

#include "core/app/app_params.h"
#include "core/conversion/command_line.h"
#include "core/conversion/encoder_output.h"
#include "core/conversion/error_log.h"
#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/settings/conversion_settings.h"
#include "core/support/file_ops.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class ConsoleRunner;

enum class TOutputExistsPolicy { oeRename = 0, oeOverwrite = 1, oeSkip = 2 };
enum class TAfterConversion { acDoNothing = 0, acCloseApplication = 1, acPowerOff = 2 };
enum class TScriptMode { smNone, smBat, smShell };

struct TBatchRow {
    QString FileName; // full path
    bool Checked = true;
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
};

// The things that need an answer or act outside the engine; the program and the terminal each have one,
// and tests replace it.
class IBatchHost
{
public:
    virtual ~IBatchHost() = default;
    // A warning for the user (missing tool, a folder that cannot be made, a builder's message).
    virtual void ShowWarning(const QString &text) = 0;
    // A failure of the system (the tool could not be started, the batch file could not be written).
    virtual void ShowError(const QString &text) = 0;
    // After an abort: true deletes the partly written file.
    virtual bool AskDeletePartialFile(const QString &question) = 0;
    virtual void AfterConversion(TAfterConversion choice) = 0;
};

// What the worker thread brings back for one input.
struct TAnalysisOutcome {
    TVideoFileInfo Info;
    bool HasLibFdkAac = false;
};

// A summary for hosts that only need the outcome.
struct TBatchResult {
    int CheckedCount = 0;
    int Converted = 0; // rows whose runs ended with exit code 0
    int Skipped = 0;
    int Errors = 0;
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

    // The analysis of each input before it is converted (FFmpeg's, by default).
    void setAnalyzer(TAnalyzer analyzer) { m_analyzer = std::move(analyzer); }

    // Starts the batch; false when one is already running. The end is announced by finished().
    bool start(const QList<TBatchRow> &rows, const TBatchOptions &options);
    // The abort button: "q" to the tool and, when it has not ended 2500 ms later, a second "q" and the
    // kill, whether or not it prints anything. Repeated presses do nothing more. Outside a batch it does
    // nothing.
    void abort();

    // "Don't show encoder output" may change while a file converts.
    void setHideEncoderOutput(bool hide) { m_options.HideEncoderOutput = hide; }

    bool ConversionInProgress() const { return m_inProgress; }
    bool AbortRequested() const { return m_abortRequested; }
    bool ForceTerminate() const { return m_forceTerminate; }
    const TErrorLog &ErrorLog() const { return m_errorLog; }
    TErrorLog &ErrorLog() { return m_errorLog; }
    const QStringList &ConsoleOutput() const { return m_consoleOutput; }
    const TVideoFileInfo &CurrentFileInfo() const { return m_currentFileInfo; }
    const TBatchResult &Result() const { return m_result; }

    // The wait before each file and after each analysis (150 ms); tests of the flow may shorten it.
    void setStepDelay(int ms) { m_stepDelayMs = ms; }
    // The delay between the abort request and the kill (2500 ms).
    void setAbortKillDelay(int ms) { m_abortTimer.setInterval(ms); }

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

private:
    enum class TRunKind { rkOnePass, rkPass1, rkPass2 };

    void begin();
    void nextRow();
    void processRow();
    QString plannedOutput(const QString &input) const;
    void startAnalysis();
    void analysisDone();
    void continueWhenAnalysed();
    void buildAndRun();
    void runPass(TRunKind kind);
    void onConsoleText(const QString &text, bool newEntry);
    void onRunFinished(quint32 exitCode);
    void onRunFailedToStart(const QString &message);
    void recordFailure(quint32 exitCode);
    void addErrorEntry(const QString &details);
    // The row cannot be converted (its input, its temporary file): an error, and the batch goes on.
    void refuseRow(const QString &output, const QString &reason);
    void finishRow();
    void finishLoop();
    void stop();
    void cleanUp(bool runFinish);
    void onAbortTimer();
    void clearLogs();
    bool ensureLogDir();
    QString statusHtml(const QString &text, bool ok) const;
    void emitOutputLabel(const QString &fileName, bool skipped);
    TStatusContext statusContext() const;
    TStatusWords statusWords() const;
    void scheduleStep(void (TBatchEngine::*step)());

    TAppParams &m_params;
    const TAppStrings &m_strings;
    IBatchHost &m_host;
    TAnalyzer m_analyzer;
    ConsoleRunner *m_runner = nullptr;
    QTimer m_abortTimer;
    QFutureWatcher<TAnalysisOutcome> m_analysisWatcher;
    TAppParams m_analysisParams; // the batch's copy for the workers, its tool paths resolved once
    int m_analysisRow = -1;      // the row whose analysis runs or has arrived; -1: none
    QList<QFuture<TAnalysisOutcome>> m_droppedAnalyses; // still running for a skipped row; waited for at the end
    bool m_analysisReady = false;
    bool m_rowPrepared = false; // the row's output is decided and its labels are shown
    bool m_hasLibFdkAac = false;
    int m_stepDelayMs = 150;

    // The batch
    QList<TBatchRow> m_rows;
    TBatchOptions m_options;
    TBatchResult m_result;
    TErrorLog m_errorLog;
    QString m_ffmpeg;
    QStringList m_batLines;
    QStringList m_shellLines;
    bool m_inProgress = false;
    bool m_abortRequested = false;
    bool m_forceTerminate = false;
    bool m_everAborted = false;
    bool m_killed = false; // the runner had to kill the tool after an abort
    bool m_isMpg = false;
    bool m_aviNoVideo = false;
    bool m_audioOnly = false;
    bool m_twoPass = false;    // the current file
    bool m_anyTwoPass = false; // some file of the batch ran two passes: logs are cleared at the end
    bool m_logDirCreated = false;
    int m_checkedCount = 0;
    int m_fileNo = 0;
    int m_rowIndex = -1;
    int m_passNo = 1;

    // The current row
    QString m_input;
    QString m_output;    // the name the user sees
    QString m_writeName; // where the tool writes: a temporary name beside m_output (in batch-file mode m_output)
    bool m_replaceOutput = false; // the finished file may replace one under m_output
    QString m_statusText;
    bool m_datesRead = false;
    TFileDates m_dates;
    TCommandPieces m_pieces;
    bool m_preset = false;
    TRunKind m_runKind = TRunKind::rkOnePass;
    QString m_runParams; // the parameter string of the current run, as shown and logged
    quint32 m_lastExitCode = 0;
    TVideoFileInfo m_currentFileInfo;
    QStringList m_consoleOutput;
    int m_lastPercent = 0;
};
