// One checked row of a running batch, as an object that knows its state and runs its own steps:
// analyse -> decide the output -> build -> passes (runner) -> check the output -> place -> dates.
// It reports values (its TJobState) and asks the batch only for what the batch owns: the names other
// files hold, the two-pass folder, the error log's order, and stopping the whole batch.
#pragma once

#include "core/conversion/batch_options.h"
#include "core/conversion/chunked_encode.h"
#include "core/conversion/command_pieces.h"
#include "core/conversion/job_runner.h"
#include "core/conversion/job_state.h"
#include "core/conversion/output_names.h"
#include "core/media/video_file_info.h"
#include "core/support/file_ops.h"
#include "core/support/output_file.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// What the worker thread brings back for one input.
struct TAnalysisOutcome {
    TVideoFileInfo Info;
    bool HasLibFdkAac = false;
    QStringList Encoders;
};

// What the output check found; Ok, or the reason in plain words.
struct TOutputCheck {
    bool Ok = true;
    QString Reason;
};

enum class TRunKind { rkOnePass, rkPass1, rkPass2 };

// What every job of one batch shares; the batch owns it for the batch's length.
struct TJobContext {
    using TAnalyzer = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &params)>;

    TAppParams *Params = nullptr;
    const TAppStrings *Strings = nullptr;
    TBatchOptions Options;
    TOutputNames Names;
    QString FFmpeg;
    TAppParams AnalysisParams; // the workers' copy, its tool paths resolved once
    TAnalyzer Analyzer;
    TJobRunnerFactory RunnerFactory;
    int Slots = 1;
    int CheckedCount = 0;
    bool AudioOnly = false;
    bool Script = false;
    int KillDelayMs = 2500;
    int StallTimeoutMs = 0;
    bool UserAbort = false;                     // the user's abort (asked or forced)
    bool CheckOutputs = true;                   // an output counts only once it is opened and measured
    std::function<QString(int row)> WorkDirFor; // the two-pass folder for a row; empty: the program's
    QSet<QString> CleanedFolders;               // output folders already rid of killed runs' leftovers
    QList<QFuture<void>> Outstanding;           // workers of jobs that went before them; waited for at the batch's end
};

// Whether an output holds what the settings make of the input: it opens, it has a video stream when video
// is produced (audio when only audio is), and its playing time is within max(1 s, 5 %) of the input's.
// `output` is the output's analysis (false when it could not be analysed at all).
// The output's analysis for the check: the MediaInfo library's, which reads streams and playing time in the
// program itself; FFmpeg's only when the library cannot. False when neither can open the file.
bool AnalyzeOutput(const QString &file, const QString &ffmpeg, const QString &mediaInfoLibrary, TVideoFileInfo &vfi);

TOutputCheck CheckConvertedOutput(const TVideoFileInfo &input, bool analysed, const TVideoFileInfo &output,
                                  const TConversionSettings &s);

class TConversionJob final : public QObject
{
    Q_OBJECT
public:
    TConversionJob(int row, int fileNo, const QString &input, TJobContext &ctx, QObject *parent = nullptr);
    ~TConversionJob() override;

    int row() const { return m_state.Row; }
    void setFileNo(int fileNo) { m_state.FileNo = fileNo; }
    const TJobState &state() const { return m_state; }
    const TVideoFileInfo &fileInfo() const { return m_fileInfo; }
    bool isThrough() const { return m_through; }
    bool isRunning() const;
    // The batch's slots this job holds: one, or its chunks running at once.
    int slotsHeld() const { return m_chunked ? m_chunked->slotsHeld() : 1; }
    // A chunk of its video waits for a slot of its own; takeSlot() starts it.
    bool wantsSlot() const { return m_chunked && m_chunked->wantsSlot(); }
    void takeSlot();

    // Analyses the input ahead of its turn, while other files convert; a row that will be skipped or whose
    // input cannot be read is not analysed.
    void prefetch();
    // Its turn: decide the output, then convert.
    void start();
    // The name this job waits for is free now (another file is through with it).
    void retryName(const QString &name);
    const QString &waitingForName() const { return m_waitingForName; }
    // The batch stops (the user's abort, or another row's failure): the running tool is asked to end.
    void cancel(bool byUser);

    // For a batch file: the lines this row adds, ready once it is through.
    const QStringList &batLines() const { return m_batLines; }
    // For a shell script: the lines of this row, ready once it is through.
    const QStringList &shellLines() const { return m_shellLines; }
    // A partly written file that the user decides about (after an abort).
    const QString &partialFile() const { return m_partialFile; }
    bool ranTwoPasses() const { return m_twoPass && m_runner; }

    struct TEntry {
        QString Details, Output, Params;
    };
    // The failure's entries, kept by the batch until every earlier row is through.
    QList<TEntry> takeEntries();

Q_SIGNALS:
    void changed(const TJobState &state);
    void entryAdded();
    // A builder's message or a folder that cannot be made: shown, and with `stopBatch` the batch ends.
    void warning(const QString &text, bool stopBatch);
    // The tool could not be started at all: shown as an error, and the batch ends.
    void systemError(const QString &text);
    void through();
    // slotsHeld() or wantsSlot() changed.
    void slotsChanged();

private:
    void startAnalysis();
    void analysisDone();
    void continueWhenAnalysed();
    void decideOutput(QString out);
    void buildAndRun();
    void startRunner();
    void runPass(TRunKind kind);
    void startChunked();
    void chunkedChanged();
    void chunkedFinished(const TChunkedEnd &end);
    void scriptProbed();
    void onConsoleText(const QString &text, bool newEntry);
    void onRunFinished(quint32 exitCode);
    void onStalled();
    void recordFailure(quint32 exitCode);
    void refuse(const QString &output, const QString &reason);
    void checkOutput();
    void outputChecked();
    void rejectOutput(const QString &reason);
    void finish(TJobStatus status);
    void place();
    void drop();
    void addEntry(const QString &details);
    void setStatus(TJobStatus status);
    void publish();
    bool aborting() const { return m_ctx.UserAbort || m_cancelled; }
    double doneFraction() const;

    TJobContext &m_ctx;
    TJobState m_state;
    TVideoFileInfo m_fileInfo;
    bool m_hasLibFdkAac = false;
    QStringList m_encoders;

    QFutureWatcher<TAnalysisOutcome> m_analysis;
    bool m_analysisStarted = false;
    bool m_analysisReady = false;
    bool m_prepared = false; // the output is decided
    QFutureWatcher<std::pair<bool, TVideoFileInfo>> m_check;

    QString m_heldName;  // the output name held in the batch's names
    QString m_writeName; // where the tool writes until the file is checked and placed
    std::unique_ptr<TOutputLock> m_lock;
    bool m_outputHeld = false;
    bool m_replaceOutput = false;
    QString m_waitingForName;
    TJobStatus m_okStatus = TJobStatus::Done;

    TCommandPieces m_pieces;
    QStringList m_notes;
    bool m_preset = false;
    bool m_twoPass = false;
    TRunKind m_runKind = TRunKind::rkOnePass;
    QString m_runParams;
    QString m_workDir;
    QStringList m_console;
    TJobRunner *m_runner = nullptr;
    TChunkedEncode *m_chunked = nullptr;
    QTimer m_watchdog;
    QElapsedTimer m_passClock;
    bool m_datesRead = false;
    TFileDates m_dates;
    bool m_cancelled = false;
    bool m_stalled = false;
    bool m_killed = false;
    bool m_through = false;
    QString m_partialFile;
    QStringList m_batLines;
    QStringList m_shellLines;
    QFutureWatcher<QByteArray> m_scriptProbe; // a script's file in chunks: its packets, for the same cuts
    QList<TEntry> m_entries;
};
