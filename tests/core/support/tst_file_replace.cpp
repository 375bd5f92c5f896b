// Replacing a file whole: what is left in the folder after a save, a failed save and a killed one.
#include "core/support/file_replace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists every entry, hidden ones included, sorted by name, so a comparison catches any leftover
// temporary file.
QStringList entries(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.sort();
    return names;
}

} // namespace

class TestFileReplace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replacesAndLeavesNothingElse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"halvex.ini"_s);
        // The target does not exist yet, so this shows that replacing also creates a file.
        QVERIFY(ReplaceFileContents(path, "first"));
        QCOMPARE(readFile(path), QByteArray("first"));
        QVERIFY(writeFile(path, "old"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(ReplaceFileContents(path, "new"));
        QCOMPARE(readFile(path), QByteArray("new"));
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mode 0640 set before the replace survives it.
        QCOMPARE(st.st_mode & 0777, 0640u);
        QCOMPARE(entries(dir.path()), QStringList{u"halvex.ini"_s});
    }

    void linkIsFollowed()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
        const QString real = dir.filePath(u"real/settings.ini"_s);
        QVERIFY(writeFile(real, "old"));
        const QString link = dir.filePath(u"halvex.ini"_s);
        QVERIFY(QFile::link(real, link));
        // Saving through a link rewrites the file it points to and keeps the link a link; the real
        // folder then holds only that file.
        QVERIFY(ReplaceFileContents(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), QByteArray("new"));
        QCOMPARE(entries(dir.filePath(u"real"_s)), QStringList{u"settings.ini"_s});
    }

    // The temporary name is longer than the target's; the longest names must still be saved.
    void longestNames()
    {
        QTemporaryDir dir;
        // Each ä takes two bytes in UTF-8, so 125 of them plus ".ini" make 254 bytes.
        const QString name = QString(125, u'ä') + u".ini"_s; // 254 bytes
        QCOMPARE(QFile::encodeName(name).size(), 254);
        const QString path = dir.filePath(name);
        QVERIFY(ReplaceFileContents(path, "one"));
        QVERIFY(ReplaceFileContents(path, "two"));
        QCOMPARE(readFile(path), QByteArray("two"));
        QCOMPARE(entries(dir.path()), QStringList{name});
    }

    void failureKeepsTheOldFile()
    {
        QTemporaryDir dir;
        QString error;
        // A folder as the target and a path under a missing folder both fail, with a reason in
        // error.
        QVERIFY(!ReplaceFileContents(dir.path(), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ReplaceFileContents(dir.filePath(u"gone/halvex.ini"_s), "x", &error));
        QVERIFY(!error.isEmpty());
        // Root can write into read-only folders, so this part runs only for other users.
        if (geteuid() != 0) {
            const QString path = dir.filePath(u"halvex.ini"_s);
            QVERIFY(writeFile(path, "old"));
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            const bool saved = ReplaceFileContents(path, "new");
            // Permissions go back before the checks, so a failing QVERIFY cannot leave a folder
            // that the temporary directory cannot empty.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!saved);
            QCOMPARE(readFile(path), QByteArray("old"));
            QCOMPARE(entries(dir.path()), QStringList{u"halvex.ini"_s});
        }
    }

    void tempNames_data()
    {
        // ours tells whether IsReplaceTempName must accept name as a temporary file of target.
        // Such a name is the target's name, a dot, exactly six letters or digits, and ".tmp", with
        // case kept.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("ours");
        const QString longTarget = QString(125, u'ä') + u".ini"_s;
        QTest::newRow("letters and digits") << u"halvex.ini.aZ09xY.tmp"_s << u"halvex.ini"_s << true;
        QTest::newRow("a user's copy") << u"halvex.ini.backup"_s << u"halvex.ini"_s << false;
        QTest::newRow("without .tmp") << u"halvex.ini.aZ09xY"_s << u"halvex.ini"_s << false;
        QTest::newRow("five characters") << u"halvex.ini.aZ09x.tmp"_s << u"halvex.ini"_s << false;
        QTest::newRow("seven characters") << u"halvex.ini.aZ09xYz.tmp"_s << u"halvex.ini"_s << false;
        QTest::newRow("other characters") << u"halvex.ini.aZ-9xY.tmp"_s << u"halvex.ini"_s << false;
        QTest::newRow("another file's") << u"profile.ini.aZ09xY.tmp"_s << u"halvex.ini"_s << false;
        QTest::newRow("name case") << u"Halvex.ini.aZ09xY.tmp"_s << u"halvex.ini"_s << false;
        // When the full form would pass 255 bytes, a shortened target name stands in: 122 ä (244
        // bytes) plus the 11-byte suffix is exactly 255 bytes.
        QTest::newRow("long target, cut stem") << QString(122, u'ä') + u".aZ09xY.tmp"_s << longTarget << true;
        // The whole 254-byte target plus the 11-byte suffix is 265 bytes, longer than the 255
        // bytes the check below allows, so it is refused.
        QTest::newRow("long target, whole name") << longTarget + u".aZ09xY.tmp"_s << longTarget << false;
    }

    void tempNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(bool, ours);
        QCOMPARE(IsReplaceTempName(name, target), ours);
        // Any name accepted as ours must fit in 255 bytes.
        QVERIFY(QFile::encodeName(name).size() <= 255 || !ours);
    }

    // A save killed before its rename leaves its temporary file; only such files are removed.
    void strayTempFilesAreRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"halvex.ini"_s);
        QVERIFY(writeFile(path, "[MAIN]\r\n"));
        // Of these five files, only the first two match the pattern; the rest must stay.
        for (const QString &name : {u"halvex.ini.aZ09xY.tmp"_s, u"halvex.ini.QQQQQQ.tmp"_s, u"halvex.ini.backup"_s,
                                    u"halvex.ini.aZ09xY"_s, u"other.ini.aZ09xY.tmp"_s})
            QVERIFY(writeFile(dir.filePath(name), "[MAIN]\r\nLeft="));
        // Not files of ours: a folder, and a link whose target lies elsewhere.
        QVERIFY(QDir(dir.path()).mkdir(u"halvex.ini.Folder.tmp"_s));
        // The link's target lives in another folder, so the test can show that it is not touched.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(u"keep"_s);
        QVERIFY(writeFile(outside, "keep"));
        QVERIFY(QFile::link(outside, dir.filePath(u"halvex.ini.Link01.tmp"_s)));
        // A save running in another process holds its file locked.
        const QString busy = dir.filePath(u"halvex.ini.Busy01.tmp"_s);
        QVERIFY(writeFile(busy, "[MAIN]"));
        const int fd = ::open(QFile::encodeName(busy).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // flock locks belong to the open file, so a second open in this process is refused like another's.
        QCOMPARE(::flock(fd, LOCK_EX), 0);

        // Only the two matching regular files are removed. The folder, the link and the locked
        // file all match the name pattern but are skipped.
        QCOMPARE(RemoveStrayReplaceTemps(path), 2);
        ::close(fd);
        QCOMPARE(entries(dir.path()),
                 (QStringList{u"halvex.ini"_s, u"halvex.ini.Busy01.tmp"_s, u"halvex.ini.Folder.tmp"_s,
                              u"halvex.ini.Link01.tmp"_s, u"halvex.ini.aZ09xY"_s, u"halvex.ini.backup"_s,
                              u"other.ini.aZ09xY.tmp"_s}));
        QCOMPARE(readFile(outside), QByteArray("keep"));
        // With the descriptor closed, the lock is released, so the busy file is now removed too.
        QCOMPARE(RemoveStrayReplaceTemps(path), 1); // the lock is gone
        // An empty target path removes nothing.
        QCOMPARE(RemoveStrayReplaceTemps(QString()), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_file_replace.moc"
