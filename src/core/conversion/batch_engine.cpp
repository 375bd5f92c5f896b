#include "core/conversion/batch_engine.h"

#include "core/conversion/command_pieces.h"
#include "core/media/file_analysis.h"
#include "core/process/console_line_splitter.h"
#include "core/process/console_runner.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"
#include "core/support/input_file.h"
#include "core/support/output_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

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

} // namespace

TBatchEngine::TBatchEngine(TAppParams &params, const TAppStrings &strings, IBatchHost &host, QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_strings(strings)
    , m_host(host)
    , m_runner(new ConsoleRunner(this))
{
    m_analyzer = [](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeWithFFmpeg(file, vfi, p);
    };
    m_abortTimer.setSingleShot(true);
    m_abortTimer.setInterval(2500);
    connect(&m_abortTimer, &QTimer::timeout, this, &TBatchEngine::onAbortTimer);
    connect(m_runner, &ConsoleRunner::consoleText, this, &TBatchEngine::onConsoleText);
    connect(m_runner, &ConsoleRunner::finished, this, &TBatchEngine::onRunFinished);
    connect(m_runner, &ConsoleRunner::failedToStart, this, &TBatchEngine::onRunFailedToStart);
    connect(m_runner, &ConsoleRunner::forceTerminating, this, [this] { m_killed = true; });
    connect(&m_analysisWatcher, &QFutureWatcher<TAnalysisOutcome>::finished, this, &TBatchEngine::analysisDone);
}

TBatchEngine::~TBatchEngine()
{
    // The worker holds copies only, but its result must not arrive at a half-destroyed engine.
    m_analysisWatcher.disconnect(this);
    m_analysisWatcher.waitForFinished();
    for (QFuture<TAnalysisOutcome> &f : m_droppedAnalyses)
        f.waitForFinished();
}

void TBatchEngine::scheduleStep(void (TBatchEngine::*step)())
{
    QTimer::singleShot(m_stepDelayMs, this, step);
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
    m_killed = false;
    m_audioOnly = false;
    m_twoPass = false;
    m_anyTwoPass = false;
    m_logDirCreated = false;
    m_fileNo = 0;
    m_rowIndex = -1;
    m_analysisRow = -1;
    m_analysisReady = false;
    m_rowPrepared = false;
    m_checkedCount = 0;
    m_writeName.clear();
    m_output.clear();
    m_consoleOutput.clear();

    m_isMpg = s.OutputFormat == TOutputFormat::ofMpg;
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

    for (const TBatchRow &r : std::as_const(m_rows)) {
        if (r.Checked)
            ++m_checkedCount;
    }
    m_result.CheckedCount = m_checkedCount;
    if (m_checkedCount == 0) {
        stop();
        return;
    }
    if (m_options.ScriptMode == TScriptMode::smNone)
        Q_EMIT showProgressWindow();

    const bool noVideo = m_isMpg ? s.Mpg.DoNotCopyVideo : s.Avi.DoNotCopyVideo;
    m_audioOnly = noVideo && !s.Audio.DoNotCopyAudio;
    Q_EMIT progressBarVisible(!m_audioOnly);
    nextRow();
}

void TBatchEngine::nextRow()
{
    // A finished file is never offered for deletion after an abort that comes between two files.
    m_writeName.clear();
    m_rowPrepared = false;
    do {
        ++m_rowIndex;
    } while (m_rowIndex < m_rows.size() && !m_rows.at(m_rowIndex).Checked);
    if (m_rowIndex >= m_rows.size()) {
        finishLoop();
        return;
    }
    // The analysis needs nothing the wait before the row decides, so it runs during that wait; a row
    // that will be skipped is not analysed at all.
    const QString input = m_rows.at(m_rowIndex).FileName;
    const QString planned = plannedOutput(input);
    // A FIFO or a device would hold the analysis up for ever; such a row is refused when its turn comes.
    if (!(m_options.OutputExists == TOutputExistsPolicy::oeSkip && QFileInfo::exists(planned)) &&
        InputKindProblem(input).isEmpty())
        startAnalysis();
    scheduleStep(&TBatchEngine::processRow);
}

QString TBatchEngine::plannedOutput(const QString &input) const
{
    QString out = input;
    if (!m_options.OutDirIsInDir) {
        // Absolute, so that the tool (which runs in another folder) and the checks here mean one file;
        // cleaned, so that "dir/.", "dir/.." and "dir/" name the folder they mean and a folder whose name
        // ends in a dot keeps it.
        const QString dir =
            m_options.OutDir.isEmpty() ? QString() : QDir::cleanPath(QDir(m_options.OutDir).absolutePath());
        out = (dir.endsWith(u'/') ? dir : dir + u'/') + QFileInfo(input).fileName();
    }
    // A name at the limit that gets a longer extension gives up the end of its stem.
    return FitFileNameToLimit(ChangeFileExt(out, m_isMpg ? u".mpg"_s : u".avi"_s));
}

void TBatchEngine::startAnalysis()
{
    // The analyser may reach objects of the host: none of its calls outlives the engine.
    m_droppedAnalyses.removeIf([](const QFuture<TAnalysisOutcome> &f) { return f.isFinished(); });
    if (m_analysisWatcher.isRunning())
        m_droppedAnalyses << m_analysisWatcher.future();
    m_analysisRow = m_rowIndex;
    m_analysisReady = false;
    auto promise = std::make_shared<QPromise<TAnalysisOutcome>>();
    m_analysisWatcher.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, analyzer = m_analyzer, file = m_rows.at(m_rowIndex).FileName,
                                          params = m_analysisParams, ffmpeg = m_ffmpeg]() mutable {
        TAnalysisOutcome outcome;
        analyzer(file, outcome.Info, params);
        outcome.HasLibFdkAac = FFmpegHasEncoder(ffmpeg, u"libfdk_aac"_s);
        promise->addResult(outcome);
        promise->finish();
    });
}

void TBatchEngine::processRow()
{
    const bool script = m_options.ScriptMode != TScriptMode::smNone;
    ++m_fileNo;
    m_lastExitCode = 0;
    m_datesRead = false;
    m_twoPass = false;
    m_input = m_rows.at(m_rowIndex).FileName;
    Q_EMIT inputLabel(m_input);

    QString out = plannedOutput(m_input);
    const QString problem = InputKindProblem(m_input);
    if (!problem.isEmpty()) {
        refuseRow(out, ShownFileName(m_input) + u": "_s + problem);
        return;
    }
    if (!m_options.OutDirIsInDir) {
        const QString dir = QFileInfo(out).path();
        if (!m_options.OutDir.isEmpty() && !QFileInfo(dir).isDir())
            QDir().mkpath(dir);
        if (m_options.OutDir.isEmpty() || !QFileInfo(dir).isDir()) {
            m_host.ShowWarning(FormatLangStr(m_strings.Main.CantCreateDirectory, m_options.OutDir));
            stop();
            return;
        }
    }

    if (!script)
        Q_EMIT rowStatus(m_rowIndex, m_strings.Main.Converting);
    m_statusText = m_strings.Main.Done;

    // Without a file there at the start, "Overwrite it" still means that the finished file replaces one
    // that appears meanwhile; the other policies never replace anything.
    m_replaceOutput = m_options.OutputExists == TOutputExistsPolicy::oeOverwrite;
    if (QFileInfo::exists(out)) {
        if (m_options.OutputExists == TOutputExistsPolicy::oeSkip) {
            m_analysisRow = -1; // an analysis started for it is of no use now
            m_statusText = m_strings.Main.Skipped;
            if (!script)
                Q_EMIT rowStatus(m_rowIndex, m_statusText);
            Q_EMIT statusLabel(m_statusText.toHtmlEscaped());
            m_output = out;
            emitOutputLabel(out, true);
            ++m_result.Skipped;
            Q_EMIT rowDone(m_rowIndex, m_input, out, m_statusText, true);
            nextRow();
            return;
        }
        // The same file under another spelling (a link, a folder named twice) is the input as well: the
        // tool must never overwrite what it reads.
        const QString canonicalIn = QFileInfo(m_input).canonicalFilePath();
        if (m_options.OutputExists == TOutputExistsPolicy::oeRename || out == m_input ||
            (!canonicalIn.isEmpty() && QFileInfo(out).canonicalFilePath() == canonicalIn)) {
            out = GetUniqueFileName(out, u"_"_s, 3);
            m_statusText = m_strings.Main.OK_Renamed;
            m_replaceOutput = false;
        } else {
            m_statusText = m_strings.Main.OK_Overwritten;
        }
    }
    m_output = out;
    // The tool writes beside the final name, which takes the file only once it is complete: a final name
    // never holds a partial file, and another batch writing the same name cannot lose this one.
    m_writeName = out;
    if (!script) {
        QString error;
        m_writeName = CreateTempOutput(out, &error);
        if (m_writeName.isEmpty()) {
            refuseRow(out, u"Cannot create a file in \""_s + QFileInfo(out).path() + u"\": "_s + error);
            return;
        }
    }

    Q_EMIT progressChanged(0);
    emitOutputLabel(out, false);
    Q_EMIT memoText(QString());
    Q_EMIT statusLabel(m_strings.Main.PleaseWait.toHtmlEscaped());

    InitVideoFileInfo(m_currentFileInfo);
    m_rowPrepared = true;
    if (m_analysisRow != m_rowIndex)
        startAnalysis();
    else
        continueWhenAnalysed();
}

void TBatchEngine::analysisDone()
{
    // Only the current row's analysis counts; one of a skipped row or of an ended batch is dropped.
    if (!m_inProgress || m_analysisRow < 0 || m_analysisRow != m_rowIndex)
        return;
    m_analysisReady = true;
    continueWhenAnalysed();
}

void TBatchEngine::continueWhenAnalysed()
{
    if (!m_rowPrepared || !m_analysisReady)
        return;
    const QFuture<TAnalysisOutcome> f = m_analysisWatcher.future();
    if (f.resultCount() > 0) {
        m_currentFileInfo = f.result().Info;
        m_hasLibFdkAac = f.result().HasLibFdkAac;
    }
    m_rowPrepared = false;
    m_analysisRow = -1;
    scheduleStep(&TBatchEngine::buildAndRun);
}

void TBatchEngine::buildAndRun()
{
    const TConversionSettings &s = m_options.Settings;
    const TEnabling en = ComputeEnabling(s);
    TBuildContext ctx{s,
                      en,
                      m_currentFileInfo,
                      m_strings,
                      m_options.ResolutionPresets,
                      m_options.AudioTrackNo,
                      m_hasLibFdkAac,
                      GetCpuCount()};

    const TPiecesOutcome built = BuildCommandPieces(ctx, true);
    for (const QString &message : built.Messages)
        m_host.ShowWarning(message);
    if (built.Rejected) {
        stop();
        return;
    }
    const TCommandPieces &p = built.Pieces;
    m_pieces = p;
    m_batLines += BatPieceLines(p);
    m_batLines += BatFileHeaderLines(p, m_fileNo);
    m_shellLines << QString() << u"# file "_s + QString::number(m_fileNo);

    m_preset = UsesSpeedPreset(s);
    // What the user cannot touch does not take effect: the enabling rules decide with the box.
    m_twoPass = RunsTwoPasses(s, en);

    if (m_options.ScriptMode != TScriptMode::smNone) {
        const QList<int> passes = m_twoPass ? QList<int>{1, 2} : QList<int>{0};
        QList<QStringList> passArgs;
        for (int pass : passes) {
            m_batLines << BatCommandLine(m_input, m_output, m_preset, pass);
            passArgs << BuildConversionCommand(p, m_input, m_output, m_preset, pass).Args;
        }
        m_shellLines += ShellFileLines(passArgs);
        finishRow();
        return;
    }
    if (m_twoPass) {
        m_anyTwoPass = true;
        ensureLogDir();
        m_passNo = 1;
        runPass(TRunKind::rkPass1);
    } else {
        m_passNo = 1;
        runPass(TRunKind::rkOnePass);
    }
}

bool TBatchEngine::ensureLogDir()
{
    if (m_logDirCreated && QFileInfo(m_params.LogDir).isDir())
        return true;
    if (!m_params.LogDir.isEmpty() && CreateRunTempDir(m_params.LogDir)) {
        m_logDirCreated = true;
        return true;
    }
    m_params.LogDir.clear();
    return false;
}

void TBatchEngine::runPass(TRunKind kind)
{
    m_runKind = kind;
    const int passNo = kind == TRunKind::rkOnePass ? 0 : (kind == TRunKind::rkPass1 ? 1 : 2);
    m_consoleOutput.clear();
    m_lastPercent = 0;
    if (kind != TRunKind::rkPass2 && m_params.KeepFileDates)
        m_datesRead = GetFileDates(m_input, m_dates);
    m_runParams = BuildConversionCommand(m_pieces, m_input, m_output, m_preset, passNo).Params;
    if (m_abortRequested || m_forceTerminate) {
        finishRow();
        return;
    }
    const TCommandRun run = BuildConversionCommand(m_pieces, m_input, m_writeName, m_preset, passNo);
    m_runner->start(m_ffmpeg, run.Args, kind == TRunKind::rkOnePass ? QString() : m_params.LogDir);
}

TStatusContext TBatchEngine::statusContext() const
{
    TStatusContext c;
    c.FileNo = m_fileNo;
    c.CheckedCount = m_checkedCount;
    c.AudioOnly = m_audioOnly;
    c.TwoPass = m_twoPass;
    c.PassNo = m_passNo;
    c.FrameCount = m_currentFileInfo.VideoStreams[0].Frames;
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

void TBatchEngine::onConsoleText(const QString &text, bool newEntry)
{
    ConsoleLineSplitter::apply(m_consoleOutput, {text, newEntry});
    const TProgressUpdate u = ConsoleProgressUpdate(m_consoleOutput, statusContext(), m_options.HideEncoderOutput,
                                                    statusWords(), m_strings.Main.PleaseWait);
    if (u.Suppressed)
        return;
    if (u.Percent > 0 && !m_audioOnly) {
        if (u.Percent != m_lastPercent) {
            m_lastPercent = u.Percent;
            Q_EMIT progressChanged(u.Percent);
            Q_EMIT progressCaption(m_strings.Progress.lblProgress + u' ' + QString::number(u.Percent) + u'%');
            if (m_inProgress)
                Q_EMIT applicationTitle(ProgressTitleText(m_fileNo, m_checkedCount, u.Percent));
        }
    }
    Q_EMIT statusLabel(u.StatusLine);
    Q_EMIT memoText(u.MemoText);
}

void TBatchEngine::onRunFinished(quint32 exitCode)
{
    m_lastExitCode = exitCode;
    // A tool that stopped on the abort request (on "q", or on the Ctrl+C that reached it as well) has not
    // failed: its file is aborted, and that is its one entry. Only a tool that had to be killed is an error.
    if (exitCode != 0 && (m_abortRequested || m_forceTerminate) && !m_killed) {
        finishRow();
        return;
    }
    const QString code = QString::number(exitCode);
    switch (m_runKind) {
    case TRunKind::rkOnePass:
        if (exitCode != 0) {
            m_statusText = m_strings.Main.Error + u" ("_s + code + u')';
            recordFailure(exitCode);
        }
        finishRow();
        return;
    case TRunKind::rkPass1:
        if (exitCode != 0) {
            m_statusText = m_strings.Main.Error + u" = "_s + code;
            recordFailure(exitCode);
            finishRow();
        } else if (!m_abortRequested && !m_forceTerminate) {
            m_passNo = 2;
            runPass(TRunKind::rkPass2);
        } else {
            finishRow();
        }
        return;
    case TRunKind::rkPass2:
        if (exitCode != 0) {
            m_statusText = m_strings.Main.Error + u" = "_s + code;
            recordFailure(exitCode);
        }
        finishRow();
        return;
    }
}

void TBatchEngine::onRunFailedToStart(const QString &message)
{
    m_host.ShowError(message);
    stop();
}

void TBatchEngine::recordFailure(quint32 exitCode)
{
    FilterEncoderOutput(m_consoleOutput);
    const QString memo = m_consoleOutput.join(u'\n');
    Q_EMIT memoText(memo);
    QString details = u"ExitCode: "_s + QString::number(exitCode);
    if (!memo.isEmpty())
        details += u'\n' + memo;
    addErrorEntry(details);
    DeleteFileForced(m_writeName);
}

void TBatchEngine::addErrorEntry(const QString &details)
{
    const int no = m_errorLog.NextErrorNo();
    m_errorLog.AddErrorLogEntry(details, m_input, m_output, m_runParams, no);
    Q_EMIT errorEntryAdded(no);
}

void TBatchEngine::refuseRow(const QString &output, const QString &reason)
{
    m_analysisRow = -1; // an analysis started for it is of no use now
    if (m_options.ScriptMode != TScriptMode::smNone) {
        // A batch file is written whole or not at all: it never leaves out a file it was given.
        m_host.ShowWarning(reason);
        stop();
        return;
    }
    m_output = output;
    m_writeName.clear();
    m_runParams.clear();
    m_statusText = m_strings.Main.Error;
    addErrorEntry(reason);
    Q_EMIT statusLabel(statusHtml(m_statusText, false));
    Q_EMIT rowStatus(m_rowIndex, m_statusText);
    Q_EMIT rowDone(m_rowIndex, m_input, m_output, m_statusText, false);
    nextRow();
}

void TBatchEngine::finishRow()
{
    const bool script = m_options.ScriptMode != TScriptMode::smNone;
    const bool aborted = m_abortRequested || m_forceTerminate;
    if (!aborted)
        Q_EMIT progressChanged(100);
    else
        m_statusText = m_strings.Main.Aborted;
    const bool ok = !aborted && m_lastExitCode == 0;

    QString written = m_writeName;
    if (!script && m_writeName != m_output) {
        if (ok && ExistsNonEmpty(m_writeName)) {
            const TPlaceResult placed = PlaceOutput(m_writeName, m_output, m_replaceOutput);
            if (placed.Ok) {
                written = placed.FinalName;
                if (placed.Renamed) {
                    // Another batch finished a file of that name meanwhile: both files are kept.
                    m_output = placed.FinalName;
                    m_statusText = m_strings.Main.OK_Renamed;
                    emitOutputLabel(m_output, false);
                }
            } else {
                m_statusText = m_strings.Main.Error;
                m_lastExitCode = 1;
                addErrorEntry(u"Cannot move the finished file to \""_s + m_output + u"\": "_s + placed.Error);
                DeleteFileForced(m_writeName);
            }
        } else if (!aborted) {
            DeleteFileForced(m_writeName);
        }
    }
    const bool finalOk = ok && m_lastExitCode == 0;
    Q_EMIT statusLabel(statusHtml(m_statusText, finalOk));
    if (!script)
        Q_EMIT rowStatus(m_rowIndex, m_statusText);

    if (!ExistsNonEmpty(written))
        DeleteFileForced(written);
    if (m_params.KeepFileDates && m_datesRead && !script && QFileInfo::exists(written))
        SetFileDates(written, m_dates);
    if (finalOk)
        ++m_result.Converted;
    Q_EMIT rowDone(m_rowIndex, m_input, m_output, m_statusText, finalOk);

    if (aborted)
        finishLoop();
    else
        nextRow();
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
    // A file reserved for a run that never came is nobody's.
    if (m_options.ScriptMode == TScriptMode::smNone && m_writeName != m_output && !m_abortRequested &&
        !m_forceTerminate)
        DeleteFileForced(m_writeName);
    cleanUp(false);
}

void TBatchEngine::cleanUp(bool runFinish)
{
    m_abortTimer.stop();
    FilterEncoderOutput(m_consoleOutput);
    Q_EMIT memoText(m_consoleOutput.join(u'\n'));
    m_batLines.clear();
    m_shellLines.clear();
    m_inProgress = false;
    m_analysisRow = -1;
    Q_EMIT busyChanged(false);
    if (m_anyTwoPass)
        clearLogs();
    Q_EMIT applicationTitle(AppCaption());
    Q_EMIT progressCaption(m_strings.Progress.Caption);

    if (m_abortRequested || m_forceTerminate) {
        // Under "Overwrite it" the partly written file is the temporary one; the old output is intact.
        const QString partial = m_writeName;
        if (m_options.ScriptMode == TScriptMode::smNone && !partial.isEmpty() && QFileInfo::exists(partial) &&
            m_host.AskDeletePartialFile(FormatLangStr(m_strings.Main.DeleteUnfinished, partial))) {
            if (!DeleteFileForced(partial))
                m_host.ShowError(FormatLangStr(m_strings.Main.CannotDeleteFile, partial));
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
    // The runner sends "q" and kills the tool on its own timers when it does not end.
    if (m_runner->isRunning())
        m_runner->requestStop(m_abortTimer.interval());
    m_abortTimer.start();
    m_abortRequested = true;
    m_everAborted = true;
}

void TBatchEngine::onAbortTimer()
{
    m_forceTerminate = true;
    m_abortTimer.stop();
}

void TBatchEngine::clearLogs()
{
    const QString dir = m_params.LogDir;
    if (dir.isEmpty())
        return;
    for (const char *name : kPassLogFiles) {
        const QString f = dir + u'/' + QLatin1StringView(name);
        if (QFileInfo::exists(f))
            QFile::remove(f);
    }
    if (QFileInfo(dir).isDir())
        QDir().rmdir(dir);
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
