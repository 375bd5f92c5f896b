// Leaves main() while a worker thread is still running a console program, as the program does when the
// user closes it during an analysis: the application object is destroyed while the run goes on.
#include "core/process/console_runner.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString child = QString::fromLocal8Bit(argv[1]);
    QSemaphore started;
    QThreadPool::globalInstance()->start([child, &started] {
        started.release();
        // The child prints, then lives a little longer than the application object.
        runConsoleAndWait(child, {u"print"_s, u"x\\n"_s, u"0"_s});
        runConsoleAndWait(u"/bin/sh"_s, {u"-c"_s, u"sleep 1; echo done"_s});
    });
    started.acquire();
    return 0;
}
