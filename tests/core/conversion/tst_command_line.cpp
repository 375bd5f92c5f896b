/*
 * Checks how command pieces become a runnable argument list, a displayed text, batch-file lines
 * and a POSIX shell script. SplitParams splits a piece on blanks, with double quotes only
 * grouping. BuildConversionCommand returns both a quoted Params text and an Args list. The batch
 * lines refer to the pieces through variables, and the window text uses placeholders when no file
 * is given. The last slot runs a generated script through /bin/sh, with a printer in place of the
 * tool, to show that each argument arrives unchanged.
 */
#include "core/conversion/command_line.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void conversion_data();
    void conversion();
    void batLines();
    void windowText_data();
    void windowText();
    void shellScriptKeepsNamesIntact();
};

// The order is VCodec, VParams, ACodec, AParams, AdvParams, AddParams, as the batch variables name
// them; AddParams holds a quoted value with a blank to exercise grouping.
static TCommandPieces samplePieces()
{
    return {u"-c:v libxvid"_s, u"-b:v 2000k -r 25.000"_s, u"-c:a libmp3lame"_s,
            u"-b:a 128k"_s,    u"-vf scale=640:480"_s,    u"-metadata title=\"a b\""_s};
}

void TstCommandLine::split_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QStringList>("args");
    // An empty piece yields no arguments rather than one empty argument.
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("blanks") << u"  -b:v   2000k "_s << QStringList{u"-b:v"_s, u"2000k"_s};
    QTest::newRow("quotes group") << u"-vf \"crop=1:2, scale=3:4\" -an"_s
                                  << QStringList{u"-vf"_s, u"crop=1:2, scale=3:4"_s, u"-an"_s};
    // Quotes are removed and the text around them joins into one word, blank included.
    QTest::newRow("quotes inside a word") << u"a\"b c\"d"_s << QStringList{u"ab cd"_s};
    // Empty quotes yield an empty argument, whereas blanks alone yield none.
    QTest::newRow("empty quotes are an argument") << u"-x \"\""_s << QStringList{u"-x"_s, QString()};
    // Shell characters are kept as literal text; nothing is expanded or treated as a separator.
    QTest::newRow("shell characters stay text") << u"$HOME `x` ;rm"_s << QStringList{u"$HOME"_s, u"`x`"_s, u";rm"_s};
}

void TstCommandLine::split()
{
    QFETCH(QString, piece);
    QFETCH(QStringList, args);
    QCOMPARE(SplitParams(piece), args);
}

void TstCommandLine::conversion_data()
{
    QTest::addColumn<bool>("preset");
    QTest::addColumn<int>("passNo");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QStringList>("middleArgs");
    QTest::newRow("one pass") << false << 0 << u"-vf scale=640:480 -metadata"_s << QStringList{};
    // The preset and the pass number sit between AdvParams and AddParams, and when both are
    // present the preset comes first.
    QTest::newRow("preset") << true << 0 << u"-vf scale=640:480 -preset:v faster -metadata"_s
                            << QStringList{u"-preset:v"_s, u"faster"_s};
    QTest::newRow("pass 1") << false << 1 << u"-vf scale=640:480 -pass 1 -metadata"_s
                            << QStringList{u"-pass"_s, u"1"_s};
    QTest::newRow("pass 2 with preset") << true << 2 << u"-vf scale=640:480 -preset:v faster -pass 2 -metadata"_s
                                        << QStringList{u"-preset:v"_s, u"faster"_s, u"-pass"_s, u"2"_s};
}

void TstCommandLine::conversion()
{
    QFETCH(bool, preset);
    QFETCH(int, passNo);
    QFETCH(QString, middle);
    QFETCH(QStringList, middleArgs);
    // The input name carries a single quote, double quotes, $, backticks, a semicolon and
    // non-ASCII text, which it must keep intact in Args.
    const QString in = u"/v/it's \"odd\" $x `y`;z ż.mp4"_s;
    const QString out = u"/o/a b.avi"_s;
    const TCommandRun r = BuildConversionCommand(samplePieces(), in, out, preset, passNo);
    // Params wraps the names in double quotes and splices the middle column before the rest of
    // AddParams; this is display text only.
    QCOMPARE(r.Params, u"-y -i \""_s + in + u"\" -c:v libxvid -b:v 2000k -r 25.000 -c:a libmp3lame -b:a 128k "_s +
                           middle + u" title=\"a b\" \"/o/a b.avi\""_s);
    QStringList args{u"-y"_s,         u"-i"_s,    in,        u"-c:v"_s,   u"libxvid"_s,
                     u"-b:v"_s,       u"2000k"_s, u"-r"_s,   u"25.000"_s, u"-c:a"_s,
                     u"libmp3lame"_s, u"-b:a"_s,  u"128k"_s, u"-vf"_s,    u"scale=640:480"_s};
    args += middleArgs;
    // The quotes around "a b" are removed by splitting, so the argument is title=a b.
    args << u"-metadata"_s << u"title=a b"_s << out;
    QCOMPARE(r.Args, args);

    // Empty pieces keep their blanks in the text and add no argument. A name that does not start at the
    // root can be neither an option nor a protocol for the tool.
    const TCommandRun e = BuildConversionCommand({}, u"-i"_s, u"http:o.avi"_s, false, 0);
    QCOMPARE(e.Params, u"-y -i \"-i\"       \"http:o.avi\""_s);
    // Both names are only relative, so in Args each gets a file: prefix while Params shows them as
    // given.
    QCOMPARE(e.Args, (QStringList{u"-y"_s, u"-i"_s, u"file:-i"_s, u"file:http:o.avi"_s}));
}

void TstCommandLine::batLines()
{
    // The tool path is set once, in quotes, into the ffmpeg variable.
    QStringList lines = BatHeaderLines(u"/usr/bin/ffmpeg"_s);
    lines += BatPieceLines(samplePieces());
    // The per-file section opens with a rem banner carrying the file number and then sets VParams
    // and AParams for that file.
    lines += BatFileHeaderLines(samplePieces(), 3);
    lines << BatCommandLine(u"/i/a.mp4"_s, u"/o/a.avi"_s, false, 0);
    lines << BatCommandLine(u"/i/a.mp4"_s, u"/o/a.avi"_s, true, 0);
    lines << BatCommandLine(u"/i/a.mp4"_s, u"/o/a.avi"_s, false, 1);
    // Each command refers to the variables; the preset and the pass are inserted after %AdvParams%
    // and before %AddParams%, with the preset first.
    lines << BatCommandLine(u"/i/a.mp4"_s, u"/o/a.avi"_s, true, 2);
    lines += BatFooterLines();
    const QStringList expected{
        u"@echo off"_s,
        u"set ffmpeg=\"/usr/bin/ffmpeg\""_s,
        u"set VCodec=-c:v libxvid"_s,
        u"set ACodec=-c:a libmp3lame"_s,
        u"set AdvParams=-vf scale=640:480"_s,
        u"set AddParams=-metadata title=\"a b\""_s,
        u""_s,
        u"rem ///////////////////////////////// file 3 /////////////////////////////////"_s,
        u"set VParams=-b:v 2000k -r 25.000"_s,
        u"set AParams=-b:a 128k"_s,
        u"%ffmpeg% -y -i \"/i/a.mp4\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% %AddParams% \"/o/a.avi\""_s,
        u"%ffmpeg% -y -i \"/i/a.mp4\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% -preset:v faster %AddParams% \"/o/a.avi\""_s,
        u"%ffmpeg% -y -i \"/i/a.mp4\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% -pass 1 %AddParams% \"/o/a.avi\""_s,
        u"%ffmpeg% -y -i \"/i/a.mp4\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% -preset:v faster -pass 2 %AddParams% \"/o/a.avi\""_s,
        u""_s,
        u"pause"_s,
    };
    QCOMPARE(lines, expected);
    // Every line, including the last, ends in CRLF, and the text is encoded as UTF-8.
    const QByteArray bytes = BatFileBytes({u"@echo off"_s, u"rem ż"_s});
    QCOMPARE(bytes, u"@echo off\r\nrem ż\r\n"_s.toUtf8());
}

void TstCommandLine::windowText_data()
{
    QTest::addColumn<TCommandPieces>("pieces");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("preset");
    QTest::addColumn<bool>("twoPass");
    QTest::addColumn<QString>("text");

    const TCommandPieces xvid{u"-c:v libxvid"_s, u"-b:v 2000k"_s, u"-c:a libmp3lame"_s,
                              u"-b:a 128k"_s,    QString(),       QString()};
    // With no input the placeholders <input_file> and <output_file> stand in for the names.
    QTest::newRow("no file, one pass")
        << xvid << QString() << false << false
        << u"-y -i <input_file> -c:v libxvid -b:v 2000k -c:a libmp3lame -b:a 128k <output_file>"_s;
    // These rows fix the exact blanks the text keeps around empty pieces and inserted options.
    QTest::newRow("preset, empty pieces")
        << xvid << QString() << true << false
        << u"-y -i <input_file> -c:v libxvid -b:v 2000k -c:a libmp3lame -b:a 128k  -preset:v faster <output_file>"_s;
    QTest::newRow("preset leaves two blanks before the output")
        << TCommandPieces{u"-c:v libx264"_s, u"-b:v 1k"_s, u"-c:a aac"_s, u"-b:a 1k"_s, u"-vf hflip"_s, u"-an"_s}
        << QString() << true << false
        << u"-y -i <input_file> -c:v libx264 -b:v 1k -c:a aac -b:a 1k -vf hflip -preset:v faster -an  <output_file>"_s;
    // Two passes give two commands separated by a blank line, and a given input is shown in double
    // quotes.
    QTest::newRow("two passes with a file")
        << xvid << u"/v/a b.mp4"_s << false << true
        << u"-y -i \"/v/a b.mp4\" -c:v libxvid -b:v 2000k -c:a libmp3lame -b:a 128k  -pass 1  <output_file>\n\n"
           "-y -i \"/v/a b.mp4\" -c:v libxvid -b:v 2000k -c:a libmp3lame -b:a 128k  -pass 2  <output_file>"_s;
    // In the window text the preset follows -pass, unlike the conversion command and the batch
    // lines, where -preset:v comes first.
    QTest::newRow("two passes with preset")
        << xvid << QString() << true << true
        << u"-y -i <input_file> -c:v libxvid -b:v 2000k -c:a libmp3lame -b:a 128k  -pass 1  -preset:v faster  "
           u"<output_file>\n\n"
           "-y -i <input_file> -c:v libxvid -b:v 2000k -c:a libmp3lame -b:a 128k  -pass 2  -preset:v faster  <output_file>"_s;
    // A rejected video bitrate leaves VParams empty: runs of three blanks collapse in one pass.
    QTest::newRow("missing pieces") << TCommandPieces{u"-c:v libxvid"_s, QString(), QString(),
                                                      QString(),         QString(), QString()}
                                    << QString() << false << false
                                    << u"-y -i <input_file> -c:v libxvid  <output_file>"_s;
}

void TstCommandLine::windowText()
{
    QFETCH(TCommandPieces, pieces);
    QFETCH(QString, input);
    QFETCH(bool, preset);
    QFETCH(bool, twoPass);
    QFETCH(QString, text);
    QCOMPARE(CommandLineText(pieces, input, preset, twoPass), text);
}

// The script must hand every file name to the tool unchanged: run it with a stand-in "ffmpeg" that prints
// its arguments, one per line.
void TstCommandLine::shellScriptKeepsNamesIntact()
{
    QTemporaryDir dir;
    // The printer's name contains a blank, so the script must quote the tool path as well as the
    // file names.
    const QString printer = dir.filePath(u"print args"_s);
    {
        QFile f(printer);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Prints each argument on its own line, so the output can be split back into the list.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
        f.close();
        // Adds the owner's execute bit so the script can run the printer directly.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // The input holds a command substitution that would create a file named pwned in the working
    // directory if the shell expanded it, and the output name holds $HOME.
    const QString in = u"/v/it's \"odd\" $(touch pwned) `x` ;y & ż.mp4"_s;
    const TCommandRun r = BuildConversionCommand(samplePieces(), in, u"/o/$HOME.avi"_s, false, 0);
    QStringList lines = ShellHeaderLines(printer);
    lines << ShellCommandLine(r.Args);
    const QString script = dir.filePath(u"run.sh"_s);
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ShellScriptBytes(lines));
    f.close();

    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    sh.start(u"/bin/sh"_s, {script});
    QVERIFY(sh.waitForFinished());
    QCOMPARE(sh.exitCode(), 0);
    // No name contains a newline, so splitting on newlines and skipping empty parts recovers the
    // arguments.
    const QStringList got = QString::fromUtf8(sh.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Each argument the shell passed must equal the matching element of Args, character for
    // character.
    QCOMPARE(got, r.Args);
    QVERIFY(!QFile::exists(dir.filePath(u"pwned"_s)));
}

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
