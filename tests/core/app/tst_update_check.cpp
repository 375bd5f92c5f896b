// The update check's pieces: version order, the version file, the request against a local server.
#include "core/app/app_params.h"
#include "core/app/update_check.h"

#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A tiny HTTP server on 127.0.0.1 with canned answers by path. A path without an answer is never
// answered: the connection stays open and silent.
class VersionServer : public QObject
{
public:
    // The reply for one path; the status text says OK only for 200 and Not Found for every other
    // code.
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
    };

    VersionServer()
    {
        // Every waiting connection is taken in the loop, since one newConnection signal can stand
        // for several; the sockets are children of the server and are deleted with it.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_sockets.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
        // Listening without a port lets the system pick a free one on the loopback address, which
        // url() reads back.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }

    void setAnswer(const QByteArray &path, const Answer &a) { m_answers.insert(path, a); }
    QUrl url(const QString &path) const
    {
        return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
    }
    QByteArray lastRequest() const { return m_lastRequest; }

private:
    // Data may arrive in pieces, so it is kept per socket until the blank line that ends the
    // headers; the path is the second space-separated word of the request line.
    void onRead(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_lastRequest = buf.left(end);
        const QByteArray path = buf.split(' ').value(1);
        const auto it = m_answers.constFind(path);
        if (it == m_answers.constEnd())
            return; // never answers
        // Content-Length and Connection: close let the client find the end of the body, and
        // disconnectFromHost closes only after the written data has gone out.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(it->status) + (it->status == 200 ? " OK" : " Not Found") +
                         "\r\nContent-Type: " + it->contentType +
                         "\r\nContent-Length: " + QByteArray::number(it->body.size()) +
                         "\r\nConnection: close\r\n\r\n" + it->body;
        s->write(out);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    // Input collected per socket by onRead until the headers are complete.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QByteArray, Answer> m_answers;
    QByteArray m_lastRequest;
};

// Builds a version file like the ones served, with CR LF lines, a leading comment line and the
// VersionInfo section.
QByteArray versionFile(const QByteArray &version)
{
    return "; Halvex\r\n[VersionInfo]\r\nLastVersion=" + version + "\r\nReleaseDate=2021.03.04\r\n";
}

// Starts the download and waits up to 30 s for finished, returning its text argument; a missing
// signal gives a marker text that fails any comparison made with it.
QString download(TTextDownload &d, const QUrl &url)
{
    QSignalSpy spy(&d, &TTextDownload::finished);
    d.start(url);
    if (!spy.wait(30000))
        return u"<no finished signal>"_s;
    return spy.takeFirst().at(0).toString();
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Parts are compared as numbers, not text: 1.2 is older than 1.17 because 2 < 17, a missing
    // part counts as 0, leading zeros and outer blanks are ignored, a huge part must not overflow,
    // a trailing suffix makes an otherwise equal version newer, and text without digits counts as
    // 0.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("equal") << u"1.17"_s << u"1.17"_s << 0;
        QTest::newRow("1.18 newer") << u"1.18"_s << u"1.17"_s << 1;
        QTest::newRow("1.2 older, not newer as text") << u"1.2"_s << u"1.17"_s << -1;
        QTest::newRow("1.9 older") << u"1.9"_s << u"1.17"_s << -1;
        QTest::newRow("1.16 older") << u"1.16"_s << u"1.17"_s << -1;
        QTest::newRow("2.0 newer") << u"2.0"_s << u"1.17"_s << 1;
        QTest::newRow("missing part is 0") << u"1.17.0"_s << u"1.17"_s << 0;
        QTest::newRow("extra part newer") << u"1.17.1"_s << u"1.17"_s << 1;
        QTest::newRow("leading zeros") << u"1.017"_s << u"1.17"_s << 0;
        QTest::newRow("blanks") << u" 1.18 "_s << u"1.17"_s << 1;
        QTest::newRow("huge number no overflow") << u"1.99999999999999999999"_s << u"1.17"_s << 1;
        QTest::newRow("suffix after equal number") << u"1.17b"_s << u"1.17"_s << 1;
        QTest::newRow("text only counts as 0") << u"abc"_s << u"1.17"_s << -1;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = CompareVersions(a, b);
        // Only the sign is checked, in both orders, so swapping the arguments must flip the sign.
        QCOMPARE((c > 0) - (c < 0), sign);
        const int r = CompareVersions(b, a);
        QCOMPARE((r > 0) - (r < 0), -sign);
    }

    // Each row evaluates a version file against the current version 1.17.
    void evaluate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("lastVersion");
        QTest::addColumn<QString>("releaseDate");
        using R = TUpdateCheckResult;
        // Empty text means nothing was received, which is a connection failure rather than a bad
        // file.
        QTest::newRow("empty: nothing read") << QString() << int(R::ConnectionFailed) << QString() << QString();
        QTest::newRow("same version") << u"[VersionInfo]\nLastVersion=1.17\nReleaseDate=x"_s << int(R::NoUpdates)
                                      << u"1.17"_s << u"x"_s;
        // Section and key names match without regard to case and values are trimmed, so " 1.18 "
        // gives 1.18.
        QTest::newRow("newer, section and keys without case")
            << u"[versioninfo]\r\nlastversion = 1.18 \r\nRELEASEDATE=2021.03.04"_s << int(R::UpdateAvailable)
            << u"1.18"_s << u"2021.03.04"_s;
        QTest::newRow("no release date") << u"[VersionInfo]\nLastVersion=1.18"_s << int(R::UpdateAvailable) << u"1.18"_s
                                         << QString();
        QTest::newRow("other sections ignored") << u"[Other]\nLastVersion=9.0\n[VersionInfo]\nLastVersion=1.16"_s
                                                << int(R::NoUpdates) << u"1.16"_s << QString();
        // A key outside the section, an empty version and an HTML error page all mean the answer
        // cannot be used.
        QTest::newRow("no section") << u"LastVersion=1.18"_s << int(R::CannotCheck) << QString() << QString();
        QTest::newRow("empty LastVersion")
            << u"[VersionInfo]\nLastVersion=\nReleaseDate=x"_s << int(R::CannotCheck) << QString() << QString();
        QTest::newRow("html page") << u"<html><body><h1>404 Not Found</h1></body></html>"_s << int(R::CannotCheck)
                                   << QString() << QString();
    }
    void evaluate()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QString, lastVersion);
        QFETCH(QString, releaseDate);
        const TUpdateCheckOutcome out = EvaluateVersionFile(text, u"1.17"_s);
        QCOMPARE(int(out.Result), result);
        QCOMPARE(out.LastVersion, lastVersion);
        QCOMPARE(out.ReleaseDate, releaseDate);
    }

    void decodeBytes()
    {
        // A UTF-8 byte order mark is dropped, the text ends at the first NUL byte, 3000 bytes are
        // cut to MaxVersionFileBytes characters, and a two-byte UTF-8 sequence decodes to one
        // character.
        QCOMPARE(DecodeVersionFileBytes("\xEF\xBB\xBF[VersionInfo]"), u"[VersionInfo]"_s);
        QCOMPARE(DecodeVersionFileBytes(QByteArray("abc\0def", 7)), u"abc"_s);
        QCOMPARE(DecodeVersionFileBytes(QByteArray(3000, 'x')).size(), MaxVersionFileBytes);
        QCOMPARE(DecodeVersionFileBytes("Wyd\xC4\x85nie"), u"Wyd\u0105nie"_s);
    }

    void addresses()
    {
        TAppParams p;
        QTemporaryDir dir;
        p.IniName = dir.filePath(u"halvex.ini"_s);
        // With no UpdateCheckUrl key in the ini file the default address is used, and the download
        // page is the version file's folder.
        QCOMPARE(VersionFileUrl(p), QUrl(QString::fromUtf16(DefaultVersionFileUrl)));
        QCOMPARE(DownloadPageUrl(VersionFileUrl(p)), QUrl(u"https://www.halvex.app/products/halvex/"_s));

        // The QFile is closed when the lambda returns, so the key is on disk before VersionFileUrl
        // reads the file; Truncate replaces the previous value each time.
        auto writeKey = [&](const QByteArray &value) {
            QFile f(p.IniName);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[MAIN]\nLeft=10\nUpdateCheckUrl=" + value + "\n");
        };
        writeKey("http://127.0.0.1:8080/v/ver.ini");
        QCOMPARE(VersionFileUrl(p), QUrl(u"http://127.0.0.1:8080/v/ver.ini"_s));
        QCOMPARE(DownloadPageUrl(VersionFileUrl(p)), QUrl(u"http://127.0.0.1:8080/v/"_s));
        // Only web addresses: a local file or a broken value falls back to the product's site.
        writeKey("file:///etc/passwd");
        QCOMPARE(VersionFileUrl(p), QUrl(QString::fromUtf16(DefaultVersionFileUrl)));
        writeKey("not an address");
        QCOMPARE(VersionFileUrl(p), QUrl(QString::fromUtf16(DefaultVersionFileUrl)));
    }

    void againstServer_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("lastVersion");
        using R = TUpdateCheckResult;
        QTest::newRow("1.17") << QByteArray("/v117/ver.ini") << int(R::NoUpdates) << u"1.17"_s;
        QTest::newRow("1.18") << QByteArray("/v118/ver.ini") << int(R::UpdateAvailable) << u"1.18"_s;
        // 1.2 is older than the current 1.17, so there is nothing to update.
        QTest::newRow("1.2") << QByteArray("/v12/ver.ini") << int(R::NoUpdates) << u"1.2"_s;
        QTest::newRow("1.16") << QByteArray("/v116/ver.ini") << int(R::NoUpdates) << u"1.16"_s;
        QTest::newRow("html error page") << QByteArray("/missing/ver.ini") << int(R::CannotCheck) << QString();
        // Fourteen filler lines of 82 bytes put 1148 bytes before the section, more than the 1024
        // the row names, so the section lies beyond the cut and the file cannot be used.
        QTest::newRow("section past 1024 bytes") << QByteArray("/long/ver.ini") << int(R::CannotCheck) << QString();
        // With the section first, the 8200 filler bytes after it are cut away and the version is
        // still read.
        QTest::newRow("long file, section first")
            << QByteArray("/longok/ver.ini") << int(R::UpdateAvailable) << u"1.18"_s;
        // The server keeps silent on this path, so only the download's timeout ends the request,
        // and the empty text then counts as a connection failure.
        QTest::newRow("never answers") << QByteArray("/hang/ver.ini") << int(R::ConnectionFailed) << QString();
    }
    void againstServer()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, result);
        QFETCH(QString, lastVersion);

        VersionServer server;
        server.setAnswer("/v117/ver.ini", {200, versionFile("1.17")});
        server.setAnswer("/v118/ver.ini", {200, versionFile("1.18")});
        server.setAnswer("/v12/ver.ini", {200, versionFile("1.2")});
        server.setAnswer("/v116/ver.ini", {200, versionFile("1.16")});
        server.setAnswer(
            "/missing/ver.ini",
            {404, "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>", "text/html"});
        const QByteArray filler = "; " + QByteArray(78, '-') + "\r\n";
        server.setAnswer("/long/ver.ini", {200, filler.repeated(14) + versionFile("1.18")});
        server.setAnswer("/longok/ver.ini", {200, versionFile("1.18") + filler.repeated(100)});

        TTextDownload d;
        d.setTimeout(1500); // the silent server
        const QString text = download(d, server.url(QString::fromLatin1(path)));
        // The delivered text must stay within the cap even for the long files.
        QVERIFY(text.size() <= MaxVersionFileBytes);
        const TUpdateCheckOutcome out = EvaluateVersionFile(text, u"1.17"_s);
        QCOMPARE(int(out.Result), result);
        QCOMPARE(out.LastVersion, lastVersion);
        // Once finished has been sent the download must no longer be running.
        QVERIFY(!d.isRunning());
    }

    void requestHeaders()
    {
        VersionServer server;
        server.setAnswer("/ver.ini", {200, versionFile("1.17")});
        TTextDownload d;
        QVERIFY(!download(d, server.url(u"/ver.ini"_s)).isEmpty());
        const QByteArray request = server.lastRequest();
        QVERIFY(request.startsWith("GET /ver.ini HTTP/1.1\r\n"));
        // Header names are compared in lower case since HTTP leaves their case free; each header
        // is framed by CR LF so a partial match cannot pass.
        const QByteArray lower = request.toLower();
        QVERIFY2(lower.contains("\r\nuser-agent: mozilla/4.0 (compatible; msie 7.0; windows nt 5.1)\r\n"), request);
        QVERIFY2(lower.contains("\r\naccept: */*\r\n"), request);
        QVERIFY2(lower.contains("\r\ncache-control: no-cache\r\n"), request);
    }

    void noServer()
    {
        // A port that was just free: the connection is refused.
        quint16 port = 0;
        {
            // Listening gets a free port from the system; the probe is destroyed at the end of the
            // block, so nothing listens there any more.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        TTextDownload d;
        const QString text = download(d, QUrl(u"http://127.0.0.1:%1/ver.ini"_s.arg(port)));
        QCOMPARE(text, QString());
        // Called without a current version, the empty text alone decides the result.
        QCOMPARE(EvaluateVersionFile(text).Result, TUpdateCheckResult::ConnectionFailed);
    }

    void restartAbandonsRunningRequest()
    {
        VersionServer server;
        server.setAnswer("/ok/ver.ini", {200, versionFile("1.18")});
        TTextDownload d;
        d.setTimeout(20000);
        QSignalSpy spy(&d, &TTextDownload::finished);
        // The first request would never be answered; starting again must drop it, so exactly one
        // finished signal arrives, carrying the second answer's 1.18.
        d.start(server.url(u"/hang/ver.ini"_s));
        d.start(server.url(u"/ok/ver.ini"_s));
        QVERIFY(spy.wait(20000));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(EvaluateVersionFile(spy.at(0).at(0).toString()).LastVersion, u"1.18"_s);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
