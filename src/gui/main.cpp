// halvex: the desktop program.
#include "gui/app/form_main.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Halvex"_s);
    QApplication::setQuitOnLastWindowClosed(true);
    // The main window is created first and reads the settings; the other windows are created after
    // it, hidden, and connect to its signals.
    TFormMainOptions options;
    options.Arguments = QApplication::arguments().mid(1);
    TFormMain window(options);
    window.show();
    return app.exec();
}
