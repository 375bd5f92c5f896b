// The update check window against a small HTTP server started by the test.
#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "gui/windows/form_check_update.h"

#include <QAction>
#include <QDesktopServices>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Receives what the window asks the system to open, so that no browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // setUrlHandler finds this slot by its name "open".
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// With HALVEX_SCREENSHOT_DIR set, the window as the user sees it is saved there as NAME.png.
void saveScreenshot(QWidget *w, const QString &name)
{
    // Nothing is saved when the variable is unset or empty.
    const QString dir = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + u'/' + name + u".png"_s);
}

// Answers GET requests by path; a path it does not know is never answered.
class VersionServer : public QObject
{
public:
    VersionServer()
    {
        // Every pending connection gets a read handler. The sockets are children of the
        // QTcpServer, so they go away with it.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
        });
        // Listens on the local host with a port chosen by the system. QVERIFY in a constructor
        // only returns early, so a failure here shows up in later checks.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }
    void setAnswer(const QByteArray &path, int status, const QByteArray &body)
    {
        // A second answer for the same path replaces the first.
        m_answers.insert(path, {status, body});
    }
    QUrl url(const QByteArray &path) const
    {
        return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()) + QString::fromLatin1(path));
    }

private:
    void onRead(QTcpSocket *s)
    {
        // Each socket has its own buffer because a request can arrive in several reads. Nothing is
        // done until the blank line that ends the headers has arrived.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        // A request line such as "GET /v117/ver.ini HTTP/1.1" split at spaces has the path in
        // field 1. An unknown path gets no reply and the socket stays open, which is how the
        // "never answers" row makes the client time out.
        const auto it = m_answers.constFind(buf.split(' ').value(1));
        if (it == m_answers.constEnd())
            return;
        // The status text is never checked. Content-Length and Connection: close tell the client
        // where the body ends.
        s->write("HTTP/1.1 " + QByteArray::number(it->first) + " X\r\nContent-Length: " +
                 QByteArray::number(it->second.size()) + "\r\nConnection: close\r\n\r\n" + it->second);
        s->disconnectFromHost();
    }
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QByteArray, QPair<int, QByteArray>> m_answers;
};

QByteArray versionFile(const QByteArray &v)
{
    // A one-section INI file with lines ending in carriage return and line feed.
    return "[VersionInfo]\r\nLastVersion=" + v + "\r\nReleaseDate=2021.03.04\r\n";
}

} // namespace

class TestFormCheckUpdate : public QObject
{
    Q_OBJECT
private:
    TAppParams m_params;
    TAppStrings m_strings;
    // A pointer so that the server can exist before check_data needs its port; it is deleted in
    // cleanupTestCase.
    VersionServer *m_server = nullptr;

    QPlainTextEdit *me(TFormCheckUpdate &w) { return w.findChild<QPlainTextEdit *>(u"me"_s); }
    QPushButton *button(TFormCheckUpdate &w, const QString &name) { return w.findChild<QPushButton *>(name); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = new VersionServer;
        // The program's own version is 1.17, as windowTexts shows. Versions compare part by part
        // as numbers, so 1.2 counts as older than 1.17, and only 1.18 is newer.
        m_server->setAnswer("/v117/ver.ini", 200, versionFile("1.17"));
        m_server->setAnswer("/v118/ver.ini", 200, versionFile("1.18"));
        m_server->setAnswer("/v12/ver.ini", 200, versionFile("1.2"));
        m_server->setAnswer("/v116/ver.ini", 200, versionFile("1.16"));
        // An HTML error page with status 404 instead of a version file.
        m_server->setAnswer("/html/ver.ini", 404, "<html><body><h1>Not Found</h1></body></html>");
        // 1100 filler bytes come before the section, so it starts past byte 1024.
        m_server->setAnswer("/long/ver.ini", 200, QByteArray(1100, ';') + "\r\n" + versionFile("1.18"));
    }
    void cleanupTestCase() { delete m_server; }

    void check_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("latest");
        using R = TUpdateCheckResult;
        QTest::newRow("1.17") << m_server->url("/v117/ver.ini") << int(R::NoUpdates) << u"1.17"_s;
        QTest::newRow("1.18") << m_server->url("/v118/ver.ini") << int(R::UpdateAvailable) << u"1.18"_s;
        QTest::newRow("1.2 is older") << m_server->url("/v12/ver.ini") << int(R::NoUpdates) << u"1.2"_s;
        QTest::newRow("1.16") << m_server->url("/v116/ver.ini") << int(R::NoUpdates) << u"1.16"_s;
        QTest::newRow("html page") << m_server->url("/html/ver.ini") << int(R::CannotCheck) << QString();
        QTest::newRow("section past 1024 bytes") << m_server->url("/long/ver.ini") << int(R::CannotCheck) << QString();
        QTest::newRow("never answers") << m_server->url("/hang/ver.ini") << int(R::ConnectionFailed) << QString();
        // The probe takes a free local port and releases it at the end of the block, so connecting
        // to that port is refused.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        QTest::newRow("no server") << QUrl(u"http://127.0.0.1:%1/ver.ini"_s.arg(closedPort)) << int(R::ConnectionFailed)
                                   << QString();
    }
    void check()
    {
        QFETCH(QUrl, url);
        QFETCH(int, result);
        QFETCH(QString, latest);

        TFormCheckUpdate w(m_params, m_strings);
        w.setVersionFileUrl(url);
        // A short timeout keeps the "never answers" and "no server" rows brief.
        w.setRequestTimeout(1500);
        w.show();
        QSignalSpy finished(&w, &TFormCheckUpdate::checkFinished);
        QPushButton *checkNow = button(w, u"btnCheckNow"_s);
        QPushButton *download = button(w, u"btnDownload"_s);
        QStringList shownTexts;
        // Every text the memo shows is recorded, because the intermediate ones are checked after
        // the check has finished.
        connect(me(w), &QPlainTextEdit::textChanged, &w, [&] { shownTexts << me(w)->toPlainText(); });
        checkNow->click();
        // During the check: the waiting text, "Check now" disabled.
        QVERIFY(!checkNow->isEnabled());
        QCOMPARE(me(w)->toPlainText(), FormatLangStr(m_strings.CheckUpdate.CheckingUpdates));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).value<TUpdateCheckResult>(), TUpdateCheckResult(result));
        QVERIFY(checkNow->isEnabled());
        QCOMPARE(w.findChild<QLabel *>(u"lblLatestVersion"_s)->text(), latest);
        // Whatever the server sent was shown below the waiting message before it was judged.
        const QString waiting = FormatLangStr(m_strings.CheckUpdate.CheckingUpdates) + u'\n';
        // A text that has the waiting line followed by more means the server's reply was shown.
        // Only a failed connection leaves no such text.
        const auto received = std::find_if(shownTexts.cbegin(), shownTexts.cend(), [&](const QString &t) {
            return t.startsWith(waiting) && t.size() > waiting.size();
        });
        QCOMPARE(received != shownTexts.cend(), TUpdateCheckResult(result) != TUpdateCheckResult::ConnectionFailed);
        if (!latest.isEmpty())
            QVERIFY2(received->contains(u"[VersionInfo]\nLastVersion="_s + latest), qPrintable(*received));
        saveScreenshot(&w, u"check_update_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));

        const TCheckUpdateModuleStrings &s = m_strings.CheckUpdate;
        const QPalette pal = me(w)->palette();
        // Each outcome has its own message, its own base and text colours and its own download
        // button state.
        switch (TUpdateCheckResult(result)) {
        case TUpdateCheckResult::UpdateAvailable:
            QCOMPARE(me(w)->toPlainText(),
                     FormatLangStr(s.UpdatesAvailable) + u"\n\nLatestVersion=1.18\nReleaseDate=2021.03.04"_s);
            QCOMPARE(pal.color(QPalette::Base), QColor(0xE6, 0xF0, 0xE3));
            QCOMPARE(pal.color(QPalette::Text), QColor(0x1D, 0x2F, 0x1A));
            QVERIFY(download->isVisible());
            break;
        case TUpdateCheckResult::NoUpdates:
            QCOMPARE(me(w)->toPlainText(), FormatLangStr(s.NoUpdates));
            QCOMPARE(pal.color(QPalette::Base), QColor(Qt::white));
            QVERIFY(!download->isVisible());
            break;
        case TUpdateCheckResult::CannotCheck:
        case TUpdateCheckResult::ConnectionFailed:
            QCOMPARE(me(w)->toPlainText(),
                     FormatLangStr(TUpdateCheckResult(result) == TUpdateCheckResult::CannotCheck ? s.CannotCheck
                                                                                                 : s.ConnectionFailed));
            QCOMPARE(pal.color(QPalette::Base), QColor(0xFA, 0xDA, 0xDA));
            QCOMPARE(pal.color(QPalette::Text), QColor(0x4F, 0x0B, 0x0B));
            QVERIFY(!download->isVisible());
            break;
        }
    }

    // Open shows the window without starting the check. The check starts by itself later and must
    // end with an update found.
    void openChecksASecondLaterAndClearsTheLastResult()
    {
        TFormCheckUpdate w(m_params, m_strings);
        w.setVersionFileUrl(m_server->url("/v118/ver.ini"));
        QSignalSpy finished(&w, &TFormCheckUpdate::checkFinished);
        w.Open();
        QVERIFY(w.isVisible());
        QVERIFY(button(w, u"btnCheckNow"_s)->isEnabled()); // nothing started yet
        QVERIFY(me(w)->toPlainText().isEmpty());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).value<TUpdateCheckResult>(), TUpdateCheckResult::UpdateAvailable);
        QVERIFY(button(w, u"btnDownload"_s)->isVisible());
        // The download page is the version file's folder, opened by the system's handler.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(u"http"_s, &catcher, "open");
        button(w, u"btnDownload"_s)->click();
        // The handler is removed right after the click, so the URL must be opened during click().
        QDesktopServices::unsetUrlHandler(u"http"_s);
        QCOMPARE(catcher.urls, QList<QUrl>{m_server->url("/v118/")});

        // Opened again: a clean status until the new check has run.
        w.hide();
        w.setVersionFileUrl(m_server->url("/v117/ver.ini"));
        w.Open();
        QVERIFY(me(w)->toPlainText().isEmpty());
        QCOMPARE(me(w)->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY(!button(w, u"btnDownload"_s)->isVisible());
        QVERIFY(finished.wait(20000));
        // The second emission of checkFinished belongs to the new URL.
        QCOMPARE(finished.at(1).at(0).value<TUpdateCheckResult>(), TUpdateCheckResult::NoUpdates);
    }

    void windowTexts()
    {
        TFormCheckUpdate w(m_params, m_strings);
        QCOMPARE(w.windowTitle(), u"Check for updates"_s);
        QCOMPARE(w.findChild<QLabel *>(u"lblUserVersion"_s)->text(), u"1.17"_s);
        QVERIFY(w.findChild<QLabel *>(u"lblUserVersion"_s)->font().bold());
        QVERIFY(w.findChild<QLabel *>(u"lblLatestVersion"_s)->text().isEmpty());
        QCOMPARE(button(w, u"btnDownload"_s)->text(), u"Download..."_s);
        QCOMPARE(button(w, u"btnDownload"_s)->toolTip(), u"Go to the download page..."_s);
        QCOMPARE(button(w, u"btnClose"_s)->text(), u"Close"_s);
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The default version file URL's folder is the download page.
        QCOMPARE(DownloadPageUrl(w.versionFileUrl()), QUrl(u"https://www.halvex.app/products/halvex/"_s));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Escape closes the window.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestFormCheckUpdate)
#include "tst_form_check_update.moc"
