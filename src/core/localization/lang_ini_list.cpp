/*
 * Finds the language files in a folder and decides which one fills the application strings.
 * AddIniFilesFromDir reads each candidate through LangFile and keeps those with a display name,
 * and the lookups search that list in order. InitLang either loads the saved file or maps the
 * system language to a Windows primary language identifier and then to a file name. SwitchLanguage
 * loads a listed file over English, and ChangedStrings compares two string states entry by entry.
 */
#include "core/localization/lang_ini_list.h"

#include "core/localization/lang_file.h"
#include "core/support/numbers.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

void TLangIniList::AddIniFilesFromDir(const QString &Dir, const QString &Ext)
{
    const QDir dir(Dir);
    // An empty Dir is refused before scanning because a QDir built from an empty path refers to
    // the working directory.
    if (Dir.isEmpty() || !dir.exists())
        return;
    QString ext = Ext;
    // Dropping a leading dot makes ".ini" and "ini" both give the pattern "*.ini".
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QFileInfoList files =
        dir.entryInfoList({u"*."_s + ext}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : files) {
        const LangFile file = LangFile::fromFile(fi.filePath());
        const QString display = file.value(SectionWithDisplayName, DisplayNameID);
        // A missing or unreadable file, or one without the value, reads as empty here and is left
        // out.
        if (display.isEmpty())
            continue;
        // The two language names always come from the info section, while only the display name
        // follows the two settable fields.
        const QString info = QString::fromUtf16(kLangInfoSection);
        Items.append(TLangIniListItem{fi.filePath(), file.value(info, QString::fromUtf16(kLangNameInEnglishKey)),
                                      file.value(info, QString::fromUtf16(kLangNameNativeKey)), display});
    }
}

const TLangIniListItem *TLangIniList::GetItemByNativeName(const QString &NativeName) const
{
    // This is a linear search, so with duplicate native names the item added first wins.
    for (const TLangIniListItem &item : Items) {
        if (SameTextTrimmed(item.LangName_Native, NativeName))
            return &item;
    }
    return nullptr;
}

const TLangIniListItem *TLangIniList::GetItemByShortFileName(const QString &ShortFileName) const
{
    for (const TLangIniListItem &item : Items) {
        // Only the last path component is compared, so folders play no part in the match.
        if (SameTextTrimmed(QFileInfo(item.FileName).fileName(), ShortFileName))
            return &item;
    }
    return nullptr;
}

void PrepareLangIniList(TLangIniList &list, const QString &langDir)
{
    // Resetting first keeps a second call from holding items of an earlier folder.
    list = TLangIniList{};
    list.AddIniFilesFromDir(langDir, u"ini"_s);
}

int WindowsPrimaryLanguageId(QLocale::Language language)
{
    switch (language) {
    case QLocale::Arabic:
        return 1;
    case QLocale::Bulgarian:
        return 2;
    case QLocale::Catalan:
        return 3;
    case QLocale::Chinese:
        return 4;
    case QLocale::Czech:
        return 5;
    case QLocale::Danish:
        return 6;
    case QLocale::German:
        return 7;
    case QLocale::Greek:
        return 8;
    case QLocale::English:
        return 9;
    case QLocale::Spanish:
        return 10;
    case QLocale::Finnish:
        return 11;
    case QLocale::French:
        return 12;
    case QLocale::Hebrew:
        return 13;
    case QLocale::Hungarian:
        return 14;
    case QLocale::Icelandic:
        return 15;
    case QLocale::Italian:
        return 16;
    case QLocale::Japanese:
        return 17;
    case QLocale::Korean:
        return 18;
    case QLocale::Dutch:
        return 19;
    // Both Norwegian written forms share one identifier and therefore one file.
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        return 20;
    case QLocale::Polish:
        return 21;
    case QLocale::Portuguese:
        return 22;
    case QLocale::Romansh:
        return 23;
    case QLocale::Romanian:
        return 24;
    case QLocale::Russian:
        return 25;
    // Windows files Serbian and Bosnian under the Croatian identifier.
    case QLocale::Croatian:
    case QLocale::Serbian:
    case QLocale::Bosnian:
        return 26;
    case QLocale::Slovak:
        return 27;
    case QLocale::Albanian:
        return 28;
    case QLocale::Swedish:
        return 29;
    case QLocale::Thai:
        return 30;
    case QLocale::Turkish:
        return 31;
    case QLocale::Urdu:
        return 32;
    case QLocale::Indonesian:
        return 33;
    case QLocale::Ukrainian:
        return 34;
    case QLocale::Belarusian:
        return 35;
    case QLocale::Slovenian:
        return 36;
    case QLocale::Estonian:
        return 37;
    case QLocale::Latvian:
        return 38;
    case QLocale::Lithuanian:
        return 39;
    case QLocale::Tajik:
        return 40;
    case QLocale::Persian:
        return 41;
    case QLocale::Vietnamese:
        return 42;
    case QLocale::Armenian:
        return 43;
    case QLocale::Azerbaijani:
        return 44;
    case QLocale::Basque:
        return 45;
    case QLocale::Macedonian:
        return 47;
    default:
        // Every language without a case here returns 0, which InitLang turns into English.
        return 0;
    }
}

QString LangIniFileForPrimaryLanguage(int primaryLanguageId)
{
    // Identifiers without a case fall to "English.ini", 9 included. Example: QLocale::Catalan → 3
    // → no case → "English.ini".
    switch (primaryLanguageId) {
    case 1:
        return u"Arabic.ini"_s;
    case 2:
        return u"Bulgarian.ini"_s;
    case 4:
        return u"Chinese_Simplified.ini"_s;
    case 5:
        return u"Czech.ini"_s;
    case 6:
        return u"Danish.ini"_s;
    case 7:
        return u"German.ini"_s;
    case 8:
        return u"Greek.ini"_s;
    case 10:
        return u"Spanish.ini"_s;
    case 11:
        return u"Finnish.ini"_s;
    case 12:
        return u"French.ini"_s;
    case 13:
        return u"Hebrew.ini"_s;
    case 14:
        return u"Hungarian.ini"_s;
    case 15:
        return u"Icelandic.ini"_s;
    case 16:
        return u"Italian.ini"_s;
    case 17:
        return u"Japanese.ini"_s;
    case 18:
        return u"Korean.ini"_s;
    case 19:
        return u"Dutch.ini"_s;
    case 20:
        return u"Norwegian.ini"_s;
    case 21:
        return u"Polish.ini"_s;
    case 22:
        return u"Portuguese_BR.ini"_s;
    case 24:
        return u"Romanian.ini"_s;
    case 25:
        return u"Russian.ini"_s;
    case 26:
        return u"Croatian.ini"_s;
    case 27:
        return u"Slovak.ini"_s;
    case 28:
        return u"Albanian.ini"_s;
    case 29:
        return u"Swedish.ini"_s;
    case 30:
        return u"Thai.ini"_s;
    case 31:
        return u"Turkish.ini"_s;
    case 34:
        return u"Ukrainian.ini"_s;
    case 35:
        return u"Belarusian.ini"_s;
    case 36:
        return u"Slovenian.ini"_s;
    case 37:
        return u"Estonian.ini"_s;
    case 38:
        return u"Latvian.ini"_s;
    case 39:
        return u"Lithuanian.ini"_s;
    case 42:
        return u"Vietnamese.ini"_s;
    default:
        return u"English.ini"_s;
    }
}

QString InitLang(TAppStrings &strings, TLangIniList &list, const TInitLangInput &input)
{
    PrepareLangIniList(list, input.LangDir);
    const QDir langDir(input.LangDir);

    if (!input.UseSystemLanguage) {
        // The saved name is returned even when it is empty or nothing was loaded, and it becomes
        // the caller's LanguageIni.
        if (!input.SavedLanguageIni.isEmpty() && !input.LangDir.isEmpty())
            strings.LoadFromFile(langDir.filePath(input.SavedLanguageIni));
        return input.SavedLanguageIni;
    }

    // Example: QLocale::German → 7 → "German.ini", while an unlisted language → 0 → 9 →
    // "English.ini".
    int id = WindowsPrimaryLanguageId(input.SystemLanguage);
    if (id == 0)
        id = 9;
    const QString fileName = LangIniFileForPrimaryLanguage(id);
    // When the file is absent nothing is loaded and the earlier LanguageIni is returned, so
    // strings keep what they held on entry.
    if (input.LangDir.isEmpty() || !QFileInfo(langDir.filePath(fileName)).isFile())
        return input.LanguageIni;
    strings.LoadFromFile(langDir.filePath(fileName));
    return fileName;
}

std::optional<QString> SwitchLanguage(TAppStrings &strings, const TLangIniList &list, const QString &nativeName)
{
    const TLangIniListItem *item = list.GetItemByNativeName(nativeName);
    if (item == nullptr)
        return std::nullopt;
    const QString path = item->FileName; // the item may not outlive a change of the list
    // English goes in first so that strings the chosen file lacks show English rather than the
    // previous language.
    strings.SetEN();
    strings.LoadFromFile(path);
    // The file name without folder is the same form InitLang returns and GetItemByShortFileName
    // matches.
    return QFileInfo(path).fileName();
}

QList<const TStringEntry *> ChangedStrings(const TAppStrings &before, const TAppStrings &after)
{
    QList<const TStringEntry *> changed;
    // The result points at entries of allStringEntries, in that order. Each entry reads its text
    // from either state.
    for (const TStringEntry &e : allStringEntries()) {
        if (e.value(before) != e.value(after))
            changed.append(&e);
    }
    return changed;
}
