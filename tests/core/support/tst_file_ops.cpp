/*
 * Exercises the file helpers on real files in per-test temporary folders: a file's CRC-32 and its
 * text form, forced deletion, free numbered names, and copying access and write times. Each test
 * builds what it needs, calls the helper, and checks both the return value and what the folder
 * holds afterwards. Tests that take away folder permissions give them back before checking, so the
 * temporary folder can still be removed.
 */
#include "core/support/crc32.h"
#include "core/support/file_ops.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// True only if the file opened for writing and every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestFileOps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void crcOfKnownBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"check.txt"_s);
        // The standard check value of CRC-32/ISO-HDLC.
        QVERIFY(writeFile(path, "123456789"));
        QCOMPARE(GetFileCrc32(path), std::optional<quint32>(0xCBF43926u));
        // The text form is a dollar sign followed by eight uppercase hex digits, zero-padded, so
        // 0xABCD becomes "$0000ABCD".
        QCOMPARE(Crc32ToStr(0xCBF43926u), u"$CBF43926"_s);
        QCOMPARE(Crc32ToStr(0x0000ABCDu), u"$0000ABCD"_s);

        const QString empty = dir.filePath(u"empty"_s);
        QVERIFY(writeFile(empty, {}));
        // An empty file yields a CRC of 0, not a failure.
        QCOMPARE(GetFileCrc32(empty), std::optional<quint32>(0u));
    }

    void crcAcrossBlocks()
    {
        // Longer than two 102400-byte blocks, not a multiple of the block size.
        QByteArray data(250001, Qt::Uninitialized);
        // 250001 bytes is two full blocks plus 45201, so the last read is a short one. The bytes
        // follow (i * 131 + 7) & 0xFF, so i = 0 gives 7 and i = 1 gives 138.
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((i * 131 + 7) & 0xFF);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"big.bin"_s);
        QVERIFY(writeFile(path, data));
        // zlib's crc32, started from crc32(0, Z_NULL, 0), gives the reference value for the whole
        // buffer in one call.
        const uLong expected =
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        QCOMPARE(GetFileCrc32(path), std::optional<quint32>(quint32(expected)));
    }

    void crcFailsCleanly()
    {
        QTemporaryDir dir;
        QVERIFY(!GetFileCrc32(dir.filePath(u"missing"_s)));
        // A folder, an empty path and a missing file all yield no value rather than a CRC.
        QVERIFY(!GetFileCrc32(dir.path()));
        QVERIFY(!GetFileCrc32(QString()));
        const QString fifo = dir.filePath(u"fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!GetFileCrc32(fifo)); // must not wait for a writer
    }

    // The writer keeps the file open throughout. Flushing before each check makes the bytes
    // visible, and the second check shows that the CRC follows the file's current content.
    void crcWhileAnotherWriterHoldsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"growing.bin"_s);
        QFile writer(path);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        QVERIFY(writer.write("123456789") == 9);
        QVERIFY(writer.flush());
        QCOMPARE(GetFileCrc32(path), std::optional<quint32>(0xCBF43926u));
        QVERIFY(writer.write("more") == 4);
        QVERIFY(writer.flush());
        QVERIFY(GetFileCrc32(path) != std::optional<quint32>(0xCBF43926u));
    }

    void deleteFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"out.avi"_s);
        QVERIFY(writeFile(path, "x"));
        // Leaving only the owner's read bit shows that a read-only file is still deleted.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QVERIFY(DeleteFileForced(path));
        QVERIFY(!QFile::exists(path));
        // A name that no longer exists counts as deleted, while a folder is refused and left in
        // place.
        QVERIFY(DeleteFileForced(path)); // already gone
        QVERIFY(!DeleteFileForced(dir.path()));
        QVERIFY(QFile::exists(dir.path()));
    }

    void deleteFileInLockedFolderFails()
    {
        if (geteuid() == 0)
            QSKIP("root may delete in any folder");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"keep.avi"_s);
        QVERIFY(writeFile(path, "x"));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool deleted = DeleteFileForced(path);
        // Permissions are restored before the checks, since a failed QVERIFY returns at once and
        // would otherwise leave a folder that the temporary directory cannot empty.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!deleted);
        QVERIFY(QFile::exists(path));
    }

    void uniqueFileName()
    {
        QTemporaryDir dir;
        const QString clip = dir.filePath(u"clip.avi"_s);
        // A free name comes back unchanged; a taken one gets the separator and a counter padded to
        // the given width.
        QCOMPARE(GetUniqueFileName(clip, u"_"_s, 3), clip);
        QVERIFY(writeFile(clip, "x"));
        QCOMPARE(GetUniqueFileName(clip, u"_"_s, 3), dir.filePath(u"clip_001.avi"_s));
        QVERIFY(writeFile(dir.filePath(u"clip_001.avi"_s), "x"));
        QCOMPARE(GetUniqueFileName(clip, u"_"_s, 3), dir.filePath(u"clip_002.avi"_s));
        // With 001 to 999 all taken, the counter goes on to 1000, so the width is a minimum, not a
        // limit.
        for (int i = 2; i <= 999; ++i)
            QVERIFY(writeFile(dir.filePath(u"clip_%1.avi"_s.arg(i, 3, 10, QLatin1Char('0'))), "x"));
        QCOMPARE(GetUniqueFileName(clip, u"_"_s, 3), dir.filePath(u"clip_1000.avi"_s));
    }

    void uniqueFileNameSplitsTheNameNotTheFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"a.b"_s));
        const QString noExt = dir.filePath(u"a.b/clip"_s);
        QVERIFY(writeFile(noExt, "x"));
        // The dot in the folder name a.b is not taken as an extension, a leading dot does not
        // start one, and only the last dot splits "clip.part.mpg".
        QCOMPARE(GetUniqueFileName(noExt, u"_"_s, 3), dir.filePath(u"a.b/clip_001"_s));
        const QString hidden = dir.filePath(u".hidden"_s);
        QVERIFY(writeFile(hidden, "x"));
        QCOMPARE(GetUniqueFileName(hidden, u"_"_s, 3), dir.filePath(u".hidden_001"_s));
        const QString twoDots = dir.filePath(u"clip.part.mpg"_s);
        QVERIFY(writeFile(twoDots, "x"));
        QCOMPARE(GetUniqueFileName(twoDots, u"-"_s, 2), dir.filePath(u"clip.part-01.mpg"_s));
    }

    void fileDatesCopied()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(u"in.mp4"_s);
        const QString dst = dir.filePath(u"out.avi"_s);
        QVERIFY(writeFile(src, "in"));
        QVERIFY(writeFile(dst, "out"));
        const QDateTime access(QDate(2020, 3, 4), QTime(5, 6, 7, 250));
        const QDateTime write(QDate(2019, 1, 2), QTime(3, 4, 5, 500));
        // The first field is left null. The access and write times carry milliseconds, so the
        // checks show that sub-second parts survive.
        QVERIFY(SetFileDates(src, TFileDates{QDateTime(), access, write}));

        TFileDates dates;
        QVERIFY(GetFileDates(src, dates));
        QCOMPARE(dates.LastAccess, access);
        QCOMPARE(dates.LastWrite, write);
        // Times read back are in local time.
        QCOMPARE(dates.LastWrite.timeSpec(), Qt::LocalTime);

        QVERIFY(SetFileDates(dst, dates));
        TFileDates copied;
        QVERIFY(GetFileDates(dst, copied));
        QCOMPARE(copied.LastAccess, access);
        QCOMPARE(copied.LastWrite, write);

        QFile f(dst);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("out")); // setting dates leaves the content alone
    }

    void fileDatesOfMissingFile()
    {
        QTemporaryDir dir;
        TFileDates dates;
        QVERIFY(!GetFileDates(dir.filePath(u"missing"_s), dates));
        // Setting dates on a missing file fails and does not create the file.
        QVERIFY(!SetFileDates(dir.filePath(u"missing"_s), TFileDates{{}, QDateTime::currentDateTime(), {}}));
        QVERIFY(!QFile::exists(dir.filePath(u"missing"_s)));
    }
};

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_file_ops.moc"
