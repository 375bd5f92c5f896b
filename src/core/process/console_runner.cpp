#include "core/process/console_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

ConsoleRunner::ConsoleRunner(QObject *parent)
    : QObject(parent)
{
    m_exitWait.setSingleShot(true);
    m_exitWait.setInterval(ExitWaitMs);
    connect(&m_exitWait, &QTimer::timeout, this, [this] { complete(StillActiveExitCode); });
}

ConsoleRunner::~ConsoleRunner()
{
    releaseProcess();
}

bool ConsoleRunner::start(const QString &program, const QStringList &arguments, const QString &workDir)
{
    if (m_running)
        return false;
    m_output.clear();
    m_splitter.reset();
    m_running = true;

    QString dir = workDir;
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::rootPath();

    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_running = false;
        const QString message = QString::fromLocal8Bit(strerror(errno));
        QTimer::singleShot(0, this, [this, message] { Q_EMIT failedToStart(message); });
        return true;
    }
    // The child's copies are made without close-on-exec; the originals close on exec, so that children
    // started by other threads never hold this pipe open.
    const int readFd = fds[0];
    const int writeFd = fds[1];
    ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK); // the child's end stays blocking

    auto *process = new QProcess(this);
    m_process = process;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setChildProcessModifier([writeFd] {
        ::dup2(writeFd, STDOUT_FILENO);
        ::dup2(writeFd, STDERR_FILENO);
    });
    process->setWorkingDirectory(dir);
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
    char buffer[20481];
    for (int reads = 0; m_running && m_outputFd >= 0 && reads < maxReads; ++reads) {
        const ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            closeOutput();
            // The output is closed; the child gets a limited time to end as well.
            if (m_running && !m_exitWait.isActive())
                m_exitWait.start();
            return;
        }
        for (const ConsoleLineSplitter::Piece &piece : m_splitter.feed(QByteArrayView(buffer, n))) {
            handOver(piece);
            if (!m_running)
                return; // a listener ended the run
        }
    }
}

void ConsoleRunner::closeOutput()
{
    m_outputNotifier.reset();
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    m_outputFd = -1;
}

void ConsoleRunner::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_running)
        return;
    // Everything the child wrote is in the pipe now, at most a pipe buffer; what it started may keep
    // the pipe open (and writing), which must not hold up the end of the run.
    readOutput(64);
    if (!m_running)
        return;
    // A child killed by a signal reports the signal; 128 + signal as shells do.
    complete(status == QProcess::NormalExit ? quint32(exitCode) : quint32(128 + exitCode));
}

void ConsoleRunner::onErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !m_running)
        return;
    const QString message = m_process ? m_process->errorString() : QString();
    m_running = false;
    m_exitWait.stop();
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
    m_exitWait.stop();
    handOver(m_splitter.finish());
    m_running = false;
    releaseProcess();
    Q_EMIT finished(exitCode);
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
                                   const std::function<void(const QString &, bool)> &onText)
{
    ConsoleRunResult result;
    ConsoleRunner runner;
    QEventLoop loop;
    bool done = false;
    QObject::connect(&runner, &ConsoleRunner::finished, &loop, [&](quint32 code) {
        result.started = true;
        result.exitCode = code;
        done = true;
        loop.quit();
    });
    QObject::connect(&runner, &ConsoleRunner::failedToStart, &loop, [&](const QString &message) {
        result.error = message;
        done = true;
        loop.quit();
    });
    if (onText)
        QObject::connect(&runner, &ConsoleRunner::consoleText, &loop, onText);
    runner.start(program, arguments, workDir);
    if (!done)
        loop.exec();
    result.output = runner.output();
    return result;
}
