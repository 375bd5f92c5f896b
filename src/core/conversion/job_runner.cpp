/*
 * Implements the local runner as a thin forwarder. Each call goes to the ConsoleRunner it creates
 * as its own child. That runner's four signals are re-emitted as the interface's signals, so a
 * batch connects only to TJobRunner.
 */
#include "core/conversion/job_runner.h"

#include "core/process/console_runner.h"

#include <QTimer>

TLocalJobRunner::TLocalJobRunner(QObject *parent)
    : TJobRunner(parent)
    , m_runner(new ConsoleRunner(this))
{
    // Each connection relays a signal to a signal with the same arguments; nothing is filtered or
    // reordered between the console runner and the listeners.
    connect(m_runner, &ConsoleRunner::consoleText, this, &TJobRunner::consoleText);
    connect(m_runner, &ConsoleRunner::finished, this, &TJobRunner::finished);
    connect(m_runner, &ConsoleRunner::failedToStart, this, &TJobRunner::failedToStart);
    connect(m_runner, &ConsoleRunner::forceTerminating, this, &TJobRunner::forceTerminating);
}

bool TLocalJobRunner::start(const QString &program, const QStringList &arguments, const QString &workDir)
{
    return m_runner->start(program, arguments, workDir);
}

bool TLocalJobRunner::isRunning() const
{
    return m_runner->isRunning();
}

bool TLocalJobRunner::requestStop(int killDelayMs)
{
    return m_runner->requestStop(killDelayMs);
}

qint64 TLocalJobRunner::processId() const
{
    return m_runner->processId();
}
