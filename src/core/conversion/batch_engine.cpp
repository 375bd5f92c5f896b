#include "core/conversion/batch_engine.h"

#include "core/conversion/command_pieces.h"
#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "core/process/console_line_splitter.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"
#include "core/support/input_file.h"
#include "core/support/output_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The two-pass log files that the encoders leave in their working folder.
const char *const kPassLogFiles[] = {"ffmpeg2pass-0.log", "x264_2pass.log.temp",   "x264_2pass.log.mbtree.temp",
                                     "x264_2pass.log",    "x264_2pass.log.mbtree", "ffmpeg2pass-0.log.mbtree",
                                     "xvidff.iG2Kb7"};

// The name with the extension of its file-name part replaced (a dot in a folder name does not count).
QString ChangeFileExt(const QString &name, const QString &extWithDot)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > slash + 1 ? name.left(dot) : name;
    return base + extWithDot;
}

QString ColorHex(quint32 windowsColor)
{
    const int r = int(windowsColor & 0xFF);
    const int g = int((windowsColor >> 8) & 0xFF);
    const int b = int((windowsColor >> 16) & 0xFF);
    return u"#%1%2%3"_s.arg(r, 2, 16, QChar(u'0')).arg(g, 2, 16, QChar(u'0')).arg(b, 2, 16, QChar(u'0')).toUpper();
}

bool ExistsNonEmpty(const QString &file)
{
    const QFileInfo fi(file);
    return fi.exists() && fi.size() > 0;
}

// The speed part of the status line as plain text ("2.50x").
QString PlainSpeed(const QString &markup)
{
    QString s = markup;
    static const QRegularExpression tags(u"<[^>]*>"_s);
    s.remove(tags);
    return s.replace(u"&nbsp;"_s, u" "_s)
        .replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&amp;"_s, u"&"_s)
        .trimmed();
}

} // namespace

TBatchEngine::TBatchEngine(TAppParams &params, const TAppStrings &strings, IBatchHost &host, QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_strings(strings)
    , m_host(host)
{
    m_analyzer = [](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeWithFFmpegCached(file, vfi, p);
    };
    m_runnerFactory = [](QObject *owner) { return new TLocalJobRunner(owner); };
    m_abortTimer.setSingleShot(true);
    connect(&m_abortTimer, &QTimer::timeout, this, [this] { m_forceTerminate = true; });
    m_figuresTimer.setInterval(1000);
    connect(&m_figuresTimer, &QTimer::timeout, this, &TBatchEngine::emitBatchFigures);
}

TBatchEngine::~TBatchEngine()
{
    // The workers hold copies only, but their results must not arrive at a half-destroyed engine.
    for (TJob *j : std::as_const(m_jobs)) {
        j->Analysis.disconnect(this);
        j->Analysis.waitForFinished();
    }
    for (QFuture<TAnalysisOutcome> &f : m_droppedAnalyses)
        f.waitForFinished();
}

void TBatchEngine::setRunnerFactory(TJobRunnerFactory factory)
{
    m_runnerFactory = factory ? std::move(factory) : [](QObject *owner) { return new TLocalJobRunner(owner); };
}

QString TBatchEngine::StalledStatusText(const QString &errorWord, int seconds)
{
    return errorWord + u" - stalled (no output for %1 s)"_s.arg(seconds);
}

bool TBatchEngine::start(const QList<TBatchRow> &rows, const TBatchOptions &options)
{
    if (m_inProgress)
        return false;
    m_rows = rows;
    m_options = options;
    m_inProgress = true;
    // The rest runs from the event loop, so that every signal reaches a host that has returned from start().
    QTimer::singleShot(0, this, &TBatchEngine::begin);
    return true;
}

void TBatchEngine::begin()
{
    const TConversionSettings &s = m_options.Settings;
    m_result = {};
    m_abortRequested = false;
    m_forceTerminate = false;
    m_everAborted = false;
    m_stopping = false;
    m_audioOnly = false;
    m_anyTwoPass = false;
    m_logDirCreated = false;
    m_fileNo = 0;
    m_rowIndex = -1;
    m_focusedRow = -1;
    m_lastBatchPercent = -1;
    m_checkedCount = 0;
    m_names.clear();
    m_partials.clear();
    m_consoleOutput.clear();
    m_clock.start();
    // A batch file lists the files one after the other; there is nothing to run at once.
    m_slots = m_options.ScriptMode == TScriptMode::smNone
                  ? std::clamp(m_options.Jobs, MinConversionJobs, MaxConversionJobs)
                  : 1;

    m_aviNoVideo = s.Avi.DoNotCopyVideo;

    m_errorLog.ResetForBatch();
    m_params.KeepFileDates = m_options.KeepDates;
    Q_EMIT errorLogCaption(m_strings.Errors.Caption);
    Q_EMIT busyChanged(true);

    m_batLines = {u"@echo off"_s};
    m_ffmpeg = GetFFmpegExe(m_params);
    if (m_ffmpeg.isEmpty() || !QFileInfo(m_ffmpeg).isFile()) {
        m_host.ShowWarning(FFmpegNotFoundText(m_strings));
        stop();
        return;
    }
    m_batLines = BatHeaderLines(m_ffmpeg);
    m_shellLines = ShellHeaderLines(m_ffmpeg);
    m_params.LogDir = GetRunTempDir();
    m_analysisParams = m_params;
    GetMediaInfoDll(m_analysisParams);

    Q_EMIT progressChanged(0);
    Q_EMIT abortCaption(m_strings.Main.Abort);

    m_shares.clear();
    for (const TBatchRow &r : std::as_const(m_rows)) {
        m_shares.append(TRowShare{r.DurationMs, 0.0, false, !r.Checked});
        if (r.Checked)
            ++m_checkedCount;
    }
    m_result.CheckedCount = m_checkedCount;
    if (m_checkedCount == 0) {
        stop();
        return;
    }
    if (m_options.ScriptMode == TScriptMode::smNone) {
        Q_EMIT showProgressWindow();
        m_figuresTimer.start();
        emitBatchFigures();
    }

    m_audioOnly = OutputDropsVideo(s) && !s.Audio.DoNotCopyAudio;
    Q_EMIT progressBarVisible(!m_audioOnly);
    fillSlots();
}

bool TBatchEngine::nextCheckedRow()
{
    do {
        ++m_rowIndex;
    } while (m_rowIndex < m_rows.size() && !m_rows.at(m_rowIndex).Checked);
    return m_rowIndex < m_rows.size();
}

void TBatchEngine::fillSlots()
{
    while (m_inProgress && !m_stopping && !aborting() && m_jobs.size() < m_slots) {
        if (!nextCheckedRow())
            break;
        startJob();
    }
    if (m_inProgress && m_jobs.isEmpty()) {
        if (m_stopping)
            stop();
        else
            finishLoop();
    }
}

void TBatchEngine::startJob()
{
    auto *j = new TJob(m_rowIndex, ++m_fileNo, m_rows.at(m_rowIndex).FileName, this);
    m_jobs.append(j);
    m_logQueue.append(j);
    connect(&j->Analysis, &QFutureWatcher<TAnalysisOutcome>::finished, this, [this, j] { analysisDone(j); });
    connect(&j->Watchdog, &QTimer::timeout, this, [this, j] { onStalled(j); });
    if (m_focusedRow < 0 || m_slots == 1)
        m_focusedRow = j->Row;
    // The analysis needs nothing the wait before the row decides, so it runs during that wait; a row
    // that will be skipped is not analysed at all.
    const QString planned = PlannedOutputName(m_options, j->Input);
    // A FIFO or a device would hold the analysis up for ever; such a row is refused when its turn comes.
    if (!(m_options.OutputExists == TOutputExistsPolicy::oeSkip && QFileInfo::exists(planned)) &&
        InputKindProblem(j->Input).isEmpty())
        startAnalysis(j);
    j->Step.disconnect();
    connect(&j->Step, &QTimer::timeout, this, [this, j] { processRow(j); });
    j->Step.start(m_stepDelayMs);
}

QString PlannedOutputName(const TBatchOptions &options, const QString &input)
{
    QString out = input;
    if (!options.OutDirIsInDir) {
        // Absolute, so that the tool (which runs in another folder) and the checks here mean one file;
        // cleaned, so that "dir/.", "dir/.." and "dir/" name the folder they mean and a folder whose name
        // ends in a dot keeps it.
        const QString dir = options.OutDir.isEmpty() ? QString() : QDir::cleanPath(QDir(options.OutDir).absolutePath());
        out = (dir.endsWith(u'/') ? dir : dir + u'/') + QFileInfo(input).fileName();
    }
    // A name at the limit that gets a longer extension gives up the end of its stem.
    return FitFileNameToLimit(ChangeFileExt(out, OutputFileExtension(options.Settings)));
}

void TBatchEngine::startAnalysis(TJob *j)
{
    // The analyser may reach objects of the host: none of its calls outlives the engine.
    m_droppedAnalyses.removeIf([](const QFuture<TAnalysisOutcome> &f) { return f.isFinished(); });
    j->AnalysisStarted = true;
    j->AnalysisReady = false;
    auto promise = std::make_shared<QPromise<TAnalysisOutcome>>();
    j->Analysis.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, analyzer = m_analyzer, file = j->Input, params = m_analysisParams, ffmpeg = m_ffmpeg]() mutable {
            TAnalysisOutcome outcome;
            analyzer(file, outcome.Info, params);
            outcome.Encoders = FFmpegEncoders(ffmpeg);
            outcome.HasLibFdkAac = outcome.Encoders.contains(u"libfdk_aac"_s);
            promise->addResult(outcome);
            promise->finish();
        });
}

bool TBatchEngine::isShown(const TJob *j) const
{
    return m_slots == 1 || j->Row == m_focusedRow;
}

void TBatchEngine::processRow(TJob *j)
{
    const bool script = m_options.ScriptMode != TScriptMode::smNone;
    j->LastExitCode = 0;
    j->DatesRead = false;
    j->TwoPass = false;
    if (isShown(j))
        Q_EMIT inputLabel(j->Input);

    const QString out = PlannedOutputName(m_options, j->Input);
    const QString problem = InputKindProblem(j->Input);
    if (!problem.isEmpty()) {
        refuseRow(j, out, ShownFileName(j->Input) + u": "_s + problem);
        return;
    }
    if (!m_options.OutDirIsInDir) {
        const QString dir = QFileInfo(out).path();
        if (!m_options.OutDir.isEmpty() && !QFileInfo(dir).isDir())
            QDir().mkpath(dir);
        if (m_options.OutDir.isEmpty() || !QFileInfo(dir).isDir()) {
            m_host.ShowWarning(FormatLangStr(m_strings.Main.CantCreateDirectory, m_options.OutDir));
            dropJob(j);
            stop();
            return;
        }
    }

    if (!script)
        Q_EMIT rowStatus(j->Row, m_strings.Main.Converting);
    j->StatusText = m_strings.Main.Done;

    // Another running file will write this name: what happens here depends on how that one ends, as it
    // would one after the other.
    if (m_names.isHeld(out)) {
        j->WaitingForName = out;
        return;
    }
    decideOutput(j, out);
}

void TBatchEngine::decideOutput(TJob *j, QString out)
{
    const bool script = m_options.ScriptMode != TScriptMode::smNone;
    j->WaitingForName.clear();
    // Without a file there at the start, "Overwrite it" still means that the finished file replaces one
    // that appears meanwhile; the other policies never replace anything.
    j->ReplaceOutput = m_options.OutputExists == TOutputExistsPolicy::oeOverwrite;
    if (QFileInfo::exists(out) || m_names.isWritten(out)) {
        if (m_options.OutputExists == TOutputExistsPolicy::oeSkip) {
            j->StatusText = m_strings.Main.Skipped;
            if (!script)
                Q_EMIT rowStatus(j->Row, j->StatusText);
            if (isShown(j)) {
                Q_EMIT statusLabel(j->StatusText.toHtmlEscaped());
                emitOutputLabel(out, true);
            }
            j->Output = out;
            ++m_result.Skipped;
            m_shares[j->Row].Skipped = true;
            Q_EMIT rowDone(j->Row, j->Input, out, j->StatusText, true);
            jobThrough(j);
            return;
        }
        // The same file under another spelling (a link, a folder named twice) is the input as well: the
        // tool must never overwrite what it reads. Nor does a file replace what an earlier file of this
        // batch has just written.
        const QString canonicalIn = QFileInfo(j->Input).canonicalFilePath();
        if (m_options.OutputExists == TOutputExistsPolicy::oeRename || out == j->Input || m_names.isWritten(out) ||
            (!canonicalIn.isEmpty() && QFileInfo(out).canonicalFilePath() == canonicalIn)) {
            out = m_names.uniqueName(out);
            j->StatusText = m_strings.Main.OK_Renamed;
            j->ReplaceOutput = false;
        } else {
            j->StatusText = m_strings.Main.OK_Overwritten;
        }
    }
    j->Output = out;
    // The tool writes beside the final name, which takes the file only once it is complete: a final name
    // never holds a partial file, and another batch writing the same name cannot lose this one.
    j->WriteName = out;
    if (!script) {
        QString error;
        j->WriteName = CreateTempOutput(out, &error);
        if (j->WriteName.isEmpty()) {
            refuseRow(j, out, u"Cannot create a file in \""_s + QFileInfo(out).path() + u"\": "_s + error);
            return;
        }
    }
    m_names.hold(out);
    j->OutputHeld = true;

    if (isShown(j)) {
        showPercent(j, 0);
        emitOutputLabel(out, false);
        Q_EMIT memoText(QString());
        Q_EMIT statusLabel(m_strings.Main.PleaseWait.toHtmlEscaped());
    }

    InitVideoFileInfo(j->FileInfo);
    if (isShown(j))
        InitVideoFileInfo(m_currentFileInfo);
    j->Prepared = true;
    if (!j->AnalysisStarted)
        startAnalysis(j);
    else
        continueWhenAnalysed(j);
}

void TBatchEngine::analysisDone(TJob *j)
{
    if (!m_inProgress)
        return;
    j->AnalysisReady = true;
    continueWhenAnalysed(j);
}

void TBatchEngine::continueWhenAnalysed(TJob *j)
{
    if (!j->Prepared || !j->AnalysisReady)
        return;
    const QFuture<TAnalysisOutcome> f = j->Analysis.future();
    if (f.resultCount() > 0) {
        j->FileInfo = f.result().Info;
        j->HasLibFdkAac = f.result().HasLibFdkAac;
        j->Encoders = f.result().Encoders;
        if (j->FileInfo.Duration > 0 && m_shares[j->Row].DurationMs <= 0)
            m_shares[j->Row].DurationMs = qint64(j->FileInfo.Duration);
    }
    if (isShown(j))
        m_currentFileInfo = j->FileInfo;
    j->Prepared = false;
    j->Step.disconnect();
    connect(&j->Step, &QTimer::timeout, this, [this, j] { buildAndRun(j); });
    j->Step.start(m_stepDelayMs);
}

int TBatchEngine::threadsPerJob() const
{
    return std::max(1, GetCpuCount() / m_slots);
}

void TBatchEngine::buildAndRun(TJob *j)
{
    const TConversionSettings &s = m_options.Settings;
    const TEnabling en = ComputeEnabling(s);
    // Running files share the processors: the encoder's automatic thread count is taken from its share.
    const int cpus = m_slots > 1 ? std::max(2, GetCpuCount() / m_slots) : GetCpuCount();
    TBuildContext ctx{
        s,    en,         j->FileInfo, m_strings, m_options.ResolutionPresets, m_options.AudioTrackNo, j->HasLibFdkAac,
        cpus, j->Encoders};

    const TPiecesOutcome built = BuildCommandPieces(ctx, true);
    for (const QString &message : built.Messages)
        m_host.ShowWarning(message);
    if (built.Rejected) {
        dropJob(j);
        stop();
        return;
    }
    TCommandPieces p = built.Pieces;
    if (m_slots > 1 && !QString(p.VParams + u' ' + p.AdvParams + u' ' + p.AddParams).contains(u"-threads "_s)) {
        // Encoders that pick their own thread count would each take every processor. The user's
        // parameters come after this and still win.
        p.AddParams = QString(u"-threads "_s + QString::number(threadsPerJob()) + u' ' + p.AddParams).trimmed();
    }
    j->Pieces = p;
    j->Notes = built.Notes;
    m_batLines += BatPieceLines(p);
    m_batLines += BatFileHeaderLines(p, j->FileNo);
    m_shellLines << QString() << u"# file "_s + QString::number(j->FileNo);

    j->Preset = UsesSpeedPreset(s);
    // What the user cannot touch does not take effect: the enabling rules decide with the box.
    j->TwoPass = RunsTwoPasses(s, en);

    if (m_options.ScriptMode != TScriptMode::smNone) {
        const QList<int> passes = j->TwoPass ? QList<int>{1, 2} : QList<int>{0};
        QList<QStringList> passArgs;
        for (int pass : passes) {
            m_batLines << BatCommandLine(j->Input, j->Output, j->Preset, pass);
            passArgs << BuildConversionCommand(p, j->Input, j->Output, j->Preset, pass).Args;
        }
        m_shellLines += ShellFileLines(passArgs);
        finishRow(j);
        return;
    }
    j->Runner = m_runnerFactory(j);
    connect(j->Runner, &TJobRunner::consoleText, this,
            [this, j](const QString &text, bool newEntry) { onConsoleText(j, text, newEntry); });
    connect(j->Runner, &TJobRunner::finished, this, [this, j](quint32 code) { onRunFinished(j, code); });
    connect(j->Runner, &TJobRunner::failedToStart, this,
            [this, j](const QString &message) { onRunFailedToStart(j, message); });
    connect(j->Runner, &TJobRunner::forceTerminating, this, [j] { j->Killed = true; });
    j->PassNo = 1;
    if (j->TwoPass) {
        m_anyTwoPass = true;
        ensureLogDir(j);
        runPass(j, TRunKind::rkPass1);
    } else {
        runPass(j, TRunKind::rkOnePass);
    }
}

bool TBatchEngine::ensureLogDir(TJob *j)
{
    if (!(m_logDirCreated && QFileInfo(m_params.LogDir).isDir())) {
        // The name is unique to the millisecond only: another batch that started in the same one has it.
        const QString base = m_params.LogDir;
        m_logDirCreated = false;
        for (int n = 1; n <= 100 && !base.isEmpty() && !m_logDirCreated; ++n) {
            const QString candidate = n == 1 ? base : base + u'-' + QString::number(n);
            if (CreateRunTempDir(candidate)) {
                m_params.LogDir = candidate;
                m_logDirCreated = true;
            }
        }
        if (!m_logDirCreated) {
            m_params.LogDir.clear();
            return false;
        }
    }
    // One after the other, every file uses the batch's folder; at once, each has a folder of its own, since
    // the encoders name their logs alike.
    j->WorkDir = m_params.LogDir;
    if (m_slots > 1) {
        const QString own = m_params.LogDir + u"/file-"_s + QString::number(j->Row + 1);
        if (QDir().mkdir(own))
            j->WorkDir = own;
    }
    return true;
}

void TBatchEngine::runPass(TJob *j, TRunKind kind)
{
    j->RunKind = kind;
    const int passNo = kind == TRunKind::rkOnePass ? 0 : (kind == TRunKind::rkPass1 ? 1 : 2);
    j->ConsoleOutput.clear();
    j->ConsoleOutput += j->Notes; // what the builders left out belongs to this file's log
    j->LastPercent = 0;
    if (kind != TRunKind::rkPass2 && m_params.KeepFileDates)
        j->DatesRead = GetFileDates(j->Input, j->Dates);
    j->RunParams = BuildConversionCommand(j->Pieces, j->Input, j->Output, j->Preset, passNo).Params;
    if (aborting() || j->Cancelled) {
        finishRow(j);
        return;
    }
    const TCommandRun run = BuildConversionCommand(j->Pieces, j->Input, j->WriteName, j->Preset, passNo);
    if (const int stall = stallTimeoutMs(); stall > 0)
        j->Watchdog.start(stall);
    j->Runner->start(m_ffmpeg, run.Args, kind == TRunKind::rkOnePass ? QString() : j->WorkDir);
}

int TBatchEngine::stallTimeoutMs() const
{
    if (m_stallTimeoutOverrideMs >= 0)
        return m_stallTimeoutOverrideMs;
    return m_options.StallTimeoutSec > 0 ? m_options.StallTimeoutSec * 1000 : 0;
}

TStatusContext TBatchEngine::statusContext(const TJob *j) const
{
    TStatusContext c;
    c.FileNo = j->FileNo;
    c.CheckedCount = m_checkedCount;
    c.AudioOnly = m_audioOnly;
    c.TwoPass = j->TwoPass;
    c.PassNo = j->PassNo;
    c.FrameCount = j->FileInfo.VideoStreams[0].Frames;
    return c;
}

TStatusWords TBatchEngine::statusWords() const
{
    TStatusWords w;
    w.ConvertingFile = m_strings.Progress.ConvertingFile;
    w.Pass = m_strings.Progress.Conversion_Pass;
    w.Speed = m_strings.Progress.Conversion_Speed;
    w.FramesPerSecond = m_strings.Progress.Conversion_FramesPerSecond;
    w.Frame = m_strings.Progress.Conversion_Frame;
    return w;
}

void TBatchEngine::onConsoleText(TJob *j, const QString &text, bool newEntry)
{
    if (j->Watchdog.isActive())
        j->Watchdog.start();
    ConsoleLineSplitter::apply(j->ConsoleOutput, {text, newEntry});
    const TProgressUpdate u = ConsoleProgressUpdate(j->ConsoleOutput, statusContext(j), m_options.HideEncoderOutput,
                                                    statusWords(), m_strings.Main.PleaseWait);
    const bool shown = isShown(j);
    if (shown)
        m_consoleOutput = j->ConsoleOutput;
    if (u.Suppressed)
        return;
    const bool percentChanged = u.Percent > 0 && !m_audioOnly && u.Percent != j->LastPercent;
    if (percentChanged)
        j->LastPercent = u.Percent;
    if (m_slots == 1) {
        if (percentChanged)
            showPercent(j, u.Percent);
    } else {
        const QString speed = PlainSpeed(ScanProgress(j->ConsoleOutput).SpeedPart);
        if (percentChanged || speed != j->SpeedText) {
            j->SpeedText = speed;
            Q_EMIT jobProgress(j->Row, j->Input, j->LastPercent, speed);
        }
        if (percentChanged) {
            Q_EMIT rowStatus(j->Row, m_strings.Main.Converting + u' ' + QString::number(j->LastPercent) + u" %"_s);
            if (shown)
                Q_EMIT progressChanged(j->LastPercent);
        }
    }
    if (percentChanged) {
        m_shares[j->Row].Done = j->DoneFraction();
        emitBatchFigures();
    }
    if (shown) {
        Q_EMIT statusLabel(u.StatusLine);
        Q_EMIT memoText(u.MemoText);
    }
}

void TBatchEngine::onStalled(TJob *j)
{
    if (!j->Runner || !j->Runner->isRunning())
        return;
    j->Stalled = true;
    j->Runner->requestStop(m_killDelayMs);
}

void TBatchEngine::onRunFinished(TJob *j, quint32 exitCode)
{
    j->Watchdog.stop();
    j->LastExitCode = exitCode;
    const QString code = QString::number(exitCode);
    if (j->Stalled) {
        j->StatusText = StalledStatusText(m_strings.Main.Error, stallTimeoutMs() / 1000);
        j->LastExitCode = exitCode != 0 ? exitCode : 1;
        ++m_result.Stalled;
        recordFailure(j, exitCode);
        finishRow(j);
        return;
    }
    // A tool that stopped on the abort request (on "q", or on the Ctrl+C that reached it as well) has not
    // failed: its file is aborted, and that is its one entry. Only a tool that had to be killed is an error.
    if (exitCode != 0 && (aborting() || j->Cancelled) && !j->Killed) {
        finishRow(j);
        return;
    }
    switch (j->RunKind) {
    case TRunKind::rkOnePass:
        if (exitCode != 0) {
            j->StatusText = m_strings.Main.Error + u" ("_s + code + u')';
            recordFailure(j, exitCode);
        }
        finishRow(j);
        return;
    case TRunKind::rkPass1:
        if (exitCode != 0) {
            j->StatusText = m_strings.Main.Error + u" = "_s + code;
            recordFailure(j, exitCode);
            finishRow(j);
        } else if (!aborting() && !j->Cancelled) {
            j->PassNo = 2;
            runPass(j, TRunKind::rkPass2);
        } else {
            finishRow(j);
        }
        return;
    case TRunKind::rkPass2:
        if (exitCode != 0) {
            j->StatusText = m_strings.Main.Error + u" = "_s + code;
            recordFailure(j, exitCode);
        }
        finishRow(j);
        return;
    }
}

void TBatchEngine::onRunFailedToStart(TJob *j, const QString &message)
{
    m_host.ShowError(message);
    dropJob(j);
    stop();
}

void TBatchEngine::dropJob(TJob *j)
{
    // The row keeps the status it has; the batch stops with it.
    j->Watchdog.stop();
    j->Step.stop();
    if (j->Analysis.isRunning())
        m_droppedAnalyses << j->Analysis.future();
    j->Analysis.disconnect(this);
    if (j->OutputHeld)
        m_names.release(j->Output, false);
    DeleteFileForced(j->WriteName != j->Output ? j->WriteName : QString());
    m_jobs.removeOne(j);
    m_logQueue.removeOne(j);
    j->deleteLater();
}

void TBatchEngine::recordFailure(TJob *j, quint32 exitCode)
{
    FilterEncoderOutput(j->ConsoleOutput);
    const QString memo = j->ConsoleOutput.join(u'\n');
    if (isShown(j)) {
        m_consoleOutput = j->ConsoleOutput;
        Q_EMIT memoText(memo);
    }
    QString details = u"ExitCode: "_s + QString::number(exitCode);
    if (j->Stalled)
        details += u'\n' + StalledStatusText(m_strings.Main.Error, stallTimeoutMs() / 1000);
    if (!memo.isEmpty())
        details += u'\n' + memo;
    addErrorEntry(j, details);
    DeleteFileForced(j->WriteName);
}

void TBatchEngine::addErrorEntry(TJob *j, const QString &details)
{
    j->PendingEntries.append({details, j->Output, j->RunParams});
    commitEntries();
}

void TBatchEngine::refuseRow(TJob *j, const QString &output, const QString &reason)
{
    if (m_options.ScriptMode != TScriptMode::smNone) {
        // A batch file is written whole or not at all: it never leaves out a file it was given.
        m_host.ShowWarning(reason);
        dropJob(j);
        stop();
        return;
    }
    j->Output = output;
    j->WriteName.clear();
    j->RunParams.clear();
    j->StatusText = m_strings.Main.Error;
    addErrorEntry(j, reason);
    if (isShown(j))
        Q_EMIT statusLabel(statusHtml(j->StatusText, false));
    Q_EMIT rowStatus(j->Row, j->StatusText);
    Q_EMIT rowDone(j->Row, j->Input, j->Output, j->StatusText, false);
    m_shares[j->Row].Finished = true;
    jobThrough(j);
}

void TBatchEngine::commitEntries()
{
    // Entries go into the log in list order, each whole: a file's entry waits while an earlier file runs.
    while (!m_logQueue.isEmpty()) {
        TJob *j = m_logQueue.first();
        for (const TJob::TEntry &e : std::as_const(j->PendingEntries)) {
            const int no = m_errorLog.NextErrorNo();
            m_errorLog.AddErrorLogEntry(e.Details, j->Input, e.Output, e.Params, no);
            Q_EMIT errorEntryAdded(no);
        }
        j->PendingEntries.clear();
        if (m_jobs.contains(j))
            return;
        m_logQueue.removeFirst();
        j->deleteLater();
    }
}

void TBatchEngine::finishRow(TJob *j)
{
    j->Watchdog.stop();
    const bool script = m_options.ScriptMode != TScriptMode::smNone;
    const bool aborted = aborting() || j->Cancelled;
    const bool shown = isShown(j);
    if (aborted)
        j->StatusText = m_strings.Main.Aborted;
    const bool ok = !aborted && j->LastExitCode == 0 && !j->Stalled;

    QString written = j->WriteName;
    const QString held = j->Output;
    if (!script && j->WriteName != j->Output) {
        if (ok && ExistsNonEmpty(j->WriteName)) {
            const TPlaceResult placed = PlaceOutput(j->WriteName, j->Output, j->ReplaceOutput);
            if (placed.Ok) {
                written = placed.FinalName;
                if (placed.Renamed) {
                    // Another batch finished a file of that name meanwhile: both files are kept.
                    j->Output = placed.FinalName;
                    j->StatusText = m_strings.Main.OK_Renamed;
                    if (shown)
                        emitOutputLabel(j->Output, false);
                }
            } else {
                j->StatusText = m_strings.Main.Error;
                j->LastExitCode = 1;
                addErrorEntry(j, u"Cannot move the finished file to \""_s + j->Output + u"\": "_s + placed.Error);
                DeleteFileForced(j->WriteName);
            }
        } else if (!aborted) {
            DeleteFileForced(j->WriteName);
        }
    }
    const bool finalOk = ok && j->LastExitCode == 0;
    // A file that failed keeps the bar where the tool left it.
    if (shown && finalOk)
        showPercent(j, 100);
    if (shown)
        Q_EMIT statusLabel(statusHtml(j->StatusText, finalOk));
    if (!script)
        Q_EMIT rowStatus(j->Row, j->StatusText);

    if (!ExistsNonEmpty(written))
        DeleteFileForced(written);
    if (m_params.KeepFileDates && j->DatesRead && !script && QFileInfo::exists(written))
        SetFileDates(written, j->Dates);
    if (finalOk)
        ++m_result.Converted;
    if (aborted && !script && !written.isEmpty() && QFileInfo::exists(written)) {
        // A file stopped because another failed is ours to remove; one the user aborted is theirs to decide.
        if (j->Cancelled && !m_abortRequested && !m_forceTerminate)
            DeleteFileForced(written);
        else
            m_partials << written;
    }
    Q_EMIT rowDone(j->Row, j->Input, j->Output, j->StatusText, finalOk);
    if (j->OutputHeld) {
        m_names.release(held, finalOk && held == written);
        if (finalOk && written != held)
            m_names.release(written, true);
    }
    m_shares[j->Row].Finished = true;
    jobThrough(j);
}

void TBatchEngine::jobThrough(TJob *j)
{
    j->Watchdog.stop();
    j->Step.stop();
    if (j->Analysis.isRunning())
        m_droppedAnalyses << j->Analysis.future();
    j->Analysis.disconnect(this);
    m_jobs.removeOne(j);
    if (isShown(j) && j->Runner)
        m_consoleOutput = j->ConsoleOutput;
    if (m_slots > 1)
        Q_EMIT jobEnded(j->Row);
    if (j->Row == m_focusedRow && m_slots > 1) {
        m_focusedRow = m_jobs.isEmpty() ? -1 : m_jobs.first()->Row;
        if (!m_jobs.isEmpty())
            showJob(m_jobs.first());
    }
    commitEntries();
    emitBatchFigures();

    // A file that waited for a name that this one held decides now, as it would have after this one.
    if (!j->Output.isEmpty()) {
        for (TJob *w : QList<TJob *>(m_jobs)) {
            if (w->WaitingForName == j->Output && !m_names.isHeld(w->WaitingForName))
                decideOutput(w, w->WaitingForName);
        }
    }
    if (!m_inProgress)
        return;
    if (aborting()) {
        if (m_jobs.isEmpty())
            finishLoop();
        return;
    }
    if (m_stopping) {
        if (m_jobs.isEmpty())
            stop();
        return;
    }
    fillSlots();
}

void TBatchEngine::setFocusedRow(int row)
{
    if (m_slots == 1 || row == m_focusedRow)
        return;
    for (TJob *j : std::as_const(m_jobs)) {
        if (j->Row == row) {
            m_focusedRow = row;
            showJob(j);
            return;
        }
    }
}

void TBatchEngine::showJob(TJob *j)
{
    Q_EMIT focusedRowChanged(j->Row);
    Q_EMIT inputLabel(j->Input);
    if (!j->Output.isEmpty())
        emitOutputLabel(j->Output, false);
    m_consoleOutput = j->ConsoleOutput;
    m_currentFileInfo = j->FileInfo;
    Q_EMIT progressChanged(j->LastPercent);
    QStringList lines = j->ConsoleOutput;
    const TProgressUpdate u = ConsoleProgressUpdate(lines, statusContext(j), m_options.HideEncoderOutput, statusWords(),
                                                    m_strings.Main.PleaseWait);
    Q_EMIT statusLabel(j->Runner && !u.Suppressed ? u.StatusLine : m_strings.Main.PleaseWait.toHtmlEscaped());
    Q_EMIT memoText(u.Suppressed ? lines.join(u'\n') : u.MemoText);
}

void TBatchEngine::showPercent(const TJob *j, int percent)
{
    Q_EMIT progressChanged(percent);
    // One file at a time: the captions follow its bar, so that they never show the figure of another file.
    // Several at once: they show the batch's figures instead.
    if (m_slots == 1 && m_inProgress && !m_audioOnly && m_options.ScriptMode == TScriptMode::smNone) {
        Q_EMIT progressCaption(m_strings.Progress.lblProgress + u' ' + QString::number(percent) + u'%');
        Q_EMIT applicationTitle(ProgressTitleText(j->FileNo, m_checkedCount, percent));
    }
}

void TBatchEngine::emitBatchFigures()
{
    if (!m_inProgress || m_options.ScriptMode != TScriptMode::smNone)
        return;
    const qint64 elapsed = m_clock.elapsed();
    const TBatchFigures f = ComputeBatchFigures(m_shares, elapsed);
    Q_EMIT batchProgress(f.Percent, elapsed, f.LeftMs);
    if (m_slots > 1 && f.Percent != m_lastBatchPercent && !m_audioOnly) {
        m_lastBatchPercent = f.Percent;
        Q_EMIT progressCaption(BatchProgressCaption(m_strings.Progress.lblProgress, f.Percent, f.LeftMs));
        Q_EMIT applicationTitle(ProgressTitleText(m_fileNo, m_checkedCount, f.Percent));
    }
}

void TBatchEngine::finishLoop()
{
    m_batLines += BatFooterLines();
    m_shellLines += ShellFooterLines();
    if (m_options.ScriptMode != TScriptMode::smNone) {
        const bool shell = m_options.ScriptMode == TScriptMode::smShell;
        const QString reason =
            WriteFileWhole(m_options.ScriptFile, shell ? ShellScriptBytes(m_shellLines) : BatFileBytes(m_batLines));
        if (!reason.isEmpty()) {
            m_host.ShowError(u"Cannot write \""_s + m_options.ScriptFile + u"\": "_s + reason);
            stop();
            return;
        }
        if (shell)
            QFile::setPermissions(m_options.ScriptFile,
                                  QFile::permissions(m_options.ScriptFile) | QFile::ExeOwner | QFile::ExeUser);
    }
    Q_EMIT abortCaption(m_strings.Main.Close);
    cleanUp(true);
}

void TBatchEngine::stop()
{
    m_result.Stopped = true;
    if (!m_jobs.isEmpty()) {
        // Stopping waits for the running files: each is asked to end and is through when its tool is.
        m_stopping = true;
        for (TJob *j : QList<TJob *>(m_jobs)) {
            j->Cancelled = true;
            if (j->Runner && j->Runner->isRunning())
                j->Runner->requestStop(m_killDelayMs);
            else
                finishRow(j);
        }
        return;
    }
    cleanUp(false);
}

void TBatchEngine::cleanUp(bool runFinish)
{
    m_abortTimer.stop();
    m_figuresTimer.stop();
    emitBatchFigures();
    FilterEncoderOutput(m_consoleOutput);
    Q_EMIT memoText(m_consoleOutput.join(u'\n'));
    m_batLines.clear();
    m_shellLines.clear();
    m_inProgress = false;
    for (TJob *j : std::as_const(m_logQueue))
        j->deleteLater();
    m_logQueue.clear();
    Q_EMIT busyChanged(false);
    if (m_anyTwoPass)
        clearLogs();
    Q_EMIT applicationTitle(AppCaption());
    Q_EMIT progressCaption(m_strings.Progress.Caption);

    if (m_abortRequested || m_forceTerminate) {
        // Under "Overwrite it" the partly written file is the temporary one; the old output is intact.
        QStringList partials;
        for (const QString &f : std::as_const(m_partials)) {
            if (QFileInfo::exists(f) && !partials.contains(f))
                partials << f;
        }
        if (m_options.ScriptMode == TScriptMode::smNone && !partials.isEmpty() &&
            m_host.AskDeletePartialFile(FormatLangStr(m_strings.Main.DeleteUnfinished, partials.join(u'\n')))) {
            for (const QString &f : std::as_const(partials)) {
                if (!DeleteFileForced(f))
                    m_host.ShowError(FormatLangStr(m_strings.Main.CannotDeleteFile, f));
            }
        }
    }
    m_abortRequested = false;

    m_result.Errors = m_errorLog.ErrorCount();
    m_result.Aborted = m_everAborted;
    if (runFinish) {
        if (m_errorLog.ErrorCount() > 0) {
            if (!m_forceTerminate)
                Q_EMIT showErrorLog();
            Q_EMIT errorLogCaption(ErrorLogCaption(m_strings.Errors.Caption, m_errorLog.ErrorCount()));
        }
        // Writing a batch file is not a conversion: it never closes the program or the computer.
        if (m_checkedCount > 0 && !m_everAborted && m_errorLog.ErrorCount() == 0 &&
            m_options.ScriptMode == TScriptMode::smNone && m_options.AfterConversion != TAfterConversion::acDoNothing)
            m_host.AfterConversion(m_options.AfterConversion);
    }
    Q_EMIT finished(m_result);
}

void TBatchEngine::abort()
{
    if (m_abortRequested || !m_inProgress)
        return;
    for (TJob *j : std::as_const(m_jobs)) {
        if (j->Runner && j->Runner->isRunning())
            j->Runner->requestStop(m_killDelayMs);
    }
    m_abortTimer.start(m_killDelayMs);
    m_abortRequested = true;
    m_everAborted = true;
}

void TBatchEngine::clearLogs()
{
    const QString dir = m_params.LogDir;
    if (dir.isEmpty())
        return;
    QStringList dirs;
    for (int row = 0; row < m_rows.size(); ++row) {
        const QString own = dir + u"/file-"_s + QString::number(row + 1);
        if (QFileInfo(own).isDir())
            dirs << own;
    }
    dirs << dir;
    for (const QString &d : std::as_const(dirs)) {
        for (const char *name : kPassLogFiles) {
            const QString f = d + u'/' + QLatin1StringView(name);
            if (QFileInfo::exists(f))
                QFile::remove(f);
        }
        if (QFileInfo(d).isDir())
            QDir().rmdir(d);
    }
}

QString TBatchEngine::statusHtml(const QString &text, bool ok) const
{
    return u"<b><font color=\""_s + ColorHex(ok ? m_params.ColorOK : m_params.ColorError) + u"\">"_s +
           text.toHtmlEscaped() + u"</font></b>"_s;
}

void TBatchEngine::emitOutputLabel(const QString &fileName, bool skipped)
{
    const QFileInfo fi(fileName);
    QString dir = fi.path();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const QString name = fi.fileName().toHtmlEscaped();
    if (skipped)
        Q_EMIT outputLabel(u"<font bgcolor=\"#C0C0C0\">"_s + dir.toHtmlEscaped() + u"</font><b>"_s + name + u"</b>"_s);
    else
        Q_EMIT outputLabel(u"<b><font bgcolor=\"#696969\" color=\"#FFFFFF\"> "_s + dir.toHtmlEscaped() +
                           u" </font> "_s + name + u"</b>"_s);
}
