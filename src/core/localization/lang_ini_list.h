// The language files available in the language folder, the start-up language and the switch.
#pragma once

#include "core/localization/app_strings.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

struct TLangIniListItem {
    QString FileName; // full path
    QString LangName_InEnglish;
    QString LangName_Native; // what the user picks from
    QString DisplayName;     // value of the list's DisplayNameID
};

class TLangIniList
{
public:
    QString SectionWithDisplayName = QString::fromUtf16(kLangInfoSection);
    QString DisplayNameID = QString::fromUtf16(kLangNameInEnglishKey);
    QList<TLangIniListItem> Items;

    qsizetype Count() const { return Items.size(); }

    // Appends an item for every file "*.<Ext>" directly in Dir (alphabetical, without case) whose
    // display-name value is not empty. A missing folder adds nothing.
    void AddIniFilesFromDir(const QString &Dir, const QString &Ext);
    // First item whose native name (or file name without folder) equals the argument, both trimmed,
    // without case; nullptr when there is none. Valid until the list changes.
    const TLangIniListItem *GetItemByNativeName(const QString &NativeName) const;
    const TLangIniListItem *GetItemByShortFileName(const QString &ShortFileName) const;
};

// Replaces the list by the files "*.ini" of langDir, with display names from INFO/LangName_InEnglish.
void PrepareLangIniList(TLangIniList &list, const QString &langDir);

// The Windows primary language identifier (English = 9) of a language; 0 when it has none.
int WindowsPrimaryLanguageId(QLocale::Language language);
// The language file for a primary language identifier; every language without one gets "English.ini".
// The sub-language does not count: every Portuguese locale gives "Portuguese_BR.ini".
QString LangIniFileForPrimaryLanguage(int primaryLanguageId);

struct TInitLangInput {
    QString LangDir;
    // LanguageIni before the choice; kept when the system language has no file in LangDir.
    QString LanguageIni;
    // The settings file's decision (CheckIniFile): false loads SavedLanguageIni instead.
    bool UseSystemLanguage = true;
    QString SavedLanguageIni; // "LanguageIni" of "MAIN" in the settings file ("" when missing)
    QLocale::Language SystemLanguage = QLocale::system().language();
};

// Builds the list, then loads the start-up language over the English strings. Returns the new
// LanguageIni (file name without folder). strings should hold English on entry.
QString InitLang(TAppStrings &strings, TLangIniList &list, const TInitLangInput &input);

// The switch from the options window: the item with that native name, English first, then its file.
// Returns the new LanguageIni, or nothing (and no change) when no item has the name.
std::optional<QString> SwitchLanguage(TAppStrings &strings, const TLangIniList &list, const QString &nativeName);

// The strings whose text differs between two states, i.e. what the windows must apply again.
QList<const TStringEntry *> ChangedStrings(const TAppStrings &before, const TAppStrings &after);
