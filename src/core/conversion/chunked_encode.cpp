/*
 * Drives one file's chunked encode as a state machine on Qt signals: a worker lists the video's
 * packets, the plan is made, one tool run cuts the video, chunk runs encode the pieces, and a last
 * run joins them. Each tool run is a TRun held in m_runs; its runner's signals feed onText for
 * progress and onRunFinished, which acts by m_step. A failure or an abort sets a flag, asks the
 * other runs to stop and keeps the ending in m_pendingEnd until m_runs is empty. end() reports
 * once and removes the work folder. The free functions do the same listing and cut blocking, for a
 * worker.
 */
#include "core/conversion/chunked_encode.h"

#include "core/conversion/encoder_output.h"
#include "core/process/console_line_splitter.h"
#include "core/support/child_process.h"
#include "core/support/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Listing the packets reads the file once without decoding; a file that takes longer is not worth cutting.
constexpr int ProbeTimeoutMs = 10 * 60 * 1000;
// The share of the file's progress that the join (the audio's encoding) takes.
constexpr double JoinShare = 0.05;

// Joins the arguments for the error log, wrapping any that holds a space in double quotes, so
// {"-i", "a b.mkv"} shows as -i "a b.mkv"; quotes inside an argument are left as they are.
QString ParamsText(const QStringList &args)
{
    QStringList shown;
    for (const QString &a : args)
        shown << (a.contains(u' ') ? u'"' + a + u'"' : a);
    return shown.join(u' ');
}

// Only the kind and the reason are set; the exit code stays 0, Killed false and the console empty.
TChunkedEnd Ending(TChunkedEnd::TKind kind, const QString &reason = {})
{
    TChunkedEnd e;
    e.Kind = kind;
    e.Reason = reason;
    return e;
}

} // namespace

// An empty result, which ParseFrameCrc reads as no packets, comes both from a run that did not end
// within ProbeTimeoutMs and from a non-zero exit.
QByteArray ListPacketsNow(const QString &ffmpeg, const QStringList &args)
{
    QProcess p;
    p.setProgram(ffmpeg);
    p.setArguments(args);
    const bool ran = RunToEnd(p, ProbeTimeoutMs);
    return ran && p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// The promise is shared with the pool task so that it outlives this call; it is started before the
// task runs, and the task adds one result and then finishes, which is what the watcher's finished
// signal waits for.
QFuture<QByteArray> ListPackets(const QString &ffmpeg, const QStringList &args)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, ffmpeg, args] {
        promise->addResult(ListPacketsNow(ffmpeg, args));
        promise->finish();
    });
    return future;
}

// Checks the numbered pieces 0 to count-1 by the same pattern the cut used; the first missing or
// empty one gives false, and a count of 0 gives true.
bool ChunkSourcesMade(const QString &workDir, qsizetype count)
{
    const QString pattern = ChunkSourcePattern(workDir);
    for (qsizetype i = 0; i < count; ++i) {
        if (!ExistsNonEmpty(ChunkSourceName(pattern, int(i))))
            return false;
    }
    return true;
}

QList<TChunk> CutIntoChunksNow(const QString &ffmpeg, const QString &input, const QString &videoMap, int seconds,
                               const QString &workDir)
{
    TPacketList packets;
    QList<TChunk> plan;
    if (ParseFrameCrc(ListPacketsNow(ffmpeg, PacketListArgs(input, videoMap)), packets))
        plan = PlanChunks(packets, seconds);
    if (!plan.isEmpty() && QDir().mkpath(workDir)) {
        QProcess split;
        split.setProgram(ffmpeg);
        split.setArguments(ChunkSplitArgs(input, videoMap, plan, ChunkSourcePattern(workDir)));
        split.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A zero exit that left a piece missing or empty still counts as a failed cut.
        if (!RunToEnd(split, 24 * 3600 * 1000) || split.exitCode() != 0 || !ChunkSourcesMade(workDir, plan.size()))
            plan.clear();
    }
    // The folder goes whenever there is no plan, whether the listing, the planning, mkpath or the
    // cut failed.
    if (plan.isEmpty())
        QDir(workDir).removeRecursively();
    return plan;
}

TChunkedEncode::TChunkedEncode(TChunkedSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    connect(&m_probe, &QFutureWatcher<QByteArray>::finished, this, &TChunkedEncode::probed);
}

// Disconnecting first keeps the stopping runners from calling back into this object while it is
// destroyed; they are asked to stop with no kill delay.
TChunkedEncode::~TChunkedEncode()
{
    m_probe.disconnect(this);
    for (TRun *run : std::as_const(m_runs)) {
        run->Runner->disconnect(this);
        run->Runner->requestStop(0);
        delete run;
    }
    if (!m_setup.WorkDir.isEmpty())
        QDir(m_setup.WorkDir).removeRecursively();
}

// m_step is set before the worker starts, so an abort() during the listing leaves the ending to
// probed().
void TChunkedEncode::start()
{
    m_step = TStep::Probing;
    m_probe.setFuture(ListPackets(m_setup.FFmpeg, PacketListArgs(m_setup.Input, PiecesVideoMap(m_setup.Pieces))));
}

// Runs on this object's thread once the listing is back; each of the three Whole endings tells the
// file's log why the file is converted whole instead.
void TChunkedEncode::probed()
{
    if (m_aborting) {
        end(Ending(TChunkedEnd::Aborted));
        return;
    }
    const QByteArray listing = m_probe.future().resultCount() > 0 ? m_probe.future().result() : QByteArray();
    if (!ParseFrameCrc(listing, m_packets)) {
        end(Ending(TChunkedEnd::Whole, u"the video's packets could not be listed"_s));
        return;
    }
    m_plan = PlanChunks(m_packets, m_setup.ChunkSeconds);
    if (m_plan.isEmpty()) {
        end(Ending(TChunkedEnd::Whole, u"no keyframes to cut at"_s));
        return;
    }
    if (!QDir().mkpath(m_setup.WorkDir)) {
        end(Ending(TChunkedEnd::Whole, u"cannot make the folder \""_s + m_setup.WorkDir + u'"'));
        return;
    }
    startSplit();
}

// The per-chunk lists are sized to the plan here; a speed of -1 means the chunk has not told one
// yet. The cut runs as chunk -1, so its output gives no chunk figures.
void TChunkedEncode::startSplit()
{
    m_step = TStep::Splitting;
    m_chunks = QList<TChunkState>(m_plan.size());
    m_chunkFrames = QList<qint64>(m_plan.size(), 0);
    m_chunkSpeeds = QList<double>(m_plan.size(), -1);
    Q_EMIT planned(int(m_plan.size()));
    const QString pattern = ChunkSourcePattern(m_setup.WorkDir);
    startRun(-1, ChunkSplitArgs(m_setup.Input, PiecesVideoMap(m_setup.Pieces), m_plan, pattern));
}

// The encoded chunk takes the output's suffix so its container matches the joined file's.
QString TChunkedEncode::chunkOutput(int index) const
{
    return m_setup.WorkDir + u'/' + ChunkOutputName(index, QFileInfo(m_setup.Output).suffix());
}

// The TRun belongs to m_runs until its runner finishes or fails to start; the signal lambdas hold
// the raw pointer.
void TChunkedEncode::startRun(int chunk, const QStringList &args)
{
    auto *run = new TRun;
    run->Chunk = chunk;
    run->Params = ParamsText(args);
    run->Runner = m_setup.RunnerFactory(this);
    m_runs.append(run);
    connect(run->Runner, &TJobRunner::consoleText, this,
            [this, run](const QString &text, bool newEntry) { onText(run, text, newEntry); });
    connect(run->Runner, &TJobRunner::finished, this, [this, run](quint32 exitCode) { onRunFinished(run, exitCode); });
    connect(run->Runner, &TJobRunner::forceTerminating, this, [run] { run->Killed = true; });
    // A failure to start is handled like a failed run: the run is freed at once, the others are
    // stopped, and the NotStarted ending waits in m_pendingEnd until no run is left.
    connect(run->Runner, &TJobRunner::failedToStart, this, [this, run](const QString &message) {
        m_runs.removeOne(run);
        run->Runner->deleteLater();
        delete run;
        m_aborting = true;
        for (TRun *other : std::as_const(m_runs))
            other->Runner->requestStop(m_setup.KillDelayMs);
        m_failing = true;
        m_pendingEnd = Ending(TChunkedEnd::NotStarted, message);
        endWhenIdle();
    });
    // The watchdog is restarted by each piece of text in onText; if it fires, the run is marked
    // Stalled and stopped, so it finishes as a stalled run.
    if (m_setup.StallMs > 0) {
        run->Watchdog = new QTimer(this);
        run->Watchdog->setSingleShot(true);
        connect(run->Watchdog, &QTimer::timeout, this, [this, run] {
            run->Stalled = true;
            run->Runner->requestStop(m_setup.KillDelayMs);
        });
        run->Watchdog->start(m_setup.StallMs);
    }
    // A failure to start may be told before start() returns: `run` is gone then.
    run->Runner->start(m_setup.FFmpeg, args, QString());
}

// Tries counts every start, and chunkFinished allows another only while it is below 2; the frames
// are reset so a second try's progress counts from zero.
void TChunkedEncode::startChunk(int index)
{
    TChunkState &c = m_chunks[index];
    c.Status = TChunkStatus::Running;
    c.Percent = 0;
    ++c.Tries;
    m_chunkFrames[index] = 0;
    startRun(index, ChunkEncodeArgs(m_setup.Pieces, ChunkSourceName(ChunkSourcePattern(m_setup.WorkDir), index),
                                    chunkOutput(index), m_setup.ExtraParams));
    Q_EMIT changed();
}

void TChunkedEncode::onText(TRun *run, const QString &text, bool newEntry)
{
    // The watchdog is restarted only while it is still active, so a stop it has already asked for
    // stands.
    if (run->Watchdog && run->Watchdog->isActive())
        run->Watchdog->start();
    ConsoleLineSplitter::apply(run->Console, {text, newEntry});
    FilterEncoderOutput(run->Console);
    const TProgressScan scan = ScanProgress(run->Console);
    if (run->Chunk >= 0) {
        const int packets = m_plan.at(run->Chunk).Packets;
        // The count is capped at the chunk's packets: with 250 packets a reported frame 260 gives
        // 250, that is 100 percent.
        m_chunkFrames[run->Chunk] = std::min<qint64>(scan.Frame, packets);
        m_chunkSpeeds[run->Chunk] = scan.Speed;
        m_chunks[run->Chunk].Percent = ProgressPercent(m_chunkFrames.at(run->Chunk), quint32(packets));
    } else if (m_step == TStep::Joining && scan.TimeMs >= 0 && m_setup.DurationMs > 0) {
        // The join's progress is its time over the source's duration, so 30000 of 120000 ms gives
        // 0.25.
        m_joinFraction = std::clamp(double(scan.TimeMs) / double(m_setup.DurationMs), 0.0, 1.0);
    }
    Q_EMIT changed();
}

// The run is freed when this call returns; its runner and watchdog are freed later because this
// call comes from the runner's own signal.
void TChunkedEncode::onRunFinished(TRun *run, quint32 exitCode)
{
    m_runs.removeOne(run);
    if (run->Watchdog)
        run->Watchdog->deleteLater();
    run->Runner->deleteLater();
    const std::unique_ptr<TRun> owned(run);
    // While failing or aborting, a chunk that was running goes back to Waiting, so no chunk shows
    // as running after the end.
    if (m_failing || m_aborting) {
        if (run->Chunk >= 0 && m_chunks.at(run->Chunk).Status == TChunkStatus::Running)
            m_chunks[run->Chunk].Status = TChunkStatus::Waiting;
        // The run that fails the file is the one whose lines the log keeps; the others only stop.
        if (!m_failing) {
            m_pendingEnd = Ending(TChunkedEnd::Aborted);
            m_pendingEnd.Killed = run->Killed;
        }
        endWhenIdle();
        return;
    }
    if (m_step == TStep::Splitting) {
        if (exitCode != 0 || !ChunkSourcesMade(m_setup.WorkDir, m_plan.size())) {
            m_chunks.clear();
            end(Ending(TChunkedEnd::Whole, u"the video could not be cut"_s));
            return;
        }
        // Encoding starts with chunk 0 alone; more chunks run only when the batch gives slots
        // through takeSlot().
        m_step = TStep::Encoding;
        startChunk(0);
        Q_EMIT slotsChanged();
        return;
    }
    if (m_step == TStep::Joining) {
        if (exitCode != 0 || run->Stalled) {
            failWith(*run, exitCode, run->Stalled ? TChunkedEnd::Stalled : TChunkedEnd::Failed);
            return;
        }
        m_joinFraction = 1;
        end(Ending(TChunkedEnd::Joined));
        return;
    }
    chunkFinished(*run, exitCode);
}

// A chunk counts as done only with a zero exit, no stall and a non-empty output. A done chunk's
// cut piece is removed at once; a first failure removes the partial output and waits again; a
// second fails the file, and an exit code of 0 with a bad output is reported as 1.
void TChunkedEncode::chunkFinished(TRun &run, quint32 exitCode)
{
    TChunkState &c = m_chunks[run.Chunk];
    const bool ok = exitCode == 0 && !run.Stalled && ExistsNonEmpty(chunkOutput(run.Chunk));
    if (ok) {
        c.Status = TChunkStatus::Done;
        c.Percent = 100;
        m_chunkFrames[run.Chunk] = m_plan.at(run.Chunk).Packets;
        m_chunkSpeeds[run.Chunk] = -1;
        QFile::remove(ChunkSourceName(ChunkSourcePattern(m_setup.WorkDir), run.Chunk));
    } else if (c.Tries < 2) {
        c.Status = TChunkStatus::Waiting;
        c.Percent = 0;
        m_chunkFrames[run.Chunk] = 0;
        m_chunkSpeeds[run.Chunk] = -1;
        QFile::remove(chunkOutput(run.Chunk));
    } else {
        c.Status = TChunkStatus::Failed;
        failWith(run, exitCode != 0 ? exitCode : 1, run.Stalled ? TChunkedEnd::Stalled : TChunkedEnd::Failed);
        return;
    }
    const bool allDone = std::all_of(m_chunks.begin(), m_chunks.end(),
                                     [](const TChunkState &s) { return s.Status == TChunkStatus::Done; });
    if (allDone) {
        startJoin();
        return;
    }
    // The file's own slot goes on with the next chunk; the batch may give more.
    if (runningChunks() == 0) {
        for (int i = 0; i < m_chunks.size(); ++i) {
            if (m_chunks.at(i).Status == TChunkStatus::Waiting) {
                startChunk(i);
                break;
            }
        }
    }
    Q_EMIT changed();
    Q_EMIT slotsChanged();
}

// The list holds plain file names, which the concat demuxer resolves from the list's own folder. A
// list that cannot be written ends the file as Failed with exit code 1; there is no run to stop
// then.
void TChunkedEncode::startJoin()
{
    m_step = TStep::Joining;
    QStringList names;
    for (int i = 0; i < m_chunks.size(); ++i)
        names << QFileInfo(chunkOutput(i)).fileName();
    const QString list = m_setup.WorkDir + u"/chunks.ffconcat"_s;
    QFile f(list);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ChunkListText(names, m_plan)) < 0) {
        TChunkedEnd e = Ending(TChunkedEnd::Failed);
        e.ExitCode = 1;
        e.Console << u"Cannot write \""_s + list + u"\": "_s + f.errorString();
        end(e);
        return;
    }
    f.close();
    startRun(-1, ChunkJoinArgs(m_setup.Pieces, m_setup.Input, list, m_setup.Output, m_plan.first().VideoStartSeconds));
    Q_EMIT changed();
    Q_EMIT slotsChanged();
}

// Called once: when m_failing is set, onRunFinished takes the stopping path and never reaches
// chunkFinished or the join check again. The failing run's console and parameters go to the log;
// the join's lines get no "failed twice" header.
void TChunkedEncode::failWith(const TRun &run, quint32 exitCode, TChunkedEnd::TKind kind)
{
    m_failing = true;
    TChunkedEnd e = Ending(kind);
    e.ExitCode = exitCode;
    e.Killed = run.Killed;
    e.Console = run.Console;
    if (run.Chunk >= 0)
        e.Console.prepend(u"Chunk %1 of %2 failed twice."_s.arg(run.Chunk + 1).arg(m_chunks.size()));
    e.Params = run.Params;
    m_pendingEnd = e;
    for (TRun *other : std::as_const(m_runs))
        other->Runner->requestStop(m_setup.KillDelayMs);
    endWhenIdle();
}

// Each run that ends while failing or aborting calls this; the last one to end sends the pending
// ending.
void TChunkedEncode::endWhenIdle()
{
    if (m_runs.isEmpty())
        end(m_pendingEnd);
}

// A second abort, or one after the end, does nothing.
void TChunkedEncode::abort()
{
    if (m_aborting || m_ended)
        return;
    m_aborting = true;
    if (m_step == TStep::Probing)
        return; // probed() ends it
    m_pendingEnd = Ending(TChunkedEnd::Aborted);
    for (TRun *run : std::as_const(m_runs))
        run->Runner->requestStop(m_setup.KillDelayMs);
    endWhenIdle();
}

// m_ended makes sure finished() is sent only once; slotsChanged() comes first so the batch
// recounts the slots this file holds.
void TChunkedEncode::end(TChunkedEnd e)
{
    if (m_ended)
        return;
    m_ended = true;
    m_step = TStep::Done;
    if (!m_setup.WorkDir.isEmpty())
        QDir(m_setup.WorkDir).removeRecursively();
    Q_EMIT slotsChanged();
    Q_EMIT finished(e);
}

int TChunkedEncode::runningChunks() const
{
    // Only chunk runs count; the cut and the join have Chunk -1.
    return int(std::count_if(m_runs.begin(), m_runs.end(), [](const TRun *r) { return r->Chunk >= 0; }));
}

bool TChunkedEncode::wantsSlot() const
{
    // A slot is wanted only while encoding, not stopping, with the file's own slot busy on a chunk
    // and another chunk waiting.
    if (m_step != TStep::Encoding || m_aborting || m_failing || runningChunks() == 0)
        return false;
    return std::any_of(m_chunks.begin(), m_chunks.end(),
                       [](const TChunkState &s) { return s.Status == TChunkStatus::Waiting; });
}

void TChunkedEncode::takeSlot()
{
    if (!wantsSlot())
        return;
    for (int i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks.at(i).Status == TChunkStatus::Waiting) {
            startChunk(i);
            return;
        }
    }
}

int TChunkedEncode::slotsHeld() const
{
    // Never less than one, so the listing, the cut and the join each hold the file's single slot.
    return std::max(1, runningChunks());
}

qint64 TChunkedEncode::framesDone() const
{
    qint64 sum = 0;
    for (qint64 f : m_chunkFrames)
        sum += f;
    return sum;
}

// The video's frames weigh 95 percent and the join 5: with 500 of 1000 frames and the join not
// begun this gives 0.475.
double TChunkedEncode::doneFraction() const
{
    const qint64 total = framesTotal();
    const double video = total > 0 ? double(framesDone()) / double(total) : 0.0;
    return std::clamp(video * (1.0 - JoinShare) + m_joinFraction * JoinShare, 0.0, 1.0);
}

// Adds the speeds the running chunks have told: {-1, 1.5, 2.0} gives 3.5; all -1 gives -1.
double TChunkedEncode::speed() const
{
    double sum = -1;
    for (double s : m_chunkSpeeds) {
        if (s >= 0)
            sum = std::max(sum, 0.0) + s;
    }
    return sum;
}

// The lowest Chunk wins, so the cut or the join (-1) is shown over any chunk, and otherwise the
// earliest running chunk.
QStringList TChunkedEncode::console() const
{
    const TRun *shown = nullptr;
    for (const TRun *r : m_runs) {
        if (!shown || r->Chunk < shown->Chunk)
            shown = r;
    }
    return shown ? shown->Console : QStringList();
}
