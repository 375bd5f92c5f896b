// Runs one console program at a time and hands its merged output over piece by piece.
#pragma once

#include "core/process/console_line_splitter.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <memory>

#include <functional>

class ConsoleRunner final : public QObject
{
    Q_OBJECT
public:
    // Returned when the child closed its output but had not ended within ExitWaitMs.
    static constexpr quint32 StillActiveExitCode = 259;
    static constexpr int ExitWaitMs = 5000;
    // The abort: the delay from the first "q" to the kill, and the grace after the second "q".
    static constexpr int DefaultKillDelayMs = 2500;
    static constexpr int KillGraceMs = 500;

    explicit ConsoleRunner(QObject *parent = nullptr);
    ~ConsoleRunner() override;

    // Starts `program` with `arguments` (an argument vector, never a shell) in `workDir` (empty: the
    // program's own folder). False when a child already runs. The run ends with finished() or, when the
    // program cannot be started, with failedToStart().
    bool start(const QString &program, const QStringList &arguments, const QString &workDir = {});
    bool isRunning() const;
    qint64 processId() const;

    // Writes at most 3 characters, one byte each, with no line end, to the running child's input.
    bool SendConsoleInput(const QString &text);

    // Asks the running child to stop: "q" now; when it has not ended `killDelayMs` later, "q" once more
    // and, when that went out, 500 ms of grace; then the child is killed. The timers run whether or not
    // the child prints anything. False when no child runs or a stop was already asked for.
    bool requestStop(int killDelayMs = DefaultKillDelayMs);

    // The lines of the current (or last) run: CR-ended pieces replace the last line.
    const QStringList &output() const;

Q_SIGNALS:
    void consoleText(const QString &text, bool newEntry);
    void finished(quint32 exitCode);
    void failedToStart(const QString &message);
    // The child ignored the first "q": the second one goes out and the kill follows.
    void forceTerminating();

private:
    void readAvailable();
    void readOutput(int maxReads);
    void closeOutput();
    void onProcessFinished();
    void onErrorOccurred(QProcess::ProcessError error);
    void handOver(const ConsoleLineSplitter::Piece &piece);
    void complete(quint32 exitCode);
    void releaseProcess();
    void stopTimers();
    void onKillTimer();
    void killChild();

    QPointer<QProcess> m_process;
    // The child's output and error share one pipe of our own, so that its end is seen even while the
    // child lives on.
    int m_outputFd = -1;
    std::unique_ptr<QSocketNotifier> m_outputNotifier;
    ConsoleLineSplitter m_splitter;
    QStringList m_output;
    QTimer m_exitWait;
    QTimer m_killTimer;
    QTimer m_graceTimer;
    bool m_running = false;
    bool m_stopRequested = false;
};

// Terminates every process whose parent is this program and whose executable is `appPath` (a bare
// name is looked up on PATH). True when at least one was terminated.
bool TerminateApp(const QString &appPath);

struct ConsoleRunResult {
    bool started = false;
    QString error; // why the program could not be started
    quint32 exitCode = 0;
    QStringList output;
    bool timedOut = false; // killed at a limit of ConsoleRunLimits (exitCode then 128 + SIGKILL)
    bool silent = false;   // the limit was the silence, not the whole run's deadline
};

// The limits of a blocking run; a run past one is killed (with what it started in its output pipe).
struct ConsoleRunLimits {
    int DeadlineMs = -1; // the whole run; negative: none
    int SilenceMs = -1;  // no output at all for this long; negative or 0: none
};

// Runs a program to its end, blocking, with the same output rules and exit codes as ConsoleRunner.
// For worker threads and the terminal program only: never call it on a GUI thread.
ConsoleRunResult runConsoleAndWait(const QString &program, const QStringList &arguments, const QString &workDir = {},
                                   const std::function<void(const QString &, bool)> &onText = {},
                                   const ConsoleRunLimits &limits = {});
