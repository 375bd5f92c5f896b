// The language list, the start-up language and the switch between languages.
#include "core/localization/lang_ini_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Writes the text as UTF-8 behind a UTF-8 byte-order mark, replacing any earlier content; qFatal
// stops the whole run, since every later check reads these files.
void writeLangFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test file");
    f.write("\xEF\xBB\xBF" + text.toUtf8());
}

// Builds the [INFO] section that names a language; files written without it, or with an empty
// English name, are expected to stay out of the list.
QString info(const QString &english, const QString &native)
{
    return u"[INFO]\nLangName_InEnglish=%1\nLangName_Native=%2\n"_s.arg(english, native);
}

// Reduces each item to its bare file name, in list order, so expectations do not depend on the
// temporary folder's path.
QStringList shortNames(const TLangIniList &list)
{
    QStringList names;
    for (const TLangIniListItem &item : list.Items)
        names.append(QFileInfo(item.FileName).fileName());
    return names;
}

} // namespace

// One temporary folder, filled in initTestCase, is read by every test function; QTemporaryDir
// removes it when the object is destroyed.
class TestLangIniList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // It also holds czech.INI, a language file whose extension is upper case.
    QString m_lang; // German.ini, Polish.ini, Partial.ini and files that are not languages

private Q_SLOTS:
    // Runs once before the other slots; mkpath creates both lang and its sub folder in one call.
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_lang = m_tmp.filePath(u"lang"_s);
        QVERIFY(QDir().mkpath(m_lang + u"/sub"_s));
        // The later switch expects this Errors/actClose value in ToolsInfo.actClose, and OutputDir
        // without the colon written here.
        writeLangFile(m_lang + u"/German.ini"_s, info(u"German"_s, u"Deutsch"_s) +
                                                     u"[MAIN]\nAuto=Automatisch\nOutputDir=Ausgabeordner:\n"
                                                     u"[Errors]\nactClose=Schließen\n"_s);
        // Holds Progress/Caption, which Czech lacks, so switching from Polish to Czech shows
        // whether leftover text reverts to English.
        writeLangFile(m_lang + u"/Polish.ini"_s, info(u"Polish"_s, u"Polski"_s) +
                                                     u"[MAIN]\nAuto=Automatycznie\nCustom=Własne\n"
                                                     u"[Progress]\nCaption=Konwersja\n"_s);
        // Names itself twice: the first INFO block and the first key count.
        writeLangFile(m_lang + u"/czech.INI"_s,
                      info(u"Czech"_s, u"Čeština"_s) + u"[INFO]\nLangName_Native=Other\n[MAIN]\nCustom=Vlastní\n"_s);
        // Only the first LangName_InEnglish counts, giving Partial; its native name equals
        // Polish.ini's and Partial.ini sorts first, so a native lookup of Polski finds it. It has
        // no Auto key.
        writeLangFile(m_lang + u"/Partial.ini"_s,
                      u"[INFO]\nLangName_InEnglish=Partial\nLangName_InEnglish=Second\nLangName_Native=Polski\n"
                      u"[MAIN]\nCustom=Teilweise\n"_s);
        // No [INFO] section, so it is not listed and the file lookup of NoName.ini expects
        // nothing.
        writeLangFile(m_lang + u"/NoName.ini"_s, u"[MAIN]\nAuto=x\n"_s);
        // An empty English name keeps it out: only four files are listed.
        writeLangFile(m_lang + u"/EmptyName.ini"_s, u"[INFO]\nLangName_InEnglish=\nLangName_Native=Leer\n"_s);
        writeLangFile(m_lang + u"/Notes.txt"_s, info(u"Notes"_s, u"Notes"_s));
        // Files in sub folders are not searched.
        writeLangFile(m_lang + u"/sub/Deeper.ini"_s, info(u"Deeper"_s, u"Deeper"_s));
    }

    // The extension is accepted with or without its leading dot; both rows expect the same list.
    void listsLanguageFilesByFileName_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::newRow("ini") << u"ini"_s;
        QTest::newRow(".ini") << u".ini"_s;
    }

    // Expects case-insensitive file-name order (czech.INI before German.ini) and an extension
    // match that ignores case; FileName is the full path and DisplayName the English name.
    void listsLanguageFilesByFileName()
    {
        QFETCH(QString, ext);
        TLangIniList list;
        list.AddIniFilesFromDir(m_lang, ext);
        QCOMPARE(shortNames(list), (QStringList{u"czech.INI"_s, u"German.ini"_s, u"Partial.ini"_s, u"Polish.ini"_s}));
        const TLangIniListItem &czech = list.Items.at(0);
        QCOMPARE(czech.FileName, QDir(m_lang).filePath(u"czech.INI"_s));
        QCOMPARE(czech.LangName_InEnglish, u"Czech"_s);
        QCOMPARE(czech.LangName_Native, u"Čeština"_s);
        QCOMPARE(czech.DisplayName, u"Czech"_s);
        QCOMPARE(list.Items.at(1).LangName_Native, u"Deutsch"_s);
        QCOMPARE(list.Items.at(2).DisplayName, u"Partial"_s);
    }

    // A folder that does not exist and an empty path both leave the list empty, also when the same
    // list is prepared twice.
    void missingFolderGivesEmptyList()
    {
        TLangIniList list;
        PrepareLangIniList(list, m_tmp.filePath(u"gone"_s));
        QCOMPARE(list.Count(), 0);
        PrepareLangIniList(list, QString());
        QCOMPARE(list.Count(), 0);
    }

    // Native-name lookups trim blanks and ignore case, even for Č and Š; two files sharing a
    // native name give the one first in list order. File-name lookups also trim and ignore case,
    // and a file on disk that is not listed gives nothing.
    void lookups_data()
    {
        QTest::addColumn<bool>("byNative");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found"); // short file name, "" for none

        QTest::newRow("native, blanks and case") << true << u"  deutsch "_s << u"German.ini"_s;
        QTest::newRow("native, non-ASCII case") << true << u"ČEŠTINA"_s << u"czech.INI"_s;
        QTest::newRow("native, shared name: first in list") << true << u"polski"_s << u"Partial.ini"_s;
        QTest::newRow("native, none") << true << u"Français"_s << QString();
        QTest::newRow("native, empty") << true << QString() << QString();
        QTest::newRow("file, case") << false << u"GERMAN.ini"_s << u"German.ini"_s;
        QTest::newRow("file, blanks") << false << u" czech.ini "_s << u"czech.INI"_s;
        QTest::newRow("file, not listed") << false << u"NoName.ini"_s << QString();
    }

    // A null result becomes an empty string, so a hit and a miss go through the same comparison.
    void lookups()
    {
        QFETCH(bool, byNative);
        QFETCH(QString, name);
        QFETCH(QString, found);
        TLangIniList list;
        PrepareLangIniList(list, m_lang);
        const TLangIniListItem *item = byNative ? list.GetItemByNativeName(name) : list.GetItemByShortFileName(name);
        QCOMPARE(item ? QFileInfo(item->FileName).fileName() : QString(), found);
    }

    // Each locale goes through its Windows primary language id: Portuguese of both countries gives
    // Portuguese_BR.ini, Chinese of Taiwan Chinese_Simplified.ini, Serbian and Bosnian share
    // Croatian.ini, and Catalan, Zulu and the C locale fall back to English.ini.
    void localeToFile_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("German") << QLocale::German << u"German.ini"_s;
        QTest::newRow("Polish") << QLocale::Polish << u"Polish.ini"_s;
        QTest::newRow("pt_BR") << QLocale(u"pt_BR"_s).language() << u"Portuguese_BR.ini"_s;
        QTest::newRow("pt_PT") << QLocale(u"pt_PT"_s).language() << u"Portuguese_BR.ini"_s;
        QTest::newRow("zh_TW") << QLocale(u"zh_TW"_s).language() << u"Chinese_Simplified.ini"_s;
        QTest::newRow("Serbian") << QLocale::Serbian << u"Croatian.ini"_s;
        QTest::newRow("Bosnian") << QLocale::Bosnian << u"Croatian.ini"_s;
        QTest::newRow("nb_NO") << QLocale(u"nb_NO"_s).language() << u"Norwegian.ini"_s;
        QTest::newRow("Vietnamese") << QLocale::Vietnamese << u"Vietnamese.ini"_s;
        QTest::newRow("Lithuanian") << QLocale::Lithuanian << u"Lithuanian.ini"_s;
        QTest::newRow("Catalan: no file of its own") << QLocale::Catalan << u"English.ini"_s;
        QTest::newRow("English") << QLocale::English << u"English.ini"_s;
        QTest::newRow("C locale") << QLocale::C << u"English.ini"_s;
        QTest::newRow("unmapped") << QLocale::Zulu << u"English.ini"_s;
    }

    void localeToFile()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QString, file);
        QCOMPARE(LangIniFileForPrimaryLanguage(WindowsPrimaryLanguageId(language)), file);
    }

    // dir is relative to the temporary folder, useSystem picks the system locale over the saved
    // name, languageIni is InitLang's result, autoText the loaded Main.Auto and listed the
    // resulting item count.
    void initLang_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("useSystem");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QLocale::Language>("system");
        QTest::addColumn<QString>("languageIni");
        QTest::addColumn<QString>("autoText");
        QTest::addColumn<int>("listed");

        const QString lang = u"lang"_s;
        QTest::newRow("German locale with German.ini")
            << lang << true << QString() << QLocale::German << u"German.ini"_s << u"Automatisch"_s << 4;
        // French has no file here, so the name passed in as LanguageIni comes back and the strings
        // stay English.
        QTest::newRow("locale without a file keeps the old name")
            << lang << true << QString() << QLocale::French << u"previous.ini"_s << u"Auto"_s << 4;
        // With useSystem off the saved name wins, whatever the system language is.
        QTest::newRow("saved Polish on an English system")
            << lang << false << u"Polish.ini"_s << QLocale::English << u"Polish.ini"_s << u"Automatycznie"_s << 4;
        // A saved name is returned even when no such file is listed, but nothing is loaded.
        QTest::newRow("saved name of a vanished file")
            << lang << false << u"Klingon.ini"_s << QLocale::German << u"Klingon.ini"_s << u"Auto"_s << 4;
        QTest::newRow("saved empty") << lang << false << QString() << QLocale::German << QString() << u"Auto"_s << 4;
        // Without the folder the list ends empty and the name passed in is returned.
        QTest::newRow("missing folder") << u"gone"_s << true << QString() << QLocale::German << u"previous.ini"_s
                                        << u"Auto"_s << 0;
    }

    void initLang()
    {
        QFETCH(QString, dir);
        QFETCH(bool, useSystem);
        QFETCH(QString, saved);
        QFETCH(QLocale::Language, system);
        QFETCH(QString, languageIni);
        QFETCH(QString, autoText);
        QFETCH(int, listed);

        TAppStrings strings;
        TLangIniList list;
        // A stale item: the expected counts of 4 and 0 show InitLang rebuilds the list instead of
        // appending to it.
        list.Items.append(TLangIniListItem{u"stale"_s, {}, {}, {}});
        TInitLangInput input;
        input.LangDir = m_tmp.filePath(dir);
        // Expected back when the system locale is used but yields no listed file.
        input.LanguageIni = u"previous.ini"_s;
        input.UseSystemLanguage = useSystem;
        input.SavedLanguageIni = saved;
        input.SystemLanguage = system;
        QCOMPARE(InitLang(strings, list, input), languageIni);
        QCOMPARE(strings.Main.Auto, autoText);
        QCOMPARE(list.Count(), listed);
    }

    // SwitchLanguage finds the item by native name and returns its short file name, or nullopt
    // when none matches; it resets to English before loading, so keys the new file lacks never
    // keep the previous language's text.
    void switchResetsToEnglishFirst()
    {
        TLangIniList list;
        PrepareLangIniList(list, m_lang);
        TAppStrings strings;
        QCOMPARE(SwitchLanguage(strings, list, u"Deutsch"_s), std::optional<QString>(u"German.ini"_s));
        QCOMPARE(strings.ToolsInfo.actClose, u"Schließen"_s);
        QCOMPARE(strings.Main.OutputDir, u"Ausgabeordner"_s);

        // The first item named "Polski" is Partial.ini, which lacks Auto and the progress caption.
        const TAppStrings german = strings;
        QCOMPARE(SwitchLanguage(strings, list, u"Polski"_s), std::optional<QString>(u"Partial.ini"_s));
        QCOMPARE(strings.LanguageName, u"Partial"_s);
        QCOMPARE(strings.Main.Custom, u"Teilweise"_s);
        QCOMPARE(strings.Main.Auto, u"Auto"_s);
        QCOMPARE(strings.Main.OutputDir, u"Output directory"_s);
        QCOMPARE(strings.CheckUpdate.actClose, u"Close"_s);

        // ChangedStrings gives the entries whose text differs between two sets; sorting makes
        // their order irrelevant. Six differ: Auto, OutputDir and the three actClose copies return
        // to English, and Custom takes Partial's text.
        QStringList changed;
        for (const TStringEntry *e : ChangedStrings(german, strings))
            changed.append(e->Module + u'.' + e->Id);
        changed.sort();
        QCOMPARE(changed, (QStringList{u"CheckUpdate.actClose"_s, u"Errors.actClose"_s, u"Main.Auto"_s,
                                       u"Main.Custom"_s, u"Main.OutputDir"_s, u"ToolsInfo.actClose"_s}));

        // An unknown name must leave every string, the language name included, as it was.
        const TAppStrings before = strings;
        QCOMPARE(SwitchLanguage(strings, list, u"Français"_s), std::nullopt);
        QVERIFY(ChangedStrings(before, strings).isEmpty());
        QCOMPARE(strings.LanguageName, before.LanguageName);
    }

    // Polish text loaded straight from a file, not through SwitchLanguage, must still give way to
    // English where Czech has no key.
    void switchFromPolishShowsEnglishForMissingKeys()
    {
        TAppStrings strings;
        strings.LoadFromFile(m_lang + u"/Polish.ini"_s);
        QCOMPARE(strings.Progress.Caption, u"Konwersja"_s);
        TLangIniList list;
        PrepareLangIniList(list, m_lang);
        QVERIFY(SwitchLanguage(strings, list, u"Čeština"_s));
        QCOMPARE(strings.Main.Custom, u"Vlastní"_s);
        QCOMPARE(strings.Main.Auto, u"Auto"_s);
        QCOMPARE(strings.Progress.Caption, u"Conversion"_s);
    }
};

QTEST_GUILESS_MAIN(TestLangIniList)
#include "tst_lang_ini_list.moc"
