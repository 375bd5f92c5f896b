/*
 * Checks ConsoleLineSplitter, which cuts raw console bytes into pieces that either add a new line
 * or replace the latest one; the static apply folds each piece into a QStringList. The table test
 * runs every byte sequence twice, once as a single feed and once one byte per feed, and compares
 * the list before and after the closing finish(). The rows cover both modes: with lineFeedEndsLine
 * false a lone LF ends nothing, and with true it ends a line. Two further tests check how an
 * over-long line is cut and how apply behaves on an empty list.
 */
#include "core/process/console_line_splitter.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestConsoleLineSplitter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void longLineIsHandedOverInPieces();
    void replacingIntoEmptyListAppends();
};

namespace {
// Feeds the bytes whole or one at a time; returns the lines before and after the closing hand-over.
QPair<QStringList, QStringList> run(const QByteArray &bytes, bool lineFeedEndsLine, bool byteByByte)
{
    // One splitter serves every feed call, so half-read state, such as a CR waiting for its LF or
    // a partial UTF-8 sequence, has to survive between calls for the byte-by-byte run to match the
    // whole run.
    ConsoleLineSplitter splitter(lineFeedEndsLine);
    QStringList lines;
    if (byteByByte) {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            for (const auto &piece : splitter.feed(bytes.mid(i, 1)))
                ConsoleLineSplitter::apply(lines, piece);
        }
    } else {
        for (const auto &piece : splitter.feed(bytes))
            ConsoleLineSplitter::apply(lines, piece);
    }
    // The list is copied before finish() so that each row can state what was visible while the
    // program still ran, separately from what the last hand-over changes.
    const QStringList before = lines;
    ConsoleLineSplitter::apply(lines, splitter.finish());
    return {before, lines};
}
} // namespace

void TestConsoleLineSplitter::lines_data()
{
    QTest::addColumn<bool>("lineFeedEndsLine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("whileRunning");
    QTest::addColumn<QStringList>("atEnd");

    QByteArray progress = "Input #0\r\n";
    for (int i = 1; i <= 10; ++i)
        progress += "frame=" + QByteArray::number(i) + " fps=25\r";

    QTest::newRow("no output") << false << QByteArray() << QStringList{} << QStringList{u""_s};
    QTest::newRow("two CR LF lines") << false << QByteArray("one\r\ntwo\r\n") << QStringList{u"one"_s, u"two"_s}
                                     << QStringList{u"one"_s, u"two"_s, u""_s};
    // Each update replaces the one before it, so only frame=10 shows while running. At finish, the
    // empty text after the last CR replaces it, which leaves "Input #0" and an empty line.
    QTest::newRow("progress updates replace each other")
        << false << progress << QStringList{u"Input #0"_s, u"frame=10 fps=25"_s} << QStringList{u"Input #0"_s, u""_s};
    QTest::newRow("progress then line feed keeps the update")
        << false << progress + "\n"
        << QStringList{u"Input #0"_s, u"frame=10 fps=25"_s} << QStringList{u"Input #0"_s, u"frame=10 fps=25"_s, u""_s};
    // The lone LF is dropped, so a and b form one line; c has no line end and appears only after
    // finish.
    QTest::newRow("LF alone joins the next text")
        << false << QByteArray("a\nb\r\nc") << QStringList{u"ab"_s} << QStringList{u"ab"_s, u"c"_s};
    QTest::newRow("LF alone at the end") << false << QByteArray("a\nb\n") << QStringList{} << QStringList{u"ab"_s};
    QTest::newRow("CR CR replaces with empty")
        << false << QByteArray("x\r\r") << QStringList{u""_s} << QStringList{u""_s};
    QTest::newRow("UTF-8 letters") << false << QByteArray("\xc3\xa4\xe2\x82\xac \xf0\x9f\x8e\xac\r\n")
                                   << QStringList{u"ä€ 🎬"_s} << QStringList{u"ä€ 🎬"_s, u""_s};
    // The explicit length 5 keeps the embedded NUL in the bytes, and the decoded line has to keep
    // it too.
    QTest::newRow("NUL byte is kept") << false << QByteArray("a\0b\r\n", 5) << QStringList{QString(u"a\0b"_s)}
                                      << QStringList{QString(u"a\0b"_s), u""_s};

    // Lines ended by a line feed alone, as console programs here write them.
    QTest::newRow("LF lines") << true << QByteArray("a\nb\n") << QStringList{u"a"_s, u"b"_s}
                              << QStringList{u"a"_s, u"b"_s, u""_s};
    QTest::newRow("LF lines and progress")
        << true << QByteArray("Input #0\nframe=1 \rframe=2 \r") << QStringList{u"Input #0"_s, u"frame=2 "_s}
        << QStringList{u"Input #0"_s, u""_s};
    QTest::newRow("progress then LF") << true << QByteArray("frame=1\rframe=2\r\nend") << QStringList{u"frame=2"_s}
                                      << QStringList{u"frame=2"_s, u"end"_s};
    QTest::newRow("CR LF unchanged") << true << QByteArray("one\r\ntwo\r\n") << QStringList{u"one"_s, u"two"_s}
                                     << QStringList{u"one"_s, u"two"_s, u""_s};
    QTest::newRow("empty LF lines") << true << QByteArray("\n\nx") << QStringList{u""_s, u""_s}
                                    << QStringList{u""_s, u""_s, u"x"_s};
}

void TestConsoleLineSplitter::lines()
{
    QFETCH(bool, lineFeedEndsLine);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, whileRunning);
    QFETCH(QStringList, atEnd);
    // Both feeding styles have to give identical lists, so any state lost between feed calls shows
    // up as a mismatch.
    for (const bool byteByByte : {false, true}) {
        const auto [before, after] = run(bytes, lineFeedEndsLine, byteByByte);
        QCOMPARE(before, whileRunning);
        QCOMPARE(after, atEnd);
    }
}

void TestConsoleLineSplitter::longLineIsHandedOverInPieces()
{
    ConsoleLineSplitter splitter(false);
    // Exactly LineBufferSize bytes with no line end fill the buffer, which forces the first piece
    // out before any CR is seen.
    const QByteArray longText(ConsoleLineSplitter::LineBufferSize, 'x');
    const auto pieces = splitter.feed(QByteArray(longText + "yz\r\n"));
    QCOMPARE(pieces.size(), 2);
    QCOMPARE(pieces[0].text.size(), ConsoleLineSplitter::LineBufferSize);
    QVERIFY(pieces[0].newEntry);
    // The rest of the line arrives at its CR and replaces the first part.
    QCOMPARE(pieces[1], (ConsoleLineSplitter::Piece{u"yz"_s, false}));

    // One byte less stays in the buffer.
    ConsoleLineSplitter other;
    QVERIFY(other.feed(longText.left(ConsoleLineSplitter::LineBufferSize - 1)).isEmpty());
}

void TestConsoleLineSplitter::replacingIntoEmptyListAppends()
{
    // A replacing piece with no line to replace is appended, so x becomes the only line and y then
    // replaces it.
    QStringList lines;
    ConsoleLineSplitter::apply(lines, {u"x"_s, false});
    QCOMPARE(lines, QStringList{u"x"_s});
    ConsoleLineSplitter::apply(lines, {u"y"_s, false});
    QCOMPARE(lines, QStringList{u"y"_s});
}

QTEST_GUILESS_MAIN(TestConsoleLineSplitter)
#include "tst_console_line_splitter.moc"
