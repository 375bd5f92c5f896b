// ELF header reading: the system's own binaries and small hand-made headers, broken ones included.
#include "core/support/elf_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Writes the low n bytes of v at offset at, first growing b with zero bytes if it is too short; be
// picks the byte order, so v = 0x0302 with n = 2 gives the bytes 03 02 when be is true and 02 03
// when it is false.
void put(QByteArray &b, qsizetype at, quint64 v, int n, bool be)
{
    if (b.size() < at + n)
        b.resize(at + n, '\0');
    for (int i = 0; i < n; ++i) {
        // For big-endian, byte i takes its bits from the top of the value; for little-endian, it
        // takes them from the bottom.
        const int shift = 8 * (be ? n - 1 - i : i);
        b[at + i] = char((v >> shift) & 0xFF);
    }
}

struct Segment {
    quint32 type;
    QByteArray content;
};

// Describes one image for buildElf. The defaults give a 64-bit little-endian image, which the
// first headers row expects to read as "Executable / ELF64 / AMD64 (x64)".
struct ElfSpec {
    bool is64 = true;
    bool bigEndian = false;
    quint16 type = 2;
    quint16 machine = 62;
    QList<Segment> segments;
};

// Lays out an ELF header, then one program header per segment right after it, then each segment's
// content in order, with each program header's offset and size pointing at its content. For the
// "PIE with interpreter" spec, the header is 64 bytes and two 56-byte entries end at 176. The
// empty first segment gets offset 176 and size 0, the 28-byte second one gets offset 176 and size
// 28, and the image is 204 bytes.
QByteArray buildElf(const ElfSpec &s)
{
    const bool be = s.bigEndian;
    const int headerSize = s.is64 ? 64 : 52;
    const int phEntSize = s.is64 ? 56 : 32;
    QByteArray b(headerSize, '\0');
    b.replace(0, 4,
              "\x7F"
              "ELF");
    // These are the identification bytes: class 2 for 64-bit or 1 for 32-bit, data encoding 2 for
    // big-endian or 1 for little-endian, then version 1.
    b[4] = char(s.is64 ? 2 : 1);
    b[5] = char(be ? 2 : 1);
    b[6] = 1;
    put(b, 16, s.type, 2, be);
    put(b, 18, s.machine, 2, be);
    put(b, 20, 1, 4, be);
    const qsizetype phOff = headerSize;
    // The program header table offset stays zero when there are no segments, which matches a count
    // of zero.
    put(b, s.is64 ? 32 : 28, s.segments.isEmpty() ? 0 : phOff, s.is64 ? 8 : 4, be);
    put(b, s.is64 ? 52 : 40, headerSize, 2, be);
    put(b, s.is64 ? 54 : 42, phEntSize, 2, be);
    put(b, s.is64 ? 56 : 44, quint64(s.segments.size()), 2, be);
    qsizetype data = phOff + phEntSize * s.segments.size();
    b.resize(data, '\0');
    for (int i = 0; i < s.segments.size(); ++i) {
        const qsizetype e = phOff + i * phEntSize;
        put(b, e, s.segments[i].type, 4, be);
        // The content is appended only after this entry is written, so the current size is exactly
        // where that content will start.
        put(b, e + (s.is64 ? 8 : 4), quint64(b.size()), s.is64 ? 8 : 4, be);
        put(b, e + (s.is64 ? 32 : 16), quint64(s.segments[i].content.size()), s.is64 ? 8 : 4, be);
        b += s.segments[i].content;
    }
    return b;
}

// Builds a little-endian dynamic table of two entries, each a tag and a value of w bytes: tag
// 0x6ffffffb carrying flags1, then an all-zero terminating entry.
QByteArray dynamic(bool is64, quint64 flags1)
{
    QByteArray d;
    const int w = is64 ? 8 : 4;
    put(d, 0, 0x6ffffffb, w, false);
    put(d, w, flags1, w, false);
    put(d, 2 * w, 0, w, false); // DT_NULL
    put(d, 3 * w, 0, w, false);
    return d;
}
} // namespace

class TestElfFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_counter = 0;

    // Each call writes to a new numbered file in the shared temporary folder, so rows never read
    // one another's bytes. A failed write aborts the whole run, because the row would then test
    // nothing.
    TElfFile readBytes(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(u"e%1"_s.arg(++m_counter));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        f.close();
        TElfFile elf;
        elf.FFileName = path;
        // The return value is ignored here; the rows judge only the fields that the call fills.
        elf.ReadFileInfo();
        return elf;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void systemBinaries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("info");
        QTest::newRow("ffmpeg (a PIE executable)") << u"/usr/bin/ffmpeg"_s << u"Executable / ELF64 / AMD64 (x64)"_s;
        QTest::newRow("MediaInfo library")
            << u"/usr/lib/x86_64-linux-gnu/libmediainfo.so.0"_s << u"Library / ELF64 / AMD64 (x64)"_s;
    }

    // Runs only where the binaries exist, since they come from the host system and not from the
    // test.
    void systemBinaries()
    {
        QFETCH(QString, path);
        QFETCH(QString, info);
        if (!QFile::exists(path))
            QSKIP("not installed on this machine");
        TElfFile elf;
        elf.FFileName = path;
        QVERIFY(elf.ReadFileInfo());
        QVERIFY(elf.FIsValidElfFile);
        QCOMPARE(elf.FBits, 64);
        QCOMPARE(elf.FInfoStr, info);
    }

    void headers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("info");

        // The columns give the expected status: rows for broken input expect an invalid file with
        // zero bits and an empty info string.
        QTest::newRow("ELF64 executable") << buildElf({}) << true << 64 << u"Executable / ELF64 / AMD64 (x64)"_s;

        ElfSpec lib32;
        lib32.is64 = false;
        lib32.type = 3;
        lib32.machine = 3;
        lib32.segments = {{1, QByteArray(16, 'x')}};
        QTest::newRow("ELF32 shared library") << buildElf(lib32) << true << 32 << u"Library / ELF32 / x86"_s;

        ElfSpec pie;
        pie.type = 3;
        // A type-3 file that has a segment of type 3 holding an interpreter path is expected to
        // read as an executable, not a library.
        pie.segments = {{6, {}}, {3, QByteArray("/lib64/ld-linux-x86-64.so.2\0", 28)}};
        QTest::newRow("PIE with interpreter") << buildElf(pie) << true << 64 << u"Executable / ELF64 / AMD64 (x64)"_s;

        ElfSpec staticPie;
        staticPie.type = 3;
        staticPie.machine = 183;
        // A type-3 file whose dynamic table sets the 0x08000000 bit in flags1 is named an
        // executable. The next row, with only bit 1 set, names the same file a library.
        staticPie.segments = {{2, dynamic(true, 0x08000001)}};
        QTest::newRow("static PIE by its flag")
            << buildElf(staticPie) << true << 64 << u"Executable / ELF64 / AArch64"_s;

        ElfSpec dynNoPie = staticPie;
        dynNoPie.segments = {{2, dynamic(true, 0x1)}};
        QTest::newRow("library with other flags") << buildElf(dynNoPie) << true << 64 << u"Library / ELF64 / AArch64"_s;

        ElfSpec s390;
        s390.bigEndian = true;
        s390.machine = 22;
        QTest::newRow("big-endian s390x")
            << buildElf(s390) << true << 64 << u"Executable / ELF64 / IBM z/Architecture (s390x)"_s;

        ElfSpec ppc;
        ppc.is64 = false;
        ppc.bigEndian = true;
        ppc.type = 3;
        ppc.machine = 20;
        ppc.segments = {{3, QByteArray("/lib/ld.so.1\0", 13)}};
        QTest::newRow("big-endian PowerPC PIE") << buildElf(ppc) << true << 32 << u"Executable / ELF32 / PowerPC"_s;

        ElfSpec riscvObj;
        riscvObj.type = 1;
        riscvObj.machine = 243;
        QTest::newRow("relocatable object")
            << buildElf(riscvObj) << true << 64 << u"Relocatable object / ELF64 / RISC-V"_s;

        ElfSpec odd;
        odd.type = 0xFE00;
        odd.machine = 0x7777;
        QTest::newRow("unknown type and machine") << buildElf(odd) << true << 64 << u"ELF64"_s;

        // The broken rows start from the valid 204-byte "PIE with interpreter" image and damage
        // one thing each.
        const QByteArray exe = buildElf(pie);
        QTest::newRow("empty") << QByteArray() << false << 0 << QString();
        QTest::newRow("identification only") << exe.left(15) << false << 0 << QString();
        // 52 bytes is the size of a 32-bit header, which is too short for the 64-bit header that
        // the class byte claims.
        QTest::newRow("ELF64 header cut at 52 bytes") << exe.left(52) << false << 0 << QString();
        // Keeps the first entry whole but only 20 bytes of the second entry, which starts at byte
        // 120.
        QTest::newRow("program headers cut") << exe.left(64 + 56 + 20) << false << 0 << QString();
        QByteArray badClass = exe;
        badClass[4] = 3;
        QTest::newRow("unknown class") << badClass << false << 0 << QString();
        QByteArray badData = exe;
        badData[5] = 0;
        QTest::newRow("unknown byte order") << badData << false << 0 << QString();
        QByteArray farTable = exe;
        // Offset 32 holds the 64-bit program header table offset; this value lies far beyond the
        // end of the 204-byte file.
        put(farTable, 32, 0xFFFFFFFFFFFFFF00ull, 8, false);
        QTest::newRow("program header offset far away") << farTable << false << 0 << QString();
        QByteArray smallEntries = exe;
        // Offset 54 holds the entry size; 8 is below the 56 bytes that one 64-bit entry needs.
        put(smallEntries, 54, 8, 2, false);
        QTest::newRow("program header entries too small") << smallEntries << false << 0 << QString();
        QTest::newRow("not ELF") << QByteArray("MZ").leftJustified(200, '\0') << false << 0 << QString();

        // A dynamic segment pointing past the end does not break the header reading.
        QByteArray badDynamic = buildElf(staticPie);
        // 64 + 8 is the file offset field of the only program header, so the dynamic table now
        // points far outside the file. The type-3 file then reads as a library, just as when no
        // flag is found.
        put(badDynamic, 64 + 8, 0x7FFFFFFFFFFFull, 8, false);
        QTest::newRow("dynamic segment past the end") << badDynamic << true << 64 << u"Library / ELF64 / AArch64"_s;
    }

    void headers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(int, bits);
        QFETCH(QString, info);
        const TElfFile elf = readBytes(bytes);
        QCOMPARE(elf.FIsValidElfFile, valid);
        QCOMPARE(elf.FBits, bits);
        QCOMPARE(elf.FInfoStr, info);
    }

    // A missing file still makes ReadFileInfo return true, but the result is marked invalid and
    // has no info string.
    void missingFile()
    {
        TElfFile elf;
        elf.FFileName = m_dir.filePath(u"none"_s);
        QVERIFY(elf.ReadFileInfo());
        QVERIFY(!elf.FIsValidElfFile);
        QVERIFY(elf.FInfoStr.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestElfFile)
#include "tst_elf_file.moc"
