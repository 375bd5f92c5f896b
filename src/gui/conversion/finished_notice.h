// The notice that a batch has ended, for a user who is busy elsewhere: a desktop notification through the
// freedesktop notification service on the session bus, or the tray icon's balloon when there is none.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

class QSystemTrayIcon;

// What shows the notice; tests replace it to see what the program would show.
class TFinishedNoticeHost
{
public:
    virtual ~TFinishedNoticeHost() = default;
    virtual void showNotice(const QString &title, const QString &text) = 0;
};

// org.freedesktop.Notifications.Notify on `bus`; when the call fails (no such service, no bus), the
// fallback shows the notice instead. The call is asynchronous: the window never waits for the bus.
class TDesktopNotice final : public TFinishedNoticeHost
{
public:
    using TFallback = std::function<void(const QString &title, const QString &text)>;

    explicit TDesktopNotice(TFallback fallback, const QDBusConnection &bus = QDBusConnection::sessionBus());
    void showNotice(const QString &title, const QString &text) override;

    // The notice stays up this long (milliseconds) where the service honours it.
    static constexpr int ExpireMs = 10000;

private:
    TFallback m_fallback;
    QDBusConnection m_bus;
};

// A fallback that shows the balloon of `tray`; an icon that is not in the tray is put there for the time
// of the balloon.
TDesktopNotice::TFallback TrayBalloonFallback(QSystemTrayIcon *tray);
