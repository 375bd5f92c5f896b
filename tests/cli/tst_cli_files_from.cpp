// --files-from: the names of a list file or of standard input, one a line or NUL-separated, go to the
// batch as if given one by one.
#include "support/test_media.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test runs the command-line program as a child process, with the temporary directory as its
// working directory.
class TstCliFilesFrom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void namesReachTheBatch_data();
    void namesReachTheBatch();
    void listThatCannotBeRead();

private:
    // Holds the media shared by every row for the whole run.
    QTemporaryDir m_dir;
};

void TstCliFilesFrom::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString first = m_dir.filePath(u"plain.mp4"_s);
    // One encoded clip. The copies give it two names that naive parsing would spoil: one starts
    // with a blank and one holds a line break.
    QVERIFY(testsupport::makeMedia(first, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}));
    for (const QString &name : {u" blank at the start.mp4"_s, u"line\nbreak.mp4"_s})
        QVERIFY(QFile::copy(first, m_dir.filePath(name)));
}

void TstCliFilesFrom::namesReachTheBatch_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("null");
    QTest::addColumn<bool>("stdinList");
    QTest::addColumn<QStringList>("expected"); // in the order the script converts them
    // The empty line between names yields no entry, the leading blank survives (names are not
    // trimmed), and the last name needs no final line break.
    QTest::newRow("lines, last without a line break")
        << QByteArray("plain.mp4\n\n blank at the start.mp4") << false << false
        << QStringList{u"plain.mp4"_s, u" blank at the start.mp4"_s};
    QTest::newRow("lines from standard input")
        << QByteArray("plain.mp4\n") << false << true << QStringList{u"plain.mp4"_s};
    // The explicit length 25 keeps the NUL bytes: 14 for the first name, 1 NUL, 9 for the second,
    // 1 NUL. The char* constructor would stop at the first NUL.
    QTest::newRow("NUL-separated, a name with a line break")
        << QByteArray("line\nbreak.mp4\0plain.mp4\0", 25) << true << true
        << QStringList{u"line\nbreak.mp4"_s, u"plain.mp4"_s};
}

void TstCliFilesFrom::namesReachTheBatch()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, null);
    QFETCH(bool, stdinList);
    QFETCH(QStringList, expected);
    const QString listFile = m_dir.filePath(u"list"_s);
    // When the list comes from standard input ("-") no list file is written; the bytes go to the
    // child below.
    if (!stdinList) {
        QFile f(listFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(list);
    }
    const QString script = m_dir.filePath(u"out.sh"_s);
    QStringList args{u"bat"_s, u"--out"_s, script, u"--files-from"_s, stdinList ? u"-"_s : listFile};
    if (null)
        args << u"--null"_s;
    QProcess p;
    p.setWorkingDirectory(m_dir.path()); // the names are relative, as find writes them
    p.start(QStringLiteral(HALVEX_CLI), args);
    QVERIFY(p.waitForStarted());
    // The list is written to standard input in every row; closing the channel gives a reader of
    // "-" its end of input.
    p.write(list);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QFile f(script);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Counting the '-i' arguments rules out extra or missing inputs. Each quoted absolute name is
    // then searched from the previous hit onward, which checks the order.
    QCOMPARE(text.count(u"'-i' "_s), expected.size());
    qsizetype at = 0;
    for (const QString &name : std::as_const(expected)) {
        // The names were relative to the working directory, so the script must hold their absolute
        // paths.
        const qsizetype found = text.indexOf(u"'-i' '"_s + m_dir.filePath(name) + u'\'', at);
        QVERIFY2(found >= 0, qPrintable(name + u" in\n"_s + text));
        at = found;
    }
}

void TstCliFilesFrom::listThatCannotBeRead()
{
    QProcess p;
    // A list file that does not exist is refused with exit code 2 and the system's error text.
    p.start(QStringLiteral(HALVEX_CLI), {u"convert"_s, u"--files-from"_s, m_dir.filePath(u"missing"_s)});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("No such file or directory"));
    QProcess q;
    // --null without --files-from is refused with exit code 2 too.
    q.start(QStringLiteral(HALVEX_CLI), {u"convert"_s, u"--null"_s, m_dir.filePath(u"plain.mp4"_s)});
    QVERIFY(q.waitForFinished(60000));
    QCOMPARE(q.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TstCliFilesFrom)
#include "tst_cli_files_from.moc"
