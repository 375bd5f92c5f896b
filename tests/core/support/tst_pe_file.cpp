// PE header reading on small files written byte by byte, including broken and hostile ones.
#include "core/support/pe_file.h"

#include "core/support/pe_image_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace pe_image;

namespace {
// Machine text the reader gives for the machine field that buildPe writes by default; every row
// that leaves the machine unchanged expects it.
const QString kI386 = u"Intel 386 or later processors and compatible processors"_s;
} // namespace

// Writes each case as a real file in a temporary directory and runs the reader on it. Most data
// rows come from buildPe with one PeSpec field changed; the rest are cuts or edits of a built
// file.
class TestPeFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Incremented before each write, so every file of the run gets its own name and no case reads
    // the bytes of another.
    int m_counter = 0;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(u"f%1.bin"_s.arg(++m_counter));
        QFile f(path);
        // A short write would give the reader a file that differs from the row's bytes, so the
        // whole run stops with qFatal instead of failing one row.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

    TPeFile read(const QString &path)
    {
        TPeFile pe;
        pe.FFileName = path;
        // The return value is ignored here; the tests that care about it call ReadFileInfo
        // themselves.
        pe.ReadFileInfo();
        return pe;
    }

private Q_SLOTS:
    void headers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("info");

        // The default spec gives the reference file, which is also the source of the truncated
        // rows below.
        const QByteArray exe32 = buildPe({});
        QTest::newRow("PE32 executable") << exe32 << true << 32 << u"Executable / Win PE32 / "_s + kI386;

        PeSpec dll64;
        dll64.machine = 0x8664;
        dll64.magic = 0x020B;
        dll64.characteristics = 0x2022;
        const QByteArray dll64Bytes = buildPe(dll64);
        QTest::newRow("PE32+ library") << dll64Bytes << true << 64 << u"Library / Win PE32+ / AMD64 (x64)"_s;

        PeSpec both;
        both.characteristics = 0x2002;
        // Per the row name, 0x2002 carries both type bits; the type text reads Library whenever
        // both are set.
        QTest::newRow("DLL bit wins over EXE bit") << buildPe(both) << true << 32 << u"Library / Win PE32 / "_s + kI386;

        PeSpec neither;
        neither.characteristics = 0x0100;
        // With neither type bit the type part is empty but its separator stays, so the text starts
        // with " / ".
        QTest::newRow("neither bit, known magic") << buildPe(neither) << true << 32 << u" / Win PE32 / "_s + kI386;

        PeSpec unknownMagic;
        unknownMagic.magic = 0x0107;
        // An unknown magic gives 0 bits and drops the format part, even though 240 optional-header
        // bytes are present.
        QTest::newRow("unknown magic, 240 bytes of optional header")
            << buildPe(unknownMagic) << true << 0 << u"Executable / "_s + kI386;

        PeSpec unknownAll = unknownMagic;
        unknownAll.characteristics = 0;
        QTest::newRow("unknown magic, no type bits") << buildPe(unknownAll) << true << 0 << QString();

        PeSpec unknownMachine;
        unknownMachine.machine = 0x1234;
        // A machine missing from the table drops the machine part together with its separator.
        QTest::newRow("machine not in the table")
            << buildPe(unknownMachine) << true << 32 << u"Executable / Win PE32"_s;

        const QList<QPair<quint16, QString>> machines{{0x0000, u"Unknown machine"_s},
                                                      {0x0160, u"MIPS big-endian"_s},
                                                      {0x5128, u"RISC-V 128-bit address space"_s},
                                                      {0xAA64, u"ARM64 little endian"_s},
                                                      {0x01C4, u"ARM Thumb-2 little endian"_s},
                                                      {0xC0EE, u"CEE"_s}};
        // Codes from both ends and the middle of the machine table, each mapped to its own text;
        // addRow names each row after its code, for instance "machine 0xAA64".
        for (const auto &m : machines) {
            PeSpec s;
            s.machine = m.first;
            QTest::addRow("machine 0x%04X", m.first)
                << buildPe(s) << true << 32 << u"Executable / Win PE32 / "_s + m.second;
        }

        PeSpec manySections;
        // A section count far beyond what the file holds must not make the read fail or change the
        // header results.
        manySections.sectionCount = 0xFFFF;
        QTest::newRow("section count beyond the end of the file")
            << buildPe(manySections) << true << 32 << u"Executable / Win PE32 / "_s + kI386;

        QTest::newRow("empty file") << QByteArray() << false << 0 << QString();
        // One byte short of the 64-byte DOS header.
        QTest::newRow("63 bytes") << exe32.left(63) << false << 0 << QString();
        // A DOS header that holds MZ and zeros everywhere else, so e_lfanew is 0 and nothing
        // follows the header.
        QTest::newRow("MZ only") << QByteArray("MZ").leftJustified(64, '\0') << false << 0 << QString();

        // Offset 60 holds e_lfanew; the four little-endian bytes make it 0x10000 (65536), far past
        // the 512 bytes that are kept.
        QTest::newRow("e_lfanew past the end")
            << exe32.left(0x200).replace(60, 4, QByteArray("\x00\x00\x01\x00", 4)) << false << 0 << QString();
        // The cut rows count from 0x80, where the built file's PE signature starts, so 0x82 keeps
        // only two of its four bytes.
        QByteArray atEnd = exe32.left(0x82);
        QTest::newRow("signature cut short") << atEnd << false << 0 << QString();

        PeSpec negative;
        // Read as a signed 32-bit value, 0xFFFFFFF0 is -16, an offset before the start of the
        // file.
        negative.lfanew = 0xFFFFFFF0u;
        QTest::newRow("negative e_lfanew") << buildPe(negative) << false << 0 << QString();

        PeSpec notPe;
        notPe.signature = QByteArray("PX\0\0", 4);
        QTest::newRow("wrong signature") << buildPe(notPe) << false << 0 << QString();

        // An NE file is not a valid PE file, but it still reports 16 bits and its own info text.
        QTest::newRow("NE") << neFile() << false << 16 << u"Win16 NE"_s;
        // The signature plus 10 of the 20 file-header bytes.
        QTest::newRow("file header cut") << exe32.left(0x80 + 4 + 10) << false << 0 << QString();
        // 24 covers the signature and the 20-byte file header, and 223 is one less than the
        // 224-byte PE32 optional header; the bit count is set before the short read fails.
        QTest::newRow("PE32 optional header one byte short") << exe32.left(0x80 + 24 + 223) << false << 32 << QString();
        // A PE32+ optional header is 240 bytes: 224 are not enough.
        QTest::newRow("PE32+ optional header of PE32 size")
            << dll64Bytes.left(0x80 + 24 + 230) << false << 64 << QString();
    }

    void headers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(int, bits);
        QFETCH(QString, info);
        // Each row gets its own file. None of these rows is built with a resource, so none may
        // report version information.
        const TPeFile pe = read(write(bytes));
        QCOMPARE(pe.FIsValidPeFile, valid);
        QCOMPARE(pe.FBits, bits);
        QCOMPARE(pe.FInfoStr, info);
        QVERIFY(!pe.FHasVersionInfo);
    }

    void missingFileAndReuse()
    {
        TPeFile pe;
        pe.FFileName = write(buildPe({}));
        QVERIFY(pe.ReadFileInfo());
        QVERIFY(pe.FIsValidPeFile);
        // A second read of another file resets every result first.
        pe.FFileName = m_dir.filePath(u"does-not-exist.exe"_s);
        // A missing file is not a read error: ReadFileInfo still returns true, and only the
        // results are cleared.
        QVERIFY(pe.ReadFileInfo());
        QVERIFY(!pe.FIsValidPeFile);
        QCOMPARE(pe.FBits, 0);
        QVERIFY(pe.FInfoStr.isEmpty());
        // For a directory path only an invalid result is required; the return value is not
        // checked.
        pe.FFileName = m_dir.path();
        pe.ReadFileInfo();
        QVERIFY(!pe.FIsValidPeFile);
    }

    void unreadableFile()
    {
        // Root is not stopped by file permissions, so the read would succeed.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = write(buildPe({}));
        // With every permission bit cleared the open fails. Unlike a missing file, this makes
        // ReadFileInfo return false and fill FErrorStr.
        QFile::setPermissions(path, QFileDevice::Permissions());
        TPeFile pe;
        pe.FFileName = path;
        QVERIFY(!pe.ReadFileInfo());
        QVERIFY(!pe.FErrorStr.isEmpty());
        QVERIFY(!pe.FIsValidPeFile);
    }

    void versionResource_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("description");

        PeSpec full;
        // Two string tables: only the values of the first may appear, never the 9.9 and 9 of the
        // second. The é checks that UTF-16 text is decoded.
        full.resource = versionInfo({{u"CompanyName"_s, u"Example"_s},
                                     {u"FileDescription"_s, u"Sample tool \u00e9"_s},
                                     {u"FileVersion"_s, u"1.2.3.4"_s},
                                     {u"ProductVersion"_s, u"1.2"_s}},
                                    {{u"FileVersion"_s, u"9.9"_s}, {u"ProductVersion"_s, u"9"_s}});
        QTest::newRow("first language table")
            << buildPe(full) << true << u"1.2"_s << u"1.2.3.4"_s << u"Sample tool \u00e9"_s;

        PeSpec plus = full;
        plus.magic = 0x020B;
        plus.machine = 0x8664;
        QTest::newRow("PE32+") << buildPe(plus) << true << u"1.2"_s << u"1.2.3.4"_s << u"Sample tool \u00e9"_s;

        PeSpec partial;
        partial.resource = versionInfo({{u"FileVersion"_s, u"5.0"_s}});
        // Absent keys give empty strings, while the version info itself still counts as present.
        QTest::newRow("missing strings are empty") << buildPe(partial) << true << QString() << u"5.0"_s << QString();

        PeSpec lyingSize = full;
        // A resource size that reaches past the end of the file drops the version info, but the PE
        // headers stay valid, since versionResource checks FIsValidPeFile on every row.
        lyingSize.resourceSizeOverride = 0x00FFFFFF;
        QTest::newRow("resource size past the end")
            << buildPe(lyingSize) << false << QString() << QString() << QString();

        PeSpec looping;
        // The read must stop on a directory cycle instead of following it forever.
        looping.loopingResource = true;
        QTest::newRow("directory pointing at itself")
            << buildPe(looping) << false << QString() << QString() << QString();

        // A string whose value length claims more than its node holds is clipped to the node.
        PeSpec overlong = partial;
        QByteArray res = versionInfo({{u"FileVersion"_s, u"5.0"_s}});
        const qsizetype at = res.indexOf(utf16z(u"FileVersion"_s));
        // In a version String node the key is preceded by its length, value-length and type words,
        // so at - 4 is the value-length word; 0x7FFF claims far more characters than the node has.
        putU16(res, at - 4, 0x7FFF);
        overlong.resource = res;
        QTest::newRow("string value length too large")
            << buildPe(overlong) << true << QString() << u"5.0"_s << QString();

        QByteArray cut = buildPe(full);
        // Per the row name, the last 40 bytes lie inside the resource; the headers stay whole.
        cut.chop(40);
        QTest::newRow("file cut inside the resource") << cut << false << QString() << QString() << QString();
    }

    void versionResource()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hasVersion);
        QFETCH(QString, product);
        QFETCH(QString, file);
        QFETCH(QString, description);
        const TPeFile pe = read(write(bytes));
        // Every row, broken resources included, keeps valid PE headers.
        QVERIFY(pe.FIsValidPeFile);
        QCOMPARE(pe.FHasVersionInfo, hasVersion);
        QCOMPARE(pe.FProductVersion, product);
        QCOMPARE(pe.FFileVersion, file);
        QCOMPARE(pe.FFileDescription, description);
    }

    // Above 100 MiB the file is read through the stream, with the same results.
    void hugeFileThroughStream()
    {
        PeSpec spec;
        spec.resource = versionInfo({{u"ProductVersion"_s, u"7.1"_s}});
        const QString path = write(buildPe(spec));
        QFile f(path);
        // 104857600 bytes is 100 MiB, and one byte more puts the file over that limit. The added
        // bytes are zeros that follow the built content.
        QVERIFY(f.resize(104857600 + 1)); // sparse: no disk space used
        const TPeFile pe = read(path);
        QVERIFY(pe.FIsValidPeFile);
        QCOMPARE(pe.FBits, 32);
        QCOMPARE(pe.FInfoStr, u"Executable / Win PE32 / "_s + kI386);
        QCOMPARE(pe.FProductVersion, u"7.1"_s);

        // The stream path also stops at the end of the file.
        TPeFile cut;
        // 0x80 + 24 + 100 leaves only 100 bytes of the 224-byte PE32 optional header.
        cut.FFileName = write(buildPe({}).left(0x80 + 24 + 100));
        // A limit of 0 sends even this small file through the stream path.
        cut.FWholeFileLimit = 0;
        cut.ReadFileInfo();
        QVERIFY(!cut.FIsValidPeFile);
    }

    // QtTest runs initTestCase before any other slot; an invalid directory would make every write
    // fail.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
};

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestPeFile)
#include "tst_pe_file.moc"
