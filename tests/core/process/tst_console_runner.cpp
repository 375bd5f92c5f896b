/*
 * Runs the helper program console_child under ConsoleRunner, with the helper's first argument
 * choosing its behaviour, and checks what reaches the caller: the lines in output(), the
 * consoleText pieces, the exit code in finished, or failedToStart. The runner takes one child at a
 * time. Stopping goes through requestStop, which may emit forceTerminating, and TerminateApp kills
 * the children that run a given program. runConsoleAndWait is the blocking form; it returns a
 * ConsoleRunResult with started, error, exitCode and output. The liveness checks read /proc and
 * use POSIX signals, and killed children report 128 plus the signal number.
 */
#include "core/process/console_runner.h"
#include "support/test_media.h"
#include "support/test_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestConsoleRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void output_data();
    void output();
    void piecesReachListeners();
    void argumentsReachTheChildUnchanged();
    void workingDirectory();
    void consoleInput();
    void oneChildAtATime();
    void programThatCannotStart();
    void childThatOutlivesItsOutputGives259();
    void grandchildHoldingTheOutputDoesNotBlock();
    void terminateApp();
    void stopEndsASilentChild_data();
    void stopEndsASilentChild();
    void childDiesWithItsParent_data();
    void childDiesWithItsParent();
    void runAndWait();
    void runAndWaitEndsWhileTheApplicationCloses();

private:
    QString m_helper;
};

namespace {
// A process counts as alive while its /proc entry still has an exe link; a pid of zero or below
// never does.
bool processAlive(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(u"/proc/%1/exe"_s.arg(pid));
}

} // namespace

void TestConsoleRunner::initTestCase()
{
    // Every test depends on this helper, so a missing or non-executable file stops the run here
    // with the path in the message.
    m_helper = testsupport::helperProgram(u"console_child"_s);
    QVERIFY2(QFileInfo(m_helper).isExecutable(), qPrintable(m_helper));
}

void TestConsoleRunner::output_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<quint32>("exitCode");
    QTest::addColumn<QStringList>("lines");

    // The arguments hold backslash escapes as text, not control bytes; the expected lines show the
    // child prints them as CR and LF. Every run ends with an empty line from the final hand-over,
    // even when nothing was printed.
    QTest::newRow("silent child") << QStringList{u"print"_s, u""_s} << 0u << QStringList{u""_s};
    QTest::newRow("two lines and a code")
        << QStringList{u"print"_s, u"one\\r\\ntwo\\r\\n"_s, u"7"_s} << 7u << QStringList{u"one"_s, u"two"_s, u""_s};
    QTest::newRow("progress replaced at the end")
        << QStringList{u"print"_s, u"head\\r\\nframe=1\\rframe=2\\r"_s} << 0u << QStringList{u"head"_s, u""_s};
    // Lone LFs end lines here, unlike in the splitter's default mode, so the runner's splitting
    // treats a lone LF as a line end.
    QTest::newRow("line feeds alone") << QStringList{u"print"_s, u"one\\ntwo\\n"_s} << 0u
                                      << QStringList{u"one"_s, u"two"_s, u""_s};
    // Text the child writes to its error channel lands in the same output list.
    QTest::newRow("error channel merged")
        << QStringList{u"stderr"_s, u"oops\\r\\n"_s} << 0u << QStringList{u"oops"_s, u""_s};
}

void TestConsoleRunner::output()
{
    QFETCH(QStringList, args);
    QFETCH(quint32, exitCode);
    QFETCH(QStringList, lines);
    ConsoleRunner runner;
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    QVERIFY(runner.start(m_helper, args));
    QVERIFY(runner.isRunning());
    QVERIFY(finished.wait(10000));
    // finished carries the exit code as its first argument, read back as quint32.
    QCOMPARE(finished.first().first().value<quint32>(), exitCode);
    QCOMPARE(runner.output(), lines);
    QVERIFY(!runner.isRunning());
}

void TestConsoleRunner::piecesReachListeners()
{
    ConsoleRunner runner;
    QList<QPair<QString, bool>> pieces;
    connect(&runner, &ConsoleRunner::consoleText, this, [&](const QString &text, bool newEntry) {
        pieces.append({text, newEntry});
    });
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    runner.start(m_helper, {u"print"_s, u"a\\r\\nb\\rc\\r\\n"_s});
    QVERIFY(finished.wait(10000));
    // For a\r\nb\rc\r\n: a and b each start a new entry, b is handed over at its CR, c then
    // replaces it, and the final hand-over adds an empty entry.
    const QList<QPair<QString, bool>> expected{{u"a"_s, true}, {u"b"_s, true}, {u"c"_s, false}, {u""_s, true}};
    QCOMPARE(pieces, expected);
}

void TestConsoleRunner::argumentsReachTheChildUnchanged()
{
    // Spaces, a quote, shell syntax, non-ASCII letters and an empty argument have to come back as
    // one line each, exactly as given.
    const QStringList tricky{u"a b"_s, u"x\"y"_s, u"$HOME;`ls`"_s, u"Zoë & 映画.mp4"_s, u""_s};
    const ConsoleRunResult r = runConsoleAndWait(m_helper, QStringList{u"args"_s} + tricky);
    QVERIFY(r.started);
    QCOMPARE(r.output, tricky + QStringList{u""_s});
}

void TestConsoleRunner::workingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ConsoleRunResult r = runConsoleAndWait(m_helper, {u"pwd"_s}, dir.path());
    // Canonical paths are compared so that a symbolic link in the temporary folder's path cannot
    // cause a mismatch.
    QCOMPARE(QFileInfo(r.output.value(0)).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    // No folder given: the program's own folder.
    r = runConsoleAndWait(m_helper, {u"pwd"_s});
    QCOMPARE(QFileInfo(r.output.value(0)).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
}

void TestConsoleRunner::consoleInput()
{
    ConsoleRunner runner;
    QVERIFY(!runner.SendConsoleInput(u"q"_s)); // nothing runs yet
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    runner.start(m_helper, {u"echo"_s});
    // At most three characters go out, with no line end.
    QVERIFY(runner.SendConsoleInput(u"abcdq"_s));
    QVERIFY(runner.SendConsoleInput(u"q"_s));
    QVERIFY(finished.wait(10000));
    QCOMPARE(runner.output().value(0), u"<abcq>"_s);
    QVERIFY(!runner.SendConsoleInput(u"q"_s)); // ended
}

void TestConsoleRunner::oneChildAtATime()
{
    ConsoleRunner runner;
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    QVERIFY(runner.start(m_helper, {u"echo"_s}));
    // A second start while a child runs is refused. After the child ends a new start works, and
    // output() then holds only the new run's lines.
    QVERIFY(!runner.start(m_helper, {u"print"_s, u"x"_s}));
    runner.SendConsoleInput(u"q"_s);
    QVERIFY(finished.wait(10000));
    QVERIFY(runner.start(m_helper, {u"print"_s, u"x"_s}));
    QVERIFY(finished.wait(10000));
    QCOMPARE(runner.output(), QStringList{u"x"_s});
}

void TestConsoleRunner::programThatCannotStart()
{
    ConsoleRunner runner;
    QSignalSpy failed(&runner, &ConsoleRunner::failedToStart);
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    runner.start(u"/nonexistent/tool"_s, {});
    // failedToStart can already have been emitted inside start(), so the count is checked before
    // waiting. finished must never follow a failed start.
    QVERIFY(failed.count() == 1 || failed.wait(10000));
    QVERIFY(!failed.first().first().toString().isEmpty());
    QCOMPARE(finished.count(), 0);
    QVERIFY(!runner.isRunning());

    const ConsoleRunResult r = runConsoleAndWait(u"/nonexistent/tool"_s, {});
    QVERIFY(!r.started);
    QVERIFY(!r.error.isEmpty());
}

void TestConsoleRunner::childThatOutlivesItsOutputGives259()
{
    ConsoleRunner runner;
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    runner.start(m_helper, {u"linger"_s, u"60"_s});
    // The pid is read once the child runs, because the test needs it after finished to see the
    // process go.
    QTRY_VERIFY(runner.processId() > 0);
    const qint64 pid = runner.processId();
    QVERIFY(finished.wait(20000));
    // The child outlives its output. finished then reports StillActiveExitCode rather than waiting
    // for the real code, yet the process has to disappear within ten seconds.
    QCOMPARE(finished.first().first().value<quint32>(), ConsoleRunner::StillActiveExitCode);
    QCOMPARE(runner.output(), (QStringList{u"bye"_s, u""_s}));
    // Not waited for, but not left behind either.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
}

void TestConsoleRunner::grandchildHoldingTheOutputDoesNotBlock()
{
    ConsoleRunner runner;
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    runner.start(m_helper, {u"spawn"_s, u"60"_s});
    QVERIFY(finished.wait(20000));
    // The grandchild keeps the output open after the child exits with 3, and finished still has to
    // arrive with that code. The grandchild's pid is the first output line, and the test kills
    // that process itself because it is expected to be alive.
    QCOMPARE(finished.first().first().value<quint32>(), 3u);
    const qint64 grandchild = runner.output().value(0).toLongLong();
    QVERIFY(processAlive(grandchild));
    ::kill(pid_t(grandchild), SIGKILL);
}

void TestConsoleRunner::terminateApp()
{
    // TerminateApp matches only children of this process by program image, so it returns false
    // until one runs and leaves other images alone.
    QVERIFY(!TerminateApp(m_helper)); // no child of ours runs it
    ConsoleRunner runner;
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    runner.start(m_helper, {u"sleep"_s, u"60"_s});
    QTRY_VERIFY(runner.processId() > 0);
    QVERIFY(!TerminateApp(u"/bin/sh"_s)); // another image is not touched
    QVERIFY(runner.isRunning());
    QVERIFY(TerminateApp(m_helper));
    QVERIFY(finished.wait(10000));
    // The child is ended with SIGKILL, so its exit code is 128 plus that signal number.
    QCOMPARE(finished.first().first().value<quint32>(), quint32(128 + SIGKILL));
}

void TestConsoleRunner::stopEndsASilentChild_data()
{
    QTest::addColumn<QString>("quitAt"); // the "q" at which the child ends; 0: it never reads its input
    QTest::addColumn<bool>("killed");
    QTest::newRow("ignores its input") << u"0"_s << true;
    QTest::newRow("ignores the first q") << u"2"_s << false;
    QTest::newRow("ends at the first q") << u"1"_s << false;
}

// A child that prints nothing must still end: the kill does not wait for a line of output.
void TestConsoleRunner::stopEndsASilentChild()
{
    QFETCH(QString, quitAt);
    QFETCH(bool, killed);
    ConsoleRunner runner;
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    QSignalSpy forcing(&runner, &ConsoleRunner::forceTerminating);
    // requestStop returns false when no child runs and again on a second request for the same
    // child.
    QVERIFY(!runner.requestStop()); // nothing runs yet
    runner.start(m_helper, {u"quiet"_s, quitAt});
    QTRY_VERIFY(runner.processId() > 0);
    QVERIFY(runner.requestStop(200));
    QVERIFY(!runner.requestStop(200)); // asked once
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    // Only the child that never reads its input is killed. The row that ignores the first q still
    // exits with 0 even though forceTerminating is emitted once, and only the row that ends at the
    // first q sees no forcing.
    QCOMPARE(finished.first().first().value<quint32>(), killed ? quint32(128 + SIGKILL) : 0u);
    QCOMPARE(forcing.count(), quitAt == u"1"_s ? 0 : 1);
}

void TestConsoleRunner::childDiesWithItsParent_data()
{
    QTest::addColumn<QString>("startedBy");
    QTest::newRow("the main thread") << u"main"_s;
    QTest::newRow("a worker thread") << u"worker"_s;
}

void TestConsoleRunner::childDiesWithItsParent()
{
    QFETCH(QString, startedBy);
    QProcess host;
    // runner_host starts the child from its main thread or from a worker thread and prints the
    // child's pid. SIGKILL gives the host no chance to run any cleanup, so the child has to end on
    // its own within 20 seconds.
    host.start(testsupport::helperProgram(u"runner_host"_s), {startedBy, m_helper, u"pid"_s, u"120"_s});
    QVERIFY(host.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(host.canReadLine(), 30000);
    const qint64 child = host.readLine().trimmed().toLongLong();
    QVERIFY(processAlive(child));
    ::kill(pid_t(host.processId()), SIGKILL);
    QVERIFY(host.waitForFinished(10000));
    const bool ended = QTest::qWaitFor([&] { return testsupport::processEnded(child); }, 20000);
    if (!ended)
        ::kill(pid_t(child), SIGKILL); // not left behind by a failing test
    QVERIFY(ended);
}

void TestConsoleRunner::runAndWaitEndsWhileTheApplicationCloses()
{
    // Once the application object is gone no event reaches a worker thread; a run that waited for
    // events there would spin for ever and the program would never end.
    QProcess program;
    program.start(testsupport::helperProgram(u"run_at_exit"_s), {m_helper});
    QVERIFY(program.waitForStarted(10000));
    // The program has 60 seconds to end with code 0; a hang is killed so that the test run itself
    // still ends.
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    QVERIFY2(ended, "the program did not end while a worker thread ran a console program");
    QCOMPARE(program.exitCode(), 0);
}

void TestConsoleRunner::runAndWait()
{
    QStringList seen;
    const ConsoleRunResult r = runConsoleAndWait(m_helper, {u"print"_s, u"x\\r\\ny"_s, u"4"_s}, {},
                                                 [&](const QString &text, bool) { seen.append(text); });
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, 4u);
    QCOMPARE(r.output, (QStringList{u"x"_s, u"y"_s}));
    QCOMPARE(seen, (QStringList{u"x"_s, u"y"_s}));
}

QTEST_GUILESS_MAIN(TestConsoleRunner)
#include "tst_console_runner.moc"
