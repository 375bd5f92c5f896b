/*
 * Checks how TErrorLog lays out, numbers, saves and renders conversion errors, and checks the free
 * helpers that name the saved file, caption the count and highlight a single line. Each log test
 * adds entries numbered by NextErrorNo(), then inspects Lines(), ToHtml() or the bytes SaveLog
 * wrote. ClearLog and ResetForBatch are both exercised, because only one of them restarts the
 * numbering. The data-driven checks pair a _data table with a body that fetches one row at a time.
 */
#include "core/conversion/error_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstErrorLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryLines();
    void numberingSurvivesClearing();
    void saveAsLogText();
    void fileName_data();
    void fileName();
    void highlight_data();
    void highlight();
    void htmlEscapesEverything();
};

// Two slashes followed by 60 dashes, 62 characters in all; the entry layout and the highlight
// table both compare against it.
static const QString kSeparator = u"//"_s + QString(60, u'-');

void TstErrorLog::entryLines()
{
    TErrorLog log;
    // Starts a batch, so the first NextErrorNo() below gives 1, as the "Error # 1" header
    // confirms.
    log.ResetForBatch();
    // A fixed time lets the time part be matched exactly; the date text is not compared literally,
    // only its " / " divider and the time.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The tool output holds two lines and each becomes its own log line; the paths contain spaces
    // to show that they are written in double quotes.
    log.AddErrorLogEntry(u"ExitCode: 1\nUnrecognized option 'bogus'."_s, u"/in/a b.mp4"_s, u"/out/a b.avi"_s,
                         u"-y -i \"/in/a b.mp4\" -c:v mpeg4 \"/out/a b.avi\""_s, log.NextErrorNo(), when);
    // A run whose tool printed nothing, and no parameter string: the line is left out.
    log.AddErrorLogEntry(u"ExitCode: 255"_s, u"/in/c.mp4"_s, u"/out/c.avi"_s, QString(), log.NextErrorNo(), when);

    const QStringList l = log.Lines();
    // The first entry takes 11 lines (separator, blank, header, blank, date, input, output,
    // parameters, blank, two output lines). The second takes 9, because it has no Parameters line
    // and one output line.
    QCOMPARE(l.size(), 11 + 9);
    QCOMPARE(l[0], kSeparator);
    // 2 slashes plus 60 dashes.
    QCOMPARE(l[0].size(), 62);
    QCOMPARE(l[1], QString());
    QCOMPARE(l[2], u"Error # 1"_s);
    QCOMPARE(l[3], QString());
    QVERIFY(l[4].startsWith(u"Date & Time: "_s));
    QVERIFY(l[4].contains(u" / "_s));
    QVERIFY(l[4].contains(u"14:07:09"_s));
    QCOMPARE(l[5], u"Input file: \"/in/a b.mp4\""_s);
    QCOMPARE(l[6], u"Output file: \"/out/a b.avi\""_s);
    QCOMPARE(l[7], u"Parameters: -y -i \"/in/a b.mp4\" -c:v mpeg4 \"/out/a b.avi\""_s);
    QCOMPARE(l[8], QString());
    QCOMPARE(l[9], u"ExitCode: 1"_s);
    QCOMPARE(l[10], u"Unrecognized option 'bogus'."_s);
    QCOMPARE(l[11], kSeparator);
    QCOMPARE(l[13], u"Error # 2"_s);
    QCOMPARE(l[16], u"Input file: \"/in/c.mp4\""_s);
    QCOMPARE(l[17], u"Output file: \"/out/c.avi\""_s);
    QCOMPARE(l[18], QString());
    QCOMPARE(l[19], u"ExitCode: 255"_s);
    // The count is appended in parentheses only when it is nonzero; with 0 the bare caption comes
    // back.
    QCOMPARE(ErrorLogCaption(u"Errors"_s, log.ErrorCount()), u"Errors (2)"_s);
    QCOMPARE(ErrorLogCaption(u"Errors"_s, 0), u"Errors"_s);
}

// ClearLog empties the entries but keeps the counter, so the next entry is numbered 2; only
// ResetForBatch sets ErrorCount back to 0.
void TstErrorLog::numberingSurvivesClearing()
{
    TErrorLog log;
    log.ResetForBatch();
    log.AddErrorLogEntry(u"ExitCode: 1"_s, u"a"_s, u"b"_s, u"p"_s, log.NextErrorNo());
    log.ClearLog();
    QVERIFY(log.IsEmpty());
    log.AddErrorLogEntry(u"ExitCode: 1"_s, u"a"_s, u"b"_s, u"p"_s, log.NextErrorNo());
    QCOMPARE(log.Lines().at(2), u"Error # 2"_s);
    log.ResetForBatch();
    QCOMPARE(log.ErrorCount(), 0);
    QVERIFY(log.IsEmpty());
}

// Saving as plain text writes UTF-8 with CRLF line ends, and the Polish letters must survive the
// round trip byte for byte.
void TstErrorLog::saveAsLogText()
{
    QTemporaryDir dir;
    TErrorLog log;
    log.AddErrorLogEntry(u"ExitCode: 1\nzażółć"_s, u"/in/żółw.mp4"_s, u"/out/żółw.avi"_s, u"p"_s, log.NextErrorNo());
    // With html false, the chosen extension .txt is replaced by .log.
    const QString name = ErrorLogFileName(dir.filePath(u"report.txt"_s), false);
    QCOMPARE(name, dir.filePath(u"report.log"_s));
    QVERIFY(log.SaveLog(name, false));
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith(QByteArray(kSeparator.toUtf8() + "\r\n\r\nError # 1\r\n")));
    QVERIFY(bytes.contains(u"Input file: \"/in/żółw.mp4\"\r\n"_s.toUtf8()));
    QVERIFY(bytes.endsWith(u"zażółć\r\n"_s.toUtf8()));
    // Equal counts mean that every newline in the file is preceded by a carriage return.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    // A path under a folder that does not exist makes SaveLog return false.
    QVERIFY(!log.SaveLog(dir.filePath(u"missing/dir/x.log"_s), false));
}

// The extension is replaced when present and appended when absent. A dot in a folder name is not
// taken for an extension, and with two dots only the last suffix changes.
void TstErrorLog::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("txt to log") << u"/d/report.txt"_s << false << u"/d/report.log"_s;
    QTest::newRow("txt to html") << u"/d/report.txt"_s << true << u"/d/report.html"_s;
    QTest::newRow("no extension") << u"/d/report"_s << false << u"/d/report.log"_s;
    QTest::newRow("dotted folder") << u"/d.x/report"_s << true << u"/d.x/report.html"_s;
    QTest::newRow("two dots") << u"/d/a.b.log"_s << true << u"/d/a.b.html"_s;
}

void TstErrorLog::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(bool, html);
    QFETCH(QString, expected);
    QCOMPARE(ErrorLogFileName(chosen, html), expected);
}

// Each row maps a raw log line to its expected HTML. The class names used are cm (separator), st
// (the word Stream and a #n:m mark), au (Audio:), op (an option name, its leading dash kept
// outside the span), er (ERROR), qu (quoted text with its quotes), ln (a link) and sy (a symbol).
void TstErrorLog::highlight_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("html");
    QTest::newRow("separator") << kSeparator << u"<span class=\"cm\">"_s + kSeparator + u"</span>"_s;
    QTest::newRow("stream line")
        << u"Stream #0:1: Audio: mp2"_s
        << u"<span class=\"st\">Stream</span> <span class=\"st\">#0:1</span>: <span class=\"au\">Audio:</span> mp2"_s;
    // The whole "#0:10" is one span, not "#0:1" followed by a plain 0.
    QTest::newRow("#0:10 is one mark") << u"#0:10"_s << u"<span class=\"st\">#0:10</span>"_s;
    // Words that only contain a highlighted word, such as "errors", stay unmarked.
    QTest::newRow("whole words only") << u"errors streams"_s << u"errors streams"_s;
    QTest::newRow("options and errors") << u"-c:v x ERROR"_s
                                        << u"-<span class=\"op\">c:v</span> x <span class=\"er\">ERROR</span>"_s;
    QTest::newRow("quoted") << u"option 'bogus'"_s << u"option <span class=\"qu\">&#39;bogus&#39;</span>"_s;
    // The "//" inside the URL does not make the line a separator comment.
    QTest::newRow("link is not a comment")
        << u"see https://x.org/a"_s << u"see <span class=\"ln\">https://x.org/a</span>"_s;
    QTest::newRow("symbols") << u"a=b"_s << u"a<span class=\"sy\">=</span>b"_s;
}

void TstErrorLog::highlight()
{
    QFETCH(QString, line);
    QFETCH(QString, html);
    QString actual = HighlightLogLineHtml(line);
    actual.replace(u"'"_s, u"&#39;"_s); // single quotes need no escaping in element text; compare them alike
    QCOMPARE(actual, html);
}

// Every field of an entry (input, output, parameters and tool output) goes through HTML escaping.
void TstErrorLog::htmlEscapesEverything()
{
    TErrorLog log;
    const QString evil = u"/in/<script>alert(1)</script>&amp;\"x\".mp4"_s;
    log.AddErrorLogEntry(u"ExitCode: 1\n<img src=x onerror=alert(2)>"_s, evil, u"/out/<b>.avi"_s, u"-i \"<iframe>\""_s,
                         log.NextErrorNo());
    const QString html = log.ToHtml();
    QVERIFY(!html.contains(u"<script"_s));
    QVERIFY(!html.contains(u"<img"_s));
    QVERIFY(!html.contains(u"<iframe"_s));
    QVERIFY(!html.contains(u"<b>"_s));
    QVERIFY(html.contains(u"&lt;script&gt;"_s));
    // The input's literal "&amp;" is escaped again to "&amp;amp;", so text that already looks
    // escaped is not passed through.
    QVERIFY(html.contains(u"&amp;amp;"_s));

    QTemporaryDir dir;
    const QString name = ErrorLogFileName(dir.filePath(u"report.txt"_s), true);
    // With html true, SaveLog writes the highlighted page, so the saved bytes carry the class
    // spans.
    QVERIFY(log.SaveLog(name, true));
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("class=\"er\""));
}

QTEST_GUILESS_MAIN(TstErrorLog)
#include "tst_error_log.moc"
