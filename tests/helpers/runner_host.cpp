// A program that starts a child through the console runner and lives on, for the tests that kill it:
// its child must not outlive it. It passes the child's output to its own.
#include "core/process/console_runner.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include <cstdio>

// Usage: helper_runner_host main|worker PROGRAM [ARG]...
//   main     the child is started by the runner on the main thread
//   worker   the child is started by the blocking run in a pool thread, as the analysis does
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2)
        return 2;
    const QString mode = args.takeFirst();
    const QString program = args.takeFirst();
    auto print = [](const QString &text, bool) {
        if (!text.isEmpty()) {
            std::fputs(qPrintable(text + u'\n'), stdout);
            std::fflush(stdout);
        }
    };
    if (mode == QLatin1StringView("main")) {
        ConsoleRunner runner;
        QObject::connect(&runner, &ConsoleRunner::consoleText, &runner, print);
        QObject::connect(&runner, &ConsoleRunner::finished, &app, [] { QCoreApplication::exit(0); });
        runner.start(program, args);
        return QCoreApplication::exec();
    }
    QFuture<void> run = QtConcurrent::run([program, args, print] { runConsoleAndWait(program, args, {}, print); });
    run.waitForFinished();
    return 0;
}
