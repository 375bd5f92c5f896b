#include "core/conversion/batch_engine.h"

#include "core/conversion/command_pieces.h"
#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"
#include "core/support/output_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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

// A partly written file that the user keeps leaves the temporary name, which a later batch would take for a
// killed run's leftover: "clip.halvex-part-1a2b3c4d.avi" becomes "clip.partial.avi" (or the next free name).
QString KeepPartialFile(const QString &partial)
{
    const QFileInfo fi(partial);
    const QString name = fi.fileName();
    const qsizetype marker = name.indexOf(QLatin1StringView(TempOutputMarker));
    if (marker < 0)
        return partial;
    const QString kept = fi.path() + u'/' + name.left(marker) + u".partial."_s + fi.suffix();
    const TPlaceResult placed = PlaceOutput(partial, kept, false);
    return placed.Ok ? placed.FinalName : partial;
}

} // namespace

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

TBatchEngine::TBatchEngine(TAppParams &params, const TAppStrings &strings, IBatchHost &host, QObject *parent)
    : TBatch(parent)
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
    // The jobs go before the context they use; the analyser may reach objects of the host, so none of the
    // workers' calls outlives the engine.
    qDeleteAll(findChildren<TConversionJob *>(Qt::FindDirectChildrenOnly));
    for (QFuture<void> &f : m_ctx.Outstanding)
        f.waitForFinished();
}

void TBatchEngine::setRunnerFactory(TJobRunnerFactory factory)
{
    m_runnerFactory = factory ? std::move(factory) : [](QObject *owner) { return new TLocalJobRunner(owner); };
}

QString TBatchEngine::StalledStatusText(const QString &errorWord, int seconds)
{
    TJobState s;
    s.Status = TJobStatus::Stalled;
    s.StallSeconds = seconds;
    TMainModuleStrings words;
    words.Error = errorWord;
    return JobStatusText(s, words);
}

bool TBatchEngine::start(const QList<TBatchRow> &rows, const TBatchOptions &options)
{
    if (m_inProgress)
        return false;
    m_rows = rows;
    m_ctx.Options = options;
    m_inProgress = true;
    // The rest runs from the event loop, so that every signal reaches a host that has returned from start().
    QTimer::singleShot(0, this, &TBatchEngine::begin);
    return true;
}

void TBatchEngine::begin()
{
    const TConversionSettings &s = m_ctx.Options.Settings;
    m_result = {};
    m_abortRequested = false;
    m_forceTerminate = false;
    m_everAborted = false;
    m_stopping = false;
    m_anyTwoPass = false;
    m_logDirCreated = false;
    m_fileNo = 0;
    m_rowIndex = -1;
    m_partials.clear();
    m_rowTexts.clear();
    m_passPercents.clear();
    InitVideoFileInfo(m_currentFileInfo);
    m_clock.start();

    m_ctx.Params = &m_params;
    m_ctx.Strings = &m_strings;
    m_ctx.Names.clear();
    m_ctx.CleanedFolders.clear();
    m_ctx.Analyzer = m_analyzer;
    m_ctx.RunnerFactory = m_runnerFactory;
    m_ctx.KillDelayMs = m_killDelayMs;
    m_ctx.StallTimeoutMs = m_stallTimeoutOverrideMs >= 0       ? m_stallTimeoutOverrideMs
                           : m_ctx.Options.StallTimeoutSec > 0 ? m_ctx.Options.StallTimeoutSec * 1000
                                                               : 0;
    m_ctx.UserAbort = false;
    m_ctx.CheckOutputs = m_checkOutputs;
    m_ctx.Script = m_ctx.Options.ScriptMode != TScriptMode::smNone;
    // A batch file lists the files one after the other; there is nothing to run at once.
    m_ctx.Slots = m_ctx.Script ? 1 : std::clamp(m_ctx.Options.Jobs, MinConversionJobs, MaxConversionJobs);
    m_ctx.WorkDirFor = [this](int row) { return workDirFor(row); };

    m_errorLog.ResetForBatch();
    m_params.KeepFileDates = m_ctx.Options.KeepDates;
    Q_EMIT busyChanged(true);

    m_batLines = {u"@echo off"_s};
    m_ctx.FFmpeg = GetFFmpegExe(m_params);
    if (m_ctx.FFmpeg.isEmpty() || !QFileInfo(m_ctx.FFmpeg).isFile()) {
        m_host.ShowWarning(FFmpegNotFoundText(m_strings));
        stop();
        return;
    }
    m_batLines = BatHeaderLines(m_ctx.FFmpeg);
    m_shellLines = ShellHeaderLines(m_ctx.FFmpeg);
    m_params.LogDir = GetRunTempDir();
    m_ctx.AnalysisParams = m_params;
    GetMediaInfoDll(m_ctx.AnalysisParams);

    m_shares.clear();
    m_ctx.CheckedCount = 0;
    for (const TBatchRow &r : std::as_const(m_rows)) {
        m_shares.append(TRowShare{r.DurationMs, 0.0, false, !r.Checked});
        if (r.Checked)
            ++m_ctx.CheckedCount;
    }
    m_result.CheckedCount = m_ctx.CheckedCount;
    m_ctx.AudioOnly = OutputDropsVideo(s) && !s.Audio.DoNotCopyAudio;
    Q_EMIT started(batchState());
    if (m_ctx.CheckedCount == 0) {
        stop();
        return;
    }
    if (!m_ctx.Script) {
        m_figuresTimer.start();
        emitBatchFigures();
    }
    fillSlots();
}

int TBatchEngine::busySlots() const
{
    // One file at a time, a file holds its slot to its end, so that the statuses come in the order they
    // always did; several at once, the output check runs beside the next file.
    if (m_ctx.Slots == 1)
        return int(m_jobs.size());
    int busy = 0;
    for (const TConversionJob *j : m_jobs) {
        const TJobStatus s = j->state().Status;
        if (s != TJobStatus::Checking && s != TJobStatus::Placing && !IsFinalStatus(s))
            busy += j->slotsHeld();
    }
    return busy;
}

int TBatchEngine::nextCheckedRow(int after) const
{
    int row = after;
    do {
        ++row;
    } while (row < m_rows.size() && !m_rows.at(row).Checked);
    return row;
}

TConversionJob *TBatchEngine::makeJob(int row)
{
    auto *j = new TConversionJob(row, 0, m_rows.at(row).FileName, m_ctx, this);
    connect(j, &TConversionJob::changed, this, [this, j](const TJobState &state) { onJobChanged(j, state); });
    connect(j, &TConversionJob::entryAdded, this, &TBatchEngine::commitEntries);
    connect(j, &TConversionJob::slotsChanged, this, [this] { QTimer::singleShot(0, this, &TBatchEngine::fillSlots); });
    connect(j, &TConversionJob::warning, this,
            [this, j](const QString &text, bool stopBatch) { onJobWarning(j, text, stopBatch); });
    connect(j, &TConversionJob::systemError, this, [this, j](const QString &text) {
        m_host.ShowError(text);
        onJobWarning(j, QString(), true);
    });
    connect(j, &TConversionJob::through, this, [this, j] { jobThrough(j); });
    return j;
}

void TBatchEngine::fillSlots()
{
    // A file whose chunks wait goes first: the files begun end first.
    for (TConversionJob *j : std::as_const(m_jobs)) {
        while (m_inProgress && !m_stopping && !aborting() && j->wantsSlot() && busySlots() < m_ctx.Slots)
            j->takeSlot();
    }
    while (m_inProgress && !m_stopping && !aborting() && busySlots() < m_ctx.Slots) {
        m_rowIndex = nextCheckedRow(m_rowIndex);
        if (m_rowIndex >= m_rows.size())
            break;
        startJob();
    }
    if (m_inProgress && m_jobs.isEmpty()) {
        if (m_stopping)
            stop();
        else
            finishLoop();
        return;
    }
}

void TBatchEngine::startJob()
{
    TConversionJob *j = m_next && m_next->row() == m_rowIndex ? m_next : makeJob(m_rowIndex);
    if (j == m_next)
        m_next = nullptr;
    // File numbers count in the order the files start, as the status line shows them.
    j->setFileNo(++m_fileNo);
    m_jobs.append(j);
    m_logQueue.append(j);
    j->start();
}

void TBatchEngine::prefetchNext()
{
    // While every slot converts, the next file is analysed, so that it starts at once when a slot frees.
    if (m_ctx.Script || m_stopping || aborting() || m_next)
        return;
    const int row = nextCheckedRow(m_rowIndex);
    if (row >= m_rows.size())
        return;
    m_next = makeJob(row);
    m_next->prefetch();
}

void TBatchEngine::onJobChanged(TConversionJob *j, const TJobState &state)
{
    if (m_ctx.Slots == 1 || (!m_jobs.isEmpty() && m_jobs.first() == j))
        m_currentFileInfo = j->fileInfo();
    const TRowShare before = m_shares.value(state.Row);
    TRowShare &share = m_shares[state.Row];
    if (j->fileInfo().Duration > 0 && share.DurationMs <= 0)
        share.DurationMs = qint64(j->fileInfo().Duration);
    share.Done = state.Figures.Percent / 100.0;
    const int lastPercent = m_passPercents.value(state.Row, 0);
    m_passPercents.insert(state.Row, state.Figures.PassPercent);
    Q_EMIT jobChanged(state);
    // Once a file converts, the next one is analysed, so that it starts at once when a slot frees.
    if (state.Status == TJobStatus::Converting && busySlots() >= m_ctx.Slots)
        prefetchNext();
    // Several at once: a file whose output is being checked leaves its slot to the next file.
    if (state.Status == TJobStatus::Checking && m_ctx.Slots > 1)
        QTimer::singleShot(0, this, &TBatchEngine::fillSlots);
    if (!m_ctx.Script) {
        const QString text = JobStatusText(state, m_strings.Main);
        if (!text.isEmpty() && text != m_rowTexts.value(state.Row)) {
            m_rowTexts.insert(state.Row, text);
            Q_EMIT rowStatus(state.Row, text);
        }
        if (state.Status == TJobStatus::Converting && state.Figures.PassPercent > 0 &&
            state.Figures.PassPercent != lastPercent)
            Q_EMIT progressChanged(state.Figures.PassPercent);
    }
    if (share.Done != before.Done)
        emitBatchFigures();
}

void TBatchEngine::onJobWarning(TConversionJob *j, const QString &text, bool stopBatch)
{
    if (!text.isEmpty())
        m_host.ShowWarning(text);
    if (!stopBatch)
        return;
    if (j->isThrough() && m_jobs.contains(j)) {
        // Dropped: the row keeps the status it has.
        m_jobs.removeOne(j);
        m_logQueue.removeOne(j);
        j->deleteLater();
    }
    stop();
}

void TBatchEngine::commitEntries()
{
    // Entries go into the log in list order, each whole: a file's entry waits while an earlier file runs.
    while (!m_logQueue.isEmpty()) {
        TConversionJob *j = m_logQueue.first();
        const QList<TConversionJob::TEntry> entries = j->takeEntries();
        for (const TConversionJob::TEntry &e : entries) {
            const int no = m_errorLog.NextErrorNo();
            m_errorLog.AddErrorLogEntry(e.Details, j->state().Input, e.Output, e.Params, no);
            Q_EMIT errorEntryAdded(no);
        }
        if (!j->isThrough() || m_jobs.contains(j))
            return;
        m_logQueue.removeFirst();
        j->deleteLater();
    }
}

void TBatchEngine::jobThrough(TConversionJob *j)
{
    if (!m_jobs.contains(j))
        return;
    m_jobs.removeOne(j);
    const TJobState &st = j->state();
    switch (st.Status) {
    case TJobStatus::Done:
    case TJobStatus::Renamed:
    case TJobStatus::Overwritten:
        ++m_result.Converted;
        break;
    case TJobStatus::Skipped:
        ++m_result.Skipped;
        m_shares[st.Row].Skipped = true;
        break;
    case TJobStatus::Stalled:
        ++m_result.Stalled;
        break;
    case TJobStatus::Unusable:
        ++m_result.Unusable;
        break;
    default:
        break;
    }
    m_shares[st.Row].Finished = true;
    if (j->ranTwoPasses())
        m_anyTwoPass = true;
    if (!j->partialFile().isEmpty())
        m_partials << j->partialFile();
    if (m_ctx.Script && st.Status != TJobStatus::Skipped) {
        m_batLines += j->batLines();
        m_shellLines << QString() << u"# file "_s + QString::number(st.FileNo);
        m_shellLines += j->shellLines();
    }
    commitEntries();
    emitBatchFigures();

    // A file that waited for a name that this one held decides now, as it would have after this one.
    if (!st.Output.isEmpty()) {
        for (TConversionJob *w : QList<TConversionJob *>(m_jobs))
            w->retryName(w->waitingForName());
    }
    if (!m_inProgress)
        return;
    if (aborting() || m_stopping) {
        if (m_jobs.isEmpty()) {
            if (aborting())
                finishLoop();
            else
                stop();
        }
        return;
    }
    fillSlots();
}

QString TBatchEngine::workDirFor(int row)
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
            return QString();
        }
    }
    // One after the other, every file uses the batch's folder; at once, each has a folder of its own, since
    // the encoders name their logs alike.
    if (m_ctx.Slots > 1) {
        const QString own = m_params.LogDir + u"/file-"_s + QString::number(row + 1);
        if (QDir().mkdir(own) || QFileInfo(own).isDir())
            return own;
    }
    return m_params.LogDir;
}

TBatchState TBatchEngine::batchState() const
{
    TBatchState b;
    b.CheckedCount = m_ctx.CheckedCount;
    b.FileNo = m_fileNo;
    b.Slots = m_ctx.Slots;
    b.Script = m_ctx.Script;
    b.AudioOnly = m_ctx.AudioOnly;
    b.ElapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    const TBatchFigures f = ComputeBatchFigures(m_shares, b.ElapsedMs);
    b.Percent = f.Percent;
    b.LeftMs = f.LeftMs;
    b.Converted = m_result.Converted;
    b.Skipped = m_result.Skipped;
    b.Failed = m_errorLog.ErrorCount();
    return b;
}

void TBatchEngine::emitBatchFigures()
{
    if (!m_inProgress || m_ctx.Script)
        return;
    Q_EMIT batchChanged(batchState());
}

void TBatchEngine::finishLoop()
{
    m_batLines += BatFooterLines();
    m_shellLines += ShellFooterLines();
    if (m_ctx.Script) {
        const bool shell = m_ctx.Options.ScriptMode == TScriptMode::smShell;
        const QString file = m_ctx.Options.ScriptFile;
        const QString reason = WriteFileWhole(file, shell ? ShellScriptBytes(m_shellLines) : BatFileBytes(m_batLines));
        if (!reason.isEmpty()) {
            m_host.ShowError(u"Cannot write \""_s + file + u"\": "_s + reason);
            stop();
            return;
        }
        if (shell)
            QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeUser);
    }
    cleanUp(true);
}

void TBatchEngine::stop()
{
    m_result.Stopped = true;
    delete m_next;
    m_next = nullptr;
    if (!m_jobs.isEmpty()) {
        // Stopping waits for the running files: each is asked to end and is through when its tool is.
        m_stopping = true;
        for (TConversionJob *j : QList<TConversionJob *>(m_jobs))
            j->cancel(false);
        return;
    }
    if (m_inProgress)
        cleanUp(false);
}

void TBatchEngine::cleanUp(bool runFinish)
{
    m_abortTimer.stop();
    m_figuresTimer.stop();
    emitBatchFigures();
    delete m_next;
    m_next = nullptr;
    const TBatchState last = batchState();
    m_batLines.clear();
    m_shellLines.clear();
    m_inProgress = false;
    for (TConversionJob *j : std::as_const(m_logQueue))
        j->deleteLater();
    m_logQueue.clear();
    m_jobs.clear();
    Q_EMIT busyChanged(false);
    if (m_anyTwoPass)
        clearLogs();

    if (m_abortRequested || m_forceTerminate) {
        // Under "Overwrite it" the partly written file is the temporary one; the old output is intact.
        QStringList partials;
        for (const QString &f : std::as_const(m_partials)) {
            if (QFileInfo::exists(f) && !partials.contains(f))
                partials << f;
        }
        if (!m_ctx.Script && !partials.isEmpty()) {
            if (m_host.AskDeletePartialFile(FormatLangStr(m_strings.Main.DeleteUnfinished, partials.join(u'\n')))) {
                for (const QString &f : std::as_const(partials)) {
                    if (!DeleteFileForced(f))
                        m_host.ShowError(FormatLangStr(m_strings.Main.CannotDeleteFile, f));
                }
            } else {
                for (const QString &f : std::as_const(partials))
                    KeepPartialFile(f);
            }
        }
    }
    m_abortRequested = false;

    m_result.Errors = m_errorLog.ErrorCount();
    m_result.Aborted = m_everAborted;
    m_result.ForceTerminated = m_forceTerminate;
    m_result.Finished = runFinish;
    // Writing a batch file is not a conversion: it never closes the program or the computer.
    if (runFinish && m_ctx.CheckedCount > 0 && !m_everAborted && m_errorLog.ErrorCount() == 0 && !m_ctx.Script &&
        m_ctx.Options.AfterConversion != TAfterConversion::acDoNothing)
        m_host.AfterConversion(m_ctx.Options.AfterConversion);
    Q_EMIT finished(m_result, last);
}

void TBatchEngine::abort()
{
    if (m_abortRequested || !m_inProgress)
        return;
    m_ctx.UserAbort = true;
    for (TConversionJob *j : std::as_const(m_jobs)) {
        if (j->isRunning())
            j->cancel(true);
    }
    delete m_next;
    m_next = nullptr;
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
