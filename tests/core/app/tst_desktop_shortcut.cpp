// The desktop shortcut: quoting of the entry's values and the file made once.
#include "core/app/desktop_shortcut.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDesktopShortcut : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a program path with the Exec argument the entry must hold, written as C++
    // literals, so every backslash in the file appears doubled here; the expectations follow the
    // two escaping layers of the desktop entry format, first inside the double-quoted argument and
    // then for the whole string value.
    void execArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"/opt/halvex/halvex"_s << u"\"/opt/halvex/halvex\""_s;
        QTest::newRow("blank") << u"/home/u/My Apps/halvex"_s << u"\"/home/u/My Apps/halvex\""_s;
        // A literal backslash needs four, a dollar sign two backslashes in the file.
        QTest::newRow("backslash") << u"/a\\b/halvex"_s << u"\"/a\\\\\\\\b/halvex\""_s;
        QTest::newRow("dollar") << u"/a$HOME/halvex"_s << u"\"/a\\\\$HOME/halvex\""_s;
        QTest::newRow("quote and backtick") << u"/a\"b`c/halvex"_s << u"\"/a\\\\\"b\\\\`c/halvex\""_s;
        // A percent sign is doubled so the launcher does not read %f inside the path as a field
        // code.
        QTest::newRow("percent is no field code") << u"/a%f/halvex"_s << u"\"/a%%f/halvex\""_s;
        QTest::newRow("semicolon, non-ASCII") << u"/tmp/ä;x/halvex"_s << u"\"/tmp/ä;x/halvex\""_s;
        // A real line break becomes the two characters backslash and n, the string escape of the
        // entry format.
        QTest::newRow("line break") << u"/a\nb/halvex"_s << u"\"/a\\nb/halvex\""_s;
    }
    void execArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, written);
        QCOMPARE(DesktopExecArgument(path), written);
    }

    // The Path value is not quoted, so only the string escaping applies: the single backslash in
    // the folder comes out as two, while the comment keeps its double blank and brackets as given.
    void entryText()
    {
        const QString text =
            DesktopEntryText(u"/opt/My Apps/halvex"_s, u"/opt/My Apps\\x"_s, u"Halvex 1.17  [64-bit]"_s);
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.first(), u"[Desktop Entry]"_s);
        QVERIFY(lines.contains(u"Type=Application"_s));
        QVERIFY(lines.contains(u"Name=Halvex"_s));
        QVERIFY(lines.contains(u"Comment=Halvex 1.17  [64-bit]"_s));
        QVERIFY(lines.contains(u"Exec=\"/opt/My Apps/halvex\" %f"_s));
        QVERIFY(lines.contains(u"Path=/opt/My Apps\\\\x"_s));
    }

    // The desktop folder does not exist yet, so the expected Created result also means the missing
    // folders are made.
    void createdOnce()
    {
        QTemporaryDir tmp;
        const QString desktop = tmp.filePath(u"not yet/Desktop"_s);
        const QString file = desktop + u"/Halvex.desktop"_s;
        QCOMPARE(CreateDesktopShortcut(desktop, u"/opt/halvex/halvex"_s, u"/opt/halvex"_s, u"Halvex"_s),
                 TShortcutResult::Created);
        QVERIFY(QFileInfo(file).isExecutable());
        // The same QFile is closed after this read and reopened later, so the content after the
        // second call can be compared with this one.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray first = f.readAll();
        f.close();
        QVERIFY(first.contains("Exec=\"/opt/halvex/halvex\" %f\n"));

        // The second press leaves the existing file as it is.
        QCOMPARE(CreateDesktopShortcut(desktop, u"/elsewhere/halvex"_s, u"/elsewhere"_s, u"Other"_s),
                 TShortcutResult::AlreadyExists);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), first);
        // Counting hidden files too shows the second call left no extra or temporary file beside
        // the shortcut.
        QCOMPARE(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void unwritableDesktop()
    {
        QTemporaryDir tmp;
        const QString blocker = tmp.filePath(u"file"_s);
        QFile b(blocker);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        // A desktop "folder" that is a file cannot hold the shortcut.
        QCOMPARE(CreateDesktopShortcut(blocker + u"/Desktop"_s, u"/x"_s, u"/"_s, u"c"_s), TShortcutResult::Failed);
    }
};

QTEST_GUILESS_MAIN(TestDesktopShortcut)
#include "tst_desktop_shortcut.moc"
