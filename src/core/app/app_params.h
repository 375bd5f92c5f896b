// The application parameters: folder layout, tool paths, options, colours and the monospace font.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class TAppStrings;

enum class TFileAnalysis { faNone, faQuick, faFull };

struct TFontParams {
    QString Name;
    int Size = 0;
};

// Windows colour value: red in the low byte, then green, then blue.
constexpr quint32 RGBColor(quint8 red, quint8 green, quint8 blue)
{
    return quint32(red) | (quint32(green) << 8) | (quint32(blue) << 16);
}

inline constexpr int MinConversionJobs = 1;
inline constexpr int MaxConversionJobs = 8;
inline constexpr int DefaultStallTimeoutSec = 120;
inline constexpr int MinStallTimeoutSec = 10; // a shorter silence is normal while an encoder opens its input
inline constexpr int MaxStallTimeoutSec = 86400;
// The analysis run of a file ("ffmpeg -i FILE") always has a deadline: there is no "never".
inline constexpr int DefaultAnalysisTimeoutSec = 60;
inline constexpr int MinAnalysisTimeoutSec = 1;
inline constexpr int MaxAnalysisTimeoutSec = 86400;

struct TAppParams {
    bool DeleteIncomplete = false;
    bool OverwritePrompt = true;
    QString LanguageIni;  // file name only, below LangDir
    QString ffmpeg;       // full path; empty when none was found
    QString MediaInfoDll; // full path; empty when none was found
    QString ToolsDir;
    QString LangDir;
    QString DataDir;
    QString DirListFile;
    QString LastDir;
    QString IniName;
    QString LnkShortName;
    QString FourccTagsFile;
    QString AudioBitratesTxt;
    QString ResolutionTxt;
    QString ProfilesDir;
    QString LastProfileFile;
    QString LogDir;
    quint32 ColorProgressDark = 0;
    quint32 ColorProgressLight = 0;
    quint32 ColorOK = 0;
    quint32 ColorError = 0;
    bool DragAcceptDirectories = true;
    bool OpenFileAfterIconClick = true;
    TFileAnalysis FileAnalysis = TFileAnalysis::faFull;
    TFontParams MonospaceFont;
    bool ScrollProgressToBottom = true;
    bool KeepFileDates = false;
    bool EscExit = false;
    // Conversions that run at the same time (1..8); 1 is the one-after-the-other batch.
    int ConversionJobs = 1;
    // Seconds an encoder may stay silent before it counts as stalled and is stopped; 0: never.
    int StallTimeoutSec = 120;
    // Seconds the analysis of a file ("ffmpeg -i") may take before it is stopped and the file refused. A
    // shorter stall time above also ends an analysis that prints nothing for that long.
    int AnalysisTimeoutSec = DefaultAnalysisTimeoutSec;

    QString AppDir;       // the executable's folder, no trailing "/"
    bool Portable = true; // everything beside the executable; else settings in the user's config folder
    QString ConfigDir;    // folder of the settings file and the profiles folder
};

// Where settings and read-only data live. Portable: all beside the program (its folder is writable).
// Installed: settings and profiles in ConfigDir, lang/ and data/ below ShareDir.
struct TAppLayout {
    bool Portable = true;
    QString ConfigDir;
    QString ShareDir;
};

// The executable's folder as AppDir: a trailing "/" or "/." removed, no other change to the name.
QString NormalizeAppDir(const QString &dir);

// Portable when the program folder is writable and is not an install prefix's bin/ beside
// share/halvex; else the user's config folder (QStandardPaths::AppConfigLocation) and the program's
// data folder (<prefix>/share/halvex).
TAppLayout DetectAppLayout(const QString &appDir);

// Clears the record and fills the start-up values for the layout DetectAppLayout gives.
void InitAppParams(TAppParams &p, const QString &appDir);
void InitAppParams(TAppParams &p, const QString &appDir, const TAppLayout &layout);

// Resolve a tool again (each use calls these), store the result in p.ffmpeg / p.MediaInfoDll and return it.
// Order: configured path (relative paths against AppDir); ToolsDir/FFmpeg/ffmpeg
// (ToolsDir/MediaInfo/libmediainfo.so.0); in the portable layout the shared-tools search;
// then `ffmpeg` on PATH (the system's libmediainfo.so.0 in the standard library folders). "" = missing.
QString GetFFmpegExe(TAppParams &p);
QString GetMediaInfoDll(TAppParams &p);

// What the shared-tools search looks for with this build.
inline constexpr auto SharedFFmpegVersion = u"N-100681-g0bee216ad4";
inline constexpr auto SharedMediaInfoVersion = u"20.09.0.0";
QString SharedToolBits(); // the running build's width: "64" on a 64-bit build

// The shared-tools search below the program folder's parent ("_common" first, then the parent itself).
// toolName "ffmpeg" or "MediaInfo" (any case); anything else gives "".
QString FindSharedTool(const QString &appDir, const QString &toolName, const QString &bits, const QString &version);

// QDir::tempPath() + "/Norvane_Halvex_" + "yyyy-MM-dd@HH_mm_ss.zzz" of the local time; not created here.
QString GetRunTempDir();
QString FormatRunTempDir(const QString &tempDir, const QDateTime &localTime);
// Creates the run folder for this user only; fails when the name already exists (never reuses a folder
// that someone else may have prepared in the shared temporary folder).
bool CreateRunTempDir(const QString &dir);

// The text of the missing-FFmpeg warning, ready for a message box.
QString FFmpegNotFoundText(const TAppStrings &strings);

// "Halvex 1.17  [64-bit]" with the width of the running build.
QString AppCaption();

// The first installed of Fira Mono 9, Roboto Mono 9, Consolas 10, DejaVu Sans Mono 9, Liberation Mono 9;
// otherwise Courier New 9 (which font configuration maps to a metric-compatible face).
TFontParams ChooseMonospaceFont(const QStringList &installedFamilies);
