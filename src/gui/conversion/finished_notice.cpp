/*
 * Tells the user that a batch has ended, without making the window wait. TDesktopNotice sends
 * Notify to the notification service asynchronously and calls its fallback either at once, when
 * the bus is not connected, or later, when the reply is an error. TrayBalloonFallback builds such
 * a fallback that shows the tray icon's balloon.
 */
#include "gui/conversion/finished_notice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

using namespace Qt::StringLiterals;

TDesktopNotice::TDesktopNotice(TFallback fallback, const QDBusConnection &bus)
    : m_fallback(std::move(fallback))
    , m_bus(bus)
{}

void TDesktopNotice::showNotice(const QString &title, const QString &text)
{
    // A copy, so that the reply handler captures no `this` and still works if the notice object is
    // gone when the reply arrives.
    const TFallback fallback = m_fallback;
    if (!m_bus.isConnected()) {
        if (fallback)
            fallback(title, text);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
                                       u"org.freedesktop.Notifications"_s, u"Notify"_s);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << u"Halvex"_s << quint32(0) << u"video-x-generic"_s << title << text << QStringList() << QVariantMap()
         << qint32(ExpireMs);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, ExpireMs));
    // The watcher is the context object, so the handler is dropped with it; deleteLater frees the
    // watcher after its single reply.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback, title, text](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         // Any error reply, including the call's timeout after ExpireMs, shows the
                         // notice through the fallback instead.
                         if (w->isError() && fallback)
                             fallback(title, text);
                     });
}

TDesktopNotice::TFallback TrayBalloonFallback(QSystemTrayIcon *tray)
{
    // The QPointer makes the callback, and its timer, do nothing once the icon has been deleted.
    QPointer<QSystemTrayIcon> icon(tray);
    return [icon](const QString &title, const QString &text) {
        if (!icon || !QSystemTrayIcon::isSystemTrayAvailable())
            return;
        const bool wasVisible = icon->isVisible();
        icon->show();
        icon->showMessage(title, text, QSystemTrayIcon::Information, TDesktopNotice::ExpireMs);
        if (!wasVisible) {
            // Taken out again unless the window went to the tray meanwhile (then the window hides itself).
            QTimer::singleShot(TDesktopNotice::ExpireMs, icon, [icon] {
                // The icon's parent is taken as the main window; while that window is hidden the
                // icon stays, since it then stands for the window.
                const auto *window = icon ? qobject_cast<QWidget *>(icon->parent()) : nullptr;
                if (icon && (!window || window->isVisible()))
                    icon->hide();
            });
        }
    };
}
