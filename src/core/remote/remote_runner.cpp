#include "core/remote/remote_runner.h"

#include "core/remote/machine_check.h"
#include "core/support/child_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString LeaseName = QStringLiteral("halvex-lease");

// Lines complete so far; the unfinished tail stays in `rest` for the next read.
QList<QByteArray> TakeLines(QByteArray &rest, const QByteArray &more, bool all)
{
    rest += more;
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype nl; (nl = rest.indexOf('\n', start)) >= 0; start = nl + 1)
        lines << rest.mid(start, nl - start);
    rest.remove(0, start);
    if (all && !rest.isEmpty()) {
        lines << rest;
        rest.clear();
    }
    return lines;
}

} // namespace

TRemoteRunner::TRemoteRunner(QObject *parent)
    : QObject(parent)
{
    // parallel writes a job's log line only when the job has ended; it has no other signal for it.
    m_pollTimer.setInterval(500);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { readJobLog(false); });
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(10000);
    connect(&m_killTimer, &QTimer::timeout, this, &TRemoteRunner::killLeftovers);
    m_cleanupTimer.setSingleShot(true);
    m_cleanupTimer.setInterval(30000);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &TRemoteRunner::end);
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(5000);
    connect(&m_releaseTimer, &QTimer::timeout, this, &TRemoteRunner::released);
}

TRemoteRunner::~TRemoteRunner()
{
    if (m_process) {
        m_process->disconnect(this);
        ::kill(pid_t(m_process->processId()), SIGTERM);
        if (!m_process->waitForFinished(15000))
            killLeftovers();
        m_process->waitForFinished(5000);
    }
}

bool TRemoteRunner::start(const QList<TRemoteJob> &jobs, const TParallelSetup &setupIn)
{
    if (m_process)
        return false;
    m_jobs = jobs;
    m_results = QList<TRemoteJobResult>(jobs.size());
    m_done = QList<bool>(jobs.size(), false);
    m_lastPercent = QList<int>(jobs.size(), -1);
    m_passesDone = QList<int>(jobs.size(), 0);
    m_speeds = QStringList(jobs.size(), QString());
    m_aborted = false;
    m_stdoutRest.clear();
    m_stderrRest.clear();
    m_jobLogText.clear();
    for (qsizetype i = 0; i < jobs.size(); ++i)
        m_results[i].OutputFile = jobs.at(i).ReturnDir + u'/' + jobs.at(i).ReturnName;

    TParallelArgFiles files;
    QString error;
    if (!BuildParallelArgFiles(jobs, files, &error)) {
        Q_EMIT failed(error);
        return false;
    }
    m_workDir = std::make_unique<QTemporaryDir>();
    if (!m_workDir->isValid()) {
        Q_EMIT failed(u"cannot make a temporary folder: %1"_s.arg(m_workDir->errorString()));
        return false;
    }
    const QString dir = m_workDir->path();
    const QString names[3] = {dir + u"/inputs"_s, dir + u"/returns"_s, dir + u"/commands"_s};
    const QByteArray *data[3] = {&files.Inputs, &files.Returns, &files.Commands};
    for (int i = 0; i < 3; ++i) {
        QFile f(names[i]);
        if (!f.open(QIODevice::WriteOnly) || f.write(*data[i]) != data[i]->size()) {
            Q_EMIT failed(u"cannot write \"%1\": %2"_s.arg(names[i], f.errorString()));
            return false;
        }
    }
    TParallelSetup setup = setupIn;
    m_token = u"%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate(), 0, 36);
    setup.WorkDir = RemoteJobFolder(m_token);
    // Each machine holds one SSH connection of ours and more of parallel's: no more of them than the open-
    // file limit leaves room for.
    const int limit = MachinesAtOnceLimit();
    int remote = 0;
    QStringList leftOut;
    setup.Logins.removeIf([&](const TSshLogin &l) {
        if (l.IsLocal() || ++remote <= limit)
            return false;
        leftOut << l.DisplayName();
        return true;
    });
    if (!leftOut.isEmpty()) {
        Q_EMIT message(u"%1 machines left out: at most %2 convert at once with this program's open-file limit"_s
                           .arg(leftOut.size())
                           .arg(limit));
    }
    m_logins = setup.Logins;
    startLeases();
    m_jobLog = setup.JobLog.isEmpty() ? dir + u"/joblog"_s : setup.JobLog;
    setup.JobLog = m_jobLog;
    QFile::remove(m_jobLog);

    m_process = new QProcess(this);
    m_process->setProgram(m_parallel);
    m_process->setArguments(BuildParallelArgs(setup, names[0], names[1], names[2]));
    // parallel's own files (the citation notice, its tmp folder) do not depend on where we stand.
    m_process->setWorkingDirectory(dir);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that the abort's last resort can reach what parallel started; and parallel is
    // told to stop (SIGTERM: it ends its jobs and cleans up) when this program dies.
    SetChildDiesWithParent(
        *m_process, [] { ::setpgid(0, 0); }, SIGTERM);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TRemoteRunner::onStdout);
    connect(m_process, &QProcess::readyReadStandardError, this, &TRemoteRunner::onStderr);
    connect(m_process, &QProcess::finished, this, &TRemoteRunner::onProcessFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart || !m_process)
            return;
        const QString text = u"cannot start \"%1\": %2"_s.arg(m_parallel, m_process->errorString());
        m_process->deleteLater();
        m_process = nullptr;
        m_pollTimer.stop();
        stopChildren();
        Q_EMIT failed(text);
    });
    m_process->start();
    m_pollTimer.start();
    return true;
}

void TRemoteRunner::abort()
{
    if (!m_process || m_aborted)
        return;
    m_aborted = true;
    // On TERM parallel ends its running jobs with its termination sequence, which reaches the encoders on
    // the other machines through their SSH sessions.
    ::kill(pid_t(m_process->processId()), SIGTERM);
    m_killTimer.start();
}

void TRemoteRunner::killLeftovers()
{
    if (!m_process)
        return;
    const pid_t pid = pid_t(m_process->processId());
    if (pid > 0)
        ::kill(-pid, SIGKILL);
}

void TRemoteRunner::onStdout()
{
    if (!m_process)
        return;
    for (const QByteArray &line : TakeLines(m_stdoutRest, m_process->readAllStandardOutput(), false)) {
        int seq = 0;
        QByteArray rest;
        if (!SplitTaggedLine(line, seq, rest) || seq > m_jobs.size())
            continue;
        const int job = seq - 1;
        const QByteArray trimmed = rest.trimmed();
        if (trimmed.startsWith("halvex-host=")) {
            Q_EMIT jobMachine(job, QString::fromUtf8(trimmed.mid(12)).left(200));
            continue;
        }
        if (trimmed.startsWith("speed=")) {
            const QString speed = QString::fromUtf8(trimmed.mid(6)).trimmed();
            if (job < m_speeds.size() && speed != m_speeds.at(job)) {
                m_speeds[job] = speed;
                Q_EMIT jobSpeed(job, speed);
            }
            continue;
        }
        bool ended = false;
        const double sec = ProgressSeconds(rest, &ended);
        const double total = m_jobs.at(job).DurationSec;
        // Each pass of a two-pass job reports from 0; the passes share the job's scale.
        const int passes = int(m_jobs.at(job).Commands.size());
        if (ended)
            ++m_passesDone[job];
        if (sec < 0 || total <= 0)
            continue;
        const int pass = qMin(m_passesDone.at(job), passes - 1);
        const double part = ended ? 1.0 : qBound(0.0, sec / total, 1.0);
        const int percent = qMin(99, int((pass + part) * 100.0 / passes));
        if (percent > m_lastPercent.at(job)) {
            m_lastPercent[job] = percent;
            Q_EMIT jobProgress(job, percent);
        }
    }
}

void TRemoteRunner::onStderr()
{
    if (!m_process)
        return;
    for (const QByteArray &line : TakeLines(m_stderrRest, m_process->readAllStandardError(), false)) {
        int seq = 0;
        QByteArray rest;
        if (SplitTaggedLine(line, seq, rest) && seq <= m_jobs.size()) {
            const QString text = QString::fromUtf8(rest).trimmed();
            if (text.isEmpty())
                continue;
            m_results[seq - 1].Output << text;
            Q_EMIT jobMessage(seq - 1, text);
        } else if (!line.trimmed().isEmpty()) {
            Q_EMIT message(QString::fromUtf8(line).trimmed());
        }
    }
}

void TRemoteRunner::readJobLog(bool final)
{
    QFile f(m_jobLog);
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_jobLogText = f.readAll();
    // The last entry of a job counts; a failed try may still be followed by one elsewhere (--retries),
    // so failures count only once parallel has ended.
    QList<TJobLogEntry> last(m_jobs.size());
    for (const TJobLogEntry &e : ParseJobLog(m_jobLogText)) {
        if (e.Seq >= 1 && e.Seq <= m_jobs.size())
            last[e.Seq - 1] = e;
    }
    for (qsizetype i = 0; i < last.size(); ++i) {
        if (m_done.at(i) || last.at(i).Seq == 0)
            continue;
        if (last.at(i).ExitValue == 0 || final)
            finishJob(int(i), last.at(i));
    }
}

void TRemoteRunner::finishJob(int job, const TJobLogEntry &entry)
{
    m_done[job] = true;
    TRemoteJobResult &r = m_results[job];
    r.ExitValue = entry.ExitValue;
    r.Signal = entry.Signal;
    r.Host = entry.Host;
    const QFileInfo out(r.OutputFile);
    r.Ok = entry.ExitValue == 0 && entry.Signal == 0 && out.isFile() && out.size() > 0;
    if (r.Ok)
        Q_EMIT jobProgress(job, 100);
    Q_EMIT jobFinished(job, r);
}

void TRemoteRunner::onProcessFinished()
{
    if (!m_process)
        return;
    onStdout();
    onStderr();
    for (const QByteArray &line : TakeLines(m_stderrRest, {}, true))
        Q_EMIT message(QString::fromUtf8(line).trimmed());
    m_pollTimer.stop();
    m_killTimer.stop();
    readJobLog(true);
    // Jobs without an entry never ended: aborted, or parallel itself failed.
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (!m_done.at(i)) {
            m_done[i] = true;
            Q_EMIT jobFinished(int(i), m_results.at(i));
        }
    }
    m_process->deleteLater();
    m_process = nullptr;
    if (m_aborted)
        removeAbortedFolders();
    else
        end();
}

void TRemoteRunner::removeAbortedFolders()
{
    for (const TSshLogin &login : std::as_const(m_logins)) {
        const QStringList argv = login.SshArgv(RemoteCleanupCommand(m_token));
        if (argv.isEmpty())
            continue; // this machine's job folders are inside the run's temporary folder
        auto *p = new QProcess(this);
        p->setStandardInputFile(QProcess::nullDevice());
        connect(p, &QProcess::finished, this, [this, p] {
            p->deleteLater();
            if (--m_cleanups == 0)
                end();
        });
        connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            p->deleteLater();
            if (--m_cleanups == 0)
                end();
        });
        ++m_cleanups;
        p->start(argv.first(), argv.mid(1));
    }
    if (m_cleanups == 0) {
        end();
        return;
    }
    // A machine that does not answer keeps its folders; the batch does not wait for it for long.
    m_cleanupTimer.start();
}

void TRemoteRunner::startLeases()
{
    for (const TSshLogin &login : std::as_const(m_logins)) {
        const QStringList argv = login.SshArgv(RemoteLeaseCommand(m_token));
        if (argv.isEmpty())
            continue; // this machine's job folders are inside the run's temporary folder
        auto *p = new QProcess(this);
        p->setObjectName(LeaseName);
        p->setProgram(argv.first());
        p->setArguments(argv.mid(1));
        // Its input stays open and empty: the lease on the machine lasts until this end closes.
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        SetChildDiesWithParent(*p);
        p->start();
    }
}

void TRemoteRunner::stopChildren()
{
    for (QProcess *p : findChildren<QProcess *>()) {
        if (p == m_process)
            continue;
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning)
            p->kill();
        p->deleteLater();
    }
}

void TRemoteRunner::end()
{
    m_cleanupTimer.stop();
    m_cleanups = 0;
    // The removals still running end here; the leases are told that the run is over and get a moment to
    // take their lease files away.
    for (QProcess *p : findChildren<QProcess *>()) {
        if (p == m_process || p->objectName() == LeaseName)
            continue;
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning)
            p->kill();
        p->deleteLater();
    }
    m_releasing = 0;
    for (QProcess *p : findChildren<QProcess *>(LeaseName)) {
        if (p->state() == QProcess::NotRunning)
            continue;
        ++m_releasing;
        connect(p, &QProcess::finished, this, [this] {
            if (m_releasing > 0 && --m_releasing == 0)
                released();
        });
        p->write("end\n");
        p->closeWriteChannel();
    }
    if (m_releasing == 0) {
        released();
        return;
    }
    m_releaseTimer.start();
}

void TRemoteRunner::released()
{
    m_releaseTimer.stop();
    m_releasing = 0;
    stopChildren();
    Q_EMIT finished(m_aborted);
}
