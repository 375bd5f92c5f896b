/*
 * Helpers for the auxiliary windows: a push button that mirrors an action, a monospace font taken
 * from the parameters, the window flags, keeping a frame on screen, and a house icon. The
 * functions keep no state. FitOnScreen uses the order of its areas list, the order
 * AvailableScreenAreas builds, to pick a fallback area.
 */
#include "gui/windows/window_support.h"

#include <QAction>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

void bindButtonToAction(QPushButton *button, QAction *action)
{
    // One lambda makes the first copy and repeats it on every QAction::changed signal. The button
    // and the action serve as connection contexts, so the links end when either one is destroyed.
    auto sync = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
}

QFont monospaceFont(const TAppParams &params)
{
    // The system's fixed font is the base. A non-empty name or a positive size from the parameters
    // overrides it, and the style hint lets font matching fall back to a monospace face if that
    // family is missing.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!params.MonospaceFont.Name.isEmpty())
        f.setFamily(params.MonospaceFont.Name);
    if (params.MonospaceFont.Size > 0)
        f.setPointSize(params.MonospaceFont.Size);
    f.setStyleHint(QFont::Monospace);
    return f;
}

void prepareAuxWindow(QDialog *window)
{
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

QRect FitOnScreen(const QRect &frame, const QList<QRect> &areas)
{
    if (areas.isEmpty())
        return frame;
    const QRect *best = &areas.first();
    // Starting below zero means the first area wins even when no area overlaps the frame at all
    // (every size is 0).
    qint64 bestShown = -1;
    for (const QRect &area : areas) {
        if (area.contains(frame))
            return frame;
        const QRect shown = area.intersected(frame);
        // The area is computed in 64 bits so that width times height cannot overflow an int.
        const qint64 size = shown.isEmpty() ? 0 : qint64(shown.width()) * shown.height();
        // The comparison is strict, so on a tie the earlier area, the primary, is kept.
        if (size > bestShown) {
            bestShown = size;
            best = &area;
        }
    }
    // Example: a frame 800x600 at (1500, -50) in the area (0, 0, 1920x1040) keeps its size. left
    // is bounded to at most 1919-800+1=1120 and top to at least 0, so the result is (1120, 0,
    // 800x600).
    const QSize size = frame.size().boundedTo(best->size());
    const int left = qBound(best->left(), frame.left(), best->right() - size.width() + 1);
    const int top = qBound(best->top(), frame.top(), best->bottom() - size.height() + 1);
    return QRect(QPoint(left, top), size);
}

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    // The primary screen goes first; the loop below skips it so it is not listed twice.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *s : screens)
        if (s != QGuiApplication::primaryScreen())
            areas << s->availableGeometry();
    return areas;
}

QIcon HomePageIcon()
{
    QIcon themed = QIcon::fromTheme(QStringLiteral("go-home"));
    if (!themed.isNull())
        return themed;
    QIcon drawn;
    // Drawn once on a 16-unit grid and scaled to each pixmap size, so all three sizes show the
    // same picture.
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        QPainterPath roof;
        roof.moveTo(1, 8);
        roof.lineTo(8, 1.5);
        roof.lineTo(15, 8);
        p.setPen(QPen(QColor(0x5A, 0x2E, 0x12), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(roof);
        p.setPen(QPen(QColor(0x3C, 0x3C, 0x3C), 1));
        p.setBrush(QColor(0xF2, 0xE6, 0xC8));
        p.drawRect(QRectF(3.5, 7.5, 9, 7));
        p.setBrush(QColor(0x8B, 0x4A, 0x22));
        p.drawRect(QRectF(6.5, 10, 3, 4.5));
        p.end();
        drawn.addPixmap(pm);
    }
    return drawn;
}
