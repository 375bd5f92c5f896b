/*
 * Finds the built-in presets, the profile files in the data folder's presets subfolder whose MAIN
 * AppName is this program's, labels them from the main string table or from the file itself, and
 * orders them by SortIndex. The resulting list backs the name lookups for "--profile" and the
 * layout of the profile list, whose items refer to presets and profiles by their index in these
 * lists. Loading a preset goes through LoadProfile over fresh defaults.
 */
#include "core/persistence/presets.h"

#include "core/ini/ini_file.h"
#include "core/localization/app_strings.h"
#include "core/support/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The text of a string-table entry of the main table by its id; null when there is none.
QString mainString(const TAppStrings &strings, const QString &id)
{
    // A linear search over every table entry; only entries of the "Main" module count.
    for (const TStringEntry &e : allStringEntries()) {
        if (e.Module == "Main"_L1 && e.Id == id)
            return e.value(strings);
    }
    // A null QString is empty, so callers fall back to the file's own text.
    return {};
}

bool sameName(const QString &a, const QString &b)
{
    // Blanks at either end and letter case are ignored, so " fast " matches "Fast".
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString withoutIni(const QString &name)
{
    const QString t = name.trimmed();
    // Any case of the extension is cut: "Fast.INI" gives "Fast"; a name without it is only
    // trimmed.
    return t.endsWith(".ini"_L1, Qt::CaseInsensitive) ? t.chopped(4) : t;
}

} // namespace

QString BuiltInPresetsDir(const QString &dataDir)
{
    return dataDir + u"/presets"_s;
}

QList<TBuiltInPreset> GetBuiltInPresets(const QString &dataDir, const TAppStrings &strings)
{
    QList<TBuiltInPreset> list;
    const QDir dir(BuiltInPresetsDir(dataDir));
    // An empty data folder gives no presets, even when a relative "/presets" folder exists.
    if (dataDir.isEmpty() || !dir.exists())
        return list;
    // Name order (ignoring case) survives the later stable sort for presets with equal SortIndex.
    QStringList names = dir.entryList({u"*.ini"_s}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : std::as_const(names)) {
        const QString path = dir.absoluteFilePath(name);
        const IniFile ini(path);
        // Unreadable files and files of other programs are skipped; unlike AP_AddProfile, the
        // AppVer key is not compared here.
        if (!ini.wasRead() || ini.readString(u"MAIN"_s, u"AppName"_s).compare(ProfileAppName(), Qt::CaseInsensitive))
            continue;
        TBuiltInPreset p;
        p.FilePath = path;
        // "mp4_h264_aac.ini" gives the Id "mp4_h264_aac"; the Id is also the last fallback for the
        // display name.
        p.Id = QFileInfo(name).completeBaseName();
        p.DisplayName = mainString(strings, u"Preset_"_s + p.Id);
        if (p.DisplayName.isEmpty())
            p.DisplayName = ini.readString(u"MAIN"_s, u"DisplayName"_s, p.Id);
        p.Description = mainString(strings, u"Preset_"_s + p.Id + u"_Desc"_s);
        if (p.Description.isEmpty())
            p.Description = ini.readString(u"MAIN"_s, u"Description"_s);
        // A missing or non-numeric SortIndex becomes -1, which sorts before any preset that has
        // one.
        p.SortIndex = StrToFloatDef(ini.readString(u"MAIN"_s, u"SortIndex"_s), -1);
        list << p;
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const TBuiltInPreset &a, const TBuiltInPreset &b) { return a.SortIndex < b.SortIndex; });
    return list;
}

bool LoadBuiltInPreset(const QString &presetFile, TConversionSettings &s, const TAppStrings &strings,
                       int defaultVideoCodec)
{
    // Loading into a copy built from the defaults means a file that cannot be read leaves s
    // untouched, and keys the file lacks take default values rather than the current ones.
    TConversionSettings loaded = DefaultConversionSettings(strings, defaultVideoCodec);
    if (!LoadProfile(presetFile, loaded, strings, defaultVideoCodec))
        return false;
    s = loaded;
    return true;
}

const TBuiltInPreset *BuiltInPresetNamed(const QList<TBuiltInPreset> &presets, const QString &name)
{
    // The folder is dropped first, so "some/dir/Fast.ini" is compared as "Fast".
    const QString bare = withoutIni(QFileInfo(name).fileName());
    if (bare.isEmpty())
        return nullptr;
    for (const TBuiltInPreset &p : presets) {
        if (sameName(bare, p.Id) || sameName(bare, p.DisplayName))
            return &p;
    }
    return nullptr;
}

TProfileLookup FindProfileByName(const QString &name, const QList<TBuiltInPreset> &presets,
                                 const QList<TProfileInfo> &profiles, const QString &profilesDir)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return {};
    // Presets are tried before user profiles, so a profile with a preset's name is never found by
    // name.
    for (const TBuiltInPreset &p : presets) {
        if (sameName(wanted, p.DisplayName) || sameName(wanted, p.Id))
            return {p.FilePath, true};
    }
    for (const TProfileInfo &p : profiles) {
        // The ".ini" is stripped on both sides, so "Fast", "Fast.ini" and a file "fast.INI" all
        // match.
        if (sameName(wanted, p.DisplayName) || sameName(withoutIni(wanted), withoutIni(p.ShortFileName)))
            return {QDir(profilesDir).filePath(p.ShortFileName), false};
    }
    return {};
}

QList<TProfileComboItem> ProfileComboLayout(const QList<TBuiltInPreset> &presets, const QList<TProfileInfo> &profiles,
                                            const TAppStrings &strings)
{
    const TMainModuleStrings &t = strings.Main;
    QList<TProfileComboItem> items{{TProfileItemKind::pkLastSession, -1, t.cbProfile_TheLastSessionSettings},
                                   {TProfileItemKind::pkDefault, -1, t.cbProfile_DefaultSettings}};
    if (!presets.isEmpty()) {
        items.append({TProfileItemKind::pkHeading, -1, t.cbProfile_PresetsHeading});
        for (int i = 0; i < presets.size(); ++i)
            items.append({TProfileItemKind::pkPreset, i, presets.at(i).DisplayName, presets.at(i).Description});
        // The profiles heading appears only when there are both presets and profiles; without
        // presets the profiles follow the default entry directly.
        if (!profiles.isEmpty())
            items.append({TProfileItemKind::pkHeading, -1, t.cbProfile_ProfilesHeading});
    }
    for (int i = 0; i < profiles.size(); ++i)
        items.append({TProfileItemKind::pkProfile, i, ProfileDisplayText(profiles.at(i).DisplayName)});
    return items;
}

int ProfileComboItemOf(const QList<TProfileComboItem> &items, TProfileItemKind kind, int entry)
{
    for (int i = 0; i < items.size(); ++i) {
        // A negative entry matches the first item of that kind, such as the first heading.
        if (items.at(i).Kind == kind && (entry < 0 || items.at(i).Entry == entry))
            return i;
    }
    return -1;
}
