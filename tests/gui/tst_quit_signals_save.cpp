// The desktop program ended by the signals of a session's end or of GNU timeout, which signals the program
// and then its whole process group: the second signal must not cut the save of the settings short.
#include "core/ini/ini_file.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// True once the process catches SIGTERM: its handlers are in place (/proc/PID/status, SigCgt).
bool catchesSigterm(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}
} // namespace

class TestQuitSignalsSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settingsWholeAfterTwoSignals_data();
    void settingsWholeAfterTwoSignals();
};

void TestQuitSignalsSave::settingsWholeAfterTwoSignals_data()
{
    QTest::addColumn<int>("gapMs"); // between the signal to the program and the one to its group
    QTest::addColumn<int>("runs");
    QTest::newRow("at once") << 0 << 20;
    QTest::newRow("1 ms apart") << 1 << 15;
    QTest::newRow("20 ms apart") << 20 << 15;
}

void TestQuitSignalsSave::settingsWholeAfterTwoSignals()
{
    QFETCH(int, gapMs);
    QFETCH(int, runs);
    // A folder of its own makes the program portable: its settings file is written beside it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"halvex"_s);
    QVERIFY(QFile::copy(QStringLiteral(HALVEX_PROGRAM), program));
    const QString ini = dir.filePath(u"halvex.ini"_s);
    int whole = 0;
    QStringList failures;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(ini);
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its own process group, as under timeout, so that the group's signal reaches nobody else.
        p.setChildProcessModifier([] { ::setpgid(0, 0); });
        p.start(program, {});
        QVERIFY(p.waitForStarted());
        const qint64 pid = p.processId();
        QTRY_VERIFY_WITH_TIMEOUT(catchesSigterm(pid), 60000);
        ::kill(pid_t(pid), SIGTERM);
        if (gapMs > 0)
            QTest::qSleep(gapMs);
        ::kill(-pid_t(pid), SIGTERM);
        QVERIFY(p.waitForFinished(60000));
        const IniFile settings(ini);
        if (settings.valueExists(u"MAIN"_s, u"Width"_s) && settings.valueExists(u"BATCH"_s, u"AnalysisTimeout"_s))
            ++whole;
        else
            failures << u"run %1: %2"_s.arg(run + 1).arg(QFile::exists(ini) ? u"cut short"_s : u"missing"_s);
    }
    QVERIFY2(whole == runs, qPrintable(failures.join(u", "_s)));
}

QTEST_GUILESS_MAIN(TestQuitSignalsSave)
#include "tst_quit_signals_save.moc"
