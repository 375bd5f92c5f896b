/*
 * Checks machines for what a conversion needs: through ssh a remote one reports missing tools and
 * lists ffmpeg's encoders, while the local one runs the given ffmpeg directly. TMachineCheck runs
 * a bounded number of these children at once, each with a kill timer, and starts the next from the
 * event loop as one ends. It reports each index with machineChecked() and the whole list with
 * finished(). EvaluateMachineCheck turns a child's exit code and output into a status and a
 * reason.
 */
#include "core/remote/machine_check.h"

#include "core/settings/param_builders.h"
#include "core/support/child_process.h"

#include <QSet>

#include <algorithm>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// The last non-blank line, trimmed, serves as the reason for a failure; ssh's host-key notes are
// skipped, and an empty string comes back when nothing is left.
QString LastLine(const QByteArray &text)
{
    const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString l = lines.at(i).trimmed();
        // ssh's note about a host key it has just learnt is no reason.
        if (!l.isEmpty() && !l.startsWith("Warning: Permanently added"_L1))
            return l;
    }
    return {};
}

} // namespace

QString MachineCheckCommand()
{
    // Each tool not found on the remote PATH gives a marker line with its name; the encoder list
    // follows, with its errors merged into the output.
    return u"sh -c 'for t in perl rsync ffmpeg; do command -v \"$t\" >/dev/null 2>&1 || echo \"halvex-missing $t\";"
           u" done; ffmpeg -hide_banner -encoders 2>&1'"_s;
}

TMachineStatus EvaluateMachineCheck(const TSshLogin &login, int exitCode, const QByteArray &out, const QByteArray &err,
                                    const QStringList &requiredEncoders)
{
    TMachineStatus s;
    s.Login = login;
    // A negative code stands for a child that crashed, was killed by its timer or could not start,
    // as done() passes it.
    if (exitCode < 0) {
        s.Reason = u"no answer"_s;
        const QString why = LastLine(err);
        if (!why.isEmpty())
            s.Reason += u": "_s + why;
        return s;
    }
    // ssh itself exits with 255 when the connection or login fails; a local check runs ffmpeg
    // without ssh, so there 255 is not read this way.
    if (exitCode == 255 && !login.IsLocal()) {
        const QString why = LastLine(err);
        s.Reason = why.contains("Permission denied"_L1) ? u"cannot log in without a password: "_s + why
                                                        : u"not reachable: "_s + why;
        return s;
    }
    QStringList missing;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("halvex-missing "))
            missing << QString::fromUtf8(line.mid(15)).trimmed();
    }
    if (!missing.isEmpty()) {
        s.Reason = u"not installed there: "_s + missing.join(u", "_s);
        return s;
    }
    const QStringList encoders = ParseFFmpegEncoders(QString::fromUtf8(out));
    if (encoders.isEmpty()) {
        const QString why = LastLine(err.isEmpty() ? out : err);
        s.Reason = u"ffmpeg lists no encoders"_s + (why.isEmpty() ? QString() : u": "_s + why);
        return s;
    }
    const QSet<QString> have(encoders.begin(), encoders.end());
    QStringList lacking;
    for (const QString &e : requiredEncoders) {
        if (!have.contains(e))
            lacking << e;
    }
    if (!lacking.isEmpty()) {
        s.Reason = u"its ffmpeg lacks the encoder "_s + lacking.join(u", "_s);
        return s;
    }
    s.Usable = true;
    return s;
}

QStringList RequiredEncoders(const QList<QStringList> &ffmpegArgs)
{
    static const QSet<QString> options{u"-c:v"_s,     u"-vcodec"_s,  u"-c:a"_s, u"-acodec"_s,
                                       u"-codec:v"_s, u"-codec:a"_s, u"-c:s"_s, u"-scodec"_s};
    QStringList out;
    for (const QStringList &args : ffmpegArgs) {
        // The condition i + 1 < size ignores an option at the very end, which has no value. For
        // {"-c:v", "libx264", "-c:a", "copy"} only "libx264" is required; each name is listed
        // once, in order of first use.
        for (qsizetype i = 0; i + 1 < args.size(); ++i) {
            const QString &v = args.at(i + 1);
            if (options.contains(args.at(i)) && v != "copy"_L1 && !out.contains(v))
                out << v;
        }
    }
    return out;
}

TMachineCheck::TMachineCheck(QObject *parent)
    : QObject(parent)
{}

TMachineCheck::~TMachineCheck()
{
    cancel();
}

int MachinesAtOnceLimit(qint64 openFileLimit)
{
    // Keeps 64 descriptors in reserve and counts 8 per machine: a limit of 1024 allows (1024 - 64)
    // / 8 = 120 at once, and a limit of 70 still allows 1.
    if (openFileLimit <= 0)
        return 1;
    return int(std::clamp<qint64>((openFileLimit - 64) / 8, 1, 1 << 20));
}

int MachinesAtOnceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return MachinesAtOnceLimit(qint64(1) << 20);
    return MachinesAtOnceLimit(qint64(limit.rlim_cur));
}

void TMachineCheck::start(const QList<TSshLogin> &logins, const QStringList &requiredEncoders,
                          const QString &localFFmpeg)
{
    // cancel() ends a previous round first, so its children cannot report into the new one.
    cancel();
    ++m_generation;
    m_logins = logins;
    m_required = requiredEncoders;
    m_localFFmpeg = localFFmpeg;
    m_statuses = QList<TMachineStatus>(logins.size());
    m_processes = QList<QProcess *>(logins.size(), nullptr);
    m_pending = int(logins.size());
    m_next = 0;
    if (logins.isEmpty()) {
        Q_EMIT finished(m_statuses);
        return;
    }
    const int atOnce = std::min(MaxMachineChecksAtOnce, MachinesAtOnceLimit());
    // Only the first batch starts here; each done() starts one more, so no more than atOnce checks
    // run together.
    while (m_next < m_logins.size() && m_next < atOnce)
        startNext();
}

void TMachineCheck::startNext()
{
    if (m_next >= m_logins.size())
        return;
    const int index = m_next++;
    auto *p = new QProcess(this);
    m_processes[index] = p;
    const TSshLogin &login = m_logins.at(index);
    if (login.IsLocal()) {
        p->setProgram(m_localFFmpeg);
        p->setArguments({u"-hide_banner"_s, u"-encoders"_s});
    } else {
        const QStringList argv = login.SshArgv(MachineCheckCommand());
        p->setProgram(argv.first());
        p->setArguments(argv.mid(1));
    }
    p->setStandardInputFile(QProcess::nullDevice());
    SetChildDiesWithParent(*p);
    auto *timer = new QTimer(p);
    timer->setSingleShot(true);
    // The timer is owned by the process and goes with it; its kill ends the child as a crash,
    // which done() receives as exit code -1.
    connect(timer, &QTimer::timeout, p, [p] { p->kill(); });
    connect(p, &QProcess::finished, this, [this, p, index](int code, QProcess::ExitStatus status) {
        done(index, status == QProcess::NormalExit ? code : -1, p->readAllStandardOutput(), p->readAllStandardError());
    });
    connect(p, &QProcess::errorOccurred, this, [this, p, index](QProcess::ProcessError e) {
        // Only a failed start is handled here, since no finished() follows it; the message becomes
        // the error text of the status.
        if (e == QProcess::FailedToStart)
            done(index, -1, {}, (u"cannot start \"%1\": %2"_s.arg(p->program(), p->errorString())).toUtf8());
    });
    timer->start(m_timeoutMs);
    p->start();
}

void TMachineCheck::done(int index, int exitCode, const QByteArray &out, const QByteArray &err)
{
    QProcess *p = m_processes.value(index);
    // A process already reported or cancelled is null here, so a second report for the same index
    // is ignored.
    if (!p)
        return;
    m_processes[index] = nullptr;
    p->disconnect(this);
    p->deleteLater();
    m_statuses[index] = EvaluateMachineCheck(m_logins.at(index), exitCode, out, err, m_required);
    Q_EMIT machineChecked(index, m_statuses.at(index));
    if (--m_pending == 0) {
        Q_EMIT finished(m_statuses);
        return;
    }
    // Started from the event loop: a check that fails to start reports from within start().
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation)
            startNext();
    });
}

void TMachineCheck::cancel()
{
    for (QProcess *&p : m_processes) {
        // Disconnected before the kill, so a cancelled round emits no machineChecked(); each kill
        // waits up to 3 s before the delete.
        if (!p)
            continue;
        p->disconnect(this);
        p->kill();
        p->waitForFinished(3000);
        delete p;
        p = nullptr;
    }
    m_pending = 0;
    // m_next past the end and a new generation make any queued startNext() do nothing; finished()
    // is not emitted.
    m_next = int(m_logins.size());
    ++m_generation;
}
