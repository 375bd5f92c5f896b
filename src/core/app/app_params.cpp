/*
 * Works out where the program's settings, data and tools live. DetectAppLayout decides between a
 * portable layout, everything beside the executable, and an installed one with settings in the
 * user's config folder and data under <prefix>/share/halvex; InitAppParams fills TAppParams from
 * that layout. GetFFmpegExe and GetMediaInfoDll resolve each tool anew through resolveTool: a
 * configured path, then the bundled copy, then (portable only) a shared-tools tree found through
 * description files near the program folder, then a system-wide copy. Other helpers name and
 * create a per-run temporary folder, build the caption text and pick a monospace font.
 */
#include "core/app/app_params.h"

#include "core/ini/ini_file.h"
#include "core/localization/app_strings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The tools below ToolsDir.
const QString kBundledFFmpeg = u"FFmpeg/ffmpeg"_s;
const QString kBundledMediaInfo = u"MediaInfo/libmediainfo.so.0"_s;

// Avoids a double slash, e.g. folder "/" and name "x" give "/x".
QString join(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A relative path resolves against base, e.g. "bin/ffmpeg" with base "/opt/app" gives
// "/opt/app/bin/ffmpeg"; cleanPath removes "." and ".." parts.
QString absoluteAgainst(const QString &path, const QString &base)
{
    if (path.isEmpty())
        return {};
    const QString p = QDir::fromNativeSeparators(path);
    return QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir(base).absoluteFilePath(p));
}

// Chosen at compile time from the target architecture; any other target gives an empty string,
// which the search below skips.
QString multiarchLibDir()
{
#if defined(__x86_64__)
    return u"/usr/lib/x86_64-linux-gnu"_s;
#elif defined(__aarch64__)
    return u"/usr/lib/aarch64-linux-gnu"_s;
#elif defined(__i386__)
    return u"/usr/lib/i386-linux-gnu"_s;
#elif defined(__arm__)
    return u"/usr/lib/arm-linux-gnueabihf"_s;
#else
    return {};
#endif
}

// The first existing file in the listed order wins; none found gives an empty path.
QString systemMediaInfoLibrary()
{
    const QStringList folders{multiarchLibDir(), u"/usr/lib64"_s, u"/usr/lib"_s, u"/usr/local/lib"_s};
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString candidate = folder + u"/libmediainfo.so.0"_s;
        if (isFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

// The folder itself and every subfolder down to three levels below it. Links are not followed,
// and hidden folders are left out, so that a link loop or a large hidden tree cannot slow a lookup.
void collectFolders(const QString &folder, int depth, QStringList &out)
{
    out.append(folder);
    // The root has depth 0, so folders down to depth 3 are listed and none below.
    if (depth == 3)
        return;
    const QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &sub : subs)
        collectFolders(join(folder, sub), depth + 1, out);
}

// One search of the shared-tools tree: the first matching description file decides.
QString searchSharedTools(const QString &root, const QString &descName, const QString &exeName, const QString &tool,
                          const QString &bits, const QString &version)
{
    if (!QFileInfo(root).isDir())
        return {};
    QStringList folders;
    collectFolders(root, 0, folders);
    // Sorting case-insensitively makes the result independent of directory order; stable_sort
    // keeps collection order for names that differ only in case.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &folder : std::as_const(folders)) {
        // Names as on Windows: the description file is found whatever its letter case.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        for (const QString &file : files) {
            if (file.compare(descName, Qt::CaseInsensitive) != 0)
                continue;
            // A description file without a MAIN section, or with another tool, bits or ver, is
            // skipped and the search goes on; values are compared upper-cased against the already
            // upper-cased wanted ones.
            const IniFile ini(join(folder, file));
            if (!ini.sectionExists(u"MAIN"_s))
                continue;
            if (ini.readString(u"MAIN"_s, u"tool"_s).toUpper() != tool ||
                ini.readString(u"MAIN"_s, u"bits"_s).toUpper() != bits ||
                ini.readString(u"MAIN"_s, u"ver"_s).toUpper() != version)
                continue;
            const QString exe = join(folder, exeName);
            // The first matching description decides even when the tool file beside it is missing:
            // the result is then empty and no later folder is tried.
            return isFile(exe) ? exe : QString();
        }
    }
    return {};
}

// Both tools are looked up the same way; only their names and the system-wide fallback differ.
QString resolveTool(const TAppParams &p, const QString &configuredPath, const QString &bundledName,
                    const QString &sharedName, const QString &sharedVersion, QString (*systemWide)())
{
    // A configured path that does not exist falls through to the next source instead of failing.
    const QString configured = absoluteAgainst(configuredPath, p.AppDir);
    if (isFile(configured))
        return configured;
    const QString bundled = join(p.ToolsDir, bundledName);
    if (isFile(bundled))
        return bundled;
    if (p.Portable) {
        const QString shared = FindSharedTool(p.AppDir, sharedName, SharedToolBits(), sharedVersion);
        if (isFile(shared))
            return shared;
    }
    // The installed layout skips the shared-tools search and goes straight to the system-wide
    // copy.
    return systemWide();
}

} // namespace

QString NormalizeAppDir(const QString &dir)
{
    // Empty input stays empty rather than becoming the current folder, as absolutePath would make
    // it.
    QString d = QDir::fromNativeSeparators(dir);
    if (d.isEmpty())
        return d;
    d = QDir::cleanPath(QDir(d).absolutePath());
    return d;
}

TAppLayout DetectAppLayout(const QString &appDir)
{
    TAppLayout layout;
    const QFileInfo fi(appDir);
    const QString share = QDir::cleanPath(appDir + u"/../share/halvex"_s);
    // A program in <prefix>/bin with its data in <prefix>/share/halvex was installed, even where its
    // folder is writable (root and /usr/bin, a user's ~/.local): settings never go beside it then.
    const bool installed = fi.fileName() == "bin"_L1 && QFileInfo(share).isDir();
    // Portable needs all three: not installed, the folder exists, and it is writable.
    layout.Portable = !installed && fi.isDir() && fi.isWritable();
    if (!layout.Portable) {
        layout.ConfigDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        layout.ShareDir = share;
    }
    return layout;
}

void InitAppParams(TAppParams &p, const QString &appDir)
{
    const QString dir = NormalizeAppDir(appDir);
    InitAppParams(p, dir, DetectAppLayout(dir));
}

void InitAppParams(TAppParams &p, const QString &appDir, const TAppLayout &layout)
{
    // Resetting first returns fields not set below to their defaults, even on a reused record.
    p = TAppParams{};
    p.AppDir = NormalizeAppDir(appDir);
    p.Portable = layout.Portable;
    // In the portable layout, settings and read-only data both resolve to the program folder
    // itself.
    p.ConfigDir = layout.Portable ? p.AppDir : NormalizeAppDir(layout.ConfigDir);
    const QString share = layout.Portable ? p.AppDir : NormalizeAppDir(layout.ShareDir);

    p.ToolsDir = join(p.AppDir, u"tools"_s);
    p.ffmpeg = join(p.ToolsDir, kBundledFFmpeg);
    p.MediaInfoDll = join(p.ToolsDir, kBundledMediaInfo);
    p.LangDir = join(share, u"lang"_s);
    p.DataDir = join(share, u"data"_s);
    p.DirListFile = join(p.ConfigDir, u"directories.txt"_s);
    // An installed program's folder is no place to start browsing for videos.
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Installed runs use the movies location only when it exists as a folder, else the home
    // folder.
    p.LastDir = layout.Portable ? p.AppDir : !videos.isEmpty() && QFileInfo(videos).isDir() ? videos : QDir::homePath();
    p.IniName = join(p.ConfigDir, u"halvex.ini"_s);
    p.FourccTagsFile = join(p.DataDir, u"fourcc_video_tags.txt"_s);
    // Audio bitrates sit with the data when portable but with the settings when installed.
    p.AudioBitratesTxt = join(layout.Portable ? p.DataDir : p.ConfigDir, u"audio_bitrates.txt"_s);
    p.ResolutionTxt = join(p.DataDir, u"resolutions.txt"_s);
    p.ProfilesDir = join(p.ConfigDir, u"profiles"_s);
    p.LastProfileFile = join(p.ProfilesDir, u"__Last.ini"_s);
    // Red is the low byte, so RGBColor(0, 0, 255) packs to 0xFF0000.
    p.ColorProgressDark = RGBColor(0x2D, 0x3F, 0x68);
    p.ColorProgressLight = RGBColor(0, 0, 255);
    p.ColorOK = RGBColor(31, 108, 224);
    p.ColorError = RGBColor(226, 53, 29);
    p.MonospaceFont = TFontParams{u"Courier New"_s, 9};
}

QString SharedToolBits()
{
    // QSysInfo::WordSize is the build's pointer width in bits, e.g. "64".
    return QString::number(QSysInfo::WordSize);
}

QString GetFFmpegExe(TAppParams &p)
{
    // The result, even an empty one, replaces p.ffmpeg, so after a failed lookup the next call has
    // no configured path to try.
    p.ffmpeg = resolveTool(p, p.ffmpeg, kBundledFFmpeg, u"ffmpeg"_s, QString::fromUtf16(SharedFFmpegVersion),
                           [] { return QStandardPaths::findExecutable(u"ffmpeg"_s); });
    return p.ffmpeg;
}

QString GetMediaInfoDll(TAppParams &p)
{
    p.MediaInfoDll = resolveTool(p, p.MediaInfoDll, kBundledMediaInfo, u"MediaInfo"_s,
                                 QString::fromUtf16(SharedMediaInfoVersion), &systemMediaInfoLibrary);
    return p.MediaInfoDll;
}

QString FindSharedTool(const QString &appDir, const QString &toolName, const QString &bits, const QString &version)
{
    const QString tool = toolName.toUpper();
    QString descName, exeName;
    // Tool names match in any case; anything else returns empty before touching the disk.
    if (tool == u"FFMPEG"_s) {
        descName = u"ffmpeg.ver"_s;
        exeName = u"ffmpeg"_s;
    } else if (tool == u"MEDIAINFO"_s) {
        descName = u"MediaInfo.ver"_s;
        exeName = u"libmediainfo.so.0"_s;
    } else {
        return {};
    }
    const QString dir = NormalizeAppDir(appDir);
    const qsizetype slash = dir.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    // A program folder directly below "/" has "/" as its parent.
    const QString parent = slash == 0 ? u"/"_s : dir.left(slash);
    const QString wantedBits = bits.toUpper();
    const QString wantedVersion = version.toUpper();
    // "_common" is searched first; only when it gives no file is the whole parent searched, which
    // lists "_common" again among its subfolders.
    const QString common =
        searchSharedTools(join(parent, u"_common"_s), descName, exeName, tool, wantedBits, wantedVersion);
    if (isFile(common))
        return common;
    return searchSharedTools(parent, descName, exeName, tool, wantedBits, wantedVersion);
}

QString FormatRunTempDir(const QString &tempDir, const QDateTime &localTime)
{
    QString base = QDir::fromNativeSeparators(tempDir);
    // Trailing slashes are trimmed, and a lone "/" becomes empty, so the result starts with
    // exactly one slash.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base == u"/"_s)
        base.clear();
    return base + u"/Norvane_Halvex_"_s + localTime.toString(u"yyyy-MM-dd@HH_mm_ss.zzz"_s);
}

QString GetRunTempDir()
{
    return FormatRunTempDir(QDir::tempPath(), QDateTime::currentDateTime());
}

bool CreateRunTempDir(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    // Mode 0700 limits the folder to its owner; mkdir gives non-zero, so false, when the name
    // exists or the parent is missing.
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0;
}

QString FFmpegNotFoundText(const TAppStrings &strings)
{
    return FormatLangStr(strings.Main.FFmpegNotExists, u"Halvex.zip"_s, u"Halvex"_s);
}

QString AppCaption()
{
    return u"Halvex "_s + QStringLiteral(HALVEX_VERSION) + u"  ["_s + QString::number(QSysInfo::WordSize) + u"-bit]"_s;
}

TFontParams ChooseMonospaceFont(const QStringList &installedFamilies)
{
    // List order is the preference; family names match in any case.
    static const TFontParams choices[] = {
        {u"Fira Mono"_s, 9},        {u"Roboto Mono"_s, 9},     {u"Consolas"_s, 10},
        {u"DejaVu Sans Mono"_s, 9}, {u"Liberation Mono"_s, 9},
    };
    for (const TFontParams &f : choices) {
        if (installedFamilies.contains(f.Name, Qt::CaseInsensitive))
            return f;
    }
    return TFontParams{u"Courier New"_s, 9};
}
