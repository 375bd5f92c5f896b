/*
 * Reads and writes the program's settings INI file: section MAIN for the main window, PROGRESS for
 * the progress window, BATCH for the batch options and MACHINES for the SSH logins. Each loader
 * opens its own IniFile and returns untouched when the file could not be read. Otherwise it reads
 * every key with the value on entry as its default, through the helpers in the anonymous
 * namespace. The grid tables tie each logical column to its key name and defaults. TGridLayout
 * turns the per-column Position values into a display order and back, which lets readGrid replay
 * the saved positions as header moves. SaveSettingsToIni puts every key into one IniFile, and
 * nothing reaches the disk until its final save().
 */
#include "core/persistence/settings_file.h"

#include "core/app/app_params.h"
#include "core/ini/ini_file.h"
#include "core/localization/app_strings.h"
#include "core/support/file_replace.h"
#include "core/support/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Section names shared by the loaders and SaveSettingsToIni, so a key is always read from the
// section it was written to.
const QString kMain = u"MAIN"_s;
const QString kProgress = u"PROGRESS"_s;
// The batch's own options live in a section of their own, so that MAIN and PROGRESS stay as they were.
const QString kBatch = u"BATCH"_s;
const QString kMachines = u"MACHINES"_s;

// The logins are replaced only when the section exists; otherwise the caller's list stays as it
// is.
void readMachines(const IniFile &ini, QStringList &logins)
{
    if (!ini.sectionExists(kMachines))
        return;
    logins.clear();
    // Count is clamped to 0..1000, so a negative or huge value cannot drive the loop.
    const int count = qBound(0, ini.readInteger(kMachines, u"Count"_s, 0), 1000);
    for (int i = 1; i <= count; ++i) {
        const QString login = ini.readString(kMachines, u"Login"_s + QString::number(i)).trimmed();
        // Blank entries are dropped, so the list can be shorter than Count. For example, Count=3
        // with Login2 blank gives two logins, which the next save writes as Login1 and Login2.
        if (!login.isEmpty())
            logins << login;
    }
}

// Written only once there is something to keep, so that a file without machines stays as it was.
void writeMachines(IniFile &ini, const QStringList &logins)
{
    // An empty list over an existing section still rewrites it, with Count=0.
    if (logins.isEmpty() && !ini.sectionExists(kMachines))
        return;
    // Erasing first removes LoginN keys beyond the new count. For example, shrinking from 3 logins
    // to 1 leaves no Login2 or Login3 behind.
    ini.eraseSection(kMachines);
    ini.writeInteger(kMachines, u"Count"_s, int(logins.size()));
    for (qsizetype i = 0; i < logins.size(); ++i)
        ini.writeString(kMachines, u"Login"_s + QString::number(i + 1), logins.at(i));
}

// The names are the ones analysisFromName reads back.
QString analysisName(TFileAnalysis fa)
{
    switch (fa) {
    case TFileAnalysis::faNone:
        return u"None"_s;
    case TFileAnalysis::faQuick:
        return u"Quick"_s;
    case TFileAnalysis::faFull:
        // faFull shares the final return, so a value outside the enum also gives "Full".
        break;
    }
    return u"Full"_s;
}

// The comparison ignores case, and any other text gives faFull, like the "FULL" default used when
// the key is missing.
TFileAnalysis analysisFromName(const QString &name)
{
    if (name.compare(u"NONE"_s, Qt::CaseInsensitive) == 0)
        return TFileAnalysis::faNone;
    if (name.compare(u"QUICK"_s, Qt::CaseInsensitive) == 0)
        return TFileAnalysis::faQuick;
    return TFileAnalysis::faFull;
}

// The tool lookup takes a configured path that exists (a relative one against the program folder)
// and searches again otherwise, so a path that is gone falls back to the usual places.
void readMediaInfoDll(const IniFile &ini, TAppParams &p)
{
    p.MediaInfoDll = ini.readString(kMain, u"MediaInfoDll"_s, p.MediaInfoDll);
    GetMediaInfoDll(p);
}

// Relative paths count from the program folder, as they do for the tools themselves.
void readToolsDir(const IniFile &ini, TAppParams &p)
{
    // A blank value keeps p.ToolsDir.
    QString dir = ini.readString(kMain, u"ToolsDir"_s, p.ToolsDir);
    if (dir.trimmed().isEmpty())
        return;
    dir = QDir(p.AppDir).absoluteFilePath(dir);
    // The trailing "." is removed first, then one trailing slash (not a lone "/"). For example,
    // "tools/." becomes AppDir + "/tools/." and then ".../tools".
    if (dir.endsWith(u'.'))
        dir.chop(1);
    if (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    dir = QDir::cleanPath(dir);
    // The path is taken only when it names an existing directory; otherwise the previous ToolsDir
    // stays.
    if (QFileInfo(dir).isDir())
        p.ToolsDir = dir;
}

// The bare tool name in the current directory is not tried as a fallback: a program must not run
// whatever "ffmpeg" happens to lie in the folder it was started from.
void readFFmpeg(const IniFile &ini, TAppParams &p)
{
    p.ffmpeg = ini.readString(kMain, u"ffmpeg"_s, p.ffmpeg);
    GetFFmpegExe(p);
}

void readLanguage(const IniFile &ini, TAppParams &p, TAppStrings &strings)
{
    p.LanguageIni = ini.readString(kMain, u"LanguageIni"_s, p.LanguageIni);
    // English is set before the file is loaded, so a blank LanguageIni or a file that is not there
    // leaves English strings.
    strings.SetEN();
    if (p.LanguageIni.isEmpty())
        return;
    const QString file = p.LangDir + u'/' + p.LanguageIni;
    if (QFileInfo(file).isFile())
        strings.LoadFromFile(file);
}

void readPlacement(const IniFile &ini, TWindowPlacement &w, const QSize &screen)
{
    w.Left = ini.readInteger(kMain, u"Left"_s, w.Left);
    // Left may be negative down to -screen width, a window to the left of the primary screen. For
    // example, with a 1920-wide screen, -2500 becomes 0.
    if (w.Left > screen.width() || w.Left < -screen.width())
        w.Left = 0;
    w.Top = ini.readInteger(kMain, u"Top"_s, w.Top);
    // Top must lie within 0..screen height. Width and Height are taken without a check.
    if (w.Top < 0 || w.Top > screen.height())
        w.Top = 0;
    w.Width = ini.readInteger(kMain, u"Width"_s, w.Width);
    w.Height = ini.readInteger(kMain, u"Height"_s, w.Height);
    w.Maximized = ini.readBool(kMain, u"Maximized"_s, w.Maximized);
}

void readGrid(const IniFile &ini, TGridLayout &g)
{
    const auto &order = GridColumnKeyOrder();
    for (TGridColumn c : order) {
        TGridColumnState &col = g.column(c);
        // Widths are taken as stored, with no clamp.
        col.Width = ini.readInteger(kMain, GridColumnInfo(c).Name + u"_Width"_s, col.Width);
    }
    // Each column is moved at once, so that a later move shifts the columns placed before it, as the
    // grid does. The moves go in the order of the places asked for (ties in key order): replayed in
    // key order, some saved orders would come back scrambled.
    struct Move {
        int position;
        TGridColumn column;
    };
    QList<Move> moves;
    for (TGridColumn c : order) {
        // Missing or not a number: the column stays where it is.
        const auto pos = TryStrToInt(ini.readString(kMain, GridColumnInfo(c).Name + u"_Position"_s));
        if (pos)
            moves.append({std::clamp(*pos, 0, GridColumnCount - 1), c});
    }
    // Sorting by target means each move lands at or right of the columns already placed. Removing
    // the moved column from its old place, which lies further right, therefore never shifts them.
    // With a full permutation, position 0 is placed first, then 1, and so on.
    std::stable_sort(moves.begin(), moves.end(), [](const Move &a, const Move &b) { return a.position < b.position; });
    for (const Move &m : std::as_const(moves))
        g.MoveColumn(m.column, m.position);
    for (TGridColumn c : order) {
        const TGridColumnInfo &info = GridColumnInfo(c);
        // Columns that cannot hide have no _Visible key and keep their current visibility.
        if (info.CanHide)
            g.column(c).Visible = ini.readBool(kMain, info.Name + u"_Visible"_s, g.column(c).Visible);
    }
    // For example, a RowHeight of 5 becomes 12 and a ListFontSize of 30 becomes 20.
    g.RowHeight = std::clamp(ini.readInteger(kMain, u"RowHeight"_s, g.RowHeight), 12, 50);
    g.FontName = ini.readString(kMain, u"ListFontName"_s, g.FontName);
    g.FontSize = std::clamp(ini.readInteger(kMain, u"ListFontSize"_s, g.FontSize), 6, 20);
    // GridLines falls back to a fixed true, not to the value on entry.
    g.GridLines = ini.readBool(kMain, u"GridLines"_s, true);
    g.RowIndicator = ini.readBool(kMain, u"RowIndicator"_s, g.RowIndicator);
    g.Footer = ini.readBool(kMain, u"GridFooter"_s, g.Footer);
    g.AllowRowMoving = ini.readBool(kMain, u"AllowRowMoving"_s, g.AllowRowMoving);
    g.AllowColumnMoving = ini.readBool(kMain, u"AllowColumnMoving"_s, g.AllowColumnMoving);
}

} // namespace

// ---- grid columns -------------------------------------------------------------------------------

const std::array<TGridColumnInfo, GridColumnCount> &GridColumns()
{
    using C = TGridColumn;
    // Each entry holds the column, its key prefix, default width, default visibility and whether
    // it can hide. GridColumnInfo indexes this array by the enum value, so the entries must stay
    // in enum order.
    static const std::array<TGridColumnInfo, GridColumnCount> columns = {{
        {C::colNo, u"colNo"_s, 40, true, true},
        {C::colActive, u"colActive"_s, 24, true, false},
        {C::colIcon, u"colIcon"_s, 24, true, true},
        {C::colFileName, u"colFileName"_s, 240, true, false},
        {C::colDirectory, u"colDirectory"_s, 240, true, true},
        {C::colSize, u"colSize"_s, 90, true, true},
        {C::colDuration, u"colDuration"_s, 70, true, true},
        {C::colVideo, u"colVideo"_s, 260, true, true},
        {C::colVideoCodec, u"colVideoCodec"_s, 100, false, true},
        {C::colVideoCodecID, u"colVideoCodecID"_s, 100, false, true},
        {C::colVideoProfile, u"colVideoProfile"_s, 110, false, true},
        {C::colVideoBitrate, u"colVideoBitrate"_s, 130, false, true},
        {C::colVideoWidth, u"colVideoWidth"_s, 60, false, true},
        {C::colVideoHeight, u"colVideoHeight"_s, 60, false, true},
        {C::colVideoResolution, u"colVideoResolution"_s, 100, false, true},
        {C::colVideoDisplayAspect, u"colVideoDisplayAspect"_s, 100, false, true},
        {C::colVideoFPS, u"colVideoFPS"_s, 80, false, true},
        {C::colVideoBpp, u"colVideoBpp"_s, 80, false, true},
        {C::colVideoScanType, u"colVideoScanType"_s, 90, false, true},
        {C::colVideoStreamSize, u"colVideoStreamSize"_s, 120, false, true},
        {C::colAudio, u"colAudio"_s, 260, true, true},
        {C::colAudioCodec, u"colAudioCodec"_s, 100, false, true},
        {C::colAudioCodecID, u"colAudioCodecID"_s, 100, false, true},
        {C::colAudioProfile, u"colAudioProfile"_s, 100, false, true},
        {C::colAudioBitrate, u"colAudioBitrate"_s, 130, false, true},
        {C::colAudioChannels, u"colAudioChannels"_s, 70, false, true},
        {C::colAudioSampling, u"colAudioSampling"_s, 110, false, true},
        {C::colAudioStreamSize, u"colAudioStreamSize"_s, 120, false, true},
        {C::colStatus, u"colStatus"_s, 130, true, true},
    }};
    return columns;
}

const TGridColumnInfo &GridColumnInfo(TGridColumn column)
{
    // The lookup assumes the value is one of the 29 columns; there is no range check.
    return GridColumns()[static_cast<int>(column)];
}

const std::array<TGridColumn, GridColumnCount> &GridColumnKeyOrder()
{
    using C = TGridColumn;
    // Keys are looked up by name, so this order matters only for where equal saved positions tie
    // in readGrid and for the order of writing. Each column must appear exactly once for every key
    // to be read and written.
    static const std::array<TGridColumn, GridColumnCount> order = {
        C::colNo,
        C::colActive,
        C::colIcon,
        C::colFileName,
        C::colDirectory,
        C::colSize,
        C::colDuration,
        C::colStatus,
        C::colVideo,
        C::colVideoCodec,
        C::colVideoCodecID,
        C::colVideoProfile,
        C::colVideoBitrate,
        C::colVideoWidth,
        C::colVideoHeight,
        C::colVideoResolution,
        C::colVideoDisplayAspect,
        C::colVideoFPS,
        C::colVideoScanType,
        C::colVideoBpp,
        C::colVideoStreamSize,
        C::colAudio,
        C::colAudioCodec,
        C::colAudioCodecID,
        C::colAudioProfile,
        C::colAudioBitrate,
        C::colAudioChannels,
        C::colAudioSampling,
        C::colAudioStreamSize,
    };
    return order;
}

std::array<TGridColumnState, GridColumnCount> TGridLayout::DefaultColumns()
{
    std::array<TGridColumnState, GridColumnCount> cols;
    for (int i = 0; i < GridColumnCount; ++i) {
        const TGridColumnInfo &info = GridColumns()[i];
        // Position starts as the logical index, so the default display order is the enum order.
        cols[i] = {info.DefaultWidth, i, info.DefaultVisible};
    }
    return cols;
}

QList<int> TGridLayout::VisualOrder() const
{
    // Every logical index is sorted by its Position. For example, colNo at 1, colActive at 0 and
    // the others at their own index gives [1, 0, 2, 3, ...].
    QList<int> order(GridColumnCount);
    for (int i = 0; i < GridColumnCount; ++i)
        order[i] = i;
    // Stable, so that a record whose positions are not a permutation still gives a usable order.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return Columns[a].Position < Columns[b].Position; });
    return order;
}

void TGridLayout::SetVisualOrder(const QList<int> &logicalInDisplayOrder)
{
    // The inverse of VisualOrder: entry pos names the column shown at pos. Entries past 29 and
    // indexes out of range are skipped. Columns not in the list keep their old Position, which may
    // then collide.
    for (int pos = 0; pos < logicalInDisplayOrder.size() && pos < GridColumnCount; ++pos) {
        const int logical = logicalInDisplayOrder[pos];
        if (logical >= 0 && logical < GridColumnCount)
            Columns[logical].Position = pos;
    }
}

void TGridLayout::MoveColumn(TGridColumn c, int position)
{
    QList<int> order = VisualOrder();
    const int logical = static_cast<int>(c);
    // Removing before inserting gives header semantics. For example, [0,1,2,3] with column 0 moved
    // to 2 becomes [1,2,3] and then [1,2,0,3].
    order.removeOne(logical);
    order.insert(std::clamp(position, 0, GridColumnCount - 1), logical);
    SetVisualOrder(order);
}

// ---- the file -----------------------------------------------------------------------------------

bool CheckIniFile(const QString &iniName)
{
    // A missing file always chooses the language from the locale.
    if (!QFileInfo::exists(iniName))
        return true;
    // The integer key Left is read as a bool with true as the default.
    return IniFile(iniName).readBool(kMain, u"Left"_s, true);
}

QString SavedLanguageIni(const QString &iniName)
{
    const IniFile ini(iniName);
    // An unreadable file gives an empty result rather than the key's value.
    return ini.wasRead() ? ini.readString(kMain, u"LanguageIni"_s) : QString();
}

void LoadSettingsFromIni(TMainSettings &s, TAppParams &p, TAppStrings &strings, const QSize &screenSize)
{
    // Left by a save that was killed before its rename; nothing else would ever remove them.
    RemoveStrayReplaceTemps(p.IniName);
    // A file that exists but cannot be read must not be taken as empty: every "current" default would
    // still hold, but the fixed defaults (GridLines, FileAnalysis, ...) would overwrite the user's state.
    const IniFile ini(p.IniName);
    if (!ini.wasRead())
        return;

    // A missing EscExit means off, not the value on entry.
    p.EscExit = ini.readBool(kMain, u"EscExit"_s, false);
    readMediaInfoDll(ini, p);
    readToolsDir(ini, p);
    readLanguage(ini, p, strings);
    readFFmpeg(ini, p);

    {
        // A scratch TConversionSettings only carries SetOutputFormatByName's result; just
        // OutputFormat and the MP4 container are copied out. A missing key means AVI.
        TConversionSettings format;
        SetOutputFormatByName(format, ini.readString(kMain, u"OutputFormat"_s, u"AVI"_s));
        s.OutputFormat = format.OutputFormat;
        s.Mp4Container = format.Mp4.Container;
    }

    readPlacement(ini, s.Window, screenSize);
    readMachines(ini, s.SshLogins);

    TOutputOptions &out = s.Output;
    // Both list indexes are taken as stored; the main window must cope with a value outside its
    // list.
    out.OutputExists = ini.readInteger(kMain, u"cbOutputExists"_s, out.OutputExists);
    out.AfterConversion = ini.readInteger(kMain, u"cbAfterConversion"_s, out.AfterConversion);
    out.OutIn = ini.readBool(kMain, u"OutIn"_s, out.OutIn);
    out.OutDir = ini.readString(kMain, u"OutDir"_s, out.OutDir);
    out.KeepFileDates = ini.readBool(kMain, u"KeepFileDates"_s, out.KeepFileDates);
    p.FileAnalysis = analysisFromName(ini.readString(kMain, u"FileAnalysis"_s, u"FULL"_s));

    readGrid(ini, s.Grid);

    // LastDir is applied only when it names an existing directory.
    const QString lastDir = ini.readString(kMain, u"LastDir"_s, p.LastDir);
    if (!lastDir.isEmpty() && QFileInfo(lastDir).isDir())
        p.LastDir = lastDir;
    s.ConversionSettingsExpanded = ini.readBool(kMain, u"pnConversionSettingsExpanded"_s, true);
    p.OpenFileAfterIconClick = ini.readBool(kMain, u"OpenFileAfterIconClick"_s, p.OpenFileAfterIconClick);
    // Only "H.264", compared after trimming and ignoring case, selects vcH264; anything else,
    // including a missing key, gives Xvid.
    const QString codec = ini.readString(kMain, u"DefaultVideoCodec"_s, u"Xvid"_s).trimmed();
    s.DefaultVideoCodec = codec.compare(u"H.264"_s, Qt::CaseInsensitive) == 0 ? vcH264 : vcXvid;
    p.DragAcceptDirectories = ini.readBool(kMain, u"DragAcceptDirectories"_s, p.DragAcceptDirectories);
}

void LoadProgressSettings(TProgressSettings &ps, TAppParams &p)
{
    const IniFile ini(p.IniName);
    if (!ini.wasRead())
        return;
    // Left and Top are not read back, though SaveSettingsToIni writes them.
    ps.DontShowEncoderOutput = ini.readBool(kProgress, u"DontShowEncoderOutput"_s, ps.DontShowEncoderOutput);
    ps.Width = ini.readInteger(kProgress, u"Width"_s, ps.Width);
    ps.Height = ini.readInteger(kProgress, u"Height"_s, ps.Height);
    ps.CloseAfterConversion = ini.readBool(kProgress, u"CloseAfterConversion"_s, ps.CloseAfterConversion);
    p.ScrollProgressToBottom = ini.readBool(kProgress, u"AutoScrollMemoToBottom"_s, p.ScrollProgressToBottom);
}

void LoadBatchSettings(TAppParams &p)
{
    const IniFile ini(p.IniName);
    if (!ini.wasRead())
        return;
    // The job count is clamped on load, so a hand-edited value outside the bounds cannot reach the
    // batch.
    p.ConversionJobs = std::clamp(ini.readInteger(kBatch, u"SimultaneousConversions"_s, p.ConversionJobs),
                                  MinConversionJobs, MaxConversionJobs);
    p.StallTimeoutSec = ClampStallTimeout(ini.readInteger(kBatch, u"StallTimeout"_s, p.StallTimeoutSec));
    p.AnalysisTimeoutSec = ClampAnalysisTimeout(ini.readInteger(kBatch, u"AnalysisTimeout"_s, p.AnalysisTimeoutSec));
}

int ClampStallTimeout(int seconds)
{
    // Zero or a negative value stays 0, which means off, while positive values are clamped to the
    // bounds. For example, -5 gives 0.
    return seconds <= 0 ? 0 : std::clamp(seconds, MinStallTimeoutSec, MaxStallTimeoutSec);
}

int ClampAnalysisTimeout(int seconds)
{
    // Zero or a negative value gives the default instead of turning the timeout off, unlike
    // ClampStallTimeout.
    return seconds <= 0 ? DefaultAnalysisTimeoutSec : std::clamp(seconds, MinAnalysisTimeoutSec, MaxAnalysisTimeoutSec);
}

bool SaveSettingsToIni(const TMainSettings &s, const TAppParams &p)
{
    // Without a file name nothing is opened or written.
    if (p.IniName.isEmpty())
        return false;
    // Saving refuses an existing file that could not be read (it would be replaced by one holding only
    // our keys) or that is read-only.
    IniFile ini(p.IniName);

    ini.writeString(kMain, u"LanguageIni"_s, p.LanguageIni);
    ini.writeBool(kMain, u"Maximized"_s, s.Window.Maximized);
    // While maximized the normal placement of an earlier session stays in the file.
    if (!s.Window.Maximized) {
        ini.writeInteger(kMain, u"Left"_s, s.Window.Left);
        ini.writeInteger(kMain, u"Top"_s, s.Window.Top);
        ini.writeInteger(kMain, u"Width"_s, s.Window.Width);
        ini.writeInteger(kMain, u"Height"_s, s.Window.Height);
    }
    ini.writeInteger(kMain, u"cbOutputExists"_s, s.Output.OutputExists);
    ini.writeInteger(kMain, u"cbAfterConversion"_s, s.Output.AfterConversion);
    ini.writeBool(kMain, u"OutIn"_s, s.Output.OutIn);
    ini.writeString(kMain, u"OutDir"_s, s.Output.OutDir);
    ini.writeBool(kMain, u"KeepFileDates"_s, s.Output.KeepFileDates);

    const TGridLayout &g = s.Grid;
    ini.writeBool(kMain, u"GridLines"_s, g.GridLines);
    ini.writeBool(kMain, u"RowIndicator"_s, g.RowIndicator);
    ini.writeBool(kMain, u"GridFooter"_s, g.Footer);
    ini.writeInteger(kMain, u"RowHeight"_s, g.RowHeight);
    ini.writeBool(kMain, u"AllowRowMoving"_s, g.AllowRowMoving);
    ini.writeBool(kMain, u"AllowColumnMoving"_s, g.AllowColumnMoving);
    ini.writeString(kMain, u"ListFontName"_s, g.FontName);
    ini.writeInteger(kMain, u"ListFontSize"_s, g.FontSize);

    // Written as "None", "Quick" or "Full", which analysisFromName reads back ignoring case.
    ini.writeString(kMain, u"FileAnalysis"_s, analysisName(p.FileAnalysis));
    ini.writeBool(kMain, u"pnConversionSettingsExpanded"_s, s.ConversionSettingsExpanded);
    ini.writeBool(kMain, u"OpenFileAfterIconClick"_s, p.OpenFileAfterIconClick);
    // Written as one of the two spellings the loader tells apart.
    ini.writeString(kMain, u"DefaultVideoCodec"_s, s.DefaultVideoCodec == vcH264 ? u"H.264"_s : u"Xvid"_s);
    {
        TConversionSettings format;
        format.OutputFormat = s.OutputFormat;
        format.Mp4.Container = s.Mp4Container;
        // OutputFormatName is the counterpart of SetOutputFormatByName on load, again through a
        // scratch record.
        ini.writeString(kMain, u"OutputFormat"_s, OutputFormatName(format));
    }
    ini.writeString(kMain, u"LastDir"_s, p.LastDir);
    ini.writeBool(kMain, u"DragAcceptDirectories"_s, p.DragAcceptDirectories);

    const auto &order = GridColumnKeyOrder();
    for (TGridColumn c : order)
        ini.writeInteger(kMain, GridColumnInfo(c).Name + u"_Width"_s, g.column(c).Width);
    for (TGridColumn c : order)
        ini.writeInteger(kMain, GridColumnInfo(c).Name + u"_Position"_s, g.column(c).Position);
    for (TGridColumn c : order) {
        if (GridColumnInfo(c).CanHide)
            ini.writeBool(kMain, GridColumnInfo(c).Name + u"_Visible"_s, g.column(c).Visible);
    }

    const TProgressSettings &ps = s.Progress;
    ini.writeBool(kProgress, u"DontShowEncoderOutput"_s, ps.DontShowEncoderOutput);
    // Left and Top are written, though LoadProgressSettings does not read them.
    ini.writeInteger(kProgress, u"Left"_s, ps.Left);
    ini.writeInteger(kProgress, u"Top"_s, ps.Top);
    ini.writeInteger(kProgress, u"Width"_s, ps.Width);
    ini.writeInteger(kProgress, u"Height"_s, ps.Height);
    ini.writeBool(kProgress, u"CloseAfterConversion"_s, ps.CloseAfterConversion);
    ini.writeBool(kProgress, u"AutoScrollMemoToBottom"_s, p.ScrollProgressToBottom);
    // The BATCH values are written unclamped; LoadBatchSettings clamps them again on the next
    // start.
    ini.writeInteger(kBatch, u"SimultaneousConversions"_s, p.ConversionJobs);
    ini.writeInteger(kBatch, u"StallTimeout"_s, p.StallTimeoutSec);
    ini.writeInteger(kBatch, u"AnalysisTimeout"_s, p.AnalysisTimeoutSec);
    // writeMachines may leave the section untouched when there are no logins and no section yet.
    writeMachines(ini, s.SshLogins);

    // Every key above lives only in memory until this save; its result is the function's result.
    return ini.save();
}
