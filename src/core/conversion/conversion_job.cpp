/*
 * Runs one row of a conversion batch from its input to a finished output or an entry that explains
 * why there is none. The steps follow one another through signals: start or retryName leads to
 * decideOutput, which picks and holds the output name; analysis on the thread pool (which prefetch
 * may have started already) then leads to buildAndRun. That either writes batch and shell lines or
 * runs the encoder in one pass, two passes or chunks. A finished run goes through checkOutput and
 * place, which moves the temporary file to its final name. The held and written names, the cleaned
 * folders and the outstanding futures live in the shared TJobContext, and finish or drop ends
 * every row.
 */
#include "core/conversion/conversion_job.h"

#include "core/conversion/chunk_plan.h"
#include "core/conversion/encoder_output.h"
#include "core/media/file_analysis.h"
#include "core/process/console_line_splitter.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"
#include "core/support/file_ops.h"
#include "core/support/input_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Parameters of the user's that change the playing time on purpose: the output's length then says nothing.
bool ChangesPlayingTime(const TConversionSettings &s)
{
    // Blanks are added at both ends so that an option at the start or end of the joined parameters
    // still matches its blank-padded form, e.g. "-t 10" becomes " -t 10 " and contains " -t ".
    // Entries without a trailing blank, such as " -frames", "setpts" and "trim", match as plain
    // substrings, so " -frames:v" counts too.
    const QString p = u' ' + s.Advanced.AdditionalParams.join(u' ') + u' ';
    static const QStringList options = {
        u" -t "_s,  u" -to "_s,  u" -ss "_s,  u" -sseof "_s, u" -frames"_s,    u" -vframes "_s, u" -aframes "_s,
        u" -fs "_s, u"setpts"_s, u"atempo"_s, u"trim"_s,     u" -shortest "_s, u" -itsscale "_s};
    return std::any_of(options.begin(), options.end(), [&p](const QString &o) { return p.contains(o); });
}

} // namespace

bool AnalyzeOutput(const QString &file, const QString &ffmpeg, const QString &mediaInfoLibrary, TVideoFileInfo &vfi)
{
    InitVideoFileInfo(vfi);
    // MediaInfo is tried first only when a library path is given; a failure falls through to the
    // ffmpeg analysis.
    if (!mediaInfoLibrary.isEmpty() && AnalyzeWithMediaInfo(file, mediaInfoLibrary, vfi))
        return true;
    // Resets the fields that a failed MediaInfo attempt may have filled, so the ffmpeg result does
    // not mix with them.
    InitVideoFileInfo(vfi);
    return AnalyzeWithFFmpeg(file, ffmpeg, mediaInfoLibrary, vfi);
}

TOutputCheck CheckConvertedOutput(const TVideoFileInfo &input, bool analysed, const TVideoFileInfo &output,
                                  const TConversionSettings &s)
{
    if (!analysed)
        return {false, u"the output cannot be opened as media"_s};
    // A stream counts as present either through the stream count or through the first slot's
    // Exists flag.
    const bool inputHasVideo = input.NumberOfVideoStreams > 0 || input.VideoStreams[0].Exists;
    const bool inputHasAudio = input.NumberOfAudioStreams > 0 || input.AudioStreams[0].Exists;
    const bool outputHasVideo = output.NumberOfVideoStreams > 0 || output.VideoStreams[0].Exists;
    const bool outputHasAudio = output.NumberOfAudioStreams > 0 || output.AudioStreams[0].Exists;
    const bool dropsVideo = OutputDropsVideo(s);
    // When the settings drop the video, a missing video stream is expected and not checked.
    if (!dropsVideo && inputHasVideo && !outputHasVideo)
        return {false, u"the output holds no video stream"_s};
    if (dropsVideo && !s.Audio.DoNotCopyAudio && inputHasAudio && !outputHasAudio)
        return {false, u"the output holds no audio stream"_s};
    if (!outputHasVideo && !outputHasAudio)
        return {false, u"the output holds no stream"_s};
    // The length check uses milliseconds with a tolerance of the larger of 1 s and 5%: for a 60000
    // ms input, 3000 ms is allowed, so a 56500 ms output is rejected. A 10000 ms input gets the
    // 1000 ms floor.
    if (input.Duration > 0 && !ChangesPlayingTime(s)) {
        const double allowed = std::max(1000.0, input.Duration * 0.05);
        if (output.Duration <= 0 || std::abs(output.Duration - input.Duration) > allowed)
            return {false, u"the output plays %1 s of the input's %2 s"_s.arg(output.Duration / 1000.0, 0, 'f', 2)
                               .arg(input.Duration / 1000.0, 0, 'f', 2)};
    }
    return {};
}

TConversionJob::TConversionJob(int row, int fileNo, const QString &input, TJobContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
{
    // The initial state is taken from the constructor's arguments; the status and output are
    // filled in later.
    m_state.Row = row;
    m_state.FileNo = fileNo;
    m_state.Input = input;
    m_state.AudioOnly = ctx.AudioOnly;
    // The watchdog fires once per silence, and console output restarts it.
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &TConversionJob::onStalled);
    connect(&m_analysis, &QFutureWatcher<TAnalysisOutcome>::finished, this, &TConversionJob::analysisDone);
    connect(&m_check, &QFutureWatcher<std::pair<bool, TVideoFileInfo>>::finished, this, &TConversionJob::outputChecked);
}

// Disconnecting first keeps a worker that finishes later from calling into a destroyed job.
// Futures that are still running are handed to the batch's Outstanding list, after the finished
// ones have been pruned from it.
TConversionJob::~TConversionJob()
{
    // The workers hold copies only; the batch waits for them at its end rather than the event loop now.
    m_analysis.disconnect(this);
    m_check.disconnect(this);
    m_ctx.Outstanding.removeIf([](const QFuture<void> &f) { return f.isFinished(); });
    if (m_analysis.isRunning())
        m_ctx.Outstanding << QFuture<void>(m_analysis.future());
    if (m_check.isRunning())
        m_ctx.Outstanding << QFuture<void>(m_check.future());
    m_scriptProbe.disconnect(this);
    if (m_scriptProbe.isRunning())
        m_ctx.Outstanding << QFuture<void>(m_scriptProbe.future());
    if (m_chunked && m_chunked->pendingWork().isRunning())
        m_ctx.Outstanding << m_chunked->pendingWork();
}

bool TConversionJob::isRunning() const
{
    // A job in chunks counts as running as long as its chunked encoder exists, even before and
    // after its own runs.
    return (m_runner && m_runner->isRunning()) || m_chunked;
}

void TConversionJob::takeSlot()
{
    if (m_chunked)
        m_chunked->takeSlot();
}

void TConversionJob::setStatus(TJobStatus status)
{
    m_state.Status = status;
    publish();
}

void TConversionJob::publish()
{
    Q_EMIT changed(m_state);
}

QList<TConversionJob::TEntry> TConversionJob::takeEntries()
{
    // Hands over the collected log entries and leaves the list empty, so each entry is taken only
    // once.
    return std::exchange(m_entries, {});
}

// Starts the analysis before the row's turn, unless the skip policy would skip the row anyway or
// the input kind is refused.
void TConversionJob::prefetch()
{
    const QString planned = PlannedOutputName(m_ctx.Options, m_state.Input);
    // A FIFO or a device would hold the analysis up for ever; such a row is refused when its turn comes.
    if (!(m_ctx.Options.OutputExists == TOutputExistsPolicy::oeSkip && QFileInfo::exists(planned)) &&
        InputKindProblem(m_state.Input).isEmpty() && !m_analysisStarted)
        startAnalysis();
}

void TConversionJob::start()
{
    const TBatchOptions &o = m_ctx.Options;
    // The status is set without publishing; the row is shown only after the folder checks pass.
    m_state.Status = TJobStatus::Analysing;
    const QString out = PlannedOutputName(o, m_state.Input);
    const QString problem = InputKindProblem(m_state.Input);
    if (!problem.isEmpty()) {
        refuse(out, ShownFileName(m_state.Input) + u": "_s + problem);
        return;
    }
    // For an output folder apart from the input's, the folder is created on demand; an empty or
    // uncreatable folder drops the row and raises a warning that stops the batch.
    if (!o.OutDirIsInDir) {
        const QString dir = QFileInfo(out).path();
        if (!o.OutDir.isEmpty() && !QFileInfo(dir).isDir())
            QDir().mkpath(dir);
        if (o.OutDir.isEmpty() || !QFileInfo(dir).isDir()) {
            drop();
            Q_EMIT warning(FormatLangStr(m_ctx.Strings->Main.CantCreateDirectory, o.OutDir), true);
            return;
        }
    }
    publish();
    // Another running file will write this name: what happens here depends on how that one ends, as it
    // would one after the other.
    if (m_ctx.Names.isHeld(out)) {
        // The row waits here until retryName is called with this name once its holder has let it
        // go.
        m_waitingForName = out;
        return;
    }
    decideOutput(out);
}

void TConversionJob::retryName(const QString &name)
{
    // Acts only for the exact name this row is waiting for, and only once no other job still holds
    // it.
    if (!name.isEmpty() && m_waitingForName == name && !m_ctx.Names.isHeld(name))
        decideOutput(name);
}

void TConversionJob::decideOutput(QString out)
{
    const TBatchOptions &o = m_ctx.Options;
    m_waitingForName.clear();
    // The success status starts as Done and becomes Renamed or Overwritten below when a file of
    // that name is already there.
    m_okStatus = TJobStatus::Done;
    // Without a file there at the start, "Overwrite it" still means that the finished file replaces one
    // that appears meanwhile; the other policies never replace anything.
    m_replaceOutput = o.OutputExists == TOutputExistsPolicy::oeOverwrite;
    // isWritten also catches names that an earlier file of this batch has claimed, which matters
    // in script mode, where nothing reaches the disk.
    if (QFileInfo::exists(out) || m_ctx.Names.isWritten(out)) {
        if (o.OutputExists == TOutputExistsPolicy::oeSkip) {
            m_state.Output = out;
            finish(TJobStatus::Skipped);
            return;
        }
        // The same file under another spelling (a link, a folder named twice) is the input as well: the
        // tool must never overwrite what it reads. Nor does a file replace what an earlier file of this
        // batch has just written.
        const QString canonicalIn = QFileInfo(m_state.Input).canonicalFilePath();
        if (o.OutputExists == TOutputExistsPolicy::oeRename || out == m_state.Input || m_ctx.Names.isWritten(out) ||
            (!canonicalIn.isEmpty() && QFileInfo(out).canonicalFilePath() == canonicalIn)) {
            // The renamed output never replaces anything, whatever the overwrite policy says.
            out = m_ctx.Names.uniqueName(out);
            m_okStatus = TJobStatus::Renamed;
            m_replaceOutput = false;
        } else {
            m_okStatus = TJobStatus::Overwritten;
        }
    }
    m_state.Output = out;
    // The tool writes beside the final name, which takes the file only once it is checked: a final name
    // never holds a partial file, and another batch writing the same name cannot lose this one.
    m_writeName = out;
    // In script mode no temporary file is made, and the write name stays the final name.
    if (!m_ctx.Script) {
        const QString folder = QFileInfo(out).absolutePath();
        // Stale temporary outputs are cleared once per folder per batch, before this batch's first
        // temporary file appears there.
        if (!m_ctx.CleanedFolders.contains(folder)) {
            m_ctx.CleanedFolders.insert(folder);
            RemoveStaleTempOutputs(folder);
        }
        QString error;
        // An empty result means creation failed and error says why; m_lock is kept until finish or
        // drop resets it.
        m_writeName = CreateTempOutput(out, &error, &m_lock);
        if (m_writeName.isEmpty()) {
            refuse(out, u"Cannot create a file in \""_s + QFileInfo(out).path() + u"\": "_s + error);
            return;
        }
    }
    // Holding the final name makes other jobs aiming at it wait in start until this one finishes.
    m_ctx.Names.hold(out);
    m_heldName = out;
    m_outputHeld = true;
    // Clears what a previous attempt or the prefetch may have left, so the figures and console
    // start empty.
    m_state.Figures = {};
    m_state.Console.clear();
    InitVideoFileInfo(m_fileInfo);
    m_prepared = true;
    publish();
    // If prefetch already started the analysis, continueWhenAnalysed proceeds now if it is done,
    // or waits for analysisDone.
    if (!m_analysisStarted)
        startAnalysis();
    else
        continueWhenAnalysed();
}

void TConversionJob::startAnalysis()
{
    m_analysisStarted = true;
    m_analysisReady = false;
    // The promise is shared with the worker so it stays alive until the worker finishes it; the
    // worker captures copies only and never touches the job.
    auto promise = std::make_shared<QPromise<TAnalysisOutcome>>();
    m_analysis.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, analyzer = m_ctx.Analyzer, file = m_state.Input,
                                          params = m_ctx.AnalysisParams, ffmpeg = m_ctx.FFmpeg]() mutable {
        TAnalysisOutcome outcome;
        analyzer(file, outcome.Info, params);
        // A tool that just hung on the analysis would hang on the question too.
        if (outcome.Info.AnalysisProblem.isEmpty())
            outcome.Encoders = FFmpegEncoders(ffmpeg);
        // With an analysis problem the encoder list stays empty, so libfdk_aac is then reported as
        // missing.
        outcome.HasLibFdkAac = outcome.Encoders.contains(u"libfdk_aac"_s);
        promise->addResult(outcome);
        promise->finish();
    });
}

void TConversionJob::analysisDone()
{
    m_analysisReady = true;
    continueWhenAnalysed();
}

void TConversionJob::continueWhenAnalysed()
{
    // Both the prepared output and the finished analysis are needed; whichever arrives second
    // proceeds. Clearing m_prepared keeps it from running twice, and m_through stops a finished
    // row.
    if (!m_prepared || !m_analysisReady || m_through)
        return;
    m_prepared = false;
    const QFuture<TAnalysisOutcome> f = m_analysis.future();
    // Without a result, m_fileInfo keeps the initial values decideOutput gave it.
    if (f.resultCount() > 0) {
        m_fileInfo = f.result().Info;
        m_hasLibFdkAac = f.result().HasLibFdkAac;
        m_encoders = f.result().Encoders;
    }
    // An analysis that had to be stopped (a tool that hung, a file that never ends) says nothing to build on.
    if (!m_fileInfo.AnalysisProblem.isEmpty()) {
        refuse(m_state.Output, ShownFileName(m_state.Input) + u": "_s + m_fileInfo.AnalysisProblem);
        return;
    }
    // The first video stream's frame count is the total against which progress is measured.
    m_state.Figures.FrameCount = m_fileInfo.VideoStreams[0].Frames;
    buildAndRun();
}

void TConversionJob::buildAndRun()
{
    const TConversionSettings &s = m_ctx.Options.Settings;
    const TEnabling en = ComputeEnabling(s);
    QString whyWhole;
    // whyWhole receives the reason a file is converted whole; it is added to the notes below.
    const bool chunksAsked = ChunksApply(s, en, m_fileInfo.Duration, GetAdditionalParamsStr(s).trimmed(), &whyWhole);
    // Running files share the processors: the encoder's automatic thread count is taken from its share. A
    // file in chunks takes a slot a chunk; a batch of fewer files than slots leaves no slot idle.
    const int sharing = chunksAsked ? m_ctx.Slots : std::clamp(m_ctx.CheckedCount, 1, m_ctx.Slots);
    const int cpus = sharing > 1 ? std::max(2, GetCpuCount() / sharing) : GetCpuCount();
    TBuildContext ctx{s,
                      en,
                      m_fileInfo,
                      *m_ctx.Strings,
                      m_ctx.Options.ResolutionPresets,
                      m_ctx.Options.AudioTrackNo,
                      m_hasLibFdkAac,
                      cpus,
                      m_encoders};

    const TPiecesOutcome built = BuildCommandPieces(ctx, true);
    for (const QString &message : built.Messages)
        Q_EMIT warning(message, false);
    // The builders' messages were already emitted above; the empty warning flagged true only stops
    // the batch.
    if (built.Rejected) {
        drop();
        Q_EMIT warning(QString(), true);
        return;
    }
    TCommandPieces p = built.Pieces;
    // Chunks need a video stream mapped by the pieces; otherwise the file is converted whole.
    const bool chunks = chunksAsked && !PiecesVideoMap(p).isEmpty();
    // The check looks only for "-threads " in these three pieces. With 8 processors and sharing 3,
    // "-threads 2" is put in front of the additional parameters.
    if (sharing > 1 && !QString(p.VParams + u' ' + p.AdvParams + u' ' + p.AddParams).contains(u"-threads "_s)) {
        // Encoders that pick their own thread count would each take every processor. The user's
        // parameters come after this and still win.
        const int threads = std::max(1, GetCpuCount() / sharing);
        p.AddParams = QString(u"-threads "_s + QString::number(threads) + u' ' + p.AddParams).trimmed();
    }
    m_pieces = p;
    m_notes = built.Notes;
    if (!whyWhole.isEmpty())
        m_notes << whyWhole;
    m_preset = UsesSpeedPreset(s);
    // What the user cannot touch does not take effect: the enabling rules decide with the box.
    m_twoPass = RunsTwoPasses(s, en);
    m_state.Passes = m_twoPass ? 2 : 1;

    // In script mode the row only contributes lines to the batch file and the shell script, and no
    // tool is started.
    if (m_ctx.Script) {
        m_batLines += BatPieceLines(p);
        m_batLines += BatFileHeaderLines(p, m_state.FileNo);
        // The pass numbers follow BuildConversionCommand: 0 for one pass, 1 and 2 for two passes.
        const QList<int> passes = m_twoPass ? QList<int>{1, 2} : QList<int>{0};
        QList<QStringList> passArgs;
        for (int pass : passes) {
            m_batLines << BatCommandLine(m_state.Input, m_state.Output, m_preset, pass);
            passArgs << BuildConversionCommand(p, m_state.Input, m_state.Output, m_preset, pass).Args;
        }
        m_shellLines = ShellFileLines(passArgs);
        if (chunks) {
            // The shell script cuts where a conversion here would; the batch file stays whole.
            connect(&m_scriptProbe, &QFutureWatcher<QByteArray>::finished, this, &TConversionJob::scriptProbed);
            // The packet listing runs in the background, and scriptProbed then ends the row.
            m_scriptProbe.setFuture(ListPackets(m_ctx.FFmpeg, PacketListArgs(m_state.Input, PiecesVideoMap(p))));
            return;
        }
        finish(m_okStatus);
        return;
    }
    if (chunks) {
        startChunked();
        return;
    }
    startRunner();
}

void TConversionJob::startRunner()
{
    // A fresh runner is created each time, including after a chunked encode that falls back to a
    // whole conversion.
    m_runner = m_ctx.RunnerFactory(this);
    connect(m_runner, &TJobRunner::consoleText, this, &TConversionJob::onConsoleText);
    connect(m_runner, &TJobRunner::finished, this, &TConversionJob::onRunFinished);
    connect(m_runner, &TJobRunner::failedToStart, this, [this](const QString &message) {
        drop();
        Q_EMIT systemError(message);
    });
    // Records that the runner had to force the tool down, which onRunFinished uses to tell an
    // abort from an error.
    connect(m_runner, &TJobRunner::forceTerminating, this, [this] { m_killed = true; });
    if (m_twoPass) {
        // Both passes run in the work directory given for the row, which is empty when no provider
        // is set; a one-pass run always gets an empty directory.
        m_workDir = m_ctx.WorkDirFor ? m_ctx.WorkDirFor(m_state.Row) : QString();
        runPass(TRunKind::rkPass1);
    } else {
        runPass(TRunKind::rkOnePass);
    }
}

void TConversionJob::runPass(TRunKind kind)
{
    m_runKind = kind;
    // The pass number maps the run kind: 0 for one pass, 1 and 2 for the two passes; the shown
    // pass is at least 1.
    const int passNo = kind == TRunKind::rkOnePass ? 0 : (kind == TRunKind::rkPass1 ? 1 : 2);
    m_state.Pass = std::max(1, passNo);
    // Each pass starts its console with the builders' notes, so a failed pass's log holds them
    // too.
    m_console = m_notes; // what the builders left out belongs to this file's log
    m_state.Console = m_console;
    m_state.Figures.PassPercent = 0;
    // Pass 2 starts at 50% because doneFraction counts pass 1 as the first half.
    m_state.Figures.Percent = int(doneFraction() * 100.0);
    m_state.Figures.Frame = 0;
    // The input's dates are read before the first run; pass 2 reads the same unchanged input, so
    // it does not read them again.
    if (kind != TRunKind::rkPass2 && m_ctx.Params->KeepFileDates)
        m_datesRead = GetFileDates(m_state.Input, m_dates);
    // The logged parameters name the final output, while the tool itself is given the temporary
    // write name.
    m_runParams = BuildConversionCommand(m_pieces, m_state.Input, m_state.Output, m_preset, passNo).Params;
    if (aborting()) {
        finish(TJobStatus::Aborted);
        return;
    }
    const TCommandRun run = BuildConversionCommand(m_pieces, m_state.Input, m_writeName, m_preset, passNo);
    // With a timeout of 0 or less, no watchdog runs.
    if (m_ctx.StallTimeoutMs > 0)
        m_watchdog.start(m_ctx.StallTimeoutMs);
    m_state.Started = true;
    m_passClock.start();
    setStatus(TJobStatus::Converting);
    // Only a two-pass run is given the work directory.
    m_runner->start(m_ctx.FFmpeg, run.Args, kind == TRunKind::rkOnePass ? QString() : m_workDir);
}

void TConversionJob::scriptProbed()
{
    TPacketList packets;
    const QFuture<QByteArray> f = m_scriptProbe.future();
    // A failed or empty probe, or a plan with no chunks, leaves the plain shell lines in place.
    const QList<TChunk> chunks = f.resultCount() > 0 && ParseFrameCrc(f.result(), packets)
                                     ? PlanChunks(packets, m_ctx.Options.Settings.Mp4.ChunkSeconds)
                                     : QList<TChunk>();
    if (!chunks.isEmpty()) {
        m_shellLines = ShellChunkLines(m_pieces, m_state.Input, m_state.Output, m_state.Output + ChunkFolderSuffix,
                                       chunks, m_pieces.AddParams);
    }
    finish(m_okStatus);
}

void TConversionJob::startChunked()
{
    TChunkedSetup setup;
    setup.FFmpeg = m_ctx.FFmpeg;
    setup.Input = m_state.Input;
    setup.Output = m_writeName;
    // The chunks' work folder sits beside the temporary output, named from it.
    setup.WorkDir = m_writeName + ChunkFolderSuffix;
    setup.Pieces = m_pieces;
    setup.ExtraParams = m_pieces.AddParams; // only the thread count: other parameters keep a file whole
    setup.ChunkSeconds = m_ctx.Options.Settings.Mp4.ChunkSeconds;
    setup.DurationMs = qint64(m_fileInfo.Duration);
    setup.StallMs = m_ctx.StallTimeoutMs;
    setup.KillDelayMs = m_ctx.KillDelayMs;
    setup.RunnerFactory = m_ctx.RunnerFactory;
    m_chunked = new TChunkedEncode(setup, this);
    connect(m_chunked, &TChunkedEncode::planned, this, &TConversionJob::chunkedChanged);
    connect(m_chunked, &TChunkedEncode::changed, this, &TConversionJob::chunkedChanged);
    connect(m_chunked, &TChunkedEncode::slotsChanged, this, &TConversionJob::slotsChanged);
    connect(m_chunked, &TChunkedEncode::finished, this, &TConversionJob::chunkedFinished);

    // The figures reset as in runPass; a chunked encode counts as a single pass.
    m_state.Pass = 1;
    m_console = m_notes;
    m_state.Console = m_console;
    m_state.Figures.PassPercent = 0;
    m_state.Figures.Percent = 0;
    m_state.Figures.Frame = 0;
    if (m_ctx.Params->KeepFileDates)
        m_datesRead = GetFileDates(m_state.Input, m_dates);
    m_runParams = BuildConversionCommand(m_pieces, m_state.Input, m_state.Output, m_preset, 0).Params;
    if (aborting()) {
        finish(TJobStatus::Aborted);
        return;
    }
    m_state.Started = true;
    m_passClock.start();
    setStatus(TJobStatus::Converting);
    m_chunked->start();
}

void TConversionJob::chunkedChanged()
{
    // Signals may still arrive after chunkedFinished has cleared m_chunked; they are ignored.
    if (!m_chunked)
        return;
    TJobFigures &f = m_state.Figures;
    const double done = m_chunked->doneFraction();
    f.Percent = int(done * 100.0);
    f.PassPercent = f.Percent;
    f.Frame = m_chunked->framesDone();
    // The analysed frame count is kept while the chunked encoder has no total yet.
    f.FrameCount = m_chunked->framesTotal() > 0 ? m_chunked->framesTotal() : f.FrameCount;
    f.Speed = m_chunked->speed();
    f.SpeedText = f.Speed >= 0 ? QString::number(f.Speed, 'f', 2) + u'x' : QString();
    const qint64 elapsed = m_passClock.isValid() ? m_passClock.elapsed() : 0;
    // The estimate starts at 1% done and 1 s elapsed, e.g. 30000 ms at 0.25 done leaves 90000 ms.
    if (done >= 0.01 && elapsed >= 1000)
        f.TimeLeftMs = qint64(elapsed * (1.0 - done) / done);
    m_state.Chunks = m_chunked->chunks();
    m_state.Joining = m_chunked->joining();
    const QStringList lines = m_chunked->console();
    m_state.Console = m_notes + lines;
    publish();
}

void TConversionJob::chunkedFinished(const TChunkedEnd &end)
{
    // The encoder is taken out of m_chunked before it is handled and deleted later with
    // deleteLater, since this slot runs from its own signal; its unfinished work goes to
    // Outstanding.
    TChunkedEncode *chunked = std::exchange(m_chunked, nullptr);
    if (chunked->pendingWork().isRunning())
        m_ctx.Outstanding << chunked->pendingWork();
    chunked->deleteLater();
    m_state.Joining = false;
    switch (end.Kind) {
    case TChunkedEnd::Joined:
        m_console = m_notes;
        m_state.Console = m_console;
        checkOutput();
        return;
    // The file falls back to a normal run, with the reason added to the notes that head its log.
    case TChunkedEnd::Whole:
        m_state.Chunks.clear();
        m_notes << u"Converted whole, not in chunks: "_s + end.Reason + u'.';
        if (aborting()) {
            finish(TJobStatus::Aborted);
            return;
        }
        startRunner();
        return;
    // The chunked encoder could not start its tool: like a runner that fails to start, this drops
    // the row and reports a system error.
    case TChunkedEnd::NotStarted:
        drop();
        Q_EMIT systemError(end.Reason);
        return;
    case TChunkedEnd::Aborted:
        m_killed = end.Killed;
        finish(TJobStatus::Aborted);
        return;
    case TChunkedEnd::Failed:
    case TChunkedEnd::Stalled:
        break;
    }
    // Failed and Stalled share the same path: the chunked run's console, parameters and exit code
    // become the row's own.
    m_console = m_notes + end.Console;
    m_state.Console = m_console;
    m_runParams = end.Params;
    m_killed = end.Killed;
    m_state.ExitCode = end.ExitCode;
    m_stalled = end.Kind == TChunkedEnd::Stalled;
    if (m_stalled)
        m_state.StallSeconds = m_ctx.StallTimeoutMs / 1000;
    recordFailure(end.ExitCode);
    if (aborting())
        finish(TJobStatus::Aborted);
    else
        finish(m_stalled ? TJobStatus::Stalled : TJobStatus::Failed);
}

double TConversionJob::doneFraction() const
{
    // For two passes, each pass is half: pass 1 at 50% gives 0.25, pass 2 at 50% gives 0.75.
    const double pass = std::clamp(m_state.Figures.PassPercent, 0, 100) / 100.0;
    if (!m_twoPass)
        return pass;
    return (m_state.Pass >= 2 ? 0.5 : 0.0) + pass / 2.0;
}

void TConversionJob::onConsoleText(const QString &text, bool newEntry)
{
    // Any output restarts the active watchdog with its previous interval.
    if (m_watchdog.isActive())
        m_watchdog.start();
    ConsoleLineSplitter::apply(m_console, {text, newEntry});
    const bool hide = m_ctx.Options.HideEncoderOutput;
    if (!hide)
        FilterEncoderOutput(m_console);
    const TProgressScan scan = ScanProgress(m_console);
    // A "Multiple frames in a packet" line that stays (the output is hidden) silences the run's progress.
    if (scan.Suppressed)
        return;
    // The scan's figures; what the job knows beyond the tool's line (its passes, the time left) carries on.
    const TJobFigures before = m_state.Figures;
    TJobFigures &f = m_state.Figures;
    // The scan's figures replace the old ones; only the fields named below are carried over from
    // before.
    f = FiguresFromScan(scan, quint32(before.FrameCount));
    f.PassPercent = before.PassPercent;
    f.TimeLeftMs = before.TimeLeftMs;
    f.Machine = before.Machine;
    // Audio-only rows get no frame-based percent, so their pass percent stays where it was.
    const int percent = m_ctx.AudioOnly ? 0 : ProgressPercent(scan.Frame, quint32(f.FrameCount));
    if (percent > 0)
        f.PassPercent = percent;
    // The time left of this file: what is left of its passes at the speed of the one running.
    const double done = doneFraction();
    f.Percent = int(done * 100.0);
    const qint64 elapsed = m_passClock.isValid() ? m_passClock.elapsed() : 0;
    const double passDone = std::clamp(f.PassPercent, 0, 100) / 100.0;
    // Example: 20000 ms elapsed at 40% gives 30000 ms left in this pass; during pass 1 of two, a
    // full pass of 50000 ms is added, for 80000 ms.
    if (passDone >= 0.01 && elapsed >= 1000) {
        const double passLeftMs = elapsed * (1.0 - passDone) / passDone;
        const double otherPassMs = m_twoPass && m_state.Pass == 1 ? elapsed / passDone : 0.0;
        f.TimeLeftMs = qint64(passLeftMs + otherPassMs);
    } else if (done >= 1.0) {
        f.TimeLeftMs = 0;
    }
    m_state.Console = m_console;
    publish();
}

void TConversionJob::onStalled()
{
    if (!isRunning())
        return;
    // The flag lets onRunFinished report the stop as a stall rather than an abort.
    m_stalled = true;
    m_runner->requestStop(m_ctx.KillDelayMs);
}

void TConversionJob::cancel(bool byUser)
{
    // A stop that the user did not ask for is remembered, and a later user cancel does not clear
    // it; finish uses the flag to remove the partial file.
    m_cancelled = m_cancelled || !byUser;
    if (m_chunked) {
        m_chunked->abort();
        return;
    }
    if (isRunning()) {
        m_runner->requestStop(m_ctx.KillDelayMs);
        return;
    }
    // A row still waiting for its analysis ends at once only when the stop was not the user's.
    if (!byUser && !m_through && m_state.Status == TJobStatus::Analysing)
        finish(TJobStatus::Aborted);
}

void TConversionJob::onRunFinished(quint32 exitCode)
{
    m_watchdog.stop();
    m_state.ExitCode = exitCode;
    // A stall is checked first, so a stalled tool that stopped is never counted as aborted.
    if (m_stalled) {
        m_state.StallSeconds = m_ctx.StallTimeoutMs / 1000;
        // A stalled run always records a non-zero exit code; an exit of 0 becomes 1.
        m_state.ExitCode = exitCode != 0 ? exitCode : 1;
        recordFailure(exitCode);
        finish(TJobStatus::Stalled);
        return;
    }
    // A tool that stopped on the abort request (on "q", or on the Ctrl+C that reached it as well) has not
    // failed: its file is aborted, and that is its one entry. Only a tool that had to be killed is an error.
    if (exitCode != 0 && aborting() && !m_killed) {
        finish(TJobStatus::Aborted);
        return;
    }
    if (exitCode != 0) {
        recordFailure(exitCode);
        finish(aborting() ? TJobStatus::Aborted : TJobStatus::Failed);
        return;
    }
    if (aborting()) {
        finish(TJobStatus::Aborted);
        return;
    }
    // A successful first pass goes straight on to the second; only the last pass leads to the
    // output check.
    if (m_runKind == TRunKind::rkPass1) {
        runPass(TRunKind::rkPass2);
        return;
    }
    checkOutput();
}

void TConversionJob::recordFailure(quint32 exitCode)
{
    // Filtered so that the log entry and the shown console keep the same lines.
    FilterEncoderOutput(m_console);
    m_state.Console = m_console;
    const QString memo = m_console.join(u'\n');
    QString details = u"ExitCode: "_s + QString::number(exitCode);
    if (m_stalled)
        details +=
            u'\n' + m_ctx.Strings->Main.Error + u" - stalled (no output for %1 s)"_s.arg(m_ctx.StallTimeoutMs / 1000);
    if (!memo.isEmpty())
        details += u'\n' + memo;
    addEntry(details);
    // The temporary output of a failed run is removed at once.
    DeleteFileForced(m_writeName);
}

void TConversionJob::addEntry(const QString &details)
{
    // Each entry holds the details, the final output name and the parameters as logged.
    m_entries.append({details, m_state.Output, m_runParams});
    Q_EMIT entryAdded();
}

void TConversionJob::refuse(const QString &output, const QString &reason)
{
    // In script mode a refusal drops the row and stops the batch instead of adding an entry.
    if (m_ctx.Script) {
        // A batch file is written whole or not at all: it never leaves out a file it was given.
        drop();
        Q_EMIT warning(reason, true);
        return;
    }
    m_state.Output = output;
    // A temporary output made for the row goes with it.
    if (!m_writeName.isEmpty() && m_writeName != output)
        DeleteFileForced(m_writeName);
    m_writeName.clear();
    m_runParams.clear();
    m_state.Reason = reason;
    addEntry(reason);
    finish(TJobStatus::Refused);
}

void TConversionJob::checkOutput()
{
    // With checks turned off, the output is placed unchecked.
    if (!m_ctx.CheckOutputs) {
        place();
        return;
    }
    // An empty or missing file is rejected without starting an analysis.
    if (!ExistsNonEmpty(m_writeName)) {
        rejectOutput(u"the output is empty"_s);
        return;
    }
    setStatus(TJobStatus::Checking);
    auto promise = std::make_shared<QPromise<std::pair<bool, TVideoFileInfo>>>();
    m_check.setFuture(promise->future());
    promise->start();
    // The worker analyses its own copy of the write name, so the job may go away before it is
    // done.
    QThreadPool::globalInstance()->start(
        [promise, file = m_writeName, ffmpeg = m_ctx.FFmpeg, library = m_ctx.AnalysisParams.MediaInfoDll] {
            TVideoFileInfo vfi;
            const bool ok = AnalyzeOutput(file, ffmpeg, library, vfi);
            promise->addResult(std::make_pair(ok, vfi));
            promise->finish();
        });
}

void TConversionJob::outputChecked()
{
    // A row that has already finished, for example by an abort, ignores a late result.
    if (m_through)
        return;
    if (aborting()) {
        finish(TJobStatus::Aborted);
        return;
    }
    const auto result =
        m_check.future().resultCount() > 0 ? m_check.future().result() : std::make_pair(false, TVideoFileInfo{});
    const TOutputCheck check = CheckConvertedOutput(m_fileInfo, result.first, result.second, m_ctx.Options.Settings);
    if (!check.Ok) {
        rejectOutput(check.Reason);
        return;
    }
    place();
}

void TConversionJob::rejectOutput(const QString &reason)
{
    m_state.Reason = reason;
    FilterEncoderOutput(m_console);
    m_state.Console = m_console;
    // The tool itself succeeded, so the entry records exit code 0 next to the reason the output
    // was unusable.
    QString details = u"ExitCode: 0\nUnusable output: "_s + reason;
    if (!m_console.isEmpty())
        details += u'\n' + m_console.join(u'\n');
    addEntry(details);
    DeleteFileForced(m_writeName);
    finish(TJobStatus::Unusable);
}

void TConversionJob::place()
{
    // In script mode, or when the tool wrote the final name directly, there is nothing to move.
    if (m_writeName != m_state.Output && ExistsNonEmpty(m_writeName)) {
        m_state.Status = TJobStatus::Placing;
        // m_replaceOutput comes from the overwrite policy chosen in decideOutput; placed.Renamed
        // reports that the file was kept under another name.
        const TPlaceResult placed = PlaceOutput(m_writeName, m_state.Output, m_replaceOutput);
        if (!placed.Ok) {
            m_state.Reason = u"Cannot move the finished file to \""_s + m_state.Output + u"\": "_s + placed.Error;
            addEntry(m_state.Reason);
            DeleteFileForced(m_writeName);
            finish(TJobStatus::Failed);
            return;
        }
        // Another batch finished a file of that name meanwhile: both files are kept.
        if (placed.Renamed)
            m_okStatus = TJobStatus::Renamed;
        m_writeName = placed.FinalName;
        m_state.Output = placed.FinalName;
    }
    finish(m_okStatus);
}

void TConversionJob::finish(TJobStatus status)
{
    m_watchdog.stop();
    // Skipped counts as finished for the row but not as a written file, so it gets no dates and no
    // 100%.
    const bool ok = IsOkStatus(status) && status != TJobStatus::Skipped;
    const QString written = m_writeName;
    if (!m_ctx.Script && !written.isEmpty()) {
        // A failed row's temporary file is removed; an aborted one is kept for the check below,
        // and a file written under the final name is left alone here.
        if (!ok && status != TJobStatus::Aborted && written != m_state.Output)
            DeleteFileForced(written);
        // An empty file is removed even when the row succeeded.
        if (!ExistsNonEmpty(written))
            DeleteFileForced(written);
        // Dates are restored only when they were read before the run and the file still exists.
        if (ok && m_ctx.Params->KeepFileDates && m_datesRead && QFileInfo::exists(written))
            SetFileDates(written, m_dates);
        if (status == TJobStatus::Aborted && QFileInfo::exists(written)) {
            // A file stopped because another failed is ours to remove; one the user aborted is theirs to decide.
            if (m_cancelled && !m_ctx.UserAbort)
                DeleteFileForced(written);
            else
                m_partialFile = written;
        }
    }
    if (ok) {
        m_state.Figures.PassPercent = 100;
        m_state.Figures.Percent = 100;
        m_state.Figures.TimeLeftMs = 0;
    }
    if (m_outputHeld) {
        // The held name is marked as written only when the file landed under it; when place moved
        // it elsewhere, that final name is released as written instead.
        m_ctx.Names.release(m_heldName, ok && m_heldName == written);
        if (ok && written != m_heldName)
            m_ctx.Names.release(written, true);
        m_outputHeld = false;
    }
    // The lock taken when the temporary file was created is released with the row.
    m_lock.reset();
    // m_through stops later signals from acting on the row, for example in continueWhenAnalysed
    // and outputChecked.
    m_through = true;
    m_state.Status = status;
    publish();
    Q_EMIT through();
}

void TConversionJob::drop()
{
    // The row keeps the status it has; the batch stops with it.
    m_watchdog.stop();
    // The held name is released as not written, so other jobs waiting on it are free to use it.
    if (m_outputHeld)
        m_ctx.Names.release(m_heldName, false);
    m_outputHeld = false;
    // An empty name is passed when the write name is the final output, so a file at the final name
    // is never deleted here.
    DeleteFileForced(m_writeName != m_state.Output ? m_writeName : QString());
    m_lock.reset();
    m_through = true;
}
