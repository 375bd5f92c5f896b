// halvex: the desktop program.
#include "gui/app/app_windows.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Halvex"_s);
    QApplication::setQuitOnLastWindowClosed(true);
    TFormMainOptions options;
    options.Arguments = QApplication::arguments().mid(1);
    // The main window is created first and reads the settings; the other windows follow, hidden.
    TAppWindows windows(options);
    windows.main().show();
    return app.exec();
}
