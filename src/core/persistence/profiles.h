// Profiles: conversion settings kept in INI files of their own, and the list the user picks them from.
#pragma once

#include "core/settings/conversion_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TAppStrings;

// What a profile written by this program carries in MAIN; the list shows only profiles that match.
QString ProfileAppName(); // "Halvex"
QString ProfileAppVer();  // "1.17"

// Writes the settings to the file (created, or updated with every other key kept), as a whole or not
// at all. On failure: false, and errorText (when given) becomes "Unable to write to <file>".
bool SaveProfile(const QString &PresetFile, const TConversionSettings &s, const TAppStrings &strings,
                 QString *errorText = nullptr);

// Reads the file over the settings; keys that are missing keep the current value unless a fixed
// default applies. A file that does not exist (or cannot be read) changes nothing and gives false.
// defaultVideoCodec: the index chosen for a video codec that names nothing known.
bool LoadProfile(const QString &PresetFile, TConversionSettings &s, const TAppStrings &strings, int defaultVideoCodec);

// The aspect-ratio rule shared with pasting: "16:9", "4/3", "1.85" are valid; two separators or
// letters are not.
bool IsValidAspectRatio(const QString &text);
// Also shared with pasting: an integer text as it is, anything else the current language's "Auto".
QString IntegerOrAuto(const QString &text, const TAppStrings &strings);

// ---- the profile list ---------------------------------------------------------------------------

// Colours are Windows colour values: red in the low byte, blue in the third.
inline constexpr quint32 ProfileColorWhite = 0x00FFFFFF;

struct TProfileInfo {
    QString ShortFileName; // file name without folder
    QString DisplayName;   // may hold the escapes "\n" and "\t"
    double SortIndex = -1;
    QString ProfileType; // not used; stays empty
    quint32 BgColor = ProfileColorWhite;
    quint32 FontColor = ProfileColorWhite;
    bool operator==(const TProfileInfo &) const = default;
};

// Reads one profile's list data and appends an entry; false (and nothing appended) when the file
// does not exist or is not a profile of this program and version.
bool AP_AddProfile(QList<TProfileInfo> &list, const QString &fName);

// The entries of every "*.ini" directly in profilesDir except the last-session file, sorted by
// SortIndex (equal keys stay in file-name order). The two built-in entries are not part of it.
QList<TProfileInfo> GetProfiles(const QString &profilesDir, const QString &lastProfileFile);

// The combo box items: the last-session and default entries, then each entry's display text.
QStringList ProfileComboItems(const QList<TProfileInfo> &profiles, const TAppStrings &strings);
// A display name with "\n" as a line break (CR LF) and "\t" as a tab.
QString ProfileDisplayText(const QString &displayName);
// The list entry to select after a profile was saved into the profiles folder: the item (2..) of the
// entry with that file name, compared without case, or 0 when it is not listed.
int ProfileComboIndexOf(const QList<TProfileInfo> &profiles, const QString &shortFileName);

// The colour notation of BgColor and FontColor: "#F00", "#FF0000", "$0000FF", "0000FF", "255,0,0",
// "255 0 0", and plain digits read as hexadecimal. Nothing when the text cannot be read.
std::optional<quint32> ParseProfileColor(const QString &text);

// The colours an entry of the list is drawn with (before selection highlighting).
struct TProfileItemColors {
    quint32 Background;
    quint32 Text;
};
TProfileItemColors ProfileItemColors(const TProfileInfo &info);
