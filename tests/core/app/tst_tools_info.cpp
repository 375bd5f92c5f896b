// The tools report: each tool's block line by line, the empty blocks of missing tools, the FFmpeg version.
#include "core/app/app_params.h"
#include "core/app/tools_info.h"

#include "core/support/pe_image_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
// Builds the CRC32 text the report shows: zlib's crc32 is started from its own initial value, then
// the result is printed as a dollar sign and eight upper-case hex digits with leading zeros, so a
// checksum of 0x1A2B would read $00001A2B.
QString crcText(const QByteArray &bytes)
{
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
    return u'$' + QString::number(quint32(crc), 16).toUpper().rightJustified(8, u'0');
}

// The line of 83 dashes that the expected reports put after each tool's block.
const QString kSeparator = QString(83, u'-');
} // namespace

class TestToolsInfo : public QObject
{
    Q_OBJECT

private:
    // One temporary folder is shared by all test functions; files written there stay until the
    // test object is destroyed.
    QTemporaryDir m_dir;

    // Writes the bytes into the shared folder and returns the full path; a failed open or short
    // write stops the whole run, and the owner's execute bit is added only after closing, for the
    // scripts that are started as programs.
    QString write(const QString &name, const QByteArray &bytes, bool executable = false)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void peLibraryBlock()
    {
        pe_image::PeSpec spec;
        spec.machine = 0x8664;
        spec.magic = 0x020B;
        spec.characteristics = 0x2022;
        spec.resource = pe_image::versionInfo({{u"ProductVersion"_s, u"2.0"_s},
                                               {u"FileVersion"_s, u"2.0.1.5"_s},
                                               {u"FileDescription"_s, u"Test library"_s}});
        QByteArray bytes = pe_image::buildPe(spec);
        // Padding the built image to 1234567 bytes gives a size with digit groups: 1234567 /
        // 1048576 is about 1.177, shown as 1.18 MB.
        bytes.resize(1234567, '\x5A');
        const QString path = write(u"lib.dll"_s, bytes);

        // Each label is right-justified to the column width of 18 passed below, lines are joined
        // by CR LF, and the last line has no line break after it.
        const QString expected = u"        File name: "_s + path +
                                 u"\r\n"
                                 u"        File size: 1 234 567 bytes (1.18 MB)\r\n"
                                 u"       File CRC32: "_s +
                                 crcText(bytes) +
                                 u"\r\n"
                                 u"      Binary type: 64-bit Library / Win PE32+ / AMD64 (x64)\r\n"
                                 u"  Product version: 2.0\r\n"
                                 u"     File version: 2.0.1.5\r\n"
                                 u" File description: Test library"_s;
        QCOMPARE(GetToolFileInfo(path, 18), expected);
    }

    // Rows cover the size line alone: digit groups appear from 1000 bytes on, the bracketed figure
    // stays ungrouped, the small sizes 0 and 5 get a blank in the bracket, and a column narrower
    // than the label does not cut it.
    void plainFileBlock_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("colWidth");
        QTest::addColumn<QString>("sizeLine");
        QTest::newRow("999 bytes: no separator") << 999 << 18 << u"        File size: 999 bytes (999 bytes)"_s;
        QTest::newRow("empty file") << 0 << 18 << u"        File size: 0 bytes ( 0 bytes)"_s;
        QTest::newRow("narrow column") << 1000 << 12 << u"  File size: 1 000 bytes (1000 bytes)"_s;
        QTest::newRow("column narrower than a label") << 5 << 4 << u"File size: 5 bytes ( 5 bytes)"_s;
    }

    // The name and CRC lines are built the way the report builds them, with the label
    // right-justified to the row's width and one blank after it.
    void plainFileBlock()
    {
        QFETCH(int, size);
        QFETCH(int, colWidth);
        QFETCH(QString, sizeLine);
        const QByteArray bytes(size, 'a');
        const QString path = write(u"plain%1.txt"_s.arg(size), bytes);
        const QStringList lines = GetToolFileInfo(path, colWidth).split(u"\r\n"_s);
        // Not an executable: no binary type and no version lines.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], u"File name:"_s.rightJustified(colWidth) + u' ' + path);
        QCOMPARE(lines[1], sizeLine);
        QCOMPARE(lines[2], u"File CRC32:"_s.rightJustified(colWidth) + u' ' + crcText(bytes));
    }

    // An empty spec builds a bare image with no version resource, so the block has four lines:
    // name, size, CRC32 and binary type.
    void peWithoutVersionAndNe()
    {
        const QString exe = write(u"tool.exe"_s, pe_image::buildPe({}));
        const QStringList lines = GetToolFileInfo(exe, 18).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(
            lines[3],
            u"      Binary type: 32-bit Executable / Win PE32 / Intel 386 or later processors and compatible processors"_s);

        // A Win16 file is not a valid PE file: no binary type.
        const QString ne = write(u"old.exe"_s, pe_image::neFile());
        QCOMPARE(GetToolFileInfo(ne, 18).split(u"\r\n"_s).size(), 3);
    }

    // Depends on the host: skipped without a system ffmpeg, and the expected type line holds only
    // for a 64-bit x64 build.
    void elfBlock()
    {
        if (!QFile::exists(u"/usr/bin/ffmpeg"_s))
            QSKIP("ffmpeg is not installed");
        const QStringList lines = GetToolFileInfo(u"/usr/bin/ffmpeg"_s, 18).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[3], u"      Binary type: 64-bit Executable / ELF64 / AMD64 (x64)"_s);
    }

    // A missing file, an empty path and a folder all give an empty block; the report for two
    // missing tools still keeps each heading, an empty line and the separator, with no line break
    // after the last separator.
    void missingFiles()
    {
        QVERIFY(GetToolFileInfo(m_dir.filePath(u"nothing.dll"_s), 18).isEmpty());
        QVERIFY(GetToolFileInfo(QString(), 18).isEmpty());
        QVERIFY(GetToolFileInfo(m_dir.path(), 18).isEmpty());
        QCOMPARE(ToolsInfoTextFor(QString(), m_dir.filePath(u"gone.so"_s)),
                 u"FFmpeg\r\n\r\n"_s + kSeparator + u"\r\nMediaInfo\r\n\r\n"_s + kSeparator);
    }

    void reportWithSystemTools()
    {
        // The program folder's parent is searched for shared tools: keep it inside the test's own folder.
        const QString appDir = m_dir.filePath(u"portable/app"_s);
        QVERIFY(QDir().mkpath(appDir));
        TAppParams p;
        InitAppParams(p, appDir);
        // The expected report is rebuilt from the public pieces: heading, file block, for FFmpeg a
        // version line whose label fills the same 18 columns, then the separator.
        const QString report = GetToolsInfoText(p, 18);
        if (p.ffmpeg.isEmpty() || p.MediaInfoDll.isEmpty())
            QSKIP("the system's ffmpeg or MediaInfo library is not installed");
        const QString ffmpegBlock = GetToolFileInfo(p.ffmpeg, 18);
        const QString mediaInfoBlock = GetToolFileInfo(p.MediaInfoDll, 18);
        QVERIFY(!ffmpegBlock.isEmpty());
        QVERIFY(mediaInfoBlock.contains(u"Binary type: 64-bit Library / ELF64 / AMD64 (x64)"_s));
        const QString versionLine = u"   FFmpeg version: "_s + GetFFmpegVersionLine(p.ffmpeg);
        QCOMPARE(report, u"FFmpeg\r\n"_s + ffmpegBlock + u"\r\n"_s + versionLine + u"\r\n"_s + kSeparator +
                             u"\r\nMediaInfo\r\n"_s + mediaInfoBlock + u"\r\n"_s + kSeparator);
        // The found version text must start with digits, a dot and a digit.
        QVERIFY2(QRegularExpression(u"^\\d+\\.\\d"_s).match(GetFFmpegVersionLine(p.ffmpeg)).hasMatch(),
                 qPrintable(versionLine));
    }

    // The program is started directly: a path with blanks and shell characters reaches it unchanged,
    // and one that never ends is stopped.
    void versionLineOfOtherPrograms()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(u"a b $(x);`y`"_s));
        const QString talker = write(u"a b $(x);`y`/ffmpeg"_s,
                                     "#!/bin/sh\necho \"ffmpeg version 9.9-test Copyright\"\necho second\n", true);
        // Only the first output line counts and the leading "ffmpeg version " is cut from it,
        // leaving the rest including the trailing word.
        QCOMPARE(GetFFmpegVersionLine(talker), u"9.9-test Copyright"_s);

        const QString silent = write(u"silent"_s, "#!/bin/sh\nexit 0\n", true);
        // A program that prints nothing gives an empty result.
        QCOMPARE(GetFFmpegVersionLine(silent), QString());

        const QString hanging = write(u"hanging"_s, "#!/bin/sh\nexec sleep 30\n", true);
        // The limit of 300 passed here stops the script that would otherwise sleep 30 seconds, and
        // the result is empty.
        QCOMPARE(GetFFmpegVersionLine(hanging, 300), QString());

        // The data file lacks the execute bit, so it cannot be started and yields an empty result.
        const QString notRunnable = write(u"data.bin"_s, "just data");
        QCOMPARE(GetFFmpegVersionLine(notRunnable), QString());
    }
};

QTEST_GUILESS_MAIN(TestToolsInfo)
#include "tst_tools_info.moc"
