// Built-in presets: read-only profiles shipped in the data folder, and finding a profile by its name.
#pragma once

#include "core/persistence/profiles.h"

#include <QList>
#include <QString>

class TAppStrings;

struct TBuiltInPreset {
    QString FilePath;    // the profile file below the data folder
    QString Id;          // the file name without folder and extension: "mp4_h264_aac"
    QString DisplayName; // in the current language
    QString Description; // one line, in the current language
    double SortIndex = -1;
};

// The folder of the presets below the data folder.
QString BuiltInPresetsDir(const QString &dataDir);

// Every "*.ini" of the presets folder that is a profile of this program, sorted by SortIndex (then
// file name). Names and descriptions come from the string tables ("Preset_<Id>" and
// "Preset_<Id>_Desc"), else from the file's DisplayName and Description.
QList<TBuiltInPreset> GetBuiltInPresets(const QString &dataDir, const TAppStrings &strings);

// A preset replaces every setting: the defaults first, then the file. False when it cannot be read.
bool LoadBuiltInPreset(const QString &presetFile, TConversionSettings &s, const TAppStrings &strings,
                       int defaultVideoCodec);

// The preset whose name a profile file would take: a file name (with or without ".ini") or a
// display name equal to a preset's, without regard to case. Null when the name is free.
const TBuiltInPreset *BuiltInPresetNamed(const QList<TBuiltInPreset> &presets, const QString &name);

// What "--profile NAME" means: a built-in preset by display name or id, then a profile of the
// profiles folder by display name or file name (".ini" optional), compared without case.
struct TProfileLookup {
    QString FilePath; // empty when nothing has that name
    bool IsBuiltInPreset = false;
};
TProfileLookup FindProfileByName(const QString &name, const QList<TBuiltInPreset> &presets,
                                 const QList<TProfileInfo> &profiles, const QString &profilesDir);

// ---- the profile list with the presets --------------------------------------------------------------
// The last-session and default entries come first as always; then, when there are presets, a heading,
// the presets, and (when there are any) a heading over the user's profiles.
enum class TProfileItemKind { pkLastSession, pkDefault, pkHeading, pkPreset, pkProfile };
struct TProfileComboItem {
    TProfileItemKind Kind;
    int Entry = -1; // index into the presets or the profiles
    QString Text;   // the display text (escapes of a profile's name turned into line breaks and tabs)
    QString Description{};
};
QList<TProfileComboItem> ProfileComboLayout(const QList<TBuiltInPreset> &presets, const QList<TProfileInfo> &profiles,
                                            const TAppStrings &strings);
// The item of a kind and entry; -1 when the list has none.
int ProfileComboItemOf(const QList<TProfileComboItem> &items, TProfileItemKind kind, int entry);
