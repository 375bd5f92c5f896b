#include "core/remote/remote_batch.h"

#include "core/conversion/batch_figures.h"
#include "core/conversion/command_pieces.h"
#include "core/conversion/conversion_job.h"
#include "core/conversion/encoder_output.h"
#include "core/media/file_analysis.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"
#include "core/support/input_file.h"
#include "core/support/output_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

TRemoteBatch::TRemoteBatch(TAppParams &params, const TAppStrings &strings, QObject *parent)
    : TBatch(parent)
    , m_params(params)
    , m_strings(strings)
{
    connect(&m_analysis, &QFutureWatcher<TAnalysed>::finished, this, &TRemoteBatch::analysed);
    connect(&m_check, &TMachineCheck::machineChecked, this, [this](int, const TMachineStatus &s) {
        Q_EMIT machineChecked(s);
        if (s.Usable)
            addNote(u"Machine ready: %1"_s.arg(s.Login.DisplayName()), false);
    });
    connect(&m_check, &TMachineCheck::finished, this, &TRemoteBatch::checked);
    connect(&m_runner, &TRemoteRunner::jobProgress, this, [this](int job, int percent) {
        const TPlanned &p = m_planned.at(job);
        m_shares[p.Row].Done = percent / 100.0;
        TJobState &st = m_states[p.Row];
        st.Figures.PassPercent = percent;
        st.Figures.Percent = percent;
        Q_EMIT rowProgress(p.Row, percent);
        publish(st);
        emitFigures();
    });
    connect(&m_runner, &TRemoteRunner::jobSpeed, this, [this](int job, const QString &speed) {
        TJobState &st = m_states[m_planned.at(job).Row];
        st.Figures.SpeedText = speed;
        const double x = SpeedFactor(speed);
        st.Figures.Speed = x > 0 ? x : -1;
        // What is left of the file at the speed it converts now.
        const double seconds = m_planned.at(job).Info.Duration / 1000.0;
        if (st.Figures.Speed > 0 && seconds > 0)
            st.Figures.TimeLeftMs = qint64(seconds * (1.0 - st.Figures.Percent / 100.0) / st.Figures.Speed * 1000.0);
        publish(st);
    });
    connect(&m_runner, &TRemoteRunner::jobMachine, this, [this](int job, const QString &machine) {
        TJobState &st = m_states[m_planned.at(job).Row];
        st.Figures.Machine = machine;
        publish(st);
    });
    connect(&m_runner, &TRemoteRunner::jobFinished, this, &TRemoteBatch::onJobFinished);
    connect(&m_runner, &TRemoteRunner::finished, this, &TRemoteBatch::onRunFinished);
    connect(&m_runner, &TRemoteRunner::failed, this, [this](const QString &e) { stopWith(e); });
    connect(&m_runner, &TRemoteRunner::message, this, [this](const QString &line) { addNote(line, true); });
    m_figuresTimer.setInterval(1000);
    connect(&m_figuresTimer, &QTimer::timeout, this, &TRemoteBatch::emitFigures);
}

TRemoteBatch::~TRemoteBatch()
{
    m_analysis.disconnect(this);
    m_analysis.waitForFinished();
}

bool TRemoteBatch::start(const QList<TBatchRow> &rows, const TBatchOptions &options, const QList<TSshLogin> &logins)
{
    if (m_running)
        return false;
    m_logins = logins;
    return start(rows, options);
}

bool TRemoteBatch::start(const QList<TBatchRow> &rows, const TBatchOptions &options)
{
    if (m_running)
        return false;
    m_running = true;
    m_aborted = false;
    m_runStarted = false;
    m_rows = rows;
    m_options = options;
    m_planned.clear();
    m_states.clear();
    m_rowTexts.clear();
    m_pendingChecks = 0;
    m_runFinished = false;
    m_jobs.clear();
    m_checkedRows.clear();
    m_rowsThrough.clear();
    m_shares.clear();
    m_result = {};
    // The rest runs from the event loop, so that every signal reaches a host that has returned from start().
    QTimer::singleShot(0, this, &TRemoteBatch::begin);
    return true;
}

void TRemoteBatch::begin()
{
    if (!m_running)
        return;
    m_errorLog->ResetForBatch();
    m_params.KeepFileDates = m_options.KeepDates;
    Q_EMIT busyChanged(true);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const TBatchRow &r = m_rows.at(i);
        m_shares.append(TRowShare{r.DurationMs, 0.0, false, !r.Checked});
        if (r.Checked)
            m_checkedRows << int(i);
    }
    m_result.CheckedCount = int(m_checkedRows.size());
    if (m_aborted) {
        m_result.Aborted = true;
        end();
        return;
    }
    m_ffmpeg = GetFFmpegExe(m_params);
    {
        TAppParams copy = m_params;
        m_mediaInfoDll = GetMediaInfoDll(copy);
    }
    if (m_ffmpeg.isEmpty() || !QFileInfo(m_ffmpeg).isFile()) {
        stopWith(FFmpegNotFoundText(m_strings));
        return;
    }
    if (m_checkedRows.isEmpty()) {
        stopWith(QString());
        return;
    }
    Q_EMIT started(batchState());
    if (m_options.ScriptMode == TScriptMode::smNone) {
        Q_EMIT showProgressWindow();
        Q_EMIT phaseChanged(TBatchPhase::Preparing, int(m_checkedRows.size()), int(m_logins.size()));
        m_clock.start();
        m_figuresTimer.start();
        emitFigures();
    }
    // The analyses run one after the other in a worker; the event loop goes on.
    auto promise = std::make_shared<QPromise<TAnalysed>>();
    m_analysis.setFuture(promise->future());
    promise->start();
    QStringList files;
    for (int r : std::as_const(m_checkedRows))
        files << m_rows.at(r).FileName;
    QThreadPool::globalInstance()->start([promise, files, params = m_params, ffmpeg = m_ffmpeg]() mutable {
        TAnalysed a;
        bool hung = false;
        for (const QString &f : std::as_const(files)) {
            TVideoFileInfo vfi;
            InitVideoFileInfo(vfi);
            AnalyzeWithFFmpeg(f, vfi, params);
            hung = hung || !vfi.AnalysisProblem.isEmpty();
            a.Infos << vfi;
        }
        // A tool that hung on an analysis would hang on the question too.
        a.HasLibFdkAac = !hung && FFmpegHasEncoder(ffmpeg, u"libfdk_aac"_s);
        promise->addResult(a);
        promise->finish();
    });
}

void TRemoteBatch::analysed()
{
    if (!m_running)
        return;
    if (m_aborted || m_analysis.future().resultCount() == 0) {
        m_result.Aborted = m_aborted;
        end();
        return;
    }
    const TAnalysed a = m_analysis.future().result();
    const TConversionSettings &s = m_options.Settings;
    const TEnabling en = ComputeEnabling(s);
    const bool twoPass = RunsTwoPasses(s, en);
    const bool preset = UsesSpeedPreset(s);
    const QString ext = OutputFileExtension(s);
    const QString token = QString::number(QRandomGenerator::global()->generate(), 36);
    const bool script = m_options.ScriptMode != TScriptMode::smNone;
    QSet<QString> reserved; // outputs promised to earlier jobs of this batch
    for (qsizetype k = 0; k < m_checkedRows.size(); ++k) {
        const int row = m_checkedRows.at(k);
        const QString input = m_rows.at(row).FileName;
        const TVideoFileInfo &vfi = a.Infos.at(k);
        if (!vfi.AnalysisProblem.isEmpty() && !script) {
            refuseRow(row, int(k) + 1, input, ShownFileName(input) + u": "_s + vfi.AnalysisProblem);
            continue;
        }
        TBuildContext ctx{
            s, en, vfi, m_strings, m_options.ResolutionPresets, m_options.AudioTrackNo, a.HasLibFdkAac, GetCpuCount()};
        const TPiecesOutcome built = BuildCommandPieces(ctx, true);
        for (const QString &message : built.Messages)
            Q_EMIT warning(message);
        if (built.Rejected) {
            stopWith(QString());
            return;
        }
        const QString out = PlannedOutputName(m_options, input);
        if (!m_options.OutDirIsInDir && (m_options.OutDir.isEmpty() || !QDir().mkpath(QFileInfo(out).path()))) {
            stopWith(FormatLangStr(m_strings.Main.CantCreateDirectory, m_options.OutDir));
            return;
        }
        TPlanned p;
        p.Row = row;
        p.Input = input;
        p.Output = out;
        const bool taken = QFileInfo::exists(out) || reserved.contains(out);
        if (taken && m_options.OutputExists == TOutputExistsPolicy::oeSkip) {
            ++m_result.Skipped;
            m_shares[row].Skipped = true;
            m_rowsThrough.insert(row);
            TJobState &st = m_states[row];
            st.Row = row;
            st.FileNo = int(k) + 1;
            st.Input = input;
            st.Output = out;
            st.Status = TJobStatus::Skipped;
            publish(st);
            continue;
        }
        // Overwriting applies to files from before the batch; the input itself and another job's output
        // are never replaced.
        const QString canonicalIn = QFileInfo(input).canonicalFilePath();
        const bool isInput =
            out == input || (!canonicalIn.isEmpty() && QFileInfo(out).canonicalFilePath() == canonicalIn);
        p.Overwrite =
            taken && m_options.OutputExists == TOutputExistsPolicy::oeOverwrite && !isInput && !reserved.contains(out);
        reserved.insert(out);
        if (m_params.KeepFileDates)
            p.DatesRead = GetFileDates(input, p.Dates);

        TRemoteJob job;
        job.Input = input;
        job.ReturnDir = QFileInfo(out).absolutePath();
        // Each output comes back under a plain name of its own and is moved into place once complete.
        job.ReturnName = u".halvex-remote-%1-%2%3"_s.arg(token).arg(m_jobs.size() + 1).arg(ext);
        job.Output = out;
        job.DurationSec = vfi.Duration / 1000.0;
        const QList<int> passes = twoPass ? QList<int>{1, 2} : QList<int>{0};
        for (int pass : passes) {
            const TCommandRun run =
                BuildConversionCommand(built.Pieces, RemoteInputMarker, RemoteOutputMarker, preset, pass);
            job.Commands << (QStringList{u"-nostdin"_s, u"-nostats"_s, u"-progress"_s, u"pipe:1"_s} + run.Args);
            if (pass < 2)
                p.Params = BuildConversionCommand(built.Pieces, input, out, preset, pass).Params;
        }
        p.Info = vfi;
        m_planned << p;
        m_jobs << job;
        TJobState &st = m_states[row];
        st.Row = row;
        st.FileNo = int(k) + 1;
        st.Input = input;
        st.Output = out;
        st.Passes = int(passes.size());
        st.Figures.FrameCount = vfi.VideoStreams[0].Frames;
    }
    if (script) {
        writeScript();
        return;
    }
    if (m_jobs.isEmpty()) {
        end();
        return;
    }
    Q_EMIT phaseChanged(TBatchPhase::CheckingMachines, int(m_jobs.size()), int(m_logins.size()));
    m_check.start(m_logins, RequiredEncoders(m_jobs.first().Commands), m_ffmpeg);
}

void TRemoteBatch::refuseRow(int row, int fileNo, const QString &input, const QString &reason)
{
    m_rowsThrough.insert(row);
    m_shares[row].Finished = true;
    const QString out = PlannedOutputName(m_options, input);
    const int no = m_errorLog->NextErrorNo();
    m_errorLog->AddErrorLogEntry(reason, input, out, QString(), no);
    Q_EMIT errorEntryAdded(no);
    TJobState &st = m_states[row];
    st.Row = row;
    st.FileNo = fileNo;
    st.Input = input;
    st.Output = out;
    st.Reason = reason;
    st.Status = TJobStatus::Refused;
    publish(st);
}

void TRemoteBatch::writeScript()
{
    TParallelSetup setup;
    setup.Logins = m_logins;
    setup.LocalFFmpeg = m_ffmpeg;
    setup.JobLog = u"halvex-joblog.txt"_s;
    setup.Retries = int(qMin<qsizetype>(m_logins.size(), 3));
    setup.StallSeconds = m_options.StallTimeoutSec;
    QString error;
    const QByteArray bytes = BuildParallelScript(setup, m_jobs, &error);
    QSaveFile f(m_options.ScriptFile);
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        stopWith(error.isEmpty() ? u"cannot write \"%1\": %2"_s.arg(m_options.ScriptFile, f.errorString()) : error);
        return;
    }
    QFile::setPermissions(m_options.ScriptFile, QFile::permissions(m_options.ScriptFile) | QFile::ExeOwner);
    for (const TPlanned &p : std::as_const(m_planned)) {
        m_rowsThrough.insert(p.Row);
        TJobState &st = m_states[p.Row];
        st.Status = TJobStatus::Done;
        publish(st);
    }
    end();
}

void TRemoteBatch::checked(const QList<TMachineStatus> &statuses)
{
    if (!m_running)
        return;
    QList<TSshLogin> usable;
    QStringList reasons;
    for (const TMachineStatus &s : statuses) {
        if (s.Usable)
            usable << s.Login;
        else
            reasons << u"%1: %2"_s.arg(s.Login.DisplayName(), s.Reason);
    }
    if (m_aborted) {
        onRunFinished(true);
        return;
    }
    for (const QString &r : std::as_const(reasons))
        addNote(u"Machine left out of the batch (%1)"_s.arg(r), true);
    if (usable.isEmpty()) {
        stopWith(u"No machine can convert this batch."_s);
        return;
    }
    TParallelSetup setup;
    setup.Logins = usable;
    setup.LocalFFmpeg = m_ffmpeg;
    // A job whose machine drops out, or whose encoder goes silent, is tried again elsewhere; one try per
    // machine at most.
    setup.Retries = int(qMin<qsizetype>(usable.size(), 3));
    setup.StallSeconds = m_options.StallTimeoutSec;
    if (!m_runner.start(m_jobs, setup))
        return; // failed() has ended the batch
    m_runStarted = true;
    for (const TPlanned &p : std::as_const(m_planned)) {
        TJobState &st = m_states[p.Row];
        st.Status = TJobStatus::Converting;
        st.Pass = 1;
        st.Started = true;
        publish(st);
    }
    Q_EMIT phaseChanged(TBatchPhase::Converting, int(m_planned.size()), int(usable.size()));
}

void TRemoteBatch::onJobFinished(int job, const TRemoteJobResult &r)
{
    const TPlanned p = m_planned.at(job);
    TJobState &st = m_states[p.Row];
    if (st.Figures.Machine.isEmpty())
        st.Figures.Machine = r.Host == ":"_L1 ? u"this machine"_s : r.Host;
    if (!r.Ok) {
        const TJobStatus failed = r.ExitValue == RemoteStalledExitCode ? TJobStatus::Stalled : TJobStatus::Failed;
        finishJob(job, r, m_aborted && r.ExitValue != 0 ? TJobStatus::Aborted : failed, QString());
        return;
    }
    // The output is opened and measured before it counts, as on this machine; in a worker, while the other
    // machines go on.
    st.Status = TJobStatus::Checking;
    publish(st);
    ++m_pendingChecks;
    auto *watcher = new QFutureWatcher<TOutputCheck>(this);
    connect(watcher, &QFutureWatcher<TOutputCheck>::finished, this, [this, watcher, job, r] {
        watcher->deleteLater();
        --m_pendingChecks;
        const TOutputCheck check = watcher->future().resultCount() > 0 ? watcher->future().result() : TOutputCheck{};
        finishJob(job, r, check.Ok ? TJobStatus::Done : TJobStatus::Unusable, check.Reason);
        if (m_pendingChecks == 0 && m_runFinished)
            end();
    });
    watcher->setFuture(QtConcurrent::run([file = r.OutputFile, info = p.Info, settings = m_options.Settings,
                                          ffmpeg = m_ffmpeg, library = m_mediaInfoDll] {
        TVideoFileInfo out;
        const bool analysed = AnalyzeOutput(file, ffmpeg, library, out);
        return CheckConvertedOutput(info, analysed, out, settings);
    }));
}

void TRemoteBatch::finishJob(int job, const TRemoteJobResult &r, TJobStatus status, const QString &reason)
{
    const TPlanned &p = m_planned.at(job);
    m_rowsThrough.insert(p.Row);
    m_shares[p.Row].Finished = true;
    TJobState &st = m_states[p.Row];
    QString written = p.Output;
    QString failure = reason;
    if (status == TJobStatus::Done) {
        const TPlaceResult placed = PlaceOutput(r.OutputFile, p.Output, p.Overwrite);
        if (placed.Ok) {
            written = placed.FinalName;
            status = placed.Renamed ? TJobStatus::Renamed : p.Overwrite ? TJobStatus::Overwritten : TJobStatus::Done;
            if (p.DatesRead)
                SetFileDates(written, p.Dates);
        } else {
            status = TJobStatus::Failed;
            failure = u"Cannot move the finished file to \""_s + p.Output + u"\": "_s + placed.Error;
        }
    }
    DeleteFileForced(r.OutputFile); // a partial, unusable or unplaced output never stays
    if (IsOkStatus(status)) {
        ++m_result.Converted;
        st.Figures.Percent = st.Figures.PassPercent = 100;
    } else if (status != TJobStatus::Aborted) {
        if (status == TJobStatus::Unusable)
            ++m_result.Unusable;
        QStringList output = r.Output;
        FilterEncoderOutput(output);
        QString details = u"ExitCode: "_s + QString::number(r.ExitValue);
        if (!failure.isEmpty())
            details += (status == TJobStatus::Unusable ? u"\nUnusable output: "_s : u"\n"_s) + failure;
        if (!r.Host.isEmpty())
            details += u"\nMachine: "_s + st.Figures.Machine;
        if (!output.isEmpty())
            details += u'\n' + output.join(u'\n');
        const int no = m_errorLog->NextErrorNo();
        m_errorLog->AddErrorLogEntry(details, p.Input, p.Output, p.Params, no);
        Q_EMIT errorEntryAdded(no);
        // The row's words stay "Error": the exit code is in the log.
        st.Reason = failure.isEmpty() ? u"exit code %1"_s.arg(r.ExitValue) : failure;
        st.ExitCode = 0;
        if (status == TJobStatus::Stalled) {
            ++m_result.Stalled;
            st.StallSeconds = m_options.StallTimeoutSec;
        }
    }
    st.Output = written;
    st.Status = status;
    publish(st);
    emitFigures();
}

void TRemoteBatch::onRunFinished(bool aborted)
{
    m_result.Aborted = aborted || m_aborted;
    m_runFinished = true;
    if (m_pendingChecks == 0)
        end();
}

void TRemoteBatch::abort()
{
    if (!m_running || m_aborted)
        return;
    m_aborted = true;
    if (m_runner.isRunning()) {
        m_runner.abort();
    } else if (m_check.isRunning()) {
        m_check.cancel();
        m_result.Aborted = true;
        end();
    }
    // During the analysis the batch ends when the worker is back.
}

void TRemoteBatch::stopWith(const QString &text)
{
    if (!text.isEmpty())
        Q_EMIT warning(text);
    m_result.Stopped = true;
    end();
}

void TRemoteBatch::addNote(const QString &text, bool announce)
{
    Q_EMIT note(text, announce);
}

void TRemoteBatch::publish(TJobState &job)
{
    job.AudioOnly = false;
    const QString before = m_rowTexts.value(job.Row);
    Q_EMIT jobChanged(job);
    const QString text = JobStatusText(job, m_strings.Main);
    if (m_options.ScriptMode == TScriptMode::smNone && !text.isEmpty() && text != before) {
        m_rowTexts.insert(job.Row, text);
        Q_EMIT rowStatus(job.Row, text);
    }
}

TBatchState TRemoteBatch::batchState() const
{
    TBatchState b;
    b.Remote = true;
    b.Script = m_options.ScriptMode != TScriptMode::smNone;
    const int checked = int(m_checkedRows.size());
    b.CheckedCount = checked;
    b.Slots = qMax(1, checked);
    b.FileNo = qMin(int(m_rowsThrough.size()) + 1, checked);
    b.ElapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    const TBatchFigures f = ComputeBatchFigures(m_shares, b.ElapsedMs);
    b.Percent = f.Percent;
    b.LeftMs = f.LeftMs;
    b.Converted = m_result.Converted;
    b.Skipped = m_result.Skipped;
    b.Failed = m_errorLog->ErrorCount();
    return b;
}

void TRemoteBatch::emitFigures()
{
    if (!m_running || m_options.ScriptMode != TScriptMode::smNone || !m_clock.isValid())
        return;
    Q_EMIT batchChanged(batchState());
}

void TRemoteBatch::end()
{
    if (!m_running)
        return;
    // Rows that a run took on and never reported back (parallel failed) are not left "converting".
    if (m_runStarted) {
        for (const TPlanned &p : std::as_const(m_planned)) {
            if (m_rowsThrough.contains(p.Row))
                continue;
            m_rowsThrough.insert(p.Row);
            TJobState &st = m_states[p.Row];
            st.Status = m_aborted ? TJobStatus::Aborted : TJobStatus::Failed;
            if (!m_aborted)
                st.Reason = u"the job did not come back"_s;
            publish(st);
        }
    }
    emitFigures();
    const TBatchState last = batchState();
    m_figuresTimer.stop();
    m_clock.invalidate();
    m_running = false;
    m_result.Aborted = m_result.Aborted || m_aborted;
    m_result.Errors = m_errorLog->ErrorCount();
    m_result.Finished = true;
    Q_EMIT busyChanged(false);
    Q_EMIT finished(m_result, last);
}
