// The language files shipped in lang/ must translate every string and keep its escapes and placeholders.
#include "core/localization/app_strings.h"
#include "core/localization/lang_file.h"
#include "core/localization/lang_ini_list.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// HALVEX_SOURCE_DIR must expand to a string literal, since it is pasted before "/lang"; the files
// checked are those in the source tree.
QString langDir()
{
    return QStringLiteral(HALVEX_SOURCE_DIR "/lang");
}

// "\n", "\t" and "%s" in the order they occur: a translation may move words, not these.
QStringList markers(const QString &text)
{
    // Matches the two-character sequences backslash-n and backslash-t as written in the INI text,
    // not real line breaks, plus %s; static, so it is compiled once.
    static const QRegularExpression re(u"\\\\n|\\\\t|%s"_s);
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

} // namespace

class TestShippedLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void completeAndConsistent_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("native");
        QTest::newRow("German") << u"German.ini"_s << u"German"_s << u"Deutsch"_s;
        QTest::newRow("Polish") << u"Polish.ini"_s << u"Polish"_s << u"Polski"_s;
    }

    // Failures are collected per kind and reported together, so one run names every faulty key; a
    // missing key counts only as missing, since it has no text to compare.
    void completeAndConsistent()
    {
        QFETCH(QString, file);
        QFETCH(QString, english);
        QFETCH(QString, native);
        const QString path = langDir() + u'/' + file;

        QFile raw(path);
        QVERIFY2(raw.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY2(raw.read(3) == "\xEF\xBB\xBF", "UTF-8 byte-order mark expected");

        const LangFile lang = LangFile::fromFile(path);
        const QString info = QString::fromUtf16(kLangInfoSection);
        QCOMPARE(lang.value(info, QString::fromUtf16(kLangNameInEnglishKey)), english);
        QCOMPARE(lang.value(info, QString::fromUtf16(kLangNameNativeKey)), native);

        QStringList missing, mismatched, emptied;
        for (const TStringEntry &e : allStringEntries()) {
            const QString where = e.Section + u'/' + e.Key;
            if (!lang.valueExists(e.Section, e.Key)) {
                missing.append(where);
                continue;
            }
            const QString text = lang.value(e.Section, e.Key);
            if (markers(text) != markers(e.English))
                mismatched.append(where);
            // An empty English text must stay empty, and a non-empty one must get a non-empty
            // translation.
            if (text.isEmpty() != e.English.isEmpty())
                emptied.append(where);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing.join(u", "_s)));
        QVERIFY2(mismatched.isEmpty(), qPrintable(u"escapes or placeholders differ: "_s + mismatched.join(u", "_s)));
        QVERIFY2(emptied.isEmpty(),
                 qPrintable(u"empty where English is not (or the reverse): "_s + emptied.join(u", "_s)));

        // Loading through TAppStrings must report the English name from [INFO] as LanguageName.
        TAppStrings strings;
        strings.LoadFromFile(path);
        QCOMPARE(strings.LanguageName, english);
    }

    // Deutsch must be listed, and before Polski, as German.ini sorts before Polish.ini; the first
    // check stops a missing Deutsch, index -1, from passing the second.
    void offeredInFileNameOrder()
    {
        TLangIniList list;
        PrepareLangIniList(list, langDir());
        QStringList natives;
        for (const TLangIniListItem &item : list.Items)
            natives.append(item.LangName_Native);
        QVERIFY(natives.indexOf(u"Deutsch"_s) >= 0);
        QVERIFY(natives.indexOf(u"Deutsch"_s) < natives.indexOf(u"Polski"_s));
    }
};

QTEST_GUILESS_MAIN(TestShippedLanguages)
#include "tst_shipped_languages.moc"
