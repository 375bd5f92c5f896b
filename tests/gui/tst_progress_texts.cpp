// The progress window's texts made from the scan's values: the status line with its markup, the memo.
#include "gui/conversion/progress_texts.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstProgressTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusLine_data();
    void statusLine();
    void sizeAndSpeedMarkup();
    void hiddenOutputMemo();
    void shownOutputIsFiltered();
    void toolTextIsNeverMarkup();
};

void TstProgressTexts::statusLine_data()
{
    QTest::addColumn<bool>("audioOnly");
    QTest::addColumn<bool>("twoPass");
    QTest::addColumn<int>("passNo");
    QTest::addColumn<QString>("expected");

    const QStringList progress{u"frame=   13 fps=6.5 q=1 size=      64kB time=0 speed=0.26x"_s};
    // The speed box that every row expects: bold, two blanks on each side of the value, and one
    // blank outside.
    const QString speed = u" <b><font bgcolor=\"#496954\" color=\"#E0EBE0\">  0.26x  </font></b> "_s;
    const QString sep = u"    ::    "_s;
    // In a single pass the frames per second sit inside "( … )" with blanks, while two-pass rows
    // write "(6.5 frames/sec)" without them; "~25" comes from the context's last field.
    QTest::newRow("one pass") << false << false << 1
                              << u"Converting file: <b>3</b> / <b>10</b>"_s + sep + u"Speed: "_s + speed +
                                     u" ( 6.5 frames/sec )"_s + sep + u"Frame: 13 / ~25"_s + sep + u"<b>64.00 KB</b>"_s;
    // Two-pass rows add a pass box after the file count, with one colour pair for pass 1 and
    // another for pass 2.
    QTest::newRow("two passes, pass 1")
        << false << true << 1
        << u"Converting file: <b>3</b> / <b>10</b>  <font bgcolor=\"#D63D16\" color=\"#FAD3C9\"><b>  pass 1  </b></font> "_s +
               sep + u"Speed: "_s + speed + u" (6.5 frames/sec)"_s + sep + u"Frame: 13 / ~25"_s + sep +
               u"<b>64.00 KB</b>"_s;
    QTest::newRow("two passes, pass 2")
        << false << true << 2
        << u"Converting file: <b>3</b> / <b>10</b>  <font bgcolor=\"#2462C8\" color=\"#D5EBFD\"><b>  pass 2  </b></font> "_s +
               sep + u"Speed: "_s + speed + u" (6.5 frames/sec)"_s + sep + u"Frame: 13 / ~25"_s + sep +
               u"<b>64.00 KB</b>"_s;
    // Audio only gives the plain count with no bold and no other parts.
    QTest::newRow("audio only") << true << false << 1 << u"Converting file: 3 / 10"_s;
}

void TstProgressTexts::statusLine()
{
    QFETCH(bool, audioOnly);
    QFETCH(bool, twoPass);
    QFETCH(int, passNo);
    QFETCH(QString, expected);
    QStringList lines{u"frame=   13 fps=6.5 q=1 size=      64kB time=0 speed=0.26x"_s};
    // File 3 of 10, the flags and pass under test, and 25 expected frames.
    TStatusContext ctx{3, 10, audioOnly, twoPass, passNo, 25};
    const TProgressUpdate u = ConsoleProgressUpdate(lines, ctx, false);
    QCOMPARE(u.StatusLine, expected);
    // Frame 13 of 25 expected frames gives 13 × 100 / 25 = 52 percent; audio only gives 0.
    QCOMPARE(u.Percent, audioOnly ? 0 : 52);
    // The title reads "(file/total) percent % - Halvex".
    QCOMPARE(ProgressTitleText(3, 10, 42), u"(3/10) 42 % - Halvex"_s);
}

void TstProgressTexts::hiddenOutputMemo()
{
    TStatusContext ctx{1, 1, false, false, 1, 25};
    QStringList lines{u"Input #0, avi, from 'a.avi':"_s, u"frame=   13 fps=6.5 q=1 size=64kB time=0 speed=1x"_s};
    // With the output hidden and no summary line yet, the memo shows only the wait text.
    QCOMPARE(ConsoleProgressUpdate(lines, ctx, true).MemoText, u"Please wait..."_s);

    lines << u"video:28kB audio:48kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 14.8%"_s;
    // Once the summary line has arrived, the memo holds every line joined by newlines.
    QCOMPARE(ConsoleProgressUpdate(lines, ctx, true).MemoText, lines.join(u'\n'));

    QStringList done{u"frame=   25 fps=6.5 q=1 size=64kB time=0 speed=1x"_s};
    // A progress line at frame 25, equal to the expected total, also makes the memo show the
    // lines.
    QCOMPARE(ConsoleProgressUpdate(done, ctx, true).MemoText, done.join(u'\n'));

    // With the output hidden the list is not filtered, so this line keeps every later update away.
    QStringList multiple{u"Multiple frames in a packet from stream 1"_s,
                         u"frame=   13 fps=6.5 q=1 size=64kB speed=1x"_s};
    QVERIFY(ConsoleProgressUpdate(multiple, ctx, true).Suppressed);
    // The list is not changed: both lines remain.
    QCOMPARE(multiple.size(), 2);
}

void TstProgressTexts::shownOutputIsFiltered()
{
    // The expected frame count is 0 here.
    TStatusContext ctx{1, 1, false, false, 1, 0};
    QStringList lines{u"Multiple frames in a packet from stream 1"_s, u""_s,
                      u"frame=   13 fps=6.5 q=1 size=64kB time=0 speed=1x"_s};
    const TProgressUpdate u = ConsoleProgressUpdate(lines, ctx, false);
    QVERIFY(!u.Suppressed);
    // With the output shown, the "Multiple frames" line and the empty line are dropped, leaving
    // only the progress line.
    QCOMPARE(u.MemoText, u"frame=   13 fps=6.5 q=1 size=64kB time=0 speed=1x"_s);
    QCOMPARE(u.Percent, 0); // F = 0: the bar stays
    // A total of 0 appears in the status line as "~0".
    QVERIFY(u.StatusLine.contains(u"Frame: 13 / ~0"_s));
}

// Any line of the tool's may hold "speed=" or "size=", the line quoting a file name among them; what it
// contributes to the status label is text, never markup.
void TstProgressTexts::toolTextIsNeverMarkup()
{
    QStringList lines{u"Input #0, mov, from '/v/a speed=<img src=x> size=<a href=y>kB .mp4':"_s,
                      u"frame=   13 fps=<i>1 q=1 size=64kB time=0 speed=1x"_s};
    const TProgressUpdate u = ConsoleProgressUpdate(lines, TStatusContext{1, 1, false, false, 1, 25}, false);
    QVERIFY2(!u.StatusLine.contains(u"<img"_s) && !u.StatusLine.contains(u"<a "_s) && !u.StatusLine.contains(u"<i>"_s),
             qPrintable(u.StatusLine));
    // The speed box takes the text after "speed=" from the file-name line, escaped.
    QVERIFY(u.StatusLine.contains(u"  &lt;img src=x&gt; size=&lt;a href=y&gt;kB .mp4':  "_s));
    // The size part comes from that same line, escaped and not bolded because it is not a number,
    // like "abc" in sizeAndSpeedMarkup.
    QVERIFY(u.StatusLine.endsWith(u"    ::    &lt;a href=y&gt;"_s));
    // The frames-per-second value "<i>1" appears escaped.
    QVERIFY(u.StatusLine.contains(u" ( &lt;i&gt;1 frames/sec )"_s));
}

void TstProgressTexts::sizeAndSpeedMarkup()
{
    // Each line is scanned on its own, and its figures are built with 0 as the second argument.
    const auto figures = [](const QString &line) { return FiguresFromScan(ScanProgress({line}), 0); };
    // 1024 kB is shown as 1.00 MB, in bold.
    QCOMPARE(SizeMarkup(figures(u"frame= 7 fps=3 q=1 size=    1024kB time=0 speed=1x"_s)), u"<b>1.00 MB</b>"_s);
    // A size that is not a number is returned as it stands, up to "KB", without bold.
    QCOMPARE(SizeMarkup(figures(u"size=abcKB x"_s)), u"abc"_s);
    // "N/A" gives no size text at all.
    QCOMPARE(SizeMarkup(figures(u"frame= 7 fps=3 q=1 size=N/A time=0"_s)), QString());
    QCOMPARE(SpeedMarkup(figures(u"size=1kB speed=70.2x "_s)),
             u" <b><font bgcolor=\"#496954\" color=\"#E0EBE0\">  70.2x  </font></b> "_s);
    // A line without "speed=" gives no speed box.
    QCOMPARE(SpeedMarkup(figures(u"frame= 7 fps=3"_s)), QString());
}

// The texts are plain strings, so no windowed application is needed.
QTEST_GUILESS_MAIN(TstProgressTexts)
#include "tst_progress_texts.moc"
