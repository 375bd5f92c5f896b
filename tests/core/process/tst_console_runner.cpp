#include "core/process/console_runner.h"
#include "support/test_media.h"

#include <QCoreApplication>
#include <QDir>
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
    void runAndWait();
    void runAndWaitEndsWhileTheApplicationCloses();

private:
    QString m_helper;
};

namespace {
bool processAlive(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(u"/proc/%1/exe"_s.arg(pid));
}
} // namespace

void TestConsoleRunner::initTestCase()
{
    m_helper = testsupport::helperProgram(u"console_child"_s);
    QVERIFY2(QFileInfo(m_helper).isExecutable(), qPrintable(m_helper));
}

void TestConsoleRunner::output_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<quint32>("exitCode");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("silent child") << QStringList{u"print"_s, u""_s} << 0u << QStringList{u""_s};
    QTest::newRow("two lines and a code")
        << QStringList{u"print"_s, u"one\\r\\ntwo\\r\\n"_s, u"7"_s} << 7u << QStringList{u"one"_s, u"two"_s, u""_s};
    QTest::newRow("progress replaced at the end")
        << QStringList{u"print"_s, u"head\\r\\nframe=1\\rframe=2\\r"_s} << 0u << QStringList{u"head"_s, u""_s};
    QTest::newRow("line feeds alone") << QStringList{u"print"_s, u"one\\ntwo\\n"_s} << 0u
                                      << QStringList{u"one"_s, u"two"_s, u""_s};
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
    const QList<QPair<QString, bool>> expected{{u"a"_s, true}, {u"b"_s, true}, {u"c"_s, false}, {u""_s, true}};
    QCOMPARE(pieces, expected);
}

void TestConsoleRunner::argumentsReachTheChildUnchanged()
{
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
    QTRY_VERIFY(runner.processId() > 0);
    const qint64 pid = runner.processId();
    QVERIFY(finished.wait(20000));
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
    QCOMPARE(finished.first().first().value<quint32>(), 3u);
    const qint64 grandchild = runner.output().value(0).toLongLong();
    QVERIFY(processAlive(grandchild));
    ::kill(pid_t(grandchild), SIGKILL);
}

void TestConsoleRunner::terminateApp()
{
    QVERIFY(!TerminateApp(m_helper)); // no child of ours runs it
    ConsoleRunner runner;
    QSignalSpy finished(&runner, &ConsoleRunner::finished);
    runner.start(m_helper, {u"sleep"_s, u"60"_s});
    QTRY_VERIFY(runner.processId() > 0);
    QVERIFY(!TerminateApp(u"/bin/sh"_s)); // another image is not touched
    QVERIFY(runner.isRunning());
    QVERIFY(TerminateApp(m_helper));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().value<quint32>(), quint32(128 + SIGKILL));
}

void TestConsoleRunner::runAndWaitEndsWhileTheApplicationCloses()
{
    // Once the application object is gone no event reaches a worker thread; a run that waited for
    // events there would spin for ever and the program would never end.
    QProcess program;
    program.start(testsupport::helperProgram(u"run_at_exit"_s), {m_helper});
    QVERIFY(program.waitForStarted(10000));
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
