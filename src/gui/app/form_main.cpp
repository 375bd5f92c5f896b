#include "gui/app/form_main.h"

using namespace Qt::StringLiterals;

TFormMain::TFormMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"FormMain"_s);
    setMinimumSize(650, 400);
    resize(998, 712);
    setWindowTitle(u"Halvex 1.17  [%1-bit]"_s.arg(QT_POINTER_SIZE * 8));
}
