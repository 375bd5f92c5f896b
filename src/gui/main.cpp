// halvex: the desktop program.
#include "core/process/quit_signals.h"
#include "gui/app/app_icon.h"
#include "gui/app/app_windows.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Answered before the window system is reached, so that they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("halvex %s\n", HALVEX_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: halvex [FILE]\n\nStarts the batch video converter; FILE, when it exists, is added to the "
                    "list.\n\n  --version  print the version and exit\n  --help     print this help and exit\n");
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Halvex"_s);
    QApplication::setApplicationVersion(QStringLiteral(HALVEX_VERSION));
    // The desktop finds the window's entry, and so its icon and name, by this name.
    QGuiApplication::setDesktopFileName(u"app.halvex.Halvex"_s);
    QApplication::setWindowIcon(AppIcon());
    QApplication::setQuitOnLastWindowClosed(true);
    // Before the windows, so that a signal sent while they are built waits for the event loop.
    TQuitSignals quitSignals(TQuitSignals::TRepeat::EndsAtOnce);
    TFormMainOptions options;
    options.Arguments = QApplication::arguments().mid(1);
    // The main window is created first and reads the settings; the other windows follow, hidden.
    TAppWindows windows(options);
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, &app, [&windows] {
        // As the user's close: settings saved, a running batch aborted first (the window then closes
        // itself when it has ended).
        if (windows.main().close())
            QCoreApplication::quit();
    });
    windows.main().show();
    return app.exec();
}
