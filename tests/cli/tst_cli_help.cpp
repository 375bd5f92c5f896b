/*
 * Runs the command-line program, and for --version also the window program, as child processes and
 * checks their exit codes and output. version compares the exact version line of both programs.
 * commandHelp is data-driven, and part of its rows come from the "help" overview itself, so every
 * command listed there is checked for its own usage text. The remaining rows cover --help after a
 * command, the info page, and the two kinds of failure that exit with 2.
 */
#include "support/program_run.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCliHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void version();
    void commandHelp_data();
    void commandHelp();
};

namespace {
// Runs the command-line program with these arguments and returns its exit code and both outputs.
testsupport::ProgramRun cli(const QStringList &args)
{
    return testsupport::runProgram(QStringLiteral(HALVEX_CLI), args);
}
} // namespace

void TestCliHelp::version()
{
    const testsupport::ProgramRun r = cli({u"--version"_s});
    QCOMPARE(r.code, 0);
    // An exact comparison, so nothing may follow the version but one line break.
    QCOMPARE(r.out, u"halvex-cli " HALVEX_VERSION "\n"_s);
    // The window program answers without a display.
    QProcess gui;
    // With the display variables removed, the window program must print its version and exit 0
    // before it needs a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    gui.setProcessEnvironment(env);
    gui.start(QStringLiteral(HALVEX_PROGRAM), {u"--version"_s});
    QVERIFY(gui.waitForFinished(60000));
    QCOMPARE(gui.exitCode(), 0);
    QCOMPARE(gui.readAllStandardOutput(), QByteArray("halvex " HALVEX_VERSION "\n"));
}

void TestCliHelp::commandHelp_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected"); // on standard output, or on standard error for a failure
    // Every command that the overview lists has its own help.
    const testsupport::ProgramRun overview = cli({u"help"_s});
    // A command's line has exactly two leading blanks and then the name; a third blank marks a
    // description's line. Example: "  convert  ..." gives "convert".
    for (const QString &line : overview.out.split(u'\n')) {
        if (!line.startsWith(u"  "_s) || line.at(2).isSpace())
            continue; // not a command's line, or its description's
        const QString command = line.trimmed().section(u' ', 0, 0);
        QTest::addRow("help %s", qPrintable(command))
            << QStringList{u"help"_s, command} << 0 << u"Usage: halvex-cli "_s + command;
    }
    QTest::newRow("COMMAND --help, no work started")
        << QStringList{u"convert"_s, u"--help"_s} << 0 << u"--exists rename|overwrite|skip"_s;
    QTest::newRow("info --json explained") << QStringList{u"help"_s, u"info"_s} << 0 << u"--json"_s;
    // Failures are checked on standard error with exit code 2.
    QTest::newRow("unknown command") << QStringList{u"help"_s, u"frobnicate"_s} << 2
                                     << u"unknown command \"frobnicate\""_s;
    QTest::newRow("two commands") << QStringList{u"help"_s, u"info"_s, u"bat"_s} << 2 << u"Usage:"_s;
}

void TestCliHelp::commandHelp()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, expected);
    const testsupport::ProgramRun r = cli(args);
    QCOMPARE(r.code, code);
    // The expected text is looked up on standard output for success and on standard error
    // otherwise; a mismatch prints both outputs.
    const QString &where = code == 0 ? r.out : r.err;
    QVERIFY2(where.contains(expected), qPrintable(r.out + r.err));
}

QTEST_GUILESS_MAIN(TestCliHelp)
#include "tst_cli_help.moc"
