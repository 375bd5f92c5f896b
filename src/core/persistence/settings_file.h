// The settings file: window placement, output options, grid layout and the few paths and options that
// are not conversion settings, read once at start-up and written once when the main window closes.
#pragma once

#include "core/settings/conversion_settings.h"

#include <QList>
#include <QSize>
#include <QString>

#include <array>

struct TAppParams;
class TAppStrings;

// The file-list grid's columns by logical index: the order in which the grid creates them, which is
// also their display order until the user moves them.
enum class TGridColumn : int {
    colNo,
    colActive,
    colIcon,
    colFileName,
    colDirectory,
    colSize,
    colDuration,
    colVideo,
    colVideoCodec,
    colVideoCodecID,
    colVideoProfile,
    colVideoBitrate,
    colVideoWidth,
    colVideoHeight,
    colVideoResolution,
    colVideoDisplayAspect,
    colVideoFPS,
    colVideoBpp,
    colVideoScanType,
    colVideoStreamSize,
    colAudio,
    colAudioCodec,
    colAudioCodecID,
    colAudioProfile,
    colAudioBitrate,
    colAudioChannels,
    colAudioSampling,
    colAudioStreamSize,
    colStatus,
};
inline constexpr int GridColumnCount = 29;

struct TGridColumnInfo {
    TGridColumn Column;
    QString Name; // "colNo": the prefix of its keys in the settings file
    int DefaultWidth;
    bool DefaultVisible;
    bool CanHide; // has a "_Visible" key and a visibility action
};

// The 29 columns in logical order.
const std::array<TGridColumnInfo, GridColumnCount> &GridColumns();
const TGridColumnInfo &GridColumnInfo(TGridColumn column);
// The order in which the settings file writes and reads the column keys (it differs from the
// logical order: the status column comes eighth, the scan type before bits per pixel).
const std::array<TGridColumn, GridColumnCount> &GridColumnKeyOrder();

struct TGridColumnState {
    int Width = 0;
    int Position = 0; // display position, 0 = leftmost
    bool Visible = true;
    bool operator==(const TGridColumnState &) const = default;
};

// The grid's look and column layout. Columns are indexed by logical index (TGridColumn); the
// positions form a permutation of 0..28, which is what a header view's visual indexes give.
struct TGridLayout {
    QString FontName; // empty: the toolkit's default font
    int FontSize = 8;
    int RowHeight = 20;
    bool GridLines = true;
    bool RowIndicator = true;
    bool Footer = true;
    bool AllowRowMoving = true;
    bool AllowColumnMoving = true;
    std::array<TGridColumnState, GridColumnCount> Columns = DefaultColumns();

    static std::array<TGridColumnState, GridColumnCount> DefaultColumns();
    TGridColumnState &column(TGridColumn c) { return Columns[static_cast<int>(c)]; }
    const TGridColumnState &column(TGridColumn c) const { return Columns[static_cast<int>(c)]; }

    // Header height for the font size: larger fonts need the taller header.
    int HeaderHeight() const { return FontSize < 14 ? 22 : 34; }
    // Logical indexes in display order.
    QList<int> VisualOrder() const;
    void SetVisualOrder(const QList<int> &logicalInDisplayOrder);
    // Moves a column to a display position the way a header moves a section: the columns between
    // the old and the new place shift by one. The position is clamped to the grid.
    void MoveColumn(TGridColumn c, int position);

    bool operator==(const TGridLayout &) const = default;
};

struct TWindowPlacement {
    bool Maximized = false;
    int Left = 256;
    int Top = 115;
    int Width = 998;
    int Height = 712;
    bool operator==(const TWindowPlacement &) const = default;
};

// What to do when the output exists (cbOutputExists) and after the batch (cbAfterConversion).
enum TOutputExistsIndex : int { oeRename = 0, oeOverwrite = 1, oeSkip = 2 };
enum TAfterConversionIndex : int { afDoNothing = 0, afCloseApplication = 1, afCloseSystem = 2 };

struct TOutputOptions {
    int OutputExists = oeRename;       // list index, taken from the file without a range check
    int AfterConversion = afDoNothing; // list index, taken from the file without a range check
    bool OutIn = true;                 // output folder = input folder (rbOutDirIsInDir); else OutDir
    QString OutDir;                    // edOutDir; the main window starts it with the desktop folder
    bool KeepFileDates = false;        // chKeepDates
    bool operator==(const TOutputOptions &) const = default;
};

// Section PROGRESS, owned by the progress window. Its auto-scroll flag is ScrollProgressToBottom of
// TAppParams. Left and Top are written for reference only; the window is always centred.
struct TProgressSettings {
    bool DontShowEncoderOutput = false;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool CloseAfterConversion = true;
    bool operator==(const TProgressSettings &) const = default;
};

// Everything of the settings file that is neither a conversion setting nor kept in TAppParams
// (LanguageIni, FileAnalysis, OpenFileAfterIconClick, DragAcceptDirectories, LastDir, EscExit and
// the tool paths live there). The main window copies its state into this record before saving and
// applies it after loading.
struct TMainSettings {
    TWindowPlacement Window;
    TOutputOptions Output;
    TGridLayout Grid;
    bool ConversionSettingsExpanded = true; // the flip panel fpConversionSettings
    int DefaultVideoCodec = vcXvid;         // vcXvid or vcH264
    TOutputFormat OutputFormat = TOutputFormat::ofAvi;
    int Mp4Container = mcMp4; // the MP4 page's container, with OutputFormat in MAIN/OutputFormat
    TProgressSettings Progress;
    // Section MACHINES ("Count", "Login1", ...): SSH logins in GNU parallel's form that convert the batch
    // together with or instead of this machine. Empty (the section absent) converts here as always.
    QStringList SshLogins;
    bool operator==(const TMainSettings &) const = default;
};

// Whether InitLang should choose the language from the system's locale: yes, unless the settings
// file exists and its MAIN "Left" reads as 0.
bool CheckIniFile(const QString &iniName);

// The language saved in the settings file (MAIN "LanguageIni"), for InitLang; empty when missing.
QString SavedLanguageIni(const QString &iniName);

// Reads section MAIN of p.IniName over the record and p. A key that is missing or unreadable keeps
// the value on entry, except where a fixed default applies (EscExit off, FileAnalysis full, AVI,
// Xvid, grid lines and the expanded panel on). A file that does not exist or cannot be read changes
// nothing. The language named by "LanguageIni" is loaded over English strings. screenSize: the
// primary screen, for the placement checks. Temporary files that an interrupted save left beside the
// settings file are removed first.
void LoadSettingsFromIni(TMainSettings &s, TAppParams &p, TAppStrings &strings, const QSize &screenSize);

// Reads section PROGRESS (what the progress window takes back: not Left and Top).
void LoadProgressSettings(TProgressSettings &ps, TAppParams &p);

// Reads section BATCH: ConversionJobs ("SimultaneousConversions", clamped to 1..8), StallTimeoutSec
// ("StallTimeout" in seconds; 0 or less turns the watchdog off, other values are clamped to 10..86400)
// and AnalysisTimeoutSec ("AnalysisTimeout" in seconds; 0 or less gives the default 60, other values are
// clamped to 1..86400). A missing or unreadable value keeps the current one.
void LoadBatchSettings(TAppParams &p);
int ClampStallTimeout(int seconds);
int ClampAnalysisTimeout(int seconds);

// Writes sections MAIN, PROGRESS and BATCH of p.IniName, replacing keys in place and keeping every other
// line. The placement keys are not written while the window is maximized. The file is replaced as a
// whole or not at all; false when it could not be written (the caller stays silent about it).
bool SaveSettingsToIni(const TMainSettings &s, const TAppParams &p);
