/*
 * Implements the shared window helpers: centring a window, converting Windows colour values,
 * adding named window actions and building the monospace font of the parameters.
 */
#include "gui/shared/gui_helpers.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QWidget>

void CenterOverOwner(QWidget *window)
{
    QRect area;
    // The owner counts only while it is visible. Without one, the window's own screen is used, or
    // else the primary screen. If no area is found, the window is not moved.
    if (QWidget *owner = window->parentWidget(); owner && owner->isVisible())
        area = owner->window()->frameGeometry();
    else if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

QColor WindowsColor(quint32 value)
{
    // Red is the low byte. Example: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QAction *AddWindowAction(QWidget *window, const QString &name, const QKeySequence &key)
{
    QAction *a = AddWindowAction(window, name);
    a->setShortcut(key);
    // With WindowShortcut, the key works wherever the focus is inside this window.
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

QAction *AddWindowAction(QWidget *window, const QString &name)
{
    auto *a = new QAction(window);
    a->setObjectName(name);
    window->addAction(a);
    return a;
}

QFont MonospaceQFont(const TFontParams &font)
{
    // An empty name falls back to the family "monospace". The style hint lets font matching pick a
    // fixed-pitch font when the family is missing. A size of 0 or less keeps the default size.
    QFont f(font.Name.isEmpty() ? QStringLiteral("monospace") : font.Name);
    f.setStyleHint(QFont::Monospace);
    if (font.Size > 0)
        f.setPointSize(font.Size);
    return f;
}
