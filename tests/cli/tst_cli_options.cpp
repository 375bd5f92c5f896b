// The option table of each command against what parses, what help says, the manual page and the bash
// completion: an option named in one of them and missing from another fails here.
#include "cli/cli_options.h"
#include "support/program_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// Each slot is a separate QtTest case: the first three compare the CliOptions tables with the
// built program's help, the manual page and the completion script, and the last three check
// SplitCliArgs and WrapText on fixed inputs.
class TstCliOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpNamesTheTable();
    void manualPageNamesTheTables();
    void completionNamesTheTable();
    void split_data();
    void split();
    void wrap();
};

namespace {
// Only the names are collected, so a change to a table's value placeholder or description does not
// affect these comparisons. A name listed twice in a table collapses in the set and goes
// unnoticed.
QSet<QString> tableNames(const QString &command)
{
    QSet<QString> names;
    for (const TCliOption &o : CliOptions(command))
        names << o.Name;
    return names;
}

// The path is relative to the source tree given by HALVEX_SOURCE_DIR at build time. A file that
// cannot be opened yields an empty string, which each caller fails on with QVERIFY.
QString readSource(const QString &relative)
{
    QFile f(QStringLiteral(HALVEX_SOURCE_DIR) + u'/' + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The troff escape is turned into a plain dash first, because the page spells options as
// "\-\-jobs" and the pattern looks for two plain dashes.
QSet<QString> optionsIn(const QString &text)
{
    QSet<QString> names;
    // troff writes a dash as "\-".
    const QString plain = QString(text).replace(u"\\-"_s, u"-"_s);
    // The lookbehind rejects a match preceded by a word character or dash, so "a--b" and "---x"
    // give nothing. The name needs at least two characters and must start and end with a letter,
    // so "--x" is never found and "--ab-" yields "--ab".
    static const QRegularExpression option(u"(?<![\\w-])--([a-z][a-z-]*[a-z])"_s);
    auto it = option.globalMatch(plain);
    while (it.hasNext())
        names << u"--"_s + it.next().captured(1);
    return names;
}
} // namespace

// The options listed in "help COMMAND" are those of the table, and every one of them parses.
void TstCliOptions::helpNamesTheTable()
{
    // The built program runs once per command, and a non-zero exit fails the case before any
    // listing is compared.
    for (const QString &command : CliOptionCommands()) {
        const testsupport::ProgramRun r = testsupport::runProgram(QStringLiteral(HALVEX_CLI), {u"help"_s, command});
        QCOMPARE(r.code, 0);
        QSet<QString> listed;
        for (const QString &line : r.out.split(u'\n')) {
            // Only lines that begin with exactly two spaces and "--" count as entries, so wrapped
            // continuation lines, which are indented further, are not taken. The first
            // blank-separated word is kept: "  --jobs N  ..." gives "--jobs".
            if (line.startsWith(u"  --"_s))
                listed << line.trimmed().section(u' ', 0, 0);
            // The width check covers every output line, headings and continuations included, not
            // only the option entries.
            QVERIFY2(line.size() <= 80, qPrintable(command + u": "_s + line)); // piped: 80 columns
        }
        // This is a set comparison, so the order in help and repeats do not matter, only which
        // names appear.
        QCOMPARE(listed, tableNames(command));
    }
}

// Every option the manual page names is in some command's table, and every table's option is in it.
void TstCliOptions::manualPageNamesTheTables()
{
    const QString page = readSource(u"doc/halvex-cli.1"_s);
    QVERIFY(!page.isEmpty());
    QSet<QString> all;
    // The page may describe an option once for several commands, so its names are checked against
    // the union of all tables rather than command by command.
    for (const QString &command : CliOptionCommands())
        all += tableNames(command);
    QSet<QString> named = optionsIn(page);
    named -= QSet<QString>{u"--help"_s, u"--version"_s}; // the program's own, not a command's
    QCOMPARE(named, all);
}

// The completion offers each command exactly the options of its table.
void TstCliOptions::completionNamesTheTable()
{
    const QString script = readSource(u"dist/bash-completion/halvex-cli"_s);
    QVERIFY(!script.isEmpty());
    // Matches a case label such as `convert) options="--jobs --quiet"` at the start of a line. A
    // command whose name holds digits or dashes would not match, and the loop below would then
    // report it as missing.
    static const QRegularExpression entry(u"^\\s*([a-z]+)\\) options=\"([^\"]*)\""_s,
                                          QRegularExpression::MultilineOption);
    QSet<QString> seen;
    auto it = entry.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString command = m.captured(1);
        QSet<QString> offered;
        for (const QString &word : m.captured(2).split(u' ', Qt::SkipEmptyParts))
            offered << word;
        // The tables hold no --help, so it is dropped before the comparison, as the manual page
        // test also does.
        offered.remove(u"--help"_s);
        QCOMPARE(offered, tableNames(command));
        seen << command;
    }
    // A command with an empty table needs no completion entry; every other command must have been
    // matched in the script.
    for (const QString &command : CliOptionCommands()) {
        if (!CliOptions(command).isEmpty())
            QVERIFY2(seen.contains(command), qPrintable(command));
    }
}

// The options column holds the expected parse as Name=Value pairs joined by a blank, where a flag
// shows an empty value. For a row that must fail, it holds the expected error text with "error: "
// in front.
void TstCliOptions::split_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("options"); // name=value, joined by blanks; or the error
    QTest::addColumn<QStringList>("files");
    QTest::newRow("value apart") << QStringList{u"--jobs"_s, u"2"_s, u"a.mp4"_s} << u"--jobs=2"_s
                                 << QStringList{u"a.mp4"_s};
    QTest::newRow("value joined") << QStringList{u"a.mp4"_s, u"--jobs=2"_s} << u"--jobs=2"_s << QStringList{u"a.mp4"_s};
    QTest::newRow("value holding =") << QStringList{u"--out=a=b"_s} << u"--out=a=b"_s << QStringList{};
    QTest::newRow("empty value") << QStringList{u"--profile="_s} << u"--profile="_s << QStringList{};
    QTest::newRow("flag") << QStringList{u"--quiet"_s, u"x"_s} << u"--quiet="_s << QStringList{u"x"_s};
    // "--" itself is dropped, and everything after it is a file even if it looks like an option.
    QTest::newRow("after --") << QStringList{u"--"_s, u"--quiet"_s} << QString() << QStringList{u"--quiet"_s};
    QTest::newRow("a lone dash is a file") << QStringList{u"-"_s} << QString() << QStringList{u"-"_s};
    QTest::newRow("unknown") << QStringList{u"--fast"_s} << u"error: unknown option --fast"_s << QStringList{};
    QTest::newRow("another command's") << QStringList{u"--quick"_s} << u"error: unknown option --quick"_s
                                       << QStringList{};
    QTest::newRow("value missing") << QStringList{u"--jobs"_s} << u"error: --jobs needs a value"_s << QStringList{};
    QTest::newRow("value to a flag") << QStringList{u"--quiet=1"_s} << u"error: --quiet takes no value"_s
                                     << QStringList{};
}

void TstCliOptions::split()
{
    QFETCH(QStringList, args);
    QFETCH(QString, options);
    QList<TCliArg> parsed;
    QStringList files;
    QString error;
    // Every row parses against the convert command's table. When parsing fails, only the error
    // text is checked and the files column is not compared.
    if (!SplitCliArgs(u"convert"_s, args, parsed, files, error)) {
        QCOMPARE(u"error: "_s + error, options);
        return;
    }
    QStringList shown;
    // std::as_const keeps the range loop from detaching the shared Qt list.
    for (const TCliArg &a : std::as_const(parsed))
        shown << a.Name + u'=' + a.Value;
    // A flag carries an empty Value, so "--quiet" shows here as "--quiet=".
    QCOMPARE(shown.join(u' '), options);
    QTEST(files, "files");
}

void TstCliOptions::wrap()
{
    // Hanging indent: continuation lines start at column 21, under the description, and no line
    // exceeds 42 columns. Adding "ffmpeg" to the first line would make it 45 wide, so it moves
    // down.
    const QString line = u"  --stall-seconds N  stop a file whose ffmpeg prints nothing for N seconds"_s;
    QCOMPARE(WrapText(line, 42), u"  --stall-seconds N  stop a file whose\n"
                                 u"                     ffmpeg prints nothing\n"
                                 u"                     for N seconds"_s);
    // Blank lines and lines already within the width come back unchanged.
    QCOMPARE(WrapText(u"short\n\nlines stay"_s, 40), u"short\n\nlines stay"_s);
    // A word longer than the width gets a line of its own and is never split; the 36-character
    // path stays whole at width 10.
    QCOMPARE(WrapText(u"a /a/very/long/path/that/cannot/break here"_s, 10),
             u"a\n/a/very/long/path/that/cannot/break\nhere"_s);
}

QTEST_GUILESS_MAIN(TstCliOptions)
#include "tst_cli_options.moc"
