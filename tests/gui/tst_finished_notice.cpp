// The finished notice over a private session bus: a notification service of the test's own receives the
// call; without one, or without a bus, the fallback shows the notice.
#include "gui/conversion/finished_notice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// Stands in for the notification service on the private bus. The class info gives the interface
// name, so the exported slots answer calls to that interface.
class FakeNotifications final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString App, Summary, Body;
        int Expire = 0;
    };
    QList<Call> Calls;

public Q_SLOTS:
    // The parameters follow the Notify call of that interface; only app name, summary, body and
    // timeout are kept. The return value is the 1-based call count, so the first call gets id 1.
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int expire)
    {
        Calls.append({app, summary, body, expire});
        return uint(Calls.size());
    }
};

class TstFinishedNotice : public QObject
{
    Q_OBJECT
    QProcess m_daemon;
    // The address the private daemon prints on startup; every connection in the tests goes to it.
    QString m_address;
    int m_connections = 0;

    // connectToBus hands back an existing connection when the name is already in use. The counter
    // gives the names tst1, tst2 and so on, so the service and the notice always sit on separate
    // connections.
    QDBusConnection connect() { return QDBusConnection::connectToBus(m_address, u"tst%1"_s.arg(++m_connections)); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // --print-address=1 makes the daemon write its address to standard output, and --nofork
        // keeps it as this child process so that kill reaches it.
        m_daemon.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        QVERIFY(m_daemon.waitForStarted(30000));
        // Waits until a whole line has arrived, since the address can come in several pieces.
        while (!m_daemon.canReadLine())
            QVERIFY(m_daemon.waitForReadyRead(30000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase()
    {
        // The daemon is stopped by force and then waited for, so no process outlives the test run.
        m_daemon.kill();
        m_daemon.waitForFinished(30000);
    }

    void notificationServiceReceivesTheNotice()
    {
        QDBusConnection service = connect();
        QVERIFY(service.isConnected());
        FakeNotifications fake;
        QVERIFY(service.registerObject(u"/org/freedesktop/Notifications"_s, &fake, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(u"org.freedesktop.Notifications"_s));

        QStringList fallbacks;
        // The fallback records only the title here; it must stay empty when the service takes the
        // call.
        TDesktopNotice notice([&](const QString &title, const QString &) { fallbacks << title; }, connect());
        notice.showNotice(u"Conversion finished"_s, u"4 converted, 1 failed, 2 skipped in 1:23"_s);
        // The call crosses the bus asynchronously, so the count is polled up to the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(fake.Calls.size(), 1, 60000);
        QCOMPARE(fake.Calls.first().App, u"Halvex"_s);
        QCOMPARE(fake.Calls.first().Summary, u"Conversion finished"_s);
        QCOMPARE(fake.Calls.first().Body, u"4 converted, 1 failed, 2 skipped in 1:23"_s);
        QCOMPARE(fake.Calls.first().Expire, TDesktopNotice::ExpireMs);
        // This short pause gives a late fallback time to run before the test checks that none ran.
        QTest::qWait(50);
        QVERIFY(fallbacks.isEmpty());

        // The name and object are taken off the shared daemon, so later tests find no notification
        // service.
        service.unregisterService(u"org.freedesktop.Notifications"_s);
        service.unregisterObject(u"/org/freedesktop/Notifications"_s);
    }

    void noServiceFallsBack()
    {
        QStringList shown;
        // Nothing serves the notification name on this bus, so the call fails and the fallback
        // gets both title and text.
        TDesktopNotice notice([&](const QString &title, const QString &text) { shown << title << text; }, connect());
        notice.showNotice(u"Conversion aborted"_s, u"0 converted, 0 failed, 0 skipped in 0:03"_s);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 60000);
        QCOMPARE(shown, (QStringList{u"Conversion aborted"_s, u"0 converted, 0 failed, 0 skipped in 0:03"_s}));
    }

    void noBusFallsBack()
    {
        QStringList shown;
        // No bus exists at this path, so the connection is not connected.
        TDesktopNotice notice([&](const QString &title, const QString &) { shown << title; },
                              QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"nobus"_s));
        notice.showNotice(u"Conversion finished"_s, QString());
        // No wait comes before this check, so the fallback must already have run inside
        // showNotice.
        QCOMPARE(shown, QStringList{u"Conversion finished"_s});
    }
};

QTEST_MAIN(TstFinishedNotice)
#include "tst_finished_notice.moc"
