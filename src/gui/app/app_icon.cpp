#include "gui/app/app_icon.h"

using namespace Qt::StringLiterals;

QIcon AppIcon()
{
    // PNGs rather than the SVG: drawing an SVG needs Qt's SVG module, which the program does not use.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/hicolor/%1x%1/apps/app.halvex.Halvex.png"_s.arg(size), QSize(size, size));
    return icon;
}
