/*
 * Checks how the start-up parameters are derived from the program folder: path normalization, the
 * portable and installed layouts, and the values InitAppParams sets in each. It also checks where
 * the ffmpeg executable and the MediaInfo library are looked up: a configured path first, then the
 * program's tools folder, then a search driven by .ver description files (portable layout only),
 * then the system copy. These checks run in a temporary tree in which the installed tools are
 * linked. The remaining cases cover the per-run temporary folder's name and permissions, the
 * caption and FFmpeg-missing message, and the choice of monospace font. initTestCase requires a
 * system ffmpeg and the MediaInfo library at a fixed path, so the other cases do not run without
 * them.
 */
#include "core/app/app_params.h"
#include "core/localization/app_strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Resolved from PATH once, when the program starts. It is empty when ffmpeg is not installed,
// which initTestCase reports.
const QString RealFFmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
// A fixed x86-64 multiarch library path; the tool-lookup cases expect the system MediaInfo library
// exactly here.
const QString RealMediaInfo = u"/usr/lib/x86_64-linux-gnu/libmediainfo.so.0"_s;

// Puts the real tool at `path` as a link, so that lookups see a genuine file.
bool placeTool(const QString &path, const QString &real)
{
    // Missing parent folders are made first. QFile::link makes a symbolic link and returns false
    // if something already exists at path.
    return QDir().mkpath(QFileInfo(path).path()) && QFile::link(real, path);
}

bool writeText(const QString &path, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile f(path);
    const QByteArray data = text.toUtf8();
    // WriteOnly truncates an existing file, and success requires every byte to have been written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QString descriptor(const QString &tool, const QString &bits, const QString &ver)
{
    // Builds the description file that the shared-tool search reads: a [MAIN] section with tool,
    // bits and ver keys, lines ended by CRLF.
    return u"[MAIN]\r\ntool=%1\r\nbits=%2\r\nver=%3\r\n"_s.arg(tool, bits, ver);
}

// Lays out "<root>/prog" (the program folder) and the entries below <root>: "path" with a text
// (a description file), or "path" with "@ffmpeg" / "@mediainfo" (the real tool linked there).
struct Tree {
    // Owns the temporary root; everything add creates below it is removed together with the Tree.
    QTemporaryDir dir;
    QString appDir() const { return dir.filePath(u"prog"_s); }
    bool add(const QString &rel, const QString &content)
    {
        const QString path = dir.filePath(rel);
        // The content "@ffmpeg" or "@mediainfo" makes a link to the real tool instead of a text
        // file holding those characters.
        if (content == u"@ffmpeg"_s)
            return placeTool(path, RealFFmpeg);
        if (content == u"@mediainfo"_s)
            return placeTool(path, RealMediaInfo);
        return writeText(path, content);
    }
};

} // namespace

class TestAppParams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!RealFFmpeg.isEmpty(), "ffmpeg must be installed");
        QVERIFY2(QFile::exists(RealMediaInfo), "libmediainfo0v5 must be installed");
    }

    // Only a trailing delimiter or a trailing "/." component is removed. A dot that ends the last
    // name is kept, and the root stays "/" rather than becoming empty.
    void appDir_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"/opt/halvex"_s << u"/opt/halvex"_s;
        QTest::newRow("trailing delimiter") << u"/opt/halvex/"_s << u"/opt/halvex"_s;
        QTest::newRow("trailing dot") << u"/opt/halvex/."_s << u"/opt/halvex"_s;
        QTest::newRow("dot and delimiter") << u"/opt/halvex/./"_s << u"/opt/halvex"_s;
        QTest::newRow("a dot that is part of the name stays") << u"/opt/halvex."_s << u"/opt/halvex."_s;
        QTest::newRow("root") << u"/"_s << u"/"_s;
    }
    void appDir()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(NormalizeAppDir(given), expected);
        // InitAppParams must store the same normalized form that NormalizeAppDir returns.
        TAppParams p;
        InitAppParams(p, given, TAppLayout{});
        QCOMPARE(p.AppDir, expected);
    }

    void portableStartUpValues()
    {
        TAppParams p;
        // These fields are preset to non-default values to show that InitAppParams overwrites them
        // rather than keeping earlier values.
        p.EscExit = true;
        p.LogDir = u"left over"_s;
        // A default TAppLayout gives the portable layout, so the paths below are all built under
        // the normalized program folder.
        InitAppParams(p, u"/opt/halvex/"_s, TAppLayout{});
        QCOMPARE(p.DeleteIncomplete, false);
        QCOMPARE(p.OverwritePrompt, true);
        QCOMPARE(p.LanguageIni, QString());
        QCOMPARE(p.ToolsDir, u"/opt/halvex/tools"_s);
        QCOMPARE(p.ffmpeg, u"/opt/halvex/tools/FFmpeg/ffmpeg"_s);
        QCOMPARE(p.MediaInfoDll, u"/opt/halvex/tools/MediaInfo/libmediainfo.so.0"_s);
        QCOMPARE(p.LangDir, u"/opt/halvex/lang"_s);
        QCOMPARE(p.DataDir, u"/opt/halvex/data"_s);
        QCOMPARE(p.DirListFile, u"/opt/halvex/directories.txt"_s);
        QCOMPARE(p.LastDir, u"/opt/halvex"_s);
        QCOMPARE(p.IniName, u"/opt/halvex/halvex.ini"_s);
        QCOMPARE(p.LnkShortName, QString());
        QCOMPARE(p.FourccTagsFile, u"/opt/halvex/data/fourcc_video_tags.txt"_s);
        QCOMPARE(p.AudioBitratesTxt, u"/opt/halvex/data/audio_bitrates.txt"_s);
        QCOMPARE(p.ResolutionTxt, u"/opt/halvex/data/resolutions.txt"_s);
        QCOMPARE(p.ProfilesDir, u"/opt/halvex/profiles"_s);
        QCOMPARE(p.LastProfileFile, u"/opt/halvex/profiles/__Last.ini"_s);
        QCOMPARE(p.LogDir, QString());
        QCOMPARE(p.ColorProgressDark, 0x00683F2Du);
        QCOMPARE(p.ColorProgressLight, 0x00FF0000u);
        QCOMPARE(p.ColorOK, 0x00E06C1Fu);
        QCOMPARE(p.ColorError, 0x001D35E2u);
        QCOMPARE(p.DragAcceptDirectories, true);
        QCOMPARE(p.OpenFileAfterIconClick, true);
        QCOMPARE(p.FileAnalysis, TFileAnalysis::faFull);
        QCOMPARE(p.ScrollProgressToBottom, true);
        QCOMPARE(p.KeepFileDates, false);
        QCOMPARE(p.EscExit, false);
        QVERIFY(p.Portable);
    }

    void installedLayout()
    {
        TAppParams p;
        // The layout is not portable, with the configuration folder followed by the shared data
        // folder. Settings and profiles go to the first, languages and data to the second.
        InitAppParams(p, u"/usr/bin"_s, TAppLayout{false, u"/home/u/.config/Norvane/Halvex"_s, u"/usr/share/halvex"_s});
        QVERIFY(!p.Portable);
        QCOMPARE(p.AppDir, u"/usr/bin"_s);
        QCOMPARE(p.IniName, u"/home/u/.config/Norvane/Halvex/halvex.ini"_s);
        QCOMPARE(p.ProfilesDir, u"/home/u/.config/Norvane/Halvex/profiles"_s);
        QCOMPARE(p.LastProfileFile, u"/home/u/.config/Norvane/Halvex/profiles/__Last.ini"_s);
        QCOMPARE(p.LangDir, u"/usr/share/halvex/lang"_s);
        QCOMPARE(p.DataDir, u"/usr/share/halvex/data"_s);
        QCOMPARE(p.ResolutionTxt, u"/usr/share/halvex/data/resolutions.txt"_s);
        // Written by the program, so not below the read-only data folder.
        QCOMPARE(p.AudioBitratesTxt, u"/home/u/.config/Norvane/Halvex/audio_bitrates.txt"_s);
        // The dialogs start in the user's videos folder when there is one, never in the program's folder.
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        QCOMPARE(p.LastDir, QFileInfo(videos).isDir() ? videos : QDir::homePath());
    }

    void layoutFollowsWritableProgramFolder()
    {
        // A fresh temporary folder is writable, so it counts as portable. A folder that does not
        // exist does not, and its share folder is looked for as share/halvex under its parent.
        QTemporaryDir dir;
        QVERIFY(DetectAppLayout(dir.path()).Portable);
        const TAppLayout missing = DetectAppLayout(dir.filePath(u"nowhere"_s));
        QVERIFY(!missing.Portable);
        QCOMPARE(missing.ShareDir, dir.filePath(u"share/halvex"_s));
        QCOMPARE(missing.ConfigDir, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        // Root can write regardless of the permission bits, so the read-only case is checked only
        // for other users.
        if (geteuid() != 0) {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            const bool portable = DetectAppLayout(dir.path()).Portable;
            // Write permission is restored before the verification, so the folder can still be
            // removed when the check fails.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!portable);
        }
    }

    void installPrefixIsNeverPortable()
    {
        // Root can write to /usr/bin and a user to ~/.local/bin; their settings still belong in the
        // configuration folder, and the languages are found below share/.
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(u"bin"_s));
        const QString bin = prefix.filePath(u"bin"_s);
        // A writable bin folder alone is still portable; once share/halvex/lang exists under its
        // parent, the same folder gives the installed layout.
        QVERIFY(DetectAppLayout(bin).Portable);
        QVERIFY(QDir(prefix.path()).mkpath(u"share/halvex/lang"_s));
        const TAppLayout layout = DetectAppLayout(bin);
        QVERIFY(!layout.Portable);
        QCOMPARE(layout.ShareDir, prefix.filePath(u"share/halvex"_s));
        QCOMPARE(layout.ConfigDir, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        TAppParams p;
        // Called without a layout, InitAppParams still reaches the prefix's language folder that
        // DetectAppLayout found.
        InitAppParams(p, bin);
        QCOMPARE(p.LangDir, prefix.filePath(u"share/halvex/lang"_s));
        // A folder of another name beside share/halvex stays portable, as a build folder does.
        QVERIFY(QDir(prefix.path()).mkpath(u"build"_s));
        QVERIFY(DetectAppLayout(prefix.filePath(u"build"_s)).Portable);
    }

    // Each row lays out files under the temporary root and names the path FindSharedTool must
    // return. Taken together, the rows show the search: _common beside the program folder first,
    // up to three folder levels deep, folders in case-insensitive order, then folders of the root
    // itself. A description counts only with a [MAIN] section naming the requested tool, bits and
    // version in any case.
    void sharedToolsSearch_data()
    {
        QTest::addColumn<QStringList>("entries"); // pairs: path below the root, content
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("expected"); // below the root; empty = not found
        // Descriptions are written with the width this build asks for; the other width appears
        // only where it must be rejected.
        const QString bits = SharedToolBits();
        const QString otherBits = bits == u"64"_s ? u"32"_s : u"64"_s;
        const QString ver = u"N-100681-g0bee216ad4"_s;
        const QString ff = descriptor(u"ffmpeg"_s, bits, ver);

        // The tool name and version in the description differ in case from the request and still
        // match.
        QTest::newRow("two levels down in _common, letters in any case")
            << QStringList{u"_common/a/b/ffmpeg.ver"_s, descriptor(u"FFmpeg"_s, bits, ver.toLower()),
                           u"_common/a/b/ffmpeg"_s, u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << u"_common/a/b/ffmpeg"_s;
        // The description in a matches first but has no executable beside it, so b is never looked
        // at. With nothing directly under the root, the result is empty.
        QTest::newRow("first match without executable ends the search")
            << QStringList{u"_common/a/ffmpeg.ver"_s, ff,          u"_common/b/ffmpeg.ver"_s, ff,
                           u"_common/b/ffmpeg"_s,     u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << QString();
        QTest::newRow("other width never taken")
            << QStringList{u"_common/a/ffmpeg.ver"_s, descriptor(u"ffmpeg"_s, otherBits, ver), u"_common/a/ffmpeg"_s,
                           u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << QString();
        QTest::newRow("other version never taken")
            << QStringList{u"_common/a/ffmpeg.ver"_s, descriptor(u"ffmpeg"_s, bits, u"6.0"_s), u"_common/a/ffmpeg"_s,
                           u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << QString();
        QTest::newRow("description without MAIN is skipped")
            << QStringList{u"_common/a/ffmpeg.ver"_s, u"[OTHER]\r\ntool=ffmpeg\r\n"_s,
                           u"_common/a/ffmpeg"_s,     u"@ffmpeg"_s,
                           u"_common/b/ffmpeg.ver"_s, ff,
                           u"_common/b/ffmpeg"_s,     u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << u"_common/b/ffmpeg"_s;
        // B sorts after a here, although an ordinal sort would put the uppercase letter first.
        QTest::newRow("folders sorted without case")
            << QStringList{u"_common/B/ffmpeg.ver"_s, ff, u"_common/B/ffmpeg"_s, u"@ffmpeg"_s,
                           u"_common/a/ffmpeg.ver"_s, ff, u"_common/a/ffmpeg"_s, u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << u"_common/a/ffmpeg"_s;
        QTest::newRow("three levels deep is searched")
            << QStringList{u"_common/a/b/c/ffmpeg.ver"_s, ff, u"_common/a/b/c/ffmpeg"_s, u"@ffmpeg"_s} << u"ffmpeg"_s
            << bits << u"_common/a/b/c/ffmpeg"_s;
        QTest::newRow("four levels deep is not")
            << QStringList{u"_common/a/b/c/d/ffmpeg.ver"_s, ff, u"_common/a/b/c/d/ffmpeg"_s, u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << QString();
        QTest::newRow("parent folder after _common")
            << QStringList{u"ffmpeg-build/ffmpeg.ver"_s, ff, u"ffmpeg-build/ffmpeg"_s, u"@ffmpeg"_s} << u"ffmpeg"_s
            << bits << u"ffmpeg-build/ffmpeg"_s;
        // The description in _common/x has no executable, which ends the _common search; the tool
        // is then found in the root's own folder 0tools.
        QTest::newRow("a dead end in _common lets the parent search run")
            << QStringList{u"_common/x/ffmpeg.ver"_s, ff, u"0tools/ffmpeg.ver"_s, ff, u"0tools/ffmpeg"_s, u"@ffmpeg"_s}
            << u"ffmpeg"_s << bits << u"0tools/ffmpeg"_s;
        // The request is upper-case and the description lower-case; the library is looked for as
        // libmediainfo.so.0 beside MediaInfo.ver.
        QTest::newRow("MediaInfo library")
            << QStringList{u"_common/mi/MediaInfo.ver"_s, descriptor(u"mediainfo"_s, bits, u"20.09.0.0"_s),
                           u"_common/mi/libmediainfo.so.0"_s, u"@mediainfo"_s}
            << u"MEDIAINFO"_s << bits << u"_common/mi/libmediainfo.so.0"_s;
        // A tool name the search does not know gives an empty result, even with a valid ffmpeg
        // layout present.
        QTest::newRow("unknown tool") << QStringList{u"_common/a/ffmpeg.ver"_s, ff, u"_common/a/ffmpeg"_s, u"@ffmpeg"_s}
                                      << u"ffprobe"_s << bits << QString();
    }
    void sharedToolsSearch()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, tool);
        QFETCH(QString, bits);
        QFETCH(QString, expected);
        Tree tree;
        QVERIFY(QDir().mkpath(tree.appDir()));
        // Entries alternate path and content; the i + 1 bound leaves a trailing unpaired entry
        // unused.
        for (qsizetype i = 0; i + 1 < entries.size(); i += 2)
            QVERIFY2(tree.add(entries[i], entries[i + 1]), qPrintable(entries[i]));
        // The requested version is the one written in the matching rows' descriptions, picked by
        // the tool name regardless of case.
        const QString version = tool.toUpper() == u"MEDIAINFO"_s ? u"20.09.0.0"_s : u"N-100681-g0bee216ad4"_s;
        const QString found = FindSharedTool(tree.appDir(), tool, bits, version);
        // A match is compared as an absolute path under the root; no match must be an empty
        // string.
        QCOMPARE(found, expected.isEmpty() ? QString() : tree.dir.filePath(expected));
    }

    void toolLookupOrder()
    {
        Tree tree;
        QVERIFY(QDir().mkpath(tree.appDir()));
        TAppParams p;
        InitAppParams(p, tree.appDir(), TAppLayout{});

        // Nothing beside the program: the system's tools.
        QCOMPARE(GetFFmpegExe(p), RealFFmpeg);
        // The lookup writes its result back into p.ffmpeg, which is why later steps clear the
        // field first.
        QCOMPARE(p.ffmpeg, RealFFmpeg);
        QCOMPARE(GetMediaInfoDll(p), RealMediaInfo);

        // A shared tool wins over the system's in the portable layout only.
        QVERIFY(
            tree.add(u"_common/ff/ffmpeg.ver"_s, descriptor(u"ffmpeg"_s, SharedToolBits(), u"N-100681-g0bee216ad4"_s)));
        QVERIFY(tree.add(u"_common/ff/ffmpeg"_s, u"@ffmpeg"_s));
        p.ffmpeg.clear();
        QCOMPARE(GetFFmpegExe(p), tree.dir.filePath(u"_common/ff/ffmpeg"_s));
        TAppParams installed;
        // An installed layout with its own configuration folder skips _common, so the system
        // ffmpeg is returned even though a shared one exists.
        InitAppParams(installed, tree.appDir(), TAppLayout{false, tree.dir.filePath(u"cfg"_s), {}});
        QCOMPARE(GetFFmpegExe(installed), RealFFmpeg);

        // The tools folder comes before the shared tools. The path found last counts as configured, so
        // it is cleared here to see the order of the other places.
        QVERIFY(tree.add(u"prog/tools/FFmpeg/ffmpeg"_s, u"@ffmpeg"_s));
        QVERIFY(tree.add(u"prog/tools/MediaInfo/libmediainfo.so.0"_s, u"@mediainfo"_s));
        p.ffmpeg.clear();
        p.MediaInfoDll.clear();
        QCOMPARE(GetFFmpegExe(p), tree.dir.filePath(u"prog/tools/FFmpeg/ffmpeg"_s));
        QCOMPARE(GetMediaInfoDll(p), tree.dir.filePath(u"prog/tools/MediaInfo/libmediainfo.so.0"_s));

        // A configured path comes first; a relative one is taken against the program folder.
        QVERIFY(tree.add(u"prog/bin/ffmpeg"_s, u"@ffmpeg"_s));
        // A relative path is joined to the program folder, giving prog/bin/ffmpeg.
        p.ffmpeg = u"bin/ffmpeg"_s;
        QCOMPARE(GetFFmpegExe(p), tree.dir.filePath(u"prog/bin/ffmpeg"_s));
        p.ffmpeg = RealFFmpeg;
        QCOMPARE(GetFFmpegExe(p), RealFFmpeg);

        // A configured path that is gone, or a folder, falls through to the next place.
        p.ffmpeg = tree.dir.filePath(u"gone/ffmpeg"_s);
        QCOMPARE(GetFFmpegExe(p), tree.dir.filePath(u"prog/tools/FFmpeg/ffmpeg"_s));
        p.MediaInfoDll = tree.dir.filePath(u"prog/tools"_s);
        QCOMPARE(GetMediaInfoDll(p), tree.dir.filePath(u"prog/tools/MediaInfo/libmediainfo.so.0"_s));

        // A tool removed while the program runs is missed at its next lookup.
        QVERIFY(QFile::remove(tree.dir.filePath(u"prog/tools/FFmpeg/ffmpeg"_s)));
        // The configured path is the tools-folder copy stored by the previous lookup, which is now
        // deleted, and so is the only copy in the tools folder, so the search goes on to _common.
        QCOMPARE(GetFFmpegExe(p), tree.dir.filePath(u"_common/ff/ffmpeg"_s));
    }

    // The folder name joins the base, a fixed prefix and the time down to milliseconds. A trailing
    // delimiter on the base is not doubled, and an empty base gives a path at the root.
    void runTempDir()
    {
        const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
        QCOMPARE(FormatRunTempDir(u"/tmp"_s, t), u"/tmp/Norvane_Halvex_2026-01-02@03_04_05.006"_s);
        QCOMPARE(FormatRunTempDir(u"/var/tmp/"_s, t), u"/var/tmp/Norvane_Halvex_2026-01-02@03_04_05.006"_s);
        QCOMPARE(FormatRunTempDir(QString(), t), u"/Norvane_Halvex_2026-01-02@03_04_05.006"_s);
        QVERIFY(GetRunTempDir().startsWith(QDir::tempPath() + u"/Norvane_Halvex_"_s));

        QTemporaryDir dir;
        const QString run = FormatRunTempDir(dir.path(), t);
        QVERIFY(CreateRunTempDir(run));
        // The created folder must grant no read or write access to group or others.
        QCOMPARE(QFileInfo(run).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(!CreateRunTempDir(run)); // never reuses an existing folder
        QVERIFY(!CreateRunTempDir(QString()));
    }

    void captionAndMessage()
    {
        QCOMPARE(AppCaption(), u"Halvex 1.17  [%1-bit]"_s.arg(QSysInfo::WordSize));
        if (QSysInfo::WordSize == 64)
            QCOMPARE(AppCaption(), u"Halvex 1.17  [64-bit]"_s);

        const TAppStrings strings;
        const QString text = FFmpegNotFoundText(strings);
        QVERIFY(text.startsWith(u"Could not find FFmpeg encoder!"_s));
        QVERIFY(text.contains(u"from the original ZIP archive (Halvex.zip)."_s));
        QVERIFY(text.contains(u"You can download the latest version of Halvex from "_s));
        // No unreplaced printf-style placeholder may remain in the message.
        QVERIFY(!text.contains(u"%s"_s));
    }

    // Preferred faces are looked for in a fixed order, and names match regardless of case; the
    // result uses the preferred spelling. The order does not follow the installed list: in the
    // first row, the last listed face wins. One face is given size 10, the others 9, and with no
    // match the fallback face is used.
    void monospaceFont_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("first choice") << QStringList{u"Consolas"_s, u"Roboto Mono"_s, u"Fira Mono"_s} << u"Fira Mono"_s
                                      << 9;
        QTest::newRow("second") << QStringList{u"Consolas"_s, u"roboto mono"_s} << u"Roboto Mono"_s << 9;
        QTest::newRow("consolas is larger") << QStringList{u"Consolas"_s, u"DejaVu Sans Mono"_s} << u"Consolas"_s << 10;
        QTest::newRow("linux face") << QStringList{u"DejaVu Sans"_s, u"DejaVu Sans Mono"_s} << u"DejaVu Sans Mono"_s
                                    << 9;
        QTest::newRow("none") << QStringList{u"Arial"_s} << u"Courier New"_s << 9;
        QTest::newRow("empty list") << QStringList{} << u"Courier New"_s << 9;
    }
    void monospaceFont()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, name);
        QFETCH(int, size);
        const TFontParams f = ChooseMonospaceFont(installed);
        QCOMPARE(f.Name, name);
        QCOMPARE(f.Size, size);
    }
};

QTEST_GUILESS_MAIN(TestAppParams)
#include "tst_app_params.moc"
