// The conversion batch on several machines: every checked file is analysed and its command lines built
// as for a conversion here, the machines are checked, and one GNU parallel run converts the files;
// each output is put under its final name only once it is complete. It tells the same values as the batch
// on this machine (batch.h), so that a window or a terminal shows either batch the same way.
#pragma once

#include "core/conversion/batch.h"
#include "core/conversion/batch_figures.h"
#include "core/conversion/chunk_plan.h"
#include "core/conversion/job_runner.h"
#include "core/media/video_file_info.h"
#include "core/remote/machine_check.h"
#include "core/remote/remote_runner.h"
#include "core/support/file_ops.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class TRemoteBatch final : public TBatch
{
    Q_OBJECT
public:
    TRemoteBatch(TAppParams &params, const TAppStrings &strings, QObject *parent = nullptr);
    ~TRemoteBatch() override;

    TRemoteRunner &runner() { return m_runner; }
    TMachineCheck &machineCheck() { return m_check; }
    // The failures go into `log` (a window's error log shared with the local batch); nullptr: its own.
    void setErrorLog(TErrorLog *log) { m_errorLog = log ? log : &m_ownErrorLog; }
    // The machines of the next start().
    void setLogins(const QList<TSshLogin> &logins) { m_logins = logins; }

    // False when a batch is running. The end is announced by finished(), always after start() has
    // returned. In shell-script mode the batch is written as a script that runs GNU parallel on the
    // logins, and nothing is converted.
    bool start(const QList<TBatchRow> &rows, const TBatchOptions &options) override;
    bool start(const QList<TBatchRow> &rows, const TBatchOptions &options, const QList<TSshLogin> &logins);
    void abort() override;
    bool isRunning() const override { return m_running; }
    const TErrorLog &ErrorLog() const override { return *m_errorLog; }
    const TBatchResult &Result() const override { return m_result; }

Q_SIGNALS:
    // Something that ends the batch or needs the user's eye (a builder's message, no usable machine).
    void warning(const QString &text);
    void machineChecked(const TMachineStatus &status);
    // A row's percentage as the machines report it; and the moment the batch begins converting.
    void rowProgress(int row, int percent);
    void showProgressWindow();

private:
    struct TPlanned {
        int Row = -1;
        QString Input;
        QString Output; // the name planned; the final one may differ (rename policy)
        bool Overwrite = false;
        QString Params; // as the error log shows them
        TFileDates Dates;
        bool DatesRead = false;
        TVideoFileInfo Info; // the input's analysis, which the output is checked against
        // A file whose video goes in chunks: cut here, each chunk a job of its own, joined here.
        bool Chunked = false;
        TCommandPieces Pieces;
        QString WorkDir;
        QList<TChunk> Plan;
        QList<TChunkState> Chunks;
        QList<double> ChunkSpeeds;
        bool Through = false; // ended (a chunk failed, or the join is through)
    };
    // What a job of the parallel run is: a whole file, or one chunk of one.
    struct TJobRef {
        int Planned = -1;
        int Chunk = -1; // -1: the whole file
    };
    struct TAnalysed {
        QList<TVideoFileInfo> Infos;
        bool HasLibFdkAac = false;
    };

    void begin();
    void analysed();
    void writeScript();
    void refuseRow(int row, int fileNo, const QString &input, const QString &reason);
    void checked(const QList<TMachineStatus> &statuses);
    TRemoteJob wholeJob(const TPlanned &p, const QString &token) const;
    void cut();
    void cutDone();
    void checkMachines();
    void onJobFinished(int job, const TRemoteJobResult &r);
    void chunkFinished(const TJobRef &ref, const TRemoteJobResult &r);
    void chunkProgressed(TPlanned &p, TJobState &st);
    void startJoin(int planned);
    void checkOutput(int planned, const TRemoteJobResult &r);
    void finishJob(int planned, const TRemoteJobResult &r, TJobStatus status, const QString &reason);
    void onRunFinished(bool aborted);
    void stopWith(const QString &text);
    void addNote(const QString &text, bool announce);
    void publish(TJobState &job);
    void emitFigures();
    TBatchState batchState() const;
    void end();

    TAppParams &m_params;
    const TAppStrings &m_strings;
    TMachineCheck m_check;
    TRemoteRunner m_runner;
    QFutureWatcher<TAnalysed> m_analysis;
    QList<TBatchRow> m_rows;
    QList<int> m_checkedRows;
    TBatchOptions m_options;
    QList<TSshLogin> m_logins;
    QList<TPlanned> m_planned;
    QList<TRemoteJob> m_jobs;
    QList<TJobRef> m_jobRefs; // by job
    QString m_token;          // of this batch's temporary names
    QFutureWatcher<QList<QList<TChunk>>> m_cutting;
    QList<TJobRunner *> m_joins;
    QHash<int, TJobState> m_states; // by row
    QHash<int, QString> m_rowTexts; // the status words last told, by row
    int m_pendingChecks = 0;        // outputs being checked
    bool m_runFinished = false;     // parallel is through; the batch ends once the checks are
    TErrorLog m_ownErrorLog;
    TErrorLog *m_errorLog = &m_ownErrorLog;
    TBatchResult m_result;
    QList<TRowShare> m_shares; // by row
    QSet<int> m_rowsThrough;   // rows that ended
    QElapsedTimer m_clock;
    QTimer m_figuresTimer; // the elapsed time moves on while no job reports
    bool m_runStarted = false;
    QString m_ffmpeg;
    QString m_mediaInfoDll;
    bool m_running = false;
    bool m_aborted = false;
};
