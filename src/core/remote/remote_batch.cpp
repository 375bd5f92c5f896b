/*
 * Converts the checked rows of a batch on SSH machines through GNU parallel, or writes the batch
 * as a parallel shell script. Control runs through the event loop: start() resets the state, and
 * begin() analyses the files in a worker. analysed() plans each row as skipped, refused, a
 * whole-file job or a chunked file. cut() and cutDone() cut chunked files in a worker and turn
 * their chunks into jobs, and the machine check leads to checked(), which starts the runner on the
 * usable machines. Runner signals carry job indices that m_jobRefs maps to a planned file and a
 * chunk (-1 for a whole file). Finished outputs and chunk joins are checked in workers counted by
 * m_pendingChecks, and end() runs once the run is over and that count is zero.
 */
#include "core/remote/remote_batch.h"

#include "core/conversion/batch_figures.h"
#include "core/conversion/chunked_encode.h"
#include "core/conversion/command_pieces.h"
#include "core/conversion/conversion_job.h"
#include "core/conversion/encoder_output.h"
#include "core/media/file_analysis.h"
#include "core/process/console_line_splitter.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"
#include "core/support/child_process.h"
#include "core/support/input_file.h"
#include "core/support/output_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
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
    // Every status goes to the host; a usable machine also gets an unannounced note.
    connect(&m_check, &TMachineCheck::machineChecked, this, [this](int, const TMachineStatus &s) {
        Q_EMIT machineChecked(s);
        if (s.Usable)
            addNote(u"Machine ready: %1"_s.arg(s.Login.DisplayName()), false);
    });
    connect(&m_check, &TMachineCheck::finished, this, &TRemoteBatch::checked);
    connect(&m_cutting, &QFutureWatcher<QList<QList<TChunk>>>::finished, this, &TRemoteBatch::cutDone);
    // For a chunk, reports are ignored once the file is through or the chunk is Done, so a late
    // line from a retried run cannot move it back. For a whole file, the percent also becomes the
    // row's done share, e.g. 40 gives 0.4.
    connect(&m_runner, &TRemoteRunner::jobProgress, this, [this](int job, int percent) {
        const TJobRef ref = m_jobRefs.at(job);
        TPlanned &p = m_planned[ref.Planned];
        TJobState &st = m_states[p.Row];
        if (ref.Chunk >= 0) {
            if (!p.Through && p.Chunks.at(ref.Chunk).Status != TChunkStatus::Done) {
                p.Chunks[ref.Chunk].Percent = percent;
                chunkProgressed(p, st);
            }
            return;
        }
        m_shares[p.Row].Done = percent / 100.0;
        st.Figures.PassPercent = percent;
        st.Figures.Percent = percent;
        Q_EMIT rowProgress(p.Row, percent);
        publish(st);
        emitFigures();
    });
    connect(&m_runner, &TRemoteRunner::jobSpeed, this, [this](int job, const QString &speed) {
        const TJobRef ref = m_jobRefs.at(job);
        TPlanned &p = m_planned[ref.Planned];
        TJobState &st = m_states[p.Row];
        const double x = SpeedFactor(speed);
        if (ref.Chunk >= 0) {
            // The file moves at its running chunks' speeds together.
            p.ChunkSpeeds[ref.Chunk] = x > 0 ? x : -1;
            double sum = 0;
            for (int i = 0; i < p.Chunks.size(); ++i) {
                if (p.Chunks.at(i).Status == TChunkStatus::Running && p.ChunkSpeeds.at(i) > 0)
                    sum += p.ChunkSpeeds.at(i);
            }
            st.Figures.Speed = sum > 0 ? sum : -1;
            st.Figures.SpeedText = sum > 0 ? QString::number(sum, 'f', 2) + u'x' : QString();
            publish(st);
            return;
        }
        st.Figures.SpeedText = speed;
        st.Figures.Speed = x > 0 ? x : -1;
        // What is left of the file at the speed it converts now.
        const double seconds = p.Info.Duration / 1000.0;
        if (st.Figures.Speed > 0 && seconds > 0)
            st.Figures.TimeLeftMs = qint64(seconds * (1.0 - st.Figures.Percent / 100.0) / st.Figures.Speed * 1000.0);
        publish(st);
    });
    connect(&m_runner, &TRemoteRunner::jobMachine, this, [this](int job, const QString &machine) {
        const TJobRef ref = m_jobRefs.at(job);
        TPlanned &p = m_planned[ref.Planned];
        TJobState &st = m_states[p.Row];
        if (ref.Chunk >= 0) {
            // Each time a machine takes the chunk it counts as a try, so a retry elsewhere raises
            // Tries again.
            if (p.Chunks.at(ref.Chunk).Status != TChunkStatus::Done) {
                p.Chunks[ref.Chunk].Machine = machine;
                p.Chunks[ref.Chunk].Status = TChunkStatus::Running;
                ++p.Chunks[ref.Chunk].Tries;
                chunkProgressed(p, st);
            }
            return;
        }
        st.Figures.Machine = machine;
        publish(st);
    });
    connect(&m_runner, &TRemoteRunner::jobFinished, this, &TRemoteBatch::onJobFinished);
    connect(&m_runner, &TRemoteRunner::finished, this, &TRemoteBatch::onRunFinished);
    connect(&m_runner, &TRemoteRunner::failed, this, [this](const QString &e) { stopWith(e); });
    connect(&m_runner, &TRemoteRunner::message, this, [this](const QString &line) { addNote(line, true); });
    // The batch figures are also sent once a second, so elapsed time and time left move between
    // job reports.
    m_figuresTimer.setInterval(1000);
    connect(&m_figuresTimer, &QTimer::timeout, this, &TRemoteBatch::emitFigures);
}

TRemoteBatch::~TRemoteBatch()
{
    // Disconnecting first keeps a worker that finishes now from calling analysed() or cutDone() on
    // an object being destroyed; the waits keep both workers from outliving the batch.
    m_analysis.disconnect(this);
    m_analysis.waitForFinished();
    m_cutting.disconnect(this);
    m_cutting.waitForFinished();
}

bool TRemoteBatch::start(const QList<TBatchRow> &rows, const TBatchOptions &options, const QList<TSshLogin> &logins)
{
    // The logins are stored only when a start is possible; the two-argument start() reuses the
    // last logins given.
    if (m_running)
        return false;
    m_logins = logins;
    return start(rows, options);
}

bool TRemoteBatch::start(const QList<TBatchRow> &rows, const TBatchOptions &options)
{
    if (m_running)
        return false;
    // Set at once, so a second start() is refused even before begin() has run.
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
    m_jobRefs.clear();
    m_joins.clear();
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
    // An end() that ran between start() and this call has already cleared m_running.
    if (!m_running)
        return;
    m_errorLog->ResetForBatch();
    m_params.KeepFileDates = m_options.KeepDates;
    Q_EMIT busyChanged(true);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const TBatchRow &r = m_rows.at(i);
        // m_shares gets one entry per row, checked or not, so it is indexed by row number like
        // m_states.
        m_shares.append(TRowShare{r.DurationMs, 0.0, false, !r.Checked});
        if (r.Checked)
            m_checkedRows << int(i);
    }
    m_result.CheckedCount = int(m_checkedRows.size());
    // An abort() that arrived before this point ends the batch here, marked aborted.
    if (m_aborted) {
        m_result.Aborted = true;
        end();
        return;
    }
    m_ffmpeg = GetFFmpegExe(m_params);
    {
        // GetMediaInfoDll is given a copy, so whatever it does with the parameters does not reach
        // m_params.
        TAppParams copy = m_params;
        m_mediaInfoDll = GetMediaInfoDll(copy);
    }
    if (m_ffmpeg.isEmpty() || !QFileInfo(m_ffmpeg).isFile()) {
        stopWith(FFmpegNotFoundText(m_strings));
        return;
    }
    // Nothing checked: the batch stops without a message.
    if (m_checkedRows.isEmpty()) {
        stopWith(QString());
        return;
    }
    Q_EMIT started(batchState());
    // In script mode no progress window, clock or timer is started; emitFigures() then stays
    // silent because the clock is invalid.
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
    // The worker gets copies of the parameters, ffmpeg path and file names, not members of the
    // batch.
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
        // The one result is what analysed() reads; a worker that never adds it leaves resultCount
        // at 0.
        promise->addResult(a);
        promise->finish();
    });
}

void TRemoteBatch::analysed()
{
    if (!m_running)
        return;
    // Without a result the batch ends, marked aborted only if an abort was asked for.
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
    // The random token, in base 36, names this run's temporary outputs, chunk folders and remote
    // job folders, so that runs do not meet.
    m_token = QString::number(QRandomGenerator::global()->generate(), 36);
    const bool script = m_options.ScriptMode != TScriptMode::smNone;
    QSet<QString> reserved; // outputs promised to earlier jobs of this batch
    for (qsizetype k = 0; k < m_checkedRows.size(); ++k) {
        const int row = m_checkedRows.at(k);
        const QString input = m_rows.at(row).FileName;
        const TVideoFileInfo &vfi = a.Infos.at(k);
        // In script mode a file whose analysis reported a problem is still written into the
        // script.
        if (!vfi.AnalysisProblem.isEmpty() && !script) {
            refuseRow(row, int(k) + 1, input, ShownFileName(input) + u": "_s + vfi.AnalysisProblem);
            continue;
        }
        TBuildContext ctx{
            s, en, vfi, m_strings, m_options.ResolutionPresets, m_options.AudioTrackNo, a.HasLibFdkAac, GetCpuCount()};
        const TPiecesOutcome built = BuildCommandPieces(ctx, true);
        for (const QString &message : built.Messages)
            Q_EMIT warning(message);
        // A rejected set of pieces stops the whole batch, not only this row.
        if (built.Rejected) {
            stopWith(QString());
            return;
        }
        const QString out = PlannedOutputName(m_options, input);
        // When outputs do not go beside their inputs, the output folder must be set and creatable.
        if (!m_options.OutDirIsInDir && (m_options.OutDir.isEmpty() || !QDir().mkpath(QFileInfo(out).path()))) {
            stopWith(FormatLangStr(m_strings.Main.CantCreateDirectory, m_options.OutDir));
            return;
        }
        TPlanned p;
        p.Row = row;
        p.Input = input;
        p.Output = out;
        // An output promised to an earlier job of this batch counts as taken, like a file already
        // on disk.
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
        // The canonical path resolves links, and it is empty when the file is missing, so only
        // existing files are compared that way.
        const bool isInput =
            out == input || (!canonicalIn.isEmpty() && QFileInfo(out).canonicalFilePath() == canonicalIn);
        p.Overwrite =
            taken && m_options.OutputExists == TOutputExistsPolicy::oeOverwrite && !isInput && !reserved.contains(out);
        reserved.insert(out);
        if (m_params.KeepFileDates)
            p.DatesRead = GetFileDates(input, p.Dates);

        const QList<int> passes = twoPass ? QList<int>{1, 2} : QList<int>{0};
        // p.Params keeps the command of pass 1 (or of the only pass) for the error log; pass 2 is
        // not built here.
        for (int pass : passes) {
            if (pass < 2)
                p.Params = BuildConversionCommand(built.Pieces, input, out, preset, pass).Params;
        }
        p.Info = vfi;
        p.Pieces = built.Pieces;
        QString whyWhole;
        // Chunks need chunking to apply to these settings and a video map to cut along.
        const bool chunks = ChunksApply(s, en, vfi.Duration, built.Pieces.AddParams, &whyWhole) &&
                            !PiecesVideoMap(built.Pieces).isEmpty();
        // A script runs every file whole: its cuts would have to be made before it runs. Said, so that
        // nobody waits for chunks that will not come.
        p.Chunked = chunks && !script;
        if (chunks && script)
            addNote(ShownFileName(input) + u": written whole, not in chunks: a GNU parallel script converts "
                                           u"each file whole."_s,
                    true);
        else if (!whyWhole.isEmpty())
            addNote(ShownFileName(input) + u": "_s + whyWhole, false);
        // The chunk folder sits beside the output and is named by the token and the file's number
        // k + 1.
        if (p.Chunked)
            p.WorkDir = QFileInfo(out).absolutePath() + u"/.halvex-remote-%1-%2.chunks"_s.arg(m_token).arg(k + 1);
        m_planned << p;
        // Whole files become jobs now and chunked ones after cutting. m_jobRefs and m_jobs always
        // grow together, so job index i in the runner's signals is m_jobRefs[i].
        if (!p.Chunked) {
            m_jobRefs.append({int(m_planned.size()) - 1, -1});
            m_jobs << wholeJob(p, m_token);
        }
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
    cut();
}

TRemoteJob TRemoteBatch::wholeJob(const TPlanned &p, const QString &token) const
{
    const TConversionSettings &s = m_options.Settings;
    const TEnabling en = ComputeEnabling(s);
    const bool twoPass = RunsTwoPasses(s, en);
    const bool preset = UsesSpeedPreset(s);
    TRemoteJob job;
    job.Input = p.Input;
    // The output comes back into the final output's folder, so moving it into place is a rename
    // within one folder.
    job.ReturnDir = QFileInfo(p.Output).absolutePath();
    // Each output comes back under a plain name of its own and is moved into place once complete.
    job.ReturnName = u".halvex-remote-%1-%2%3"_s.arg(token).arg(m_jobs.size() + 1).arg(OutputFileExtension(s));
    job.Output = p.Output;
    job.DurationSec = p.Info.Duration / 1000.0;
    const QList<int> passes = twoPass ? QList<int>{1, 2} : QList<int>{0};
    for (int pass : passes) {
        const TCommandRun run = BuildConversionCommand(p.Pieces, RemoteInputMarker, RemoteOutputMarker, preset, pass);
        // The paths are left as markers for RemoteRunScript to fill in. -progress to pipe:1 sends
        // the key=value lines to stdout, which the watchdog reads as a sign of life and the runner
        // reads as progress. Two passes give two runs.
        job.Commands << (QStringList{u"-nostdin"_s, u"-nostats"_s, u"-progress"_s, u"pipe:1"_s} + run.Args);
    }
    return job;
}

void TRemoteBatch::cut()
{
    // Files in chunks are cut here, in a worker, so that each machine receives only its chunks.
    struct TCutJob {
        QString Input, VideoMap, WorkDir;
    };
    QList<TCutJob> cuts;
    for (const TPlanned &p : std::as_const(m_planned)) {
        if (p.Chunked)
            cuts.append({p.Input, PiecesVideoMap(p.Pieces), p.WorkDir});
    }
    // Without chunked files the batch goes straight to the machine check.
    if (cuts.isEmpty()) {
        checkMachines();
        return;
    }
    // The worker gets copies only and returns one plan per chunked file, in m_planned order;
    // cutDone() relies on that order.
    m_cutting.setFuture(QtConcurrent::run([cuts, ffmpeg = m_ffmpeg, seconds = m_options.Settings.Mp4.ChunkSeconds] {
        QList<QList<TChunk>> plans;
        for (const TCutJob &c : cuts)
            plans << CutIntoChunksNow(ffmpeg, c.Input, c.VideoMap, seconds, c.WorkDir);
        return plans;
    }));
}

void TRemoteBatch::cutDone()
{
    if (!m_running)
        return;
    const QList<QList<TChunk>> plans =
        m_cutting.future().resultCount() > 0 ? m_cutting.future().result() : QList<QList<TChunk>>();
    qsizetype next = 0;
    for (int i = 0; i < m_planned.size(); ++i) {
        TPlanned &p = m_planned[i];
        if (!p.Chunked)
            continue;
        p.Plan = plans.value(next++);
        // An aborted batch does not make chunk jobs; its chunk folders are removed here.
        if (p.Plan.isEmpty() || m_aborted) {
            // Not worth cutting, or it could not be cut: the whole file goes to a machine.
            p.Chunked = false;
            QDir(p.WorkDir).removeRecursively();
            if (!m_aborted)
                addNote(ShownFileName(p.Input) + u": converted whole, not in chunks: it could not be cut."_s, false);
            m_jobRefs.append({i, -1});
            m_jobs << wholeJob(p, m_token);
            continue;
        }
        // Chunk states are sized to the plan, and speeds start at -1, unknown.
        p.Chunks = QList<TChunkState>(p.Plan.size());
        p.ChunkSpeeds = QList<double>(p.Plan.size(), -1);
        const QString suffix = QFileInfo(p.Output).suffix();
        for (int c = 0; c < p.Plan.size(); ++c) {
            TRemoteJob job;
            // A chunk comes back into the file's chunk folder under its final chunk name, so
            // Output is where it already arrives and nothing is moved.
            job.Input = ChunkSourceName(ChunkSourcePattern(p.WorkDir), c);
            job.ReturnDir = p.WorkDir;
            job.ReturnName = ChunkOutputName(c, suffix);
            job.Output = p.WorkDir + u'/' + job.ReturnName;
            job.DurationSec = p.Plan.at(c).DurationSeconds;
            job.Commands << (QStringList{u"-nostdin"_s, u"-nostats"_s, u"-progress"_s, u"pipe:1"_s} +
                             ChunkEncodeArgs(p.Pieces, RemoteInputMarker, RemoteOutputMarker, QString()));
            m_jobRefs.append({i, c});
            m_jobs << job;
        }
        TJobState &st = m_states[p.Row];
        st.Chunks = p.Chunks;
        publish(st);
    }
    if (m_aborted) {
        m_result.Aborted = true;
        end();
        return;
    }
    checkMachines();
}

void TRemoteBatch::checkMachines()
{
    // Every row was skipped or refused, or none needs a machine: the batch ends without a check.
    if (m_jobs.isEmpty()) {
        end();
        return;
    }
    Q_EMIT phaseChanged(TBatchPhase::CheckingMachines, int(m_jobs.size()), int(m_logins.size()));
    // The required encoders are read from the first job's runs.
    m_check.start(m_logins, RequiredEncoders(m_jobs.first().Commands), m_ffmpeg);
}

void TRemoteBatch::refuseRow(int row, int fileNo, const QString &input, const QString &reason)
{
    // A refused row counts as through, so the file number and batch figures move past it.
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
    // A relative job log name: it is written in the folder where the script is run.
    setup.JobLog = u"halvex-joblog.txt"_s;
    // Example: two logins give 2 tries per job and five logins give 3.
    setup.Retries = int(qMin<qsizetype>(m_logins.size(), 3));
    setup.StallSeconds = m_options.StallTimeoutSec;
    QString error;
    const QByteArray bytes = BuildParallelScript(setup, m_jobs, &error);
    QSaveFile f(m_options.ScriptFile);
    // Empty bytes mean BuildParallelScript refused a job; its message is shown rather than the
    // file's error. QSaveFile replaces the script only when the whole text is written.
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        stopWith(error.isEmpty() ? u"cannot write \"%1\": %2"_s.arg(m_options.ScriptFile, f.errorString()) : error);
        return;
    }
    // Owner-executable, so the script can be started directly.
    QFile::setPermissions(m_options.ScriptFile, QFile::permissions(m_options.ScriptFile) | QFile::ExeOwner);
    // Rows written into the script count as done.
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
    // An abort during the check ends the batch through onRunFinished(), which calls end() when no
    // join or output check is out.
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
    // Every planned row, whole or chunked, shows as converting from the first pass.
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
    const TJobRef ref = m_jobRefs.at(job);
    if (ref.Chunk >= 0) {
        chunkFinished(ref, r);
        return;
    }
    // A copy, since finishJob() and checkOutput() look the entry up again by index.
    const TPlanned p = m_planned.at(ref.Planned);
    TJobState &st = m_states[p.Row];
    if (st.Figures.Machine.isEmpty())
        st.Figures.Machine = r.Host == ":"_L1 ? u"this machine"_s : r.Host;
    if (!r.Ok) {
        // The watchdog's exit code RemoteStalledExitCode marks a stalled encoder; any other
        // failure is Failed.
        const TJobStatus failed = r.ExitValue == RemoteStalledExitCode ? TJobStatus::Stalled : TJobStatus::Failed;
        // While aborting, a job that ended with a non-zero value counts as aborted, not failed.
        finishJob(ref.Planned, r, m_aborted && r.ExitValue != 0 ? TJobStatus::Aborted : failed, QString());
        return;
    }
    checkOutput(ref.Planned, r);
}

void TRemoteBatch::chunkProgressed(TPlanned &p, TJobState &st)
{
    // Each chunk weighs by its duration, and the total is scaled to 95. Example: a 60 s chunk at
    // 100% and a 40 s chunk at 50% give 80 of 100 s, i.e. 76%.
    double done = 0;
    double total = 0;
    for (int i = 0; i < p.Plan.size(); ++i) {
        total += p.Plan.at(i).DurationSeconds;
        done += p.Plan.at(i).DurationSeconds * p.Chunks.at(i).Percent / 100.0;
    }
    // The join (the audio's encoding) is the last twentieth.
    const int percent = total > 0 ? int(done / total * 95.0) : 0;
    st.Chunks = p.Chunks;
    // Several machines work on a chunked file, so no single machine is shown for it.
    st.Figures.Machine.clear();
    // Progress and figures are sent only when the whole-number percent changes.
    if (percent != st.Figures.Percent) {
        st.Figures.Percent = st.Figures.PassPercent = percent;
        m_shares[p.Row].Done = percent / 100.0;
        Q_EMIT rowProgress(p.Row, percent);
        emitFigures();
    }
    publish(st);
}

void TRemoteBatch::chunkFinished(const TJobRef &ref, const TRemoteJobResult &r)
{
    TPlanned &p = m_planned[ref.Planned];
    TJobState &st = m_states[p.Row];
    // The file is already through, e.g. after another chunk failed, so this chunk's output is only
    // deleted.
    if (p.Through) {
        DeleteFileForced(r.OutputFile);
        return;
    }
    TChunkState &c = p.Chunks[ref.Chunk];
    c.Machine = r.Host == ":"_L1 ? u"this machine"_s : r.Host;
    if (!r.Ok) {
        // GNU parallel has already run it again elsewhere: the file fails.
        c.Status = TChunkStatus::Failed;
        st.Chunks = p.Chunks;
        TRemoteJobResult failed = r;
        // The failing chunk's number is put before its encoder output in the error log.
        failed.Output.prepend(u"Chunk %1 of %2 failed."_s.arg(ref.Chunk + 1).arg(p.Chunks.size()));
        const TJobStatus status = r.ExitValue == RemoteStalledExitCode ? TJobStatus::Stalled : TJobStatus::Failed;
        finishJob(ref.Planned, failed, m_aborted && r.ExitValue != 0 ? TJobStatus::Aborted : status, QString());
        return;
    }
    c.Status = TChunkStatus::Done;
    c.Percent = 100;
    // The chunk's source is not needed once its encoded chunk has come back.
    QFile::remove(ChunkSourceName(ChunkSourcePattern(p.WorkDir), ref.Chunk));
    chunkProgressed(p, st);
    // The join starts only when every chunk of the file is Done.
    if (std::all_of(p.Chunks.begin(), p.Chunks.end(),
                    [](const TChunkState &s) { return s.Status == TChunkStatus::Done; }))
        startJoin(ref.Planned);
}

void TRemoteBatch::startJoin(int planned)
{
    TPlanned &p = m_planned[planned];
    TJobState &st = m_states[p.Row];
    st.Joining = true;
    publish(st);
    const QString suffix = QFileInfo(p.Output).suffix();
    QStringList names;
    for (int i = 0; i < p.Chunks.size(); ++i)
        names << ChunkOutputName(i, suffix);
    // The concat list goes into the chunk folder, which is removed when the file finishes.
    const QString list = p.WorkDir + u"/chunks.ffconcat"_s;
    TRemoteJobResult r;
    // The joined file is written beside the final output, named by the token and the file's number
    // planned + 1, before it is checked and placed.
    r.OutputFile = QFileInfo(p.Output).absolutePath() +
                   u"/.halvex-remote-%1-join-%2.%3"_s.arg(m_token).arg(planned + 1).arg(QFileInfo(p.Output).suffix());
    QSaveFile f(list);
    if (!f.open(QIODevice::WriteOnly) || f.write(ChunkListText(names, p.Plan)) < 0 || !f.commit()) {
        r.Output << u"Cannot write \""_s + list + u"\": "_s + f.errorString();
        finishJob(planned, r, TJobStatus::Failed, QString());
        return;
    }
    // The join runs here, beside the other machines' chunks of other files; the batch ends after it.
    ++m_pendingChecks;
    auto *join = new TLocalJobRunner(this);
    m_joins << join;
    // The console lines are shared with the done handler, which uses them as the error output of a
    // failed join.
    auto console = std::make_shared<QStringList>();
    connect(join, &TJobRunner::consoleText, this, [console](const QString &text, bool newEntry) {
        ConsoleLineSplitter::apply(*console, {text, newEntry});
    });
    // The join succeeds only on exit code 0 with a non-empty output; after an abort, even a good
    // join is finished as aborted. The last join or check to finish after the run has ended calls
    // end().
    const auto done = [this, join, planned, joined = r, console](int exitCode) {
        m_joins.removeOne(join);
        join->deleteLater();
        --m_pendingChecks;
        m_states[m_planned.at(planned).Row].Joining = false;
        TRemoteJobResult result = joined;
        result.ExitValue = exitCode;
        result.Ok = exitCode == 0 && QFileInfo(result.OutputFile).size() > 0;
        if (result.Ok && !m_aborted) {
            checkOutput(planned, result);
        } else {
            result.Output = *console;
            finishJob(planned, result, m_aborted ? TJobStatus::Aborted : TJobStatus::Failed, QString());
        }
        if (m_pendingChecks == 0 && m_runFinished)
            end();
    };
    connect(join, &TJobRunner::finished, this, [done](quint32 exitCode) { done(int(exitCode)); });
    // A join that cannot start ends like one that exits with -1, its message kept as output.
    connect(join, &TJobRunner::failedToStart, this, [done, console](const QString &message) {
        *console << message;
        done(-1);
    });
    // The join also reads the original input and starts at the first chunk's video start.
    join->start(m_ffmpeg, ChunkJoinArgs(p.Pieces, p.Input, list, r.OutputFile, p.Plan.first().VideoStartSeconds),
                QString());
}

void TRemoteBatch::checkOutput(int planned, const TRemoteJobResult &r)
{
    const TPlanned &p = m_planned.at(planned);
    TJobState &st = m_states[p.Row];
    // The output is opened and measured before it counts, as on this machine; in a worker, while the other
    // machines go on.
    st.Status = TJobStatus::Checking;
    publish(st);
    // Balanced by the decrement in the handler, so end() waits for this check.
    ++m_pendingChecks;
    auto *watcher = new QFutureWatcher<TOutputCheck>(this);
    connect(watcher, &QFutureWatcher<TOutputCheck>::finished, this, [this, watcher, planned, r] {
        watcher->deleteLater();
        --m_pendingChecks;
        // Without a result, a default TOutputCheck decides the status.
        const TOutputCheck check = watcher->future().resultCount() > 0 ? watcher->future().result() : TOutputCheck{};
        finishJob(planned, r, check.Ok ? TJobStatus::Done : TJobStatus::Unusable, check.Reason);
        if (m_pendingChecks == 0 && m_runFinished)
            end();
    });
    // The worker gets copies of the file name, analysis, settings and tool paths, not members of
    // the batch.
    watcher->setFuture(QtConcurrent::run([file = r.OutputFile, info = p.Info, settings = m_options.Settings,
                                          ffmpeg = m_ffmpeg, library = m_mediaInfoDll] {
        TVideoFileInfo out;
        const bool analysed = AnalyzeOutput(file, ffmpeg, library, out);
        return CheckConvertedOutput(info, analysed, out, settings);
    }));
}

void TRemoteBatch::finishJob(int planned, const TRemoteJobResult &r, TJobStatus status, const QString &reason)
{
    TPlanned &p = m_planned[planned];
    // Marked before anything else, so later chunk results of this file are only deleted.
    p.Through = true;
    if (p.Chunked)
        QDir(p.WorkDir).removeRecursively();
    m_rowsThrough.insert(p.Row);
    m_shares[p.Row].Finished = true;
    TJobState &st = m_states[p.Row];
    QString written = p.Output;
    QString failure = reason;
    if (status == TJobStatus::Done) {
        // Only a checked output is placed; the status then tells whether it kept the planned name,
        // was renamed, or replaced an existing file.
        const TPlaceResult placed = PlaceOutput(r.OutputFile, p.Output, p.Overwrite);
        if (placed.Ok) {
            written = placed.FinalName;
            status = placed.Renamed ? TJobStatus::Renamed : p.Overwrite ? TJobStatus::Overwritten : TJobStatus::Done;
            if (p.DatesRead)
                SetFileDates(written, p.Dates);
        } else {
            // An output that could not be placed turns the job into a failure with the reason.
            status = TJobStatus::Failed;
            failure = u"Cannot move the finished file to \""_s + p.Output + u"\": "_s + placed.Error;
        }
    }
    DeleteFileForced(r.OutputFile); // a partial, unusable or unplaced output never stays
    // Aborted jobs neither count as converted nor get an error log entry.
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
        // The stall time is kept on the row so its status can say how long the encoder was silent.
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
    // An abort asked for here counts even when the runner reports a normal end.
    m_result.Aborted = aborted || m_aborted;
    m_runFinished = true;
    // Otherwise the last join or output check to finish calls end().
    if (m_pendingChecks == 0)
        end();
}

void TRemoteBatch::abort()
{
    // Only the first abort of a running batch acts.
    if (!m_running || m_aborted)
        return;
    m_aborted = true;
    // Each join gets 2500 ms to stop.
    for (TJobRunner *join : std::as_const(m_joins))
        join->requestStop(2500);
    if (m_runner.isRunning()) {
        // The runner reports back through finished() or failed(), and the batch ends from there; a
        // cancelled check reports nothing, so the batch ends here.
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
    // Every stop ends the batch at once.
    m_result.Stopped = true;
    end();
}

void TRemoteBatch::addNote(const QString &text, bool announce)
{
    Q_EMIT note(text, announce);
}

void TRemoteBatch::publish(TJobState &job)
{
    // Always false: the status text is never the audio-only variant.
    job.AudioOnly = false;
    const QString before = m_rowTexts.value(job.Row);
    Q_EMIT jobChanged(job);
    const QString text = JobStatusText(job, m_strings.Main);
    // A row's status text is sent only in normal mode and only when it changed, so repeated
    // publishes of one state send it once.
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
    // At least one slot, also for an empty batch.
    b.Slots = qMax(1, checked);
    // The file being worked on: with 3 of 5 rows through it is 4, and it never goes past the
    // checked count.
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
    // Many paths reach end(); only the first one of a batch acts.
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
    // No chunk stays behind, whatever ended the batch.
    for (const TPlanned &p : std::as_const(m_planned)) {
        if (p.Chunked)
            QDir(p.WorkDir).removeRecursively();
    }
    emitFigures();
    // Taken while the clock is still valid, so the last state keeps the elapsed time.
    const TBatchState last = batchState();
    m_figuresTimer.stop();
    m_clock.invalidate();
    // Cleared before finished(), so a start() from a slot connected to it is accepted.
    m_running = false;
    m_result.Aborted = m_result.Aborted || m_aborted;
    m_result.Errors = m_errorLog->ErrorCount();
    m_result.Finished = true;
    Q_EMIT busyChanged(false);
    Q_EMIT finished(m_result, last);
}
