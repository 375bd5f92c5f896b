// String tables: the language-file reader, the overlay rules of LoadFromFile and FormatLangStr.
#include "core/localization/app_strings.h"
#include "core/localization/lang_file.h"

#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests TAppStrings, a table of English texts that language files overlay, and FormatLangStr. All
// slots share one temporary folder, and fixture files in it are overwritten by name.
class TestAppStrings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Truncate matters because data rows reuse names such as enc.ini and bad.ini. qFatal stops the
    // whole run, since every later check depends on the file existing.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write test file");
        f.write(bytes);
        return path;
    }
    QString writeUtf8(const QString &name, const QString &text) { return writeFile(name, text.toUtf8()); }

    // Everything but the listed ids must still hold its English text.
    static void checkEnglishExcept(const TAppStrings &s, const QSet<QString> &changedIds)
    {
        // Ids are joined as "Module.Id", the same form as the id column of overlayRules.
        for (const TStringEntry &e : allStringEntries()) {
            if (!changedIds.contains(e.Module + u'.' + e.Id))
                QCOMPARE(e.value(s), e.English);
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // 401 distinct field addresses show that no two entries share a field. 401 distinct lowercased
    // section/key pairs show that no two collide when a file is matched without case. The module
    // counts add up to 401 (271+6+58+29+21+2+2+12), so every entry is distinct on both counts.
    void tableReachesEveryFieldOnce()
    {
        TAppStrings s;
        QSet<const QString *> fields;
        QSet<QString> keys;
        QHash<QString, int> perModule;
        for (const TStringEntry &e : allStringEntries()) {
            fields.insert(&e.Field(s));
            keys.insert(e.Section.toLower() + u'/' + e.Key.toLower());
            ++perModule[e.Module];
        }
        QCOMPARE(fields.size(), 401);
        QCOMPARE(keys.size(), 401);
        const QHash<QString, int> expected{{u"Main"_s, 271},    {u"Errors"_s, 6},      {u"FileInfo"_s, 58},
                                           {u"Options"_s, 29},  {u"Progress"_s, 21},   {u"About"_s, 2},
                                           {u"ToolsInfo"_s, 2}, {u"CheckUpdate"_s, 12}};
        QCOMPARE(perModule, expected);
        QCOMPARE(s.LanguageName, u"English"_s);
        QCOMPARE(s.Main.btnStayOnTop, QString());
        QCOMPARE(s.Main.actExploreDirectory, u"Open directory \"%s\""_s);
        QCOMPARE(s.Main.CantCreateDirectory, u"Couldn't create directory \"%s\" !"_s);
    }

    // After a file changed both texts and the language name, SetEN must restore every entry and
    // LanguageName to English.
    void setEnUndoesAFile()
    {
        TAppStrings s;
        s.LoadFromFile(writeUtf8(u"de.ini"_s, u"[INFO]\nLangName_InEnglish=German\n[MAIN]\nAuto=Automatisch\n"
                                              u"[Progress]\nCaption=Umwandlung\n"_s));
        QCOMPARE(s.Main.Auto, u"Automatisch"_s);
        s.SetEN();
        checkEnglishExcept(s, {});
        QCOMPARE(s.LanguageName, u"English"_s);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The same German text is encoded five ways, so any decoding slip shows up in the umlauts
        // or in ß.
        const QString text = u"; Übersetzung\r\n[INFO]\r\nLangName_InEnglish=German\r\n[MAIN]\r\n"
                             u"Auto=Überall\r\n[Errors]\r\nCaption=Fehler äöü ß\r\n"_s;
        QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
        QTest::newRow("UTF-8 without mark") << text.toUtf8();
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE" + QByteArray(le.encode(text)));
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF" + QByteArray(be.encode(text)));
        // Bare CR line ends must split lines just as CRLF does.
        QTest::newRow("UTF-8, bare CR lines") << QString(text).replace(u"\r\n"_s, u"\r"_s).toUtf8();
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        TAppStrings s;
        s.LoadFromFile(writeFile(u"enc.ini"_s, bytes));
        QCOMPARE(s.LanguageName, u"German"_s);
        QCOMPARE(s.Main.Auto, u"Überall"_s);
        QCOMPARE(s.Errors.Caption, u"Fehler äöü ß"_s);
        checkEnglishExcept(s, {u"Main.Auto"_s, u"Errors.Caption"_s});
    }

    // Every row must leave all texts in English.
    void unreadableInputLeavesEnglish_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QStringEncoder le(QStringEncoder::Utf16LE);
        // Without a mark UTF-16 is taken for UTF-8: nothing matches, so the texts stay as they were.
        QTest::newRow("UTF-16 LE without mark") << QByteArray(le.encode(u"[MAIN]\r\nAuto=X\r\n"_s));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only a mark") << QByteArray("\xFF\xFE");
        // A mark followed by three bytes leaves an odd byte that is not a whole UTF-16 unit.
        QTest::newRow("odd UTF-16 length") << QByteArray("\xFF\xFE[\0M", 5);
        QByteArray binary;
        // 7919 is odd, so each run of 256 steps hits every byte value once. The 4096 bytes thus
        // hold each value 16 times, including NUL, CR, LF, '[' and '='.
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 7919) % 256));
        QTest::newRow("binary") << binary;
        QTest::newRow("invalid UTF-8") << QByteArray("[MAIN]\n\xC3\x28\xFF=\xFE\n");
    }

    void unreadableInputLeavesEnglish()
    {
        QFETCH(QByteArray, bytes);
        TAppStrings s;
        s.LoadFromFile(writeFile(u"bad.ini"_s, bytes));
        checkEnglishExcept(s, {});
        // Loading an existing file resets LanguageName even when nothing in it was usable, unlike
        // the missing paths in the next test.
        QCOMPARE(s.LanguageName, QString()); // the file exists but names no language
    }

    // A missing file, a folder and an empty path are all ignored before anything is reset, so both
    // the custom text and LanguageName survive.
    void missingFileOrFolderChangesNothing()
    {
        TAppStrings s;
        s.Main.Auto = u"kept"_s;
        s.LanguageName = u"Polish"_s;
        s.LoadFromFile(m_dir.filePath(u"no-such.ini"_s));
        s.LoadFromFile(m_dir.path());
        s.LoadFromFile(QString());
        QCOMPARE(s.Main.Auto, u"kept"_s);
        QCOMPARE(s.LanguageName, u"Polish"_s);
    }

    // A single line of kMaxFileSize bytes pushes [Errors] past the read limit. The start is still
    // applied, and Errors.Caption keeps its English "Errors". The file is removed afterwards so
    // the shared folder does not keep the large file.
    void enormousFileReadsOnlyItsStart()
    {
        QByteArray bytes = "[MAIN]\nAuto=Start\n";
        bytes.append(QByteArray(LangFile::kMaxFileSize, 'x'));
        bytes.append("\n[Errors]\nCaption=Beyond the cap\n");
        TAppStrings s;
        s.LoadFromFile(writeFile(u"huge.ini"_s, bytes));
        QCOMPARE(s.Main.Auto, u"Start"_s);
        QCOMPARE(s.Errors.Caption, u"Errors"_s);
        QFile::remove(m_dir.filePath(u"huge.ini"_s));
    }

    // An empty id means no entry may change. The language column is what LanguageName must become,
    // taken from LangName_InEnglish rather than LangName_Native, and empty when the file has no
    // INFO section.
    void overlayRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id"); // Module.Id
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("language");

        QTest::newRow("INFO only") << u"[INFO]\nLangName_InEnglish=Klingon\nLangName_Native=tlhIngan\n"_s << QString()
                                   << QString() << u"Klingon"_s;
        QTest::newRow("empty value empties") << u"[MAIN]\nAuto=\n"_s << u"Main.Auto"_s << QString() << QString();
        QTest::newRow("OutputDir colon") << u"[MAIN]\nOutputDir=Katalog wyjściowy:\n"_s << u"Main.OutputDir"_s
                                         << u"Katalog wyjściowy"_s << QString();
        // Every colon is removed after trimming, so "a:b :" becomes "ab " with its inner blank
        // kept.
        QTest::newRow("OutputDir every colon")
            << u"[MAIN]\nOutputDir=a:b :\n"_s << u"Main.OutputDir"_s << u"ab "_s << QString();
        // File keys need not match field ids: KeepFileDates fills Main.KeepDates, while a file key
        // named KeepDates is ignored.
        QTest::newRow("KeepDates key ignored")
            << u"[MAIN]\nKeepDates=x\nchKeepDates=y\n"_s << QString() << QString() << QString();
        QTest::newRow("KeepFileDates key")
            << u"[MAIN]\nKeepFileDates=Hint\n"_s << u"Main.KeepDates"_s << u"Hint"_s << QString();
        QTest::newRow("chKeepFileDates key")
            << u"[MAIN]\nchKeepFileDates=Keep\n"_s << u"Main.chKeepDates"_s << u"Keep"_s << QString();
        QTest::newRow("case of section and key")
            << u"[main]\nAUTO=Auto-X\n"_s << u"Main.Auto"_s << u"Auto-X"_s << QString();
        QTest::newRow("case of INFO") << u"[info]\nlangname_inenglish=Czech\n"_s << QString() << QString()
                                      << u"Czech"_s;
        QTest::newRow("quotes kept") << u"[MAIN]\nAuto=\"Auto\"\n"_s << u"Main.Auto"_s << u"\"Auto\""_s << QString();
        QTest::newRow("blanks trimmed, = in value")
            << u"  [ MAIN ]  \n\t Auto  =  a = b  \n"_s << u"Main.Auto"_s << u"a = b"_s << QString();
        // Escapes are stored as typed; FormatLangStr turns "\t" into a tab later.
        QTest::newRow("escapes kept raw") << u"[MAIN]\nAuto=a\\nb\n"_s << u"Main.Auto"_s << u"a\\nb"_s << QString();
        QTest::newRow("first block of a repeated section")
            << u"[MAIN]\nAuto=A1\n[Errors]\n[MAIN]\nAuto=A2\nCustom=C2\n"_s << u"Main.Auto"_s << u"A1"_s << QString();
        QTest::newRow("first of a repeated key")
            << u"[MAIN]\nAuto=A1\nAuto=A2\n"_s << u"Main.Auto"_s << u"A1"_s << QString();
        // Lines before any section, comment lines and a line with no "=" are all skipped.
        QTest::newRow("comments and lines before a section")
            << u"Auto=early\n[MAIN]\n;Auto=comment\n  ; Custom=comment\nnot a key\n"_s << QString() << QString()
            << QString();
        QTest::newRow("unknown section and key")
            << u"[Nowhere]\nAuto=x\n[MAIN]\nNoSuchString=y\n"_s << QString() << QString() << QString();
        QTest::newRow("string of another module")
            << u"[Options]\nCaption=Optionen\n"_s << u"Options.Caption"_s << u"Optionen"_s << QString();
    }

    void overlayRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QFETCH(QString, language);
        TAppStrings s;
        s.LoadFromFile(writeUtf8(u"rules.ini"_s, text));
        QCOMPARE(s.LanguageName, language);
        if (!id.isEmpty()) {
            const auto &entries = allStringEntries();
            // The QVERIFY below makes an id typo in the data fail the row instead of dereferencing
            // end.
            const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                         [&](const TStringEntry &e) { return e.Module + u'.' + e.Id == id; });
            QVERIFY(it != entries.cend());
            QCOMPARE(it->value(s), expected);
            checkEnglishExcept(s, {id});
        } else {
            checkEnglishExcept(s, {});
        }
    }

    // The Errors value is copied into ToolsInfo and CheckUpdate, overriding their own file values.
    void closeOfToolsAndUpdateFollowsErrors()
    {
        TAppStrings s;
        s.LoadFromFile(writeUtf8(u"close.ini"_s, u"[Errors]\nactClose=Schließen\n[ToolsInfo]\nactClose=T\n"
                                                 u"[CheckUpdate]\nactClose=C\n"_s));
        QCOMPARE(s.Errors.actClose, u"Schließen"_s);
        QCOMPARE(s.ToolsInfo.actClose, u"Schließen"_s);
        QCOMPARE(s.CheckUpdate.actClose, u"Schließen"_s);

        // Without an Errors value the copies take Errors' current text, not their own file values.
        TAppStrings t;
        t.LoadFromFile(writeUtf8(u"close2.ini"_s, u"[ToolsInfo]\nactClose=T\n"_s));
        // With no Errors value, the copy brings Errors' English "Close" into ToolsInfo, and the
        // file's "T" is dropped.
        QCOMPARE(t.ToolsInfo.actClose, u"Close"_s);
    }

    // Up to two values fill the first two %s in order, in a single pass, so a %s inside a value is
    // not filled again. A missing value counts as empty, a third %s is left as it is, a "\t" in
    // the template becomes a tab, and backslashes inside values are not touched.
    void formatLangStr_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");

        const TAppStrings s;
        QTest::newRow("one placeholder, two values") << s.Main.VideoBitrateMustBeInteger << u"12x"_s << u"unused"_s
                                                     << u"Video bitrate: 12x\nBitrate must be an integer value!"_s;
        QTest::newRow("two placeholders") << s.Main.FFmpegNotExists << u"Halvex.zip"_s << u"Halvex"_s
                                          << u"Could not find FFmpeg encoder!\n\nRemember to extract ALL files from "
                                             u"the original ZIP archive (Halvex.zip). Especially tools directory and "
                                             u"all EXE and DLL files.\n\nYou can download the latest version of "
                                             u"Halvex from www.halvex.app."_s;
        QTest::newRow("absent values are empty") << u"[%s|%s]"_s << QString() << QString() << u"[|]"_s;
        QTest::newRow("tab") << u"a\\tb"_s << QString() << QString() << u"a\tb"_s;
        QTest::newRow("no placeholder") << u"Ready"_s << u"x"_s << u"y"_s << u"Ready"_s;
        QTest::newRow("a value holding %s is not refilled")
            << u"%s and %s"_s << u"100%s"_s << u"two"_s << u"100%s and two"_s;
        QTest::newRow("escapes in values stay")
            << u"File: %s"_s << u"C:\\new\\tmp"_s << QString() << u"File: C:\\new\\tmp"_s;
        QTest::newRow("third placeholder stays") << u"%s %s %s"_s << u"a"_s << u"b"_s << u"a b %s"_s;
    }

    void formatLangStr()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        QCOMPARE(FormatLangStr(tmpl, first, second), expected);
    }

    // The English text splits on blank lines into three paragraphs, with the file name last. The
    // blank in the name shows that it is inserted whole.
    void deleteUnfinishedHasThreeParagraphs()
    {
        const TAppStrings s;
        const QStringList paragraphs = FormatLangStr(s.Main.DeleteUnfinished, u"/v/a b.avi"_s).split(u"\n\n"_s);
        QCOMPARE(paragraphs.size(), 3);
        QCOMPARE(paragraphs.last(), u"/v/a b.avi"_s);
    }
};

// Builds main without a GUI application. The moc include is needed because Q_OBJECT is declared in
// this source file.
QTEST_GUILESS_MAIN(TestAppStrings)
#include "tst_app_strings.moc"
