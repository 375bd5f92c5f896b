// What the auxiliary windows share: the buttons that mirror an action, the monospace font, the
// window frame.
#pragma once

#include "core/app/app_params.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QRect>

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

// A window's outer rectangle brought onto a screen: unchanged when one of `areas` (the screens' available
// areas, the primary first) holds it whole; otherwise shrunk to fit and moved into the area that shows
// most of it (the first one when none does).
QRect FitOnScreen(const QRect &frame, const QList<QRect> &areas);

// The available areas of the screens, the primary first.
QList<QRect> AvailableScreenAreas();

// A house: the desktop theme's "go-home" icon, or one drawn here when the theme has none (the style's
// own "home" icon is a folder).
QIcon HomePageIcon();
