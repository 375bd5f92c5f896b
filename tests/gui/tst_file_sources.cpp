// List files: what each line of a list names.
#include "gui/media/file_sources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFileSources : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs one list line with the path ReadListFile should give back for it. Single-dot
    // steps and doubled separators are dropped. Double-dot steps and folder names that end in a
    // dot stay as written, and relative names stay relative.
    void listFileLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << u"/v/sub/a.mp4"_s << u"/v/sub/a.mp4"_s;
        QTest::newRow("this-folder step") << u"/v/sub/./a.mp4"_s << u"/v/sub/a.mp4"_s;
        QTest::newRow("folder step up") << u"/v/sub/../a2.mp4"_s << u"/v/sub/../a2.mp4"_s;
        QTest::newRow("step up from a relative folder") << u"../a2.mp4"_s << u"../a2.mp4"_s;
        QTest::newRow("folder whose name ends with a dot") << u"/v/take 2./a.mp4"_s << u"/v/take 2./a.mp4"_s;
        QTest::newRow("doubled separator") << u"/v/sub//a.mp4"_s << u"/v/sub/a.mp4"_s;
        QTest::newRow("file in the root folder") << u"/a.mp4"_s << u"/a.mp4"_s;
        QTest::newRow("this folder below the root") << u"/./a.mp4"_s << u"/a.mp4"_s;
        QTest::newRow("relative name") << u"a.mp4"_s << u"a.mp4"_s;
        QTest::newRow("relative this folder") << u"./a.mp4"_s << u"a.mp4"_s;
    }
    void listFileLines()
    {
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString lst = dir.filePath(u"list.lst"_s);
        QFile f(lst);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The line is followed by a line break and then an empty line, so the size check below
        // also shows that a blank line adds no entry.
        f.write(line.toUtf8() + "\r\n\r\n");
        f.close();
        bool ok = false;
        // value(0) yields an empty string when nothing was read, so an empty result fails the
        // comparison instead of going out of range.
        QTEST(ReadListFile(lst, &ok).value(0), "path");
        QVERIFY(ok);
        // The same file read without the ok pointer must still give exactly one path, despite the
        // trailing blank line.
        QCOMPARE(ReadListFile(lst).size(), 1);
    }

    // The ".." step names the file one folder up, as the file system resolves it.
    void stepUpReachesTheFileAbove()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"sub"_s));
        // Each file holds its own relative name as content, so reading whichever file the listed
        // path opens tells which folder it lies in.
        for (const QString &name : {u"a2.mp4"_s, u"sub/a2.mp4"_s}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
        }
        const QString lst = dir.filePath(u"list.lst"_s);
        // The path goes through a write and read round trip with its ".." step kept, so only the
        // file system decides which file it names.
        QVERIFY(WriteListFile(lst, {dir.filePath(u"sub/../a2.mp4"_s)}));
        const QStringList paths = ReadListFile(lst);
        QCOMPARE(paths.size(), 1);
        QFile named(paths.first());
        QVERIFY(named.open(QIODevice::ReadOnly));
        // This content can only come from the upper file, not from sub/a2.mp4.
        QCOMPARE(named.readAll(), QByteArray("a2.mp4"));
        // absoluteFilePath resolves the ".." step, so the two paths compare equal.
        QCOMPARE(QFileInfo(paths.first()).absoluteFilePath(), dir.filePath(u"a2.mp4"_s));
    }
};

QTEST_GUILESS_MAIN(TestFileSources)
#include "tst_file_sources.moc"
