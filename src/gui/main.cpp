// halvex: the desktop program.
#include "gui/app/form_main.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Halvex"_s);
    QApplication::setQuitOnLastWindowClosed(true);
    TFormMain window;
    window.show();
    return app.exec();
}
