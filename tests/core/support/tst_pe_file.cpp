// PE header reading on small files written byte by byte, including broken and hostile ones.
#include "core/support/pe_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kI386 = u"Intel 386 or later processors and compatible processors"_s;

void putU16(QByteArray &b, qsizetype at, quint16 v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, '\0');
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putU32(QByteArray &b, qsizetype at, quint32 v)
{
    putU16(b, at, quint16(v & 0xFFFF));
    putU16(b, at + 2, quint16(v >> 16));
}

void pad4(QByteArray &b)
{
    while (b.size() % 4)
        b.append('\0');
}

QByteArray utf16z(const QString &s)
{
    QByteArray out;
    for (QChar c : s)
        putU16(out, out.size(), c.unicode());
    putU16(out, out.size(), 0);
    return out;
}

// One node of a version-information tree; wLength is patched once the children are in.
QByteArray versionNode(const QString &key, const QByteArray &value, quint16 valueLength, quint16 type,
                       const QList<QByteArray> &children = {})
{
    QByteArray b;
    putU16(b, 0, 0);
    putU16(b, 2, valueLength);
    putU16(b, 4, type);
    b += utf16z(key);
    pad4(b);
    b += value;
    for (const QByteArray &child : children) {
        pad4(b);
        b += child;
    }
    putU16(b, 0, quint16(b.size()));
    return b;
}

QByteArray stringEntry(const QString &key, const QString &value)
{
    const QByteArray v = utf16z(value);
    return versionNode(key, v, quint16(v.size() / 2), 1);
}

QByteArray versionInfo(const QList<QPair<QString, QString>> &strings,
                       const QList<QPair<QString, QString>> &secondTable = {})
{
    QByteArray fixed;
    putU32(fixed, 0, 0xFEEF04BD);
    fixed.resize(52, '\0');
    QList<QByteArray> first;
    for (const auto &s : strings)
        first << stringEntry(s.first, s.second);
    QList<QByteArray> tables{versionNode(u"040904B0"_s, {}, 0, 1, first)};
    if (!secondTable.isEmpty()) {
        QList<QByteArray> second;
        for (const auto &s : secondTable)
            second << stringEntry(s.first, s.second);
        tables << versionNode(u"040704B0"_s, {}, 0, 1, second);
    }
    QByteArray translation;
    putU32(translation, 0, 0x04B00409);
    const QByteArray var = versionNode(u"VarFileInfo"_s, {}, 0, 1, {versionNode(u"Translation"_s, translation, 4, 0)});
    return versionNode(u"VS_VERSION_INFO"_s, fixed, 52, 0, {versionNode(u"StringFileInfo"_s, {}, 0, 1, tables), var});
}

struct PeSpec {
    quint32 lfanew = 0x80;
    QByteArray signature = QByteArray("PE\0\0", 4);
    quint16 machine = 0x014C;
    quint16 magic = 0x010B;
    quint16 characteristics = 0x0102;
    quint16 sectionCount = 0;
    QByteArray resource; // version info bytes; adds a .rsrc section
    bool loopingResource = false;
    quint32 resourceSizeOverride = 0;
};

constexpr quint32 kSectionRva = 0x1000;
constexpr quint32 kSectionFileOffset = 0x400;

QByteArray buildPe(const PeSpec &spec)
{
    QByteArray b(64, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    putU32(b, 60, spec.lfanew);
    if (spec.lfanew & 0x80000000u)
        return b + QByteArray(0x200, '\0');
    b.resize(spec.lfanew, '\0');
    b += spec.signature;
    const bool pe32 = spec.magic == 0x010B;
    const quint16 optionalSize = pe32 ? 224 : 240;
    const qsizetype coff = spec.lfanew + 4;
    const bool withResource = !spec.resource.isEmpty() || spec.loopingResource;
    putU16(b, coff + 0, spec.machine);
    putU16(b, coff + 2, withResource ? quint16(1) : spec.sectionCount);
    putU16(b, coff + 16, optionalSize);
    putU16(b, coff + 18, spec.characteristics);
    const qsizetype opt = coff + 20;
    putU16(b, opt, spec.magic);
    b.resize(opt + optionalSize, '\0');

    if (withResource) {
        const qsizetype dirCount = pe32 ? 92 : 108;
        const qsizetype dirs = pe32 ? 96 : 112;
        putU32(b, opt + dirCount, 16);
        putU32(b, opt + dirs + 2 * 8, kSectionRva);
        putU32(b, opt + dirs + 2 * 8 + 4, 0x100);

        QByteArray rsrc;
        // root: one ID entry, RT_VERSION -> subdirectory at 0x18
        putU16(rsrc, 14, 1);
        putU32(rsrc, 16, 16);
        putU32(rsrc, 20, 0x80000000u | (spec.loopingResource ? 0u : 0x18u));
        // name level -> language level at 0x30
        putU16(rsrc, 0x18 + 14, 1);
        putU32(rsrc, 0x18 + 16, 1);
        putU32(rsrc, 0x18 + 20, 0x80000000u | 0x30u);
        // language level -> data entry at 0x48
        putU16(rsrc, 0x30 + 14, 1);
        putU32(rsrc, 0x30 + 16, 0x409);
        putU32(rsrc, 0x30 + 20, 0x48);
        putU32(rsrc, 0x48, kSectionRva + 0x58);
        putU32(rsrc, 0x4C, spec.resourceSizeOverride ? spec.resourceSizeOverride : quint32(spec.resource.size()));
        rsrc.resize(0x58, '\0');
        rsrc += spec.resource;

        QByteArray section(40, '\0');
        section.replace(0, 5, ".rsrc");
        putU32(section, 8, quint32(rsrc.size()));
        putU32(section, 12, kSectionRva);
        putU32(section, 16, quint32(rsrc.size()));
        putU32(section, 20, kSectionFileOffset);
        b += section;
        b.resize(kSectionFileOffset, '\0');
        b += rsrc;
    } else {
        // section headers of an empty table
        b += QByteArray(40 * spec.sectionCount, '\0');
    }
    return b;
}

QByteArray neFile()
{
    QByteArray b(0x80, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    putU32(b, 60, 0x40);
    b.replace(0x40, 4, QByteArray("NE\x05\x0A", 4));
    return b;
}
} // namespace

class TestPeFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_counter = 0;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(u"f%1.bin"_s.arg(++m_counter));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

    TPeFile read(const QString &path)
    {
        TPeFile pe;
        pe.FFileName = path;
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
        QTest::newRow("DLL bit wins over EXE bit") << buildPe(both) << true << 32 << u"Library / Win PE32 / "_s + kI386;

        PeSpec neither;
        neither.characteristics = 0x0100;
        QTest::newRow("neither bit, known magic") << buildPe(neither) << true << 32 << u" / Win PE32 / "_s + kI386;

        PeSpec unknownMagic;
        unknownMagic.magic = 0x0107;
        QTest::newRow("unknown magic, 240 bytes of optional header")
            << buildPe(unknownMagic) << true << 0 << u"Executable / "_s + kI386;

        PeSpec unknownAll = unknownMagic;
        unknownAll.characteristics = 0;
        QTest::newRow("unknown magic, no type bits") << buildPe(unknownAll) << true << 0 << QString();

        PeSpec unknownMachine;
        unknownMachine.machine = 0x1234;
        QTest::newRow("machine not in the table")
            << buildPe(unknownMachine) << true << 32 << u"Executable / Win PE32"_s;

        const QList<QPair<quint16, QString>> machines{{0x0000, u"Unknown machine"_s},
                                                      {0x0160, u"MIPS big-endian"_s},
                                                      {0x5128, u"RISC-V 128-bit address space"_s},
                                                      {0xAA64, u"ARM64 little endian"_s},
                                                      {0x01C4, u"ARM Thumb-2 little endian"_s},
                                                      {0xC0EE, u"CEE"_s}};
        for (const auto &m : machines) {
            PeSpec s;
            s.machine = m.first;
            QTest::addRow("machine 0x%04X", m.first)
                << buildPe(s) << true << 32 << u"Executable / Win PE32 / "_s + m.second;
        }

        PeSpec manySections;
        manySections.sectionCount = 0xFFFF;
        QTest::newRow("section count beyond the end of the file")
            << buildPe(manySections) << true << 32 << u"Executable / Win PE32 / "_s + kI386;

        QTest::newRow("empty file") << QByteArray() << false << 0 << QString();
        QTest::newRow("63 bytes") << exe32.left(63) << false << 0 << QString();
        QTest::newRow("MZ only") << QByteArray("MZ").leftJustified(64, '\0') << false << 0 << QString();

        QTest::newRow("e_lfanew past the end")
            << exe32.left(0x200).replace(60, 4, QByteArray("\x00\x00\x01\x00", 4)) << false << 0 << QString();
        QByteArray atEnd = exe32.left(0x82);
        QTest::newRow("signature cut short") << atEnd << false << 0 << QString();

        PeSpec negative;
        negative.lfanew = 0xFFFFFFF0u;
        QTest::newRow("negative e_lfanew") << buildPe(negative) << false << 0 << QString();

        PeSpec notPe;
        notPe.signature = QByteArray("PX\0\0", 4);
        QTest::newRow("wrong signature") << buildPe(notPe) << false << 0 << QString();

        QTest::newRow("NE") << neFile() << false << 16 << u"Win16 NE"_s;
        QTest::newRow("file header cut") << exe32.left(0x80 + 4 + 10) << false << 0 << QString();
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
        QVERIFY(pe.ReadFileInfo());
        QVERIFY(!pe.FIsValidPeFile);
        QCOMPARE(pe.FBits, 0);
        QVERIFY(pe.FInfoStr.isEmpty());
        pe.FFileName = m_dir.path();
        pe.ReadFileInfo();
        QVERIFY(!pe.FIsValidPeFile);
    }

    void unreadableFile()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = write(buildPe({}));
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
        QTest::newRow("missing strings are empty") << buildPe(partial) << true << QString() << u"5.0"_s << QString();

        PeSpec lyingSize = full;
        lyingSize.resourceSizeOverride = 0x00FFFFFF;
        QTest::newRow("resource size past the end")
            << buildPe(lyingSize) << false << QString() << QString() << QString();

        PeSpec looping;
        looping.loopingResource = true;
        QTest::newRow("directory pointing at itself")
            << buildPe(looping) << false << QString() << QString() << QString();

        // A string whose value length claims more than its node holds is clipped to the node.
        PeSpec overlong = partial;
        QByteArray res = versionInfo({{u"FileVersion"_s, u"5.0"_s}});
        const qsizetype at = res.indexOf(utf16z(u"FileVersion"_s));
        putU16(res, at - 4, 0x7FFF);
        overlong.resource = res;
        QTest::newRow("string value length too large")
            << buildPe(overlong) << true << QString() << u"5.0"_s << QString();

        QByteArray cut = buildPe(full);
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
        QVERIFY(f.resize(104857600 + 1)); // sparse: no disk space used
        const TPeFile pe = read(path);
        QVERIFY(pe.FIsValidPeFile);
        QCOMPARE(pe.FBits, 32);
        QCOMPARE(pe.FInfoStr, u"Executable / Win PE32 / "_s + kI386);
        QCOMPARE(pe.FProductVersion, u"7.1"_s);

        // The stream path also stops at the end of the file.
        TPeFile cut;
        cut.FFileName = write(buildPe({}).left(0x80 + 24 + 100));
        cut.FWholeFileLimit = 0;
        cut.ReadFileInfo();
        QVERIFY(!cut.FIsValidPeFile);
    }

    void initTestCase() { QVERIFY(m_dir.isValid()); }
};

QTEST_GUILESS_MAIN(TestPeFile)
#include "tst_pe_file.moc"
