// The conversion batch on this machine: a scheduler of jobs (conversion_job.h). It starts the checked rows
// in list order as slots free up, analyses the next file while others convert, keeps the error log in list
// order, aborts, and adds up the batch's figures; or it writes the same command lines into a batch file.
// Everything it tells is a value (batch.h); the window and the terminal turn the values into their texts.
#pragma once

#include "core/app/app_params.h"
#include "core/conversion/batch.h"
#include "core/conversion/batch_figures.h"
#include "core/conversion/conversion_job.h"
#include "core/localization/app_strings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

class TBatchEngine final : public TBatch
{
    Q_OBJECT
public:
    using TAnalyzer = TJobContext::TAnalyzer;

    TBatchEngine(TAppParams &params, const TAppStrings &strings, IBatchHost &host, QObject *parent = nullptr);
    ~TBatchEngine() override;

    // The analysis of each input before it is converted (FFmpeg's, reusing an unchanged file's earlier
    // analysis of that kind, by default).
    void setAnalyzer(TAnalyzer analyzer) { m_analyzer = std::move(analyzer); }
    // Where the tool runs (a child process of this program, by default).
    void setRunnerFactory(TJobRunnerFactory factory);

    bool start(const QList<TBatchRow> &rows, const TBatchOptions &options) override;
    // The abort button: "q" to every running tool and a kill 2500 ms later. Repeated presses do nothing
    // more. Outside a batch it does nothing.
    void abort() override;
    bool isRunning() const override { return m_inProgress; }
    const TBatchResult &Result() const override { return m_result; }
    const TErrorLog &ErrorLog() const override { return m_errorLog; }
    TErrorLog &ErrorLog() { return m_errorLog; }
    void setHideEncoderOutput(bool hide) override { m_ctx.Options.HideEncoderOutput = hide; }

    bool ConversionInProgress() const { return m_inProgress; }
    bool AbortRequested() const { return m_abortRequested; }
    bool ForceTerminate() const { return m_forceTerminate; }
    // The analysis of the file converting (the last one's once it is through).
    const TVideoFileInfo &CurrentFileInfo() const { return m_currentFileInfo; }
    int runningJobs() const { return busySlots(); }

    // The delay between the abort request and the kill (2500 ms).
    void setAbortKillDelay(int ms) { m_killDelayMs = ms; }
    // The stall watchdog in milliseconds, over the options' seconds; 0 turns it off, -1 follows the options.
    void setStallTimeoutMs(int ms) { m_stallTimeoutOverrideMs = ms; }
    // Whether outputs are opened and measured before they count (on by default).
    void setCheckOutputs(bool check) { m_checkOutputs = check; }

    // The stalled row's status: "Error - stalled (no output for 120 s)".
    static QString StalledStatusText(const QString &errorWord, int seconds);

private:
    void begin();
    void fillSlots();
    int nextCheckedRow(int after) const;
    int busySlots() const;
    TConversionJob *makeJob(int row);
    void startJob();
    void prefetchNext();
    void onJobChanged(TConversionJob *j, const TJobState &state);
    void onJobWarning(TConversionJob *j, const QString &text, bool stopBatch);
    void commitEntries();
    void jobThrough(TConversionJob *j);
    void finishLoop();
    void stop();
    void cleanUp(bool runFinish);
    void clearLogs();
    QString workDirFor(int row);
    void emitBatchFigures();
    TBatchState batchState() const;
    bool aborting() const { return m_abortRequested || m_forceTerminate; }

    TAppParams &m_params;
    const TAppStrings &m_strings;
    IBatchHost &m_host;
    TAnalyzer m_analyzer;
    TJobRunnerFactory m_runnerFactory;
    QTimer m_abortTimer;
    QTimer m_figuresTimer; // the elapsed time and the time left move on while no tool prints
    QElapsedTimer m_clock;
    int m_killDelayMs = 2500;
    int m_stallTimeoutOverrideMs = -1;
    bool m_checkOutputs = true;

    // The batch
    QList<TBatchRow> m_rows;
    TJobContext m_ctx;
    TBatchResult m_result;
    TErrorLog m_errorLog;
    QList<TConversionJob *> m_jobs;     // started and not through, in list order
    QList<TConversionJob *> m_logQueue; // started and not yet through the error log, in list order; owns them
    TConversionJob *m_next = nullptr;   // the next row's job, analysing ahead of its turn
    QList<TRowShare> m_shares;          // by row
    QStringList m_partials;             // partly written files of aborted jobs, for the one question at the end
    QStringList m_batLines;
    QStringList m_shellLines;
    bool m_inProgress = false;
    bool m_abortRequested = false;
    bool m_forceTerminate = false;
    bool m_everAborted = false;
    bool m_stopping = false; // a warning or a failure ends the batch once the running jobs are through
    bool m_anyTwoPass = false;
    bool m_logDirCreated = false;
    int m_fileNo = 0;
    int m_rowIndex = -1;
    QHash<int, QString> m_rowTexts; // the status words last told, by row
    QHash<int, int> m_passPercents; // the pass percentage last told, by row
    TVideoFileInfo m_currentFileInfo;
};
