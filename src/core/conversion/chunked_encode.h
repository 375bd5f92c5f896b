// One file's video encoded in chunks at once: its packets are listed, it is cut at keyframes without
// re-encoding, each chunk is encoded as a run of its own (as many at once as the batch gives slots), and
// the chunks are joined with the source's audio (encoded once, whole), subtitles and chapters. A chunk
// that fails runs once more; a second failure fails the file. Its folder of chunks is removed at the end.
#pragma once

#include "core/conversion/chunk_plan.h"
#include "core/conversion/job_runner.h"
#include "core/conversion/job_state.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

struct TChunkedSetup {
    QString FFmpeg;
    QString Input;
    QString Output;  // where the joined file is written
    QString WorkDir; // the chunks' folder; made here, removed at the end
    TCommandPieces Pieces;
    QString ExtraParams; // for each chunk's encoder (its share of the processors)
    int ChunkSeconds = 0;
    qint64 DurationMs = 0;
    int StallMs = 0; // 0: no watchdog
    int KillDelayMs = 2500;
    TJobRunnerFactory RunnerFactory;
};

// How the chunked encode ended.
struct TChunkedEnd {
    enum TKind {
        Joined,     // the output is written
        Whole,      // chunks could not be had (too short, no keyframes, the cut failed): convert whole
        Failed,     // a chunk failed twice, or the join failed
        Stalled,    // a chunk printed nothing for the stall time, twice
        Aborted,    // stopped on request
        NotStarted, // the tool could not be started
    };
    TKind Kind = Joined;
    quint32 ExitCode = 0;
    bool Killed = false; // a tool had to be killed
    QString Reason;      // Whole: why; NotStarted: the message
    QStringList Console; // the failing run's lines
    QString Params;      // the failing run's parameters, as the error log shows them
};

// The tool's packet listing (PacketListArgs); empty when it fails or takes too long. Blocking: for workers.
QByteArray ListPacketsNow(const QString &ffmpeg, const QStringList &args);
// The same on a worker.
QFuture<QByteArray> ListPackets(const QString &ffmpeg, const QStringList &args);
// True when each of the plan's cut pieces lies in `workDir` and holds something.
bool ChunkSourcesMade(const QString &workDir, qsizetype count);
// The whole cut, blocking (for a worker): lists the packets, plans the chunks, cuts the video into
// `workDir`. The plan; empty, and no folder left, when the file is not worth cutting or cannot be cut.
QList<TChunk> CutIntoChunksNow(const QString &ffmpeg, const QString &input, const QString &videoMap, int seconds,
                               const QString &workDir);

class TChunkedEncode final : public QObject
{
    Q_OBJECT
public:
    explicit TChunkedEncode(TChunkedSetup setup, QObject *parent = nullptr);
    ~TChunkedEncode() override;

    void start();
    // Asks every running tool to stop; finished() follows once they have.
    void abort();

    // A chunk waits while one runs already: the batch may give it a slot of its own.
    bool wantsSlot() const;
    void takeSlot();
    // The slots this file holds: its chunks running, at least one.
    int slotsHeld() const;

    const QList<TChunkState> &chunks() const { return m_chunks; }
    bool joining() const { return m_step == TStep::Joining; }
    double doneFraction() const;
    qint64 framesDone() const;
    qint64 framesTotal() const { return m_packets.Pts.size(); }
    double speed() const; // the running chunks' together; -1 when none has told
    // The lines of the run shown for the file: the join's, or the earliest running chunk's.
    QStringList console() const;
    // Workers that may still run when this is destroyed (the batch waits for them at its end).
    QFuture<void> pendingWork() const { return QFuture<void>(m_probe.future()); }

Q_SIGNALS:
    // The cut is made: `chunks` run from now on (their figures follow through changed()).
    void planned(int chunks);
    void changed();
    // A chunk ended, or chunks wait for a slot.
    void slotsChanged();
    void finished(const TChunkedEnd &end);

private:
    enum class TStep { Idle, Probing, Splitting, Encoding, Joining, Done };
    struct TRun {
        TJobRunner *Runner = nullptr;
        int Chunk = -1; // -1: the cut or the join
        QStringList Console;
        QString Params;
        QTimer *Watchdog = nullptr;
        bool Stalled = false;
        bool Killed = false;
    };

    void probed();
    void startSplit();
    void startChunk(int index);
    void startJoin();
    void startRun(int chunk, const QStringList &args);
    void onText(TRun *run, const QString &text, bool newEntry);
    void onRunFinished(TRun *run, quint32 exitCode);
    void chunkFinished(TRun &run, quint32 exitCode);
    void failWith(const TRun &run, quint32 exitCode, TChunkedEnd::TKind kind);
    void end(TChunkedEnd e);
    void endWhenIdle();
    QString chunkOutput(int index) const;
    int runningChunks() const;

    TChunkedSetup m_setup;
    TStep m_step = TStep::Idle;
    QFutureWatcher<QByteArray> m_probe;
    TPacketList m_packets;
    QList<TChunk> m_plan;
    QList<TChunkState> m_chunks;
    QList<qint64> m_chunkFrames; // by chunk, as its encoder last told
    QList<double> m_chunkSpeeds;
    QList<TRun *> m_runs;
    double m_joinFraction = 0;
    bool m_aborting = false;
    bool m_ended = false;
    TChunkedEnd m_pendingEnd; // a failure waits for the other chunks to stop
    bool m_failing = false;
};
