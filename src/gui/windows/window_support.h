// What the auxiliary windows share: the buttons that mirror an action, the monospace font, the
// window frame.
#pragma once

#include "core/app/app_params.h"

#include <QColor>
#include <QFont>

class QAction;
class QDialog;
class QPushButton;

// The button shows the action's text, hint, enabled state and visibility, and triggers it.
void bindButtonToAction(QPushButton *button, QAction *action);

// The monospace font of the parameters; the system's fixed font when it names none.
QFont monospaceFont(const TAppParams &params);

// An auxiliary window: stays on top, no help button in its frame.
void prepareAuxWindow(QDialog *window);

// A colour given as red, green and blue ("#FADADA" style, 0xRRGGBB).
inline QColor rgbColor(quint32 rrggbb)
{
    return QColor::fromRgb((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}
