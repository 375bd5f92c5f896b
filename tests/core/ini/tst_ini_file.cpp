/*
 * Tests IniFile, a reader and editor for sectioned key=value text that keeps every line it does
 * not change. Instances come either from a string through fromText or from a path, which is read
 * on construction and written back by save or saveAs. The read rows check matching that ignores
 * case, quote stripping, number and boolean parsing, and that only the first block of a repeated
 * section counts. The write rows check edits made in place, quoting that lets a value come back as
 * written, and that the encoding and line ends are kept. The file rows check that pipes, folders,
 * read-only files, oversized files and folders that cannot be written are never overwritten or
 * destroyed.
 */
#include "core/ini/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Succeeds only if the file opens and every byte is written, so a short write fails the calling
// QVERIFY and cannot silently leave a truncated fixture.
bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Gives an empty array when the file cannot be opened, so comparing it with the expected bytes
// fails instead of aborting the run.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture has CRLF ends, a leading comment, padded key and value, each quote variant, two hex
// notations and a section that appears twice ([Main] and, after [other], [MAIN]). Rows below rely
// on that second block being ignored: its Width=999 is never returned and its Extra is never
// found.
const QString Sample = u"; settings\r\n"
                       "[Main]\r\n"
                       "  Width =  640  \r\n"
                       "Name=\"  quoted  \"\r\n"
                       "Single='x'\r\n"
                       "Mixed=\"x'\r\n"
                       "Lone=\"\r\n"
                       "Hex=$1F\r\n"
                       "Hex2=0x10\r\n"
                       "Bad=12abc\r\n"
                       "Yes=1\r\n"
                       "No=0\r\n"
                       "Two=2\r\n"
                       "Empty=\r\n"
                       "Equals=a=b\r\n"
                       "\r\n"
                       "[other]\r\n"
                       "Width=1\r\n"
                       "[MAIN]\r\n"
                       "Width=999\r\n"
                       "Extra=only in the second block\r\n"_s;

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // "<def>" is a sentinel default that tells "not found" apart from a found empty value. The
    // Empty row expects QString(), so a key that exists with nothing after "=" yields empty text,
    // not the default.
    void readRules_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << u"Main"_s << u"Width"_s << u"640"_s;
        QTest::newRow("names without case") << u"mAIN"_s << u"WIDTH"_s << u"640"_s;
        QTest::newRow("double quotes removed, inside kept") << u"Main"_s << u"Name"_s << u"  quoted  "_s;
        QTest::newRow("single quotes removed") << u"Main"_s << u"Single"_s << u"x"_s;
        QTest::newRow("unmatched quotes kept") << u"Main"_s << u"Mixed"_s << u"\"x'"_s;
        QTest::newRow("lone quote kept") << u"Main"_s << u"Lone"_s << u"\""_s;
        QTest::newRow("empty value") << u"Main"_s << u"Empty"_s << QString();
        QTest::newRow("equals sign in value") << u"Main"_s << u"Equals"_s << u"a=b"_s;
        // Extra exists only in the later [MAIN] block, so getting the default shows that lookup
        // stops at the first block whose name matches without regard to case.
        QTest::newRow("first block of a repeated section") << u"main"_s << u"Extra"_s << u"<def>"_s;
        QTest::newRow("missing key") << u"Main"_s << u"Nope"_s << u"<def>"_s;
        QTest::newRow("missing section") << u"Nope"_s << u"Width"_s << u"<def>"_s;
        // The key asked for is the whole comment line, which must not be parsed as a key with no
        // "=".
        QTest::newRow("comment is no key") << u"Main"_s << u"; settings"_s << u"<def>"_s;
    }
    void readRules()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const IniFile ini = IniFile::fromText(Sample);
        QCOMPARE(ini.readString(section, key, u"<def>"_s), expected);
    }

    // "$1F" reads as 31 and "0x10" as 16, while "12abc" gives the default rather than 12, so
    // trailing junk rejects the whole number. A boolean is true for any nonzero integer (Two=2),
    // and a value that is not a number returns the default passed in, whichever it is.
    void readNumbersAndBooleans()
    {
        const IniFile ini = IniFile::fromText(Sample);
        QCOMPARE(ini.readInteger(u"Main"_s, u"Width"_s, -1), 640);
        QCOMPARE(ini.readInteger(u"Main"_s, u"Hex"_s, -1), 31);
        QCOMPARE(ini.readInteger(u"Main"_s, u"Hex2"_s, -1), 16);
        QCOMPARE(ini.readInteger(u"Main"_s, u"Bad"_s, -1), -1);
        QCOMPARE(ini.readInteger(u"Main"_s, u"Empty"_s, -1), -1);
        QCOMPARE(ini.readInteger(u"Main"_s, u"Nope"_s, 7), 7);
        QCOMPARE(ini.readBool(u"Main"_s, u"Yes"_s, false), true);
        QCOMPARE(ini.readBool(u"Main"_s, u"No"_s, true), false);
        QCOMPARE(ini.readBool(u"Main"_s, u"Two"_s, false), true);
        QCOMPARE(ini.readBool(u"Main"_s, u"Bad"_s, true), true);
        QCOMPARE(ini.readBool(u"Main"_s, u"Bad"_s, false), false);
    }

    void listsAndExistence()
    {
        const IniFile ini = IniFile::fromText(Sample);
        // Each section is listed once, spelled as it first appears, so the later [MAIN] adds no
        // entry.
        QCOMPARE(ini.sections(), (QStringList{u"Main"_s, u"other"_s}));
        QCOMPARE(ini.keys(u"MAIN"_s).first(), u"Width"_s);
        QVERIFY(!ini.keys(u"main"_s).contains(u"Extra"_s));
        QVERIFY(ini.sectionExists(u"OTHER"_s));
        QVERIFY(!ini.sectionExists(u"none"_s));
        // valueExists is true for a key whose value is empty, and it only looks in the first
        // block, so Extra is absent.
        QVERIFY(ini.valueExists(u"main"_s, u"empty"_s));
        QVERIFY(!ini.valueExists(u"main"_s, u"extra"_s));
    }

    // 5000 characters written come back as 2047. The quoted case stores 2049 characters (2047 plus
    // two quotes) and still reads back all 2047, so the cap counts the value after its quotes are
    // removed.
    void longValuesAreCut()
    {
        const QString longValue(5000, u'a');
        IniFile ini;
        ini.writeString(u"S"_s, u"K"_s, longValue);
        QCOMPARE(ini.readString(u"S"_s, u"K"_s).size(), 2047);
        const IniFile quoted = IniFile::fromText(u"[S]\nK=\""_s + QString(2047, u'b') + u"\"\n"_s);
        QCOMPARE(quoted.readString(u"S"_s, u"K"_s), QString(2047, u'b'));
    }

    // An existing key is rewritten as a bare "Key=value" in its old place, dropping its padding. A
    // new key goes after the last key of the first matching block, ahead of its trailing blank
    // line. A new section is appended after a blank line. Integers and booleans are written as -5,
    // 1 and 0, and every other line stays as it was, CRLF included.
    void writesReplaceInPlaceAndKeepOtherLines()
    {
        IniFile ini = IniFile::fromText(Sample);
        ini.writeString(u"MAIN"_s, u"width"_s, u"800"_s);
        ini.writeInteger(u"main"_s, u"New"_s, -5);
        ini.writeBool(u"Other"_s, u"Flag"_s, true);
        ini.writeBool(u"Third"_s, u"Flag"_s, false);
        const QString expected = u"; settings\r\n"
                                 "[Main]\r\n"
                                 "Width=800\r\n"
                                 "Name=\"  quoted  \"\r\n"
                                 "Single='x'\r\n"
                                 "Mixed=\"x'\r\n"
                                 "Lone=\"\r\n"
                                 "Hex=$1F\r\n"
                                 "Hex2=0x10\r\n"
                                 "Bad=12abc\r\n"
                                 "Yes=1\r\n"
                                 "No=0\r\n"
                                 "Two=2\r\n"
                                 "Empty=\r\n"
                                 "Equals=a=b\r\n"
                                 "New=-5\r\n"
                                 "\r\n"
                                 "[other]\r\n"
                                 "Width=1\r\n"
                                 "Flag=1\r\n"
                                 "[MAIN]\r\n"
                                 "Width=999\r\n"
                                 "Extra=only in the second block\r\n"
                                 "\r\n"
                                 "[Third]\r\n"
                                 "Flag=0\r\n"_s;
        QCOMPARE(ini.toText(), expected);
        QCOMPARE(ini.readInteger(u"main"_s, u"width"_s, 0), 800);
    }

    // A value is wrapped in double quotes only when reading it bare would change it: when it
    // starts and ends with the same quote, or has blanks at either end. The reader strips just the
    // outer pair, so "\"x\" -y \"z\"" stored as "\"\"x\" -y \"z\"\"" comes back whole. A lone
    // quote is stored bare because it already reads back unchanged.
    void valuesComeBackAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << u"-threads 2"_s << u"K=-threads 2"_s;
        QTest::newRow("inner quotes") << u"-metadata title=\"a b\""_s << u"K=-metadata title=\"a b\""_s;
        QTest::newRow("enclosing double quotes") << u"\"x\" -y \"z\""_s << u"K=\"\"x\" -y \"z\"\""_s;
        QTest::newRow("enclosing single quotes") << u"'x'"_s << u"K=\"'x'\""_s;
        QTest::newRow("blanks at the ends") << u"  x "_s << u"K=\"  x \""_s;
        QTest::newRow("lone quote") << u"\""_s << u"K=\""_s;
        QTest::newRow("empty") << QString() << u"K="_s;
    }
    void valuesComeBackAsWritten()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        IniFile ini;
        ini.writeString(u"S"_s, u"K"_s, value);
        QCOMPARE(ini.toText(), u"[S]\r\n"_s + stored + u"\r\n"_s);
        // The round trip through toText and fromText must give back exactly the value that was
        // written.
        QCOMPARE(IniFile::fromText(ini.toText()).readString(u"S"_s, u"K"_s), value);
    }

    // A value holding CR or LF must stay one value and must not break into a new section or key
    // when parsed.
    void lineBreaksInValuesCannotAddKeys()
    {
        IniFile ini;
        ini.writeString(u"S"_s, u"K"_s, u"a\r\n[Evil]\nX=1"_s);
        QVERIFY(!ini.sectionExists(u"Evil"_s));
        QCOMPARE(ini.keys(u"S"_s), QStringList{u"K"_s});
    }

    // Both [Main] and [MAIN] go with all their lines, including the blank line before [other], so
    // the text then runs straight from the comment to [other]. Erasing a section that is not there
    // changes nothing.
    void eraseSectionRemovesEveryBlock()
    {
        IniFile ini = IniFile::fromText(Sample);
        ini.eraseSection(u"main"_s);
        QCOMPARE(ini.sections(), QStringList{u"other"_s});
        QVERIFY(ini.toText().startsWith(u"; settings\r\n[other]\r\n"_s));
        ini.eraseSection(u"missing"_s);
        QCOMPARE(ini.sections(), QStringList{u"other"_s});
    }

    void byteOrderMarks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The non-ASCII letters make a wrong guess of the encoding show up as different text.
        const QString text = u"[Sect]\r\nName=Zoë ✓\r\n"_s;
        QStringEncoder le(QStringConverter::Utf16LE);
        QStringEncoder be(QStringConverter::Utf16BE);
        QTest::newRow("utf-8 without bom") << text.toUtf8();
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFE") + QByteArray(le(text));
        QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF") + QByteArray(be(text));
    }
    void byteOrderMarks()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"x.ini"_s);
        QVERIFY(writeBytes(path, bytes));
        IniFile ini(path);
        QCOMPARE(ini.readString(u"sect"_s, u"name"_s), u"Zoë ✓"_s);
        // A rewrite keeps the file's encoding and every unchanged byte.
        QVERIFY(ini.save());
        QCOMPARE(readBytes(path), bytes);
        ini.writeString(u"Sect"_s, u"Name"_s, u"Łódź"_s);
        QVERIFY(ini.save());
        QCOMPARE(IniFile(path).readString(u"Sect"_s, u"Name"_s), u"Łódź"_s);
        QCOMPARE(readBytes(path).left(2), bytes.left(2));
    }

    // A file that did not exist is written as UTF-8 without a mark and with CRLF ends, and the
    // section name keeps the case used when writing.
    void newFilesAreUtf8WithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"sub/new.ini"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"sub"_s)));
        IniFile ini(path);
        QVERIFY(ini.sections().isEmpty());
        ini.writeString(u"MAIN"_s, u"Name"_s, u"é"_s);
        QVERIFY(ini.save());
        QCOMPARE(readBytes(path), QByteArray("[MAIN]\r\nName=\xC3\xA9\r\n"));
    }

    // A file with LF ends keeps them, and the appended key also ends in LF.
    void unixLineEndsAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"unix.ini"_s);
        QVERIFY(writeBytes(path, "[A]\nx=1\n"));
        IniFile ini(path);
        ini.writeString(u"a"_s, u"y"_s, u"2"_s);
        QVERIFY(ini.save());
        QCOMPARE(readBytes(path), QByteArray("[A]\nx=1\ny=2\n"));
    }

    // Each row must give the default on reading and still accept a write in memory. An empty file,
    // binary junk, a truncated UTF-16 unit, a lone mark and a header with no closing bracket all
    // count.
    void badFilesGiveDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x00\x01[\xFF\xFE\x00=\x80\x81\r\r\n\x00", 14);
        QTest::newRow("odd utf-16") << QByteArray("\xFF\xFE[\x00", 4);
        QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("unclosed header") << QByteArray("[MAIN\nk=v");
    }
    void badFilesGiveDefaults()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bad.ini"_s);
        QVERIFY(writeBytes(path, bytes));
        IniFile ini(path);
        QCOMPARE(ini.readInteger(u"X"_s, u"Y"_s, 42), 42);
        ini.writeInteger(u"X"_s, u"Y"_s, 1);
        QCOMPARE(ini.readInteger(u"X"_s, u"Y"_s, 42), 1);
    }

    // A header with no closing bracket still opens a section named by the rest of the line.
    void unclosedHeaderStillNamesTheSection()
    {
        const IniFile ini = IniFile::fromText(u"[MAIN\nk=v\n"_s);
        QCOMPARE(ini.readString(u"main"_s, u"k"_s), u"v"_s);
    }

    // A path that does not exist is kept and gives defaults, and a later save can create it. A
    // folder at the path makes save fail without removing the folder. An instance with no path
    // cannot save, and saveAs fails when the target folder does not exist.
    void missingAndUnreadableFiles()
    {
        QTemporaryDir dir;
        IniFile missing(dir.filePath(u"none.ini"_s));
        QCOMPARE(missing.path(), dir.filePath(u"none.ini"_s));
        QCOMPARE(missing.readString(u"A"_s, u"B"_s, u"d"_s), u"d"_s);

        // A folder in place of the file cannot be read, and saving must not destroy it.
        QVERIFY(QDir().mkpath(dir.filePath(u"folder.ini"_s)));
        IniFile folder(dir.filePath(u"folder.ini"_s));
        folder.writeString(u"A"_s, u"B"_s, u"c"_s);
        QVERIFY(!folder.save());
        QVERIFY(QFileInfo(dir.filePath(u"folder.ini"_s)).isDir());

        IniFile noPath;
        QVERIFY(!noPath.save());
        QVERIFY(!noPath.saveAs(dir.filePath(u"no/such/folder/x.ini"_s)));
    }

    // Which files count as read, and which a save must leave alone.
    void readStateAndProtectedFiles()
    {
        // wasRead is true only when a regular file was actually read. A missing file and text
        // passed to fromText both leave it false.
        QTemporaryDir dir;
        const QString plain = dir.filePath(u"plain.ini"_s);
        QVERIFY(writeBytes(plain, "[A]\r\nk=v\r\n"));
        QVERIFY(IniFile(plain).wasRead());
        QVERIFY(!IniFile(dir.filePath(u"none.ini"_s)).wasRead());
        QVERIFY(!IniFile::fromText(u"[A]\nk=v\n"_s).wasRead());

        // A pipe is not a file: reading it would wait for a writer that never comes.
        const QString pipe = dir.filePath(u"pipe.ini"_s);
        // mkfifo returns 0 on success. Mode 0600 gives read and write to the owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        IniFile fromPipe(pipe);
        QVERIFY(!fromPipe.wasRead());
        fromPipe.writeString(u"A"_s, u"k"_s, u"w"_s);
        QVERIFY(!fromPipe.save());
        // After the refused save the path is still not a regular file, so save did not replace the
        // pipe.
        QVERIFY(!QFileInfo(pipe).isFile());

        // A file made read-only stays as it is, whoever runs the program.
        const QString locked = dir.filePath(u"locked.ini"_s);
        QVERIFY(writeBytes(locked, "[A]\r\nk=1\r\n"));
        // Only read bits are left. The save and saveAs below must both refuse, even for a process
        // that file permissions would not stop.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        IniFile ini(locked);
        QVERIFY(ini.wasRead());
        ini.writeString(u"A"_s, u"k"_s, u"2"_s);
        QVERIFY(!ini.save());
        QVERIFY(!ini.saveAs(locked));
        // Write permission comes back, and the same instance then saves its pending change, so the
        // refused saves did not discard it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(locked), QByteArray("[A]\r\nk=1\r\n"));
        QVERIFY(ini.save());
        QCOMPARE(readBytes(locked), QByteArray("[A]\r\nk=2\r\n"));
    }

    // resize pads the file past MaxFileSize. Though its first bytes hold a valid [A], the file is
    // not parsed at all, and save refuses so the large file keeps its size.
    void enormousFileIsNotReadNorOverwritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"huge.ini"_s);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("[A]\r\nk=v\r\n") > 0);
            QVERIFY(f.resize(IniFile::MaxFileSize + 1));
        }
        IniFile ini(path);
        QVERIFY(!ini.sectionExists(u"A"_s));
        ini.writeString(u"A"_s, u"k"_s, u"w"_s);
        QVERIFY(!ini.save());
        QCOMPARE(QFileInfo(path).size(), IniFile::MaxFileSize + 1);
    }

    // Folder permissions do not stop root, so that part runs only for other users. Permissions are
    // restored before QVERIFY, because a failing QVERIFY returns at once and would leave a folder
    // that cannot be cleaned up.
    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"keep.ini"_s);
        QVERIFY(writeBytes(path, "[A]\r\nk=1\r\nother=2\r\n"));
        IniFile ini(path);
        ini.writeString(u"A"_s, u"k"_s, u"3"_s);
        // Writing needs a temporary file beside the target; a folder that refuses it makes saving fail whole.
        if (geteuid() != 0) {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            const bool saved = ini.save();
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!saved);
            QCOMPARE(readBytes(path), QByteArray("[A]\r\nk=1\r\nother=2\r\n"));
        }
        // The change kept in memory is then saved, and the untouched other=2 line survives.
        QVERIFY(ini.save());
        QCOMPARE(readBytes(path), QByteArray("[A]\r\nk=3\r\nother=2\r\n"));
    }
};

// Builds main without a GUI application and runs each private slot in turn. The moc include is
// needed because Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
