#include "core/process/console_runner.h"

#include "core/support/child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

ConsoleRunner::ConsoleRunner(QObject *parent)
    : QObject(parent)
{
    m_exitWait.setSingleShot(true);
    m_exitWait.setInterval(ExitWaitMs);
    connect(&m_exitWait, &QTimer::timeout, this, [this] { complete(StillActiveExitCode); });
    // The kill has timers of its own: a child that prints nothing more must end all the same.
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(DefaultKillDelayMs);
    connect(&m_killTimer, &QTimer::timeout, this, &ConsoleRunner::onKillTimer);
    m_graceTimer.setSingleShot(true);
    m_graceTimer.setInterval(KillGraceMs);
    connect(&m_graceTimer, &QTimer::timeout, this, &ConsoleRunner::killChild);
}

ConsoleRunner::~ConsoleRunner()
{
    releaseProcess();
}

namespace {
QString runDirectory(const QString &workDir)
{
    QString dir = workDir;
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::rootPath();
    return dir;
}

// The child's output and error go to one pipe of our own; its read end does not block. Both ends close
// on exec; the child's copies made by dup2 do not, so children started by other threads never hold this
// pipe open. False (and the reason) when no pipe can be made.
bool makeOutputPipe(int fds[2], QString *error)
{
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK); // the child's end stays blocking
    return true;
}

void routeOutputToPipe(QProcess &process, int writeFd, const QString &workDir)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    SetChildDiesWithParent(process, [writeFd] {
        ::dup2(writeFd, STDOUT_FILENO);
        ::dup2(writeFd, STDERR_FILENO);
    });
    process.setWorkingDirectory(runDirectory(workDir));
}

enum class TPipeState { Open, Closed, Stopped };

// Reads what the pipe holds, at most maxReads times, and hands each piece to `hand`, which returns false
// to stop reading at once (its run has ended).
template <typename Hand> TPipeState readPieces(int fd, ConsoleLineSplitter &splitter, int maxReads, Hand hand)
{
    char buffer[20481];
    for (int reads = 0; reads < maxReads; ++reads) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return TPipeState::Open;
        if (n <= 0)
            return TPipeState::Closed;
        for (const ConsoleLineSplitter::Piece &piece : splitter.feed(QByteArrayView(buffer, n))) {
            if (!hand(piece))
                return TPipeState::Stopped;
        }
    }
    return TPipeState::Open;
}

quint32 exitCodeOf(const QProcess &process)
{
    // A child killed by a signal reports the signal; 128 + signal as shells do.
    return process.exitStatus() == QProcess::NormalExit ? quint32(process.exitCode())
                                                        : quint32(128 + process.exitCode());
}
} // namespace

bool ConsoleRunner::start(const QString &program, const QStringList &arguments, const QString &workDir)
{
    if (m_running)
        return false;
    m_output.clear();
    m_splitter.reset();
    m_running = true;
    m_stopRequested = false;

    int fds[2] = {-1, -1};
    QString error;
    if (!makeOutputPipe(fds, &error)) {
        m_running = false;
        QTimer::singleShot(0, this, [this, error] { Q_EMIT failedToStart(error); });
        return true;
    }
    const int readFd = fds[0];
    const int writeFd = fds[1];

    auto *process = new QProcess(this);
    m_process = process;
    routeOutputToPipe(*process, writeFd, workDir);
    connect(process, &QProcess::finished, this, &ConsoleRunner::onProcessFinished);
    connect(process, &QProcess::errorOccurred, this, &ConsoleRunner::onErrorOccurred);

    m_outputFd = readFd;
    m_outputNotifier = std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read);
    connect(m_outputNotifier.get(), &QSocketNotifier::activated, this, &ConsoleRunner::readAvailable);

    process->start(program, arguments, QIODevice::ReadWrite);
    ::close(writeFd); // the pipe breaks as soon as the child (and whatever it started) closes its copies
    return true;
}

bool ConsoleRunner::isRunning() const
{
    return m_running;
}

qint64 ConsoleRunner::processId() const
{
    return m_running && m_process ? m_process->processId() : 0;
}

bool ConsoleRunner::SendConsoleInput(const QString &text)
{
    if (!m_running || !m_process || m_process->state() == QProcess::NotRunning)
        return false;
    const QByteArray bytes = text.left(3).toLatin1();
    if (bytes.isEmpty())
        return false;
    return m_process->write(bytes) == bytes.size();
}

bool ConsoleRunner::requestStop(int killDelayMs)
{
    if (!m_running || m_stopRequested)
        return false;
    m_stopRequested = true;
    SendConsoleInput(u"q"_s);
    m_killTimer.start(qMax(0, killDelayMs));
    return true;
}

void ConsoleRunner::onKillTimer()
{
    if (!m_running)
        return;
    Q_EMIT forceTerminating();
    // One more "q" in case the first one came before the tool read its input; a short grace when it went out.
    if (SendConsoleInput(u"q"_s))
        m_graceTimer.start();
    else
        killChild();
}

void ConsoleRunner::killChild()
{
    if (m_running && m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

const QStringList &ConsoleRunner::output() const
{
    return m_output;
}

void ConsoleRunner::readAvailable()
{
    // A child that writes without pause must not keep the event loop from its other work.
    readOutput(16);
}

void ConsoleRunner::readOutput(int maxReads)
{
    if (!m_running || m_outputFd < 0)
        return;
    const TPipeState state = readPieces(m_outputFd, m_splitter, maxReads, [this](const auto &piece) {
        handOver(piece);
        return m_running; // a listener may have ended the run
    });
    if (state == TPipeState::Closed) {
        closeOutput();
        // The output is closed; the child gets a limited time to end as well.
        if (m_running && !m_exitWait.isActive())
            m_exitWait.start();
    }
}

void ConsoleRunner::closeOutput()
{
    m_outputNotifier.reset();
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    m_outputFd = -1;
}

void ConsoleRunner::onProcessFinished()
{
    if (!m_running)
        return;
    // Everything the child wrote is in the pipe now, at most a pipe buffer; what it started may keep
    // the pipe open (and writing), which must not hold up the end of the run.
    readOutput(64);
    if (!m_running || !m_process)
        return;
    complete(exitCodeOf(*m_process));
}

void ConsoleRunner::onErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !m_running)
        return;
    const QString message = m_process ? m_process->errorString() : QString();
    m_running = false;
    stopTimers();
    releaseProcess();
    m_splitter.reset();
    Q_EMIT failedToStart(message);
}

void ConsoleRunner::handOver(const ConsoleLineSplitter::Piece &piece)
{
    ConsoleLineSplitter::apply(m_output, piece);
    Q_EMIT consoleText(piece.text, piece.newEntry);
}

void ConsoleRunner::complete(quint32 exitCode)
{
    if (!m_running)
        return;
    stopTimers();
    handOver(m_splitter.finish());
    m_running = false;
    releaseProcess();
    Q_EMIT finished(exitCode);
}

void ConsoleRunner::stopTimers()
{
    m_exitWait.stop();
    m_killTimer.stop();
    m_graceTimer.stop();
}

void ConsoleRunner::releaseProcess()
{
    closeOutput();
    QProcess *process = m_process;
    m_process = nullptr;
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // A child that outlived its output is not waited for, but it is not left behind either.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

namespace {
qint64 parentPidOf(const QString &procDir)
{
    QFile stat(procDir + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so read after the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 1).trimmed().split(' ');
    if (fields.size() < 2)
        return -1;
    bool ok = false;
    const qint64 ppid = fields.at(1).toLongLong(&ok);
    return ok ? ppid : -1;
}
} // namespace

bool TerminateApp(const QString &appPath)
{
    QString path = appPath;
    if (!path.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(path);
        if (!found.isEmpty())
            path = found;
    }
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const qint64 self = QCoreApplication::applicationPid();
    bool any = false;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QString procDir = u"/proc/"_s + entry;
        if (parentPidOf(procDir) != self)
            continue;
        if (QFileInfo(procDir + u"/exe"_s).canonicalFilePath() != wanted)
            continue;
        if (::kill(pid_t(pid), SIGKILL) == 0)
            any = true;
    }
    return any;
}

ConsoleRunResult runConsoleAndWait(const QString &program, const QStringList &arguments, const QString &workDir,
                                   const std::function<void(const QString &, bool)> &onText,
                                   const ConsoleRunLimits &limits)
{
    // No event loop here: worker threads still run while the application object is being destroyed,
    // and from then on no event reaches them; a run waiting for notifier events would never end.
    ConsoleRunResult result;
    int fds[2] = {-1, -1};
    if (!makeOutputPipe(fds, &result.error))
        return result;
    const int readFd = fds[0];

    ConsoleLineSplitter splitter;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceOutput;
    auto handOver = [&](const ConsoleLineSplitter::Piece &piece) {
        sinceOutput.start();
        ConsoleLineSplitter::apply(result.output, piece);
        if (onText)
            onText(piece.text, piece.newEntry);
    };
    // Reads what is there, at most maxReads times; true once the output is closed.
    auto drain = [&](int maxReads) {
        return readPieces(readFd, splitter, maxReads, [&](const auto &piece) {
                   handOver(piece);
                   return true;
               }) == TPipeState::Closed;
    };

    QProcess process;
    routeOutputToPipe(process, fds[1], workDir);
    process.start(program, arguments, QIODevice::ReadWrite);
    ::close(fds[1]);
    if (!process.waitForStarted(-1)) {
        ::close(readFd);
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    sinceStart.start();
    sinceOutput.start();

    auto ended = [&process] { return process.state() == QProcess::NotRunning || process.waitForFinished(0); };
    auto pastLimit = [&] {
        if (limits.DeadlineMs >= 0 && sinceStart.hasExpired(limits.DeadlineMs))
            return true;
        if (limits.SilenceMs > 0 && sinceOutput.hasExpired(limits.SilenceMs)) {
            result.silent = true;
            return true;
        }
        return false;
    };
    bool outputClosed = false;
    while (!outputClosed) {
        pollfd wait{readFd, POLLIN, 0};
        if (::poll(&wait, 1, 50) > 0)
            outputClosed = drain(16);
        if (!outputClosed && ended()) {
            // What the child started may keep the pipe open; that must not hold up the end of the run.
            drain(64);
            break;
        }
        if (!outputClosed && pastLimit()) {
            result.timedOut = true;
            break;
        }
    }
    ::close(readFd);

    if (result.timedOut) {
        process.kill();
        process.waitForFinished(1000);
        result.exitCode = quint32(128 + SIGKILL);
        handOver(splitter.finish());
        return result;
    }

    if (!ended() && !process.waitForFinished(ConsoleRunner::ExitWaitMs)) {
        // A child that outlived its output is not waited for, but it is not left behind either.
        result.exitCode = ConsoleRunner::StillActiveExitCode;
        process.kill();
        process.waitForFinished(1000);
    } else {
        result.exitCode = exitCodeOf(process);
    }
    handOver(splitter.finish());
    return result;
}
