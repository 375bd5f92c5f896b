// The error-log window: entries, colouring, clearing, saving and closing.
#include "core/app/app_params.h"
#include "gui/conversion/error_log_highlighter.h"
#include "gui/conversion/form_errors.h"
#include "gui/conversion/ui_services.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Replaces the window's dialogs for the save tests. Error texts are collected in errors so a test
// can count them. Every question is answered No and warnings are dropped. The save dialog returns
// whatever fileToChoose and filterToChoose hold.
struct TRecordingServices final : TUiServices {
    QStringList errors;
    QString fileToChoose;
    QString filterToChoose;
    void warning(QWidget *, const QString &) override {}
    void error(QWidget *, const QString &text) override { errors << text; }
    bool question(QWidget *, const QString &) override { return false; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, QString *selected) override
    {
        // The chosen filter is written only when the caller passes a pointer for it, and the
        // window uses it to pick the kind of file it saves.
        if (selected)
            *selected = filterToChoose;
        return fileToChoose;
    }
    bool powerOff() override { return false; }
};

// Adds one failed conversion. The output name is the input plus ".avi", the command line quotes
// the input, and the number comes from the log, so two calls after a reset are numbered 1 and 2.
void AddFailure(TErrorLog &log, const QString &input, const QString &details)
{
    log.AddErrorLogEntry(details, input, input + u".avi"_s, u"-y -i \""_s + input + u"\" -c:v mpeg4"_s,
                         log.NextErrorNo());
}

} // namespace

class TestFormErrors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void entriesCaptionAndClear();
    void highlightGroups_data();
    void highlightGroups();
    void viewIsColoured();
    void saveAsLogOrHtml();
    void failedSaveIsReported();
    void escapeCloses();

private:
    TAppParams m_params;
    TAppStrings m_strings;
    // Shared by every test function and reset by init, so each test's first entry is "Error # 1".
    TErrorLog m_log;
};

void TestFormErrors::init()
{
    // QtTest runs init before each test function; without the reset, the numbers would carry on
    // from the test before.
    m_log.ResetForBatch();
}

void TestFormErrors::entriesCaptionAndClear()
{
    // The window is built before any entry exists, so its title carries no count yet.
    TFormErrors w(m_log, m_params, m_strings);
    QCOMPARE(w.windowTitle(), u"Errors"_s);
    AddFailure(m_log, u"/in/a.mp4"_s, u"ExitCode: 1\nbad thing"_s);
    AddFailure(m_log, u"/in/b.mp4"_s, u"ExitCode: 2"_s);
    // refresh pulls the new entries into the view, but only setErrorCount puts the count into the
    // title, so both calls are needed to get "Errors (2)".
    w.refresh();
    w.setErrorCount(m_log.ErrorCount());
    QCOMPARE(w.windowTitle(), u"Errors (2)"_s);
    const QString text = w.view()->toPlainText();
    // The text opens with "//" and 60 dashes, then a blank line, then the first entry's header.
    QVERIFY(text.startsWith(u"//"_s + QString(60, u'-') + u"\n\nError # 1\n"_s));
    QVERIFY(text.contains(u"\nError # 2\n"_s));
    // The last entry's details close the text, with no newline after them.
    QVERIFY(text.endsWith(u"\nExitCode: 2"_s));
    QVERIFY(w.view()->isReadOnly());

    // Clearing empties the view; the batch's counter goes on.
    w.findChild<QAction *>(u"actClearLog"_s)->trigger();
    QCOMPARE(w.view()->toPlainText(), QString());
    // Because the log's counter is not reset by clearing, this entry is number 3.
    AddFailure(m_log, u"/in/c.mp4"_s, u"ExitCode: 3"_s);
    w.refresh();
    QVERIFY(w.view()->toPlainText().contains(u"Error # 3"_s));
}

void TestFormErrors::highlightGroups_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected"); // "text=group" pairs, in order
    // The separator line is a single range in group cm. The stream line gives three named ranges,
    // and the option line expects "c:v" without its leading dash.
    QTest::newRow("separator") << u"//----"_s << u"//----=cm"_s;
    QTest::newRow("stream and video") << u"Stream #0:0: Video: h264"_s << u"Stream=st|#0:0=st|Video:=vi"_s;
    QTest::newRow("quoted with escapes") << u"Input file: \"a<b>&.mp4\""_s << u"\"a<b>&.mp4\"=qu"_s;
    QTest::newRow("error word and option") << u"Unknown encoder -c:v x"_s << u"Unknown=er|c:v=op"_s;
}

void TestFormErrors::highlightGroups()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QStringList got;
    const QList<THighlightRange> ranges = LogLineRanges(line);
    for (const THighlightRange &r : ranges) {
        if (r.Group != u"sy"_s) // symbols are everywhere; the table checks the named groups
            got << line.mid(r.Start, r.Length) + u'=' + r.Group;
    }
    // Joining with '|' makes the order of the ranges part of the comparison, not only which ranges
    // exist.
    QCOMPARE(got.join(u'|'), expected);
}

void TestFormErrors::viewIsColoured()
{
    TFormErrors w(m_log, m_params, m_strings);
    AddFailure(m_log, u"/in/a.mp4"_s, u"ExitCode: 1\nError while opening encoder"_s);
    w.refresh();
    // The first block is the separator line, and its first format range must carry the fixed dark
    // background.
    const QTextBlock first = w.view()->document()->firstBlock();
    const QList<QTextLayout::FormatRange> formats = first.layout()->formats();
    QVERIFY(!formats.isEmpty());
    QCOMPARE(formats.first().format.background().color(), QColor(0x35, 0x35, 0x35));

    // The last block is the details line "Error while opening encoder"; some range covering
    // exactly "Error" must be both bold and red.
    QTextBlock last = w.view()->document()->lastBlock();
    bool boldRed = false;
    const QList<QTextLayout::FormatRange> lastFormats = last.layout()->formats();
    for (const QTextLayout::FormatRange &r : lastFormats)
        boldRed |= last.text().mid(r.start, r.length) == u"Error"_s && r.format.fontWeight() == QFont::Bold &&
                   r.format.foreground().color() == QColor(Qt::red);
    QVERIFY(boldRed);
}

void TestFormErrors::saveAsLogOrHtml()
{
    QTemporaryDir dir;
    TFormErrors w(m_log, m_params, m_strings);
    TRecordingServices services;
    w.setServices(&services);
    AddFailure(m_log, u"/in/a.mp4"_s, u"ExitCode: 1"_s);
    w.refresh();

    // The chosen path ends in .txt but the chosen filter is the log one, so the window writes
    // report.log instead, with CRLF line ends.
    services.fileToChoose = dir.filePath(u"report.txt"_s);
    services.filterToChoose = u"Log file (*.log)"_s;
    w.findChild<QAction *>(u"actSaveLog"_s)->trigger();
    QFile log(dir.filePath(u"report.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    QVERIFY(bytes.startsWith("//---"));
    QVERIFY(bytes.contains("\r\nError # 1\r\n"));

    // The HTML filter turns the same chosen name into report.html, whose markup uses span classes
    // named like the highlighter's groups. Neither save writes report.txt.
    services.filterToChoose = u"HTML file (*.html)"_s;
    w.findChild<QAction *>(u"actSaveLog"_s)->trigger();
    QFile html(dir.filePath(u"report.html"_s));
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().contains("<span class=\"cm\">"));
    QVERIFY(!QFile::exists(dir.filePath(u"report.txt"_s)));
    // Neither save reported an error.
    QVERIFY(services.errors.isEmpty());
}

void TestFormErrors::failedSaveIsReported()
{
    TFormErrors w(m_log, m_params, m_strings);
    TRecordingServices services;
    w.setServices(&services);
    AddFailure(m_log, u"/in/a.mp4"_s, u"ExitCode: 1"_s);
    w.refresh();
    // When the target folder does not exist, saveLog returns an empty string and reports exactly
    // one error, and the view keeps its entries.
    QCOMPARE(w.saveLog(u"/nonexistent-folder/x/report.log"_s, false), QString());
    QCOMPARE(services.errors.size(), 1);
    QVERIFY(w.view()->toPlainText().contains(u"Error # 1"_s));
}

void TestFormErrors::escapeCloses()
{
    TFormErrors w(m_log, m_params, m_strings);
    w.show();
    // The window must be active for the key press to reach it; Escape then hides it.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestFormErrors)
#include "tst_form_errors.moc"
