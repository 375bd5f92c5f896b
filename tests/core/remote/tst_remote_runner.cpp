// The runner and the machine check against real machines: logins to an SSH server on 127.0.0.1 that
// the test starts, each with a home of its own, plus this machine.
#include "core/remote/machine_check.h"
#include "core/remote/remote_runner.h"
#include "support/ssh_server.h"
#include "support/test_media.h"
#include "support/test_system.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testsupport::SshServer;

namespace {

TSshLogin Login(const QString &text)
{
    TSshLogin l;
    QString error;
    if (!ParseSshLogin(text, l, &error))
        qWarning() << "login rejected:" << error;
    return l;
}

QStringList ConvertArgs(const QString &token = {})
{
    QStringList a{u"-nostdin"_s,     u"-nostats"_s, u"-progress"_s, u"pipe:1"_s, u"-y"_s, u"-i"_s,
                  RemoteInputMarker, u"-c:v"_s,     u"mpeg4"_s,     u"-c:a"_s,   u"mp2"_s};
    if (!token.isEmpty())
        a << u"-metadata"_s << u"comment="_s + token;
    a << RemoteOutputMarker;
    return a;
}

} // namespace

class TestRemoteRunner : public QObject
{
    Q_OBJECT
private:
    SshServer m_ssh;
    QTemporaryDir m_dir;
    QString m_ffmpeg;
    int m_jobNo = 0;

    TRemoteJob job(const QString &input, const QString &returnDir, const QStringList &args, double seconds = 1.0)
    {
        TRemoteJob j;
        j.Input = input;
        j.ReturnDir = returnDir;
        j.ReturnName = u".halvex-remote-t%1.avi"_s.arg(++m_jobNo);
        j.Commands = {args};
        j.DurationSec = seconds;
        return j;
    }
    TParallelSetup setup(const QStringList &logins, int retries = 1)
    {
        TParallelSetup s;
        for (const QString &l : logins)
            s.Logins << Login(l);
        s.LocalFFmpeg = m_ffmpeg;
        s.Retries = retries;
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *tool : {"parallel", "rsync", "ffmpeg"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(u"%1 is not installed (Debian: parallel, rsync, ffmpeg)"_s.arg(QLatin1String(tool))));
        }
        m_ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
        QString reason;
        if (!m_ssh.start(&reason))
            QSKIP(qPrintable(u"no SSH server for the test: "_s + reason));
        QVERIFY(m_dir.isValid());
    }

    void hostileNamesOnTwoMachinesAndHere()
    {
        // Names that a shell would split, expand or run; one input lies in the first machine's own home,
        // which is this machine's disk: parallel's clean-up there must not take the source.
        const QString in = m_dir.filePath(u"in \"we'ird\" $HOME `id`"_s);
        const QString out = m_dir.filePath(u"out $(touch PWNED) ;'"_s);
        QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
        const QStringList inputs{in + u"/it's \"a\" $(touch PWNED) `touch PWNED`;.mp4"_s,
                                 in + u"/new\nline -dash.mp4"_s, m_ssh.home(SshServer::First) + u"/-home clip.mp4"_s};
        QList<TRemoteJob> jobs;
        QList<qint64> sizes;
        for (const QString &f : inputs) {
            QVERIFY(testsupport::makeMedia(f));
            sizes << QFileInfo(f).size();
            jobs << job(f, out, ConvertArgs());
        }
        TRemoteRunner runner;
        QSignalSpy finished(&runner, &TRemoteRunner::finished);
        QSignalSpy jobDone(&runner, &TRemoteRunner::jobFinished);
        QSignalSpy progress(&runner, &TRemoteRunner::jobProgress);
        QVERIFY(runner.start(jobs, setup({u"1/"_s + m_ssh.login(SshServer::First),
                                          u"1/"_s + m_ssh.login(SshServer::Second), u"1/:"_s})));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 300000);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(jobDone.size(), 3);

        // One job on each machine: parallel fills every slot at the start.
        QSet<QString> hosts;
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            const TRemoteJobResult &r = runner.results().at(i);
            QVERIFY2(r.Ok, qPrintable(r.Output.join(u'\n')));
            QCOMPARE(r.ExitValue, 0);
            QCOMPARE(testsupport::probe(r.OutputFile, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
            hosts << r.Host;
            QCOMPARE(QFileInfo(inputs.at(i)).size(), sizes.at(i));
        }
        QCOMPARE(hosts.size(), 3);
        QVERIFY(hosts.contains(u":"_s));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(ParseJobLog(runner.jobLogText()).size(), 3);

        // Nothing ran that a name spelt out, and every job folder was removed.
        QDirIterator all(m_ssh.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext())
            QVERIFY2(!all.next().endsWith(u"PWNED"_s), qPrintable(all.filePath()));
        QVERIFY(!QFileInfo::exists(u"PWNED"_s));
        for (auto m : {SshServer::First, SshServer::Second})
            QCOMPARE(m_ssh.jobFolders(m), QStringList());
    }

    void nextRunRemovesDeadRunsLeftovers()
    {
        // What a run whose machine connection died left in the job area: its folders (with a partial
        // output) and its lease file naming a process that has ended. Beside it a live run (a process
        // that runs, under its own start time) and folders without any lease: those stay.
        const QString area = m_ssh.home(SshServer::First) + u"/.halvex-jobs"_s;
        QProcess live;
        live.start(u"sleep"_s, {u"60"_s});
        QVERIFY(live.waitForStarted());
        QFile stat(u"/proc/%1/stat"_s.arg(live.processId()));
        QVERIFY(stat.open(QIODevice::ReadOnly));
        const QByteArray statText = stat.readAll();
        const QByteArray liveStart = statText.mid(statText.lastIndexOf(") ") + 2).split(' ').value(19);
        for (const QString &folder : {u"77-dead-1"_s, u"77-dead-2"_s, u"78-live-1"_s, u"79-old-1"_s}) {
            QVERIFY(QDir().mkpath(area + u'/' + folder));
            QFile part(area + u'/' + folder + u"/partial.avi"_s);
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write("partial");
        }
        auto lease = [&](const QString &name, const QByteArray &text) {
            QFile f(area + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        lease(u"77-dead.run"_s, "999999999 42\n");
        lease(u"78-live.run"_s, QByteArray::number(live.processId()) + ' ' + liveStart + '\n');

        const QString dir = m_dir.filePath(u"leftovers"_s);
        QVERIFY(QDir().mkpath(dir));
        const QString input = dir + u"/clip.mp4"_s;
        QVERIFY(testsupport::makeMedia(input));
        TRemoteRunner runner;
        QSignalSpy finished(&runner, &TRemoteRunner::finished);
        QVERIFY(runner.start({job(input, dir, ConvertArgs())}, setup({u"1/"_s + m_ssh.login(SshServer::First)})));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 300000);
        QVERIFY2(runner.results().first().Ok, qPrintable(runner.results().first().Output.join(u'\n')));

        const QStringList left = QDir(area).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, (QStringList{u"78-live-1"_s, u"78-live.run"_s, u"79-old-1"_s}));
        live.kill();
        live.waitForFinished();
        QVERIFY(QDir(area).removeRecursively());
    }

    void failingJobAndMachineThatDropsOut()
    {
        const QString dir = m_dir.filePath(u"fail"_s);
        QVERIFY(QDir().mkpath(dir));
        const QString good = dir + u"/good.mp4"_s;
        const QString bad = dir + u"/bad.mp4"_s;
        QVERIFY(testsupport::makeMedia(good));
        QVERIFY(testsupport::makeMedia(bad));
        QStringList badArgs = ConvertArgs();
        badArgs[badArgs.indexOf(u"mpeg4"_s)] = u"no_such_encoder"_s;
        const QList<TRemoteJob> jobs{job(good, dir, ConvertArgs()), job(bad, dir, badArgs),
                                     job(good, dir, ConvertArgs())};
        // The first machine answers nowhere: its jobs go to the one that works.
        TRemoteRunner runner;
        QSignalSpy finished(&runner, &TRemoteRunner::finished);
        QVERIFY(runner.start(
            jobs, setup({u"1/"_s + m_ssh.loginToClosedPort(), u"1/"_s + m_ssh.login(SshServer::Second)}, 2)));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 300000);
        const QList<TRemoteJobResult> &r = runner.results();
        QVERIFY2(r.at(0).Ok, qPrintable(r.at(0).Output.join(u'\n')));
        QVERIFY(r.at(2).Ok);
        QCOMPARE(r.at(0).Host, Login(m_ssh.login(SshServer::Second)).ParallelArg().section(u'/', 1));
        QVERIFY(!r.at(1).Ok);
        QVERIFY(r.at(1).ExitValue > 0);
        QVERIFY2(r.at(1).Output.join(u'\n').contains(u"no_such_encoder"_s), qPrintable(r.at(1).Output.join(u'\n')));
        QVERIFY(!QFileInfo::exists(r.at(1).OutputFile));
    }

    void abortLeavesNoEncoder()
    {
        const QString dir = m_dir.filePath(u"abort"_s);
        QVERIFY(QDir().mkpath(dir));
        const QString in = dir + u"/clip.mp4"_s;
        QVERIFY(testsupport::makeMedia(in));
        // Encoders that would run for ten minutes, marked so that the test finds them among all processes.
        const QString token = u"halvex-abort-%1"_s.arg(QRandomGenerator::global()->generate());
        const QStringList endless{u"-nostdin"_s,     u"-nostats"_s,
                                  u"-progress"_s,    u"pipe:1"_s,
                                  u"-y"_s,           u"-re"_s,
                                  u"-f"_s,           u"lavfi"_s,
                                  u"-i"_s,           u"testsrc=size=160x120:rate=25:duration=600"_s,
                                  u"-metadata"_s,    u"comment="_s + token,
                                  u"-c:v"_s,         u"mpeg4"_s,
                                  RemoteOutputMarker};
        QList<TRemoteJob> jobs;
        for (int i = 0; i < 4; ++i)
            jobs << job(in, dir, endless, 600);
        TRemoteRunner runner;
        runner.setAbortKillDelay(20000);
        QSignalSpy finished(&runner, &TRemoteRunner::finished);
        QSet<int> started;
        connect(&runner, &TRemoteRunner::jobProgress, this, [&started](int j, int) { started << j; });
        QVERIFY(runner.start(jobs, setup({u"1/"_s + m_ssh.login(SshServer::First),
                                          u"1/"_s + m_ssh.login(SshServer::Second), u"1/:"_s})));
        QTRY_VERIFY_WITH_TIMEOUT(started.size() >= 3, 300000);
        QCOMPARE(testsupport::processesWith(token.toUtf8()).size() >= 3, true);
        runner.abort();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        QCOMPARE(finished.first().first().toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::processesWith(token.toUtf8()).isEmpty(), 60000);
        for (const TRemoteJobResult &r : runner.results())
            QVERIFY(!r.Ok);
        // The stopped jobs' folders (with their copies of the input) are gone from the machines too.
        for (auto m : {SshServer::First, SshServer::Second})
            QCOMPARE(m_ssh.jobFolders(m), QStringList());
        QCOMPARE(QFileInfo(in).size() > 0, true);
    }

    // An encoder that goes silent on its machine is stopped there after the stall time, and the job says so;
    // every job tells the name of the machine that runs it.
    void silentEncoderIsStoppedOnItsMachine()
    {
        const QString silent = m_dir.filePath(u"silent-ffmpeg"_s);
        {
            QFile f(silent);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nexec sleep 60\n");
        }
        QVERIFY(QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString in = m_dir.filePath(u"silent-in.mp4"_s);
        QVERIFY(testsupport::makeMedia(in));
        const QString out = m_dir.filePath(u"silent-out"_s);
        QVERIFY(QDir().mkpath(out));
        TParallelSetup s = setup({u"1/:"_s});
        s.LocalFFmpeg = silent;
        s.StallSeconds = 1;
        TRemoteRunner runner;
        QSignalSpy finished(&runner, &TRemoteRunner::finished);
        QSignalSpy machine(&runner, &TRemoteRunner::jobMachine);
        QVERIFY(runner.start({job(in, out, ConvertArgs())}, s));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        const TRemoteJobResult &r = runner.results().first();
        QCOMPARE(r.ExitValue, RemoteStalledExitCode);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Output.join(u'\n').contains(u"no progress for 1 s"_s), qPrintable(r.Output.join(u'\n')));
        QCOMPARE(machine.size(), 1);
        QCOMPARE(machine.first().at(1).toString(), QSysInfo::machineHostName());
    }

    void machineCheck()
    {
        const QStringList logins{m_ssh.login(SshServer::First), m_ssh.login(SshServer::NoFFmpeg),
                                 m_ssh.loginWithUnknownKey(), m_ssh.loginToClosedPort(), u":"_s};
        QList<TSshLogin> parsed;
        for (const QString &l : logins)
            parsed << Login(l);
        TMachineCheck check;
        QSignalSpy finished(&check, &TMachineCheck::finished);
        check.start(parsed, {u"mpeg4"_s, u"mp2"_s}, m_ffmpeg);
        QVERIFY(check.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 300000);
        const auto statuses = finished.first().first().value<QList<TMachineStatus>>();
        QCOMPARE(statuses.size(), 5);
        QVERIFY2(statuses.at(0).Usable, qPrintable(statuses.at(0).Reason));
        QCOMPARE(statuses.at(1).Reason, u"not installed there: ffmpeg"_s);
        QVERIFY2(statuses.at(2).Reason.startsWith(u"cannot log in without a password"_s),
                 qPrintable(statuses.at(2).Reason));
        QVERIFY2(statuses.at(3).Reason.startsWith(u"not reachable"_s), qPrintable(statuses.at(3).Reason));
        QVERIFY2(statuses.at(4).Usable, qPrintable(statuses.at(4).Reason));

        QSignalSpy again(&check, &TMachineCheck::finished);
        check.start({parsed.at(0), parsed.at(4)}, {u"no_such_encoder"_s}, m_ffmpeg);
        QTRY_COMPARE_WITH_TIMEOUT(again.size(), 1, 300000);
        for (const TMachineStatus &s : again.first().first().value<QList<TMachineStatus>>())
            QCOMPARE(s.Reason, u"its ffmpeg lacks the encoder no_such_encoder"_s);
    }
};

QTEST_GUILESS_MAIN(TestRemoteRunner)
#include "tst_remote_runner.moc"
