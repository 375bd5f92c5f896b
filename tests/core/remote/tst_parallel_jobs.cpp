/*
 * Tests the helpers that prepare and read what GNU parallel needs in order to run ffmpeg jobs on
 * remote logins. These helpers parse its job log and its sequence-tagged output, and read ffmpeg
 * progress lines. They also write the NUL-separated argument files and the command line that link
 * each job's input, return name and commands. They also produce the shell text a remote login runs
 * to lease and clean up a run's job folders. The lease test runs that text under a local sh in a
 * temporary home folder and checks which folders survive.
 */
#include "core/remote/parallel_jobs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestParallelJobs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jobLog()
    {
        // A header, a retried job (two entries), a killed one and a command whose file name held a line
        // break: its second line must not pass for an entry.
        const QByteArray text =
            "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
            "2\tssh -p 2 -i k me@h\t1797131783.719\t    18.649\t30164\t1649\t255\t0\tsh -c 'x' sh a\n"
            "1\t:\t1797131783.807\t     2.513\t0\t95901\t0\t0\tsh -c 'x' sh 'new\n"
            "3\tfake\tline'\n"
            "3\t:\t1797131790.1\t0.5\t0\t0\t-1\t15\tsh -c 'x'\n"
            "2\tme@g\t1797131801.0\t3.0\t30164\t1649\t0\t0\tsh -c 'x' sh a\n"
            "4\t:\t17971318";
        // Seven lines give four entries. The header, the wrapped second line of a command and the
        // truncated last line are skipped, while both runs of job 2 are kept in file order.
        const QList<TJobLogEntry> e = ParseJobLog(text);
        QCOMPARE(e.size(), 4);
        QCOMPARE(e.at(0).Seq, 2);
        QCOMPARE(e.at(0).Host, u"ssh -p 2 -i k me@h"_s);
        QCOMPARE(e.at(0).ExitValue, 255);
        QCOMPARE(e.at(0).Sent, 30164);
        QCOMPARE(e.at(1).Seq, 1);
        QCOMPARE(e.at(1).Host, u":"_s);
        // The runtime field is padded with spaces in the file but still reads as 2.513.
        QCOMPARE(e.at(1).Runtime, 2.513);
        QCOMPARE(e.at(1).Received, 95901);
        // A killed job has exit value -1 and signal 15.
        QCOMPARE(e.at(2).ExitValue, -1);
        QCOMPARE(e.at(2).Signal, 15);
        QCOMPARE(e.at(3).Host, u"me@g"_s);
        QCOMPARE(e.at(3).ExitValue, 0);
    }

    void taggedLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<int>("seq");
        QTest::addColumn<QByteArray>("rest");
        // A tagged line is a positive sequence number, a tab, then the rest, which may be empty or
        // hold more tabs. Parallel's own messages, non-numbers and 0 are not tagged, and seq and
        // rest are then expected at 0 and empty.
        QTest::newRow("progress") << QByteArray("12\tout_time_us=500000") << true << 12
                                  << QByteArray("out_time_us=500000");
        QTest::newRow("empty rest") << QByteArray("3\t") << true << 3 << QByteArray();
        QTest::newRow("tab in rest") << QByteArray("1\ta\tb") << true << 1 << QByteArray("a\tb");
        QTest::newRow("parallel's own") << QByteArray("parallel: Warning: x") << false << 0 << QByteArray();
        QTest::newRow("no number") << QByteArray("x\ty") << false << 0 << QByteArray();
        QTest::newRow("zero") << QByteArray("0\ty") << false << 0 << QByteArray();
    }
    void taggedLines()
    {
        QFETCH(QByteArray, line);
        int seq = 0;
        QByteArray rest;
        QTEST(SplitTaggedLine(line, seq, rest), "tagged");
        QTEST(seq, "seq");
        QTEST(rest, "rest");
    }

    void progress_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("ended");
        // Both out_time_us and the misnamed out_time_ms are read as microseconds, so 250000 gives
        // 0.25 seconds, and a trailing CR is ignored. N/A, a negative time and any other key give
        // -1, and only progress=end sets ended.
        QTest::newRow("us") << QByteArray("out_time_us=1500000") << 1.5 << false;
        QTest::newRow("misnamed ms") << QByteArray("out_time_ms=250000\r") << 0.25 << false;
        QTest::newRow("N/A") << QByteArray("out_time_us=N/A") << -1.0 << false;
        QTest::newRow("negative at start") << QByteArray("out_time_us=-23000") << -1.0 << false;
        QTest::newRow("other key") << QByteArray("frame=10") << -1.0 << false;
        QTest::newRow("end") << QByteArray("progress=end") << -1.0 << true;
        QTest::newRow("continue") << QByteArray("progress=continue") << -1.0 << false;
    }
    void progress()
    {
        QFETCH(QByteArray, line);
        bool ended = false;
        QTEST(ProgressSeconds(line, &ended), "seconds");
        QTEST(ended, "ended");
    }

    void argFiles()
    {
        TRemoteJob a;
        // The input holds a single quote, double quotes, a dollar sign and a line break, which
        // shows the files carry paths as raw bytes.
        a.Input = u"/media/it's \"a\" $x\nnew.mp4"_s;
        a.ReturnDir = u"/out/"_s;
        a.ReturnName = u".halvex-remote-1.avi"_s;
        a.Commands = {{u"-y"_s, u"-i"_s, RemoteInputMarker, RemoteOutputMarker},
                      {u"-pass"_s, u"2"_s, RemoteOutputMarker}};
        TRemoteJob b = a;
        b.Input = u"/b.mkv"_s;
        b.ReturnDir = u"/"_s;
        b.Commands = {{u"-i"_s, RemoteInputMarker, u""_s, RemoteOutputMarker}};
        TParallelArgFiles f;
        QVERIFY(BuildParallelArgFiles({a, b}, f));
        const char nul = '\0';
        // Each path is written as folder, then /./, then name, then NUL. The /./ marks for
        // parallel where the part recreated under the work folder starts, and a folder that
        // already ends in a slash is not doubled: /out/ becomes /out/./ and / becomes /./.
        QCOMPARE(f.Inputs, QByteArray("/media/./it's \"a\" $x\nnew.mp4") + nul + "/./b.mkv" + nul);
        QCOMPARE(f.Returns, QByteArray("/out/./.halvex-remote-1.avi") + nul + "/./.halvex-remote-1.avi" + nul);
        // Arguments are joined by byte 0x1F, the commands of one job by byte 0x1E, and each job
        // ends with NUL. The empty argument in b survives as two adjacent 0x1F bytes.
        QCOMPARE(f.Commands, ("-y\x1f-i\x1f" + RemoteInputMarker.toUtf8() + "\x1f" + RemoteOutputMarker.toUtf8() +
                              "\x1e-pass\x1f"
                              "2\x1f" +
                              RemoteOutputMarker.toUtf8() + nul + "-i\x1f" + RemoteInputMarker.toUtf8() + "\x1f\x1f" +
                              RemoteOutputMarker.toUtf8() + nul));
    }

    void argFilesRejected_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("returnName");
        QTest::addColumn<QString>("arg");
        // Each row breaks one rule: the input is relative or names a folder; the return name holds
        // a folder part, a line break or ..; or an argument holds the 0x1F separator. Every row
        // has to fail with an error message.
        QTest::newRow("relative input") << u"a.mp4"_s << u"r.avi"_s << u"-y"_s;
        QTest::newRow("folder as input") << u"/media/"_s << u"r.avi"_s << u"-y"_s;
        QTest::newRow("return name with a folder") << u"/a.mp4"_s << u"../r.avi"_s << u"-y"_s;
        QTest::newRow("return name with a line break") << u"/a.mp4"_s << u"r\n.avi"_s << u"-y"_s;
        QTest::newRow("dot") << u"/a.mp4"_s << u".."_s << u"-y"_s;
        QTest::newRow("separator in an argument") << u"/a.mp4"_s << u"r.avi"_s << u"-metadata\x1ftitle"_s;
    }
    void argFilesRejected()
    {
        QFETCH(QString, input);
        QFETCH(QString, returnName);
        QFETCH(QString, arg);
        TRemoteJob j;
        j.Input = input;
        j.ReturnDir = u"/out"_s;
        j.ReturnName = returnName;
        j.Commands = {{arg}};
        TParallelArgFiles f;
        QString error;
        QVERIFY(!BuildParallelArgFiles({j}, f, &error));
        QVERIFY(!error.isEmpty());
    }

    void parallelArgs()
    {
        TParallelSetup s;
        TSshLogin a, b;
        // In the result the job count before the slash is kept and BatchMode=yes goes right after
        // ssh. The local login : gets a count of 1.
        QVERIFY(ParseSshLogin(u"2/ssh -p 2222 me@h"_s, a));
        QVERIFY(ParseSshLogin(u":"_s, b));
        s.Logins = {a, b};
        s.LocalFFmpeg = u"/opt/ff mpeg/ffmpeg"_s;
        s.JobLog = u"/tmp/jl"_s;
        s.Retries = 2;
        const QStringList args = BuildParallelArgs(s, u"/w/i"_s, u"/w/r"_s, u"/w/c"_s);
        const qsizetype wd = args.indexOf(u"--workdir"_s);
        QVERIFY(wd > 0);
        // Every job in a fresh folder of its own, never one derived from the input's path.
        QCOMPARE(args.at(wd + 1), u"..."_s);
        s.WorkDir = RemoteJobFolder(u"12-ab"_s);
        // With WorkDir set, the job folder sits under .halvex-jobs and is named by the run and by
        // {#}, parallel's job sequence number. wd still points at the right place because the
        // argument layout does not change.
        QCOMPARE(BuildParallelArgs(s, {}, {}, {}).at(wd + 1), u".halvex-jobs/12-ab-{#}"_s);
        QVERIFY(args.contains(u"--cleanup"_s));
        QVERIFY(args.contains(u"2/ssh -o BatchMode=yes -p 2222 me@h"_s));
        QVERIFY(args.contains(u"1/:"_s));
        // The last six arguments give the input file with :::: and link the return and command
        // files to it with ::::+, so the nth entry of each file belongs to the same job.
        QCOMPARE(args.mid(args.size() - 6),
                 (QStringList{u"::::"_s, u"/w/i"_s, u"::::+"_s, u"/w/r"_s, u"::::+"_s, u"/w/c"_s}));
        // The template carries the local ffmpeg hex-encoded: no character of it can break out.
        const QString tpl = args.at(args.size() - 7);
        // The template sits just before those file arguments, as a {=3 ... =} expression on the
        // third input source.
        QVERIFY(tpl.startsWith(u"{=3 "_s) && tpl.endsWith(u"=}"_s));
        QVERIFY(!tpl.contains(u"/opt/ff mpeg"_s));
        QVERIFY(tpl.contains(QString::fromLatin1(QByteArray("/opt/ff mpeg/ffmpeg").toHex())));
    }

    // The lease run by the login shell in a home folder: a dead run's folders go, a live run's and those
    // of a run without a lease file stay, and the new run's lease names its own process.
    void leaseRemovesOnlyDeadRuns()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QDir jobs(home.path());
        QVERIFY(jobs.mkpath(u".halvex-jobs"_s));
        QVERIFY(jobs.cd(u".halvex-jobs"_s));
        auto write = [&](const QString &name, const QByteArray &text) {
            QFile f(jobs.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // The start time is field 22 of /proc/<pid>/stat. Cutting after the last ") " skips the
        // command name, which may hold spaces, and leaves the state as index 0, so index 19 is the
        // start time.
        auto startTime = [](qint64 pid) {
            QFile stat(u"/proc/%1/stat"_s.arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return QByteArray();
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(") ") + 2).split(' ').value(19);
        };
        // A live run: a process of ours with its real start time. A run whose process id lives on under
        // another start time (a reused id) is dead.
        QProcess live;
        live.start(u"sleep"_s, {u"30"_s});
        QVERIFY(live.waitForStarted());
        const QByteArray liveStart = startTime(live.processId());
        QVERIFY(!liveStart.isEmpty());
        for (const QString &folder :
             {u"1-live-1"_s, u"1-live-2"_s, u"2-dead-1"_s, u"3-reused-1"_s, u"4-nolease-1"_s, u"5-odd-1"_s}) {
            QVERIFY(jobs.mkpath(folder));
            write(folder + u"/input.mp4"_s, "x");
        }
        // Lease files hold a pid and a start time. 3-reused names the live pid with start time 1
        // and so counts as dead, while 5-odd holds no number and its folder is kept like one with
        // no lease.
        write(u"1-live.run"_s, QByteArray::number(live.processId()) + ' ' + liveStart + '\n');
        write(u"2-dead.run"_s, "999999999 12345\n");
        write(u"3-reused.run"_s, QByteArray::number(live.processId()) + " 1\n");
        write(u"5-odd.run"_s, "not a number\n");

        QProcess lease;
        lease.setWorkingDirectory(home.path());
        // What the login shell does with the text.
        lease.start(u"sh"_s, {u"-c"_s, RemoteLeaseCommand(u"9-new"_s)});
        QVERIFY(lease.waitForStarted());
        // The lease writes its file and keeps its shell running while its input stays open;
        // closing the write channel further down ends it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(jobs.filePath(u"9-new.run"_s)), 10000);
        QVERIFY(jobs.exists(u"1-live-1"_s));
        QVERIFY(jobs.exists(u"1-live-2"_s));
        QVERIFY(jobs.exists(u"1-live.run"_s));
        QVERIFY(!jobs.exists(u"2-dead-1"_s));
        QVERIFY(!jobs.exists(u"2-dead.run"_s));
        QVERIFY(!jobs.exists(u"3-reused-1"_s));
        QVERIFY(jobs.exists(u"4-nolease-1"_s));
        QVERIFY(jobs.exists(u"5-odd-1"_s));
        QFile own(jobs.filePath(u"9-new.run"_s));
        QVERIFY(own.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = own.readAll().trimmed().split(' ');
        QCOMPARE(fields.size(), 2);
        // The file names the lease's own shell (below the login shell), alive under its start time.
        QCOMPARE(fields.at(1), startTime(fields.at(0).toLongLong()));
        QVERIFY(lease.state() == QProcess::Running);

        // A second run sees the first one alive; once its input ends it is dead for the third.
        QProcess second;
        second.setWorkingDirectory(home.path());
        second.start(u"sh"_s, {u"-c"_s, RemoteLeaseCommand(u"10-second"_s)});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(jobs.filePath(u"10-second.run"_s)), 10000);
        // 9-new.run still existing shows that the second run took the first run as alive. 9-new-1
        // is made here so that the third run, started after both inputs close, has a dead run's
        // folder to remove.
        QVERIFY(jobs.mkpath(u"9-new-1"_s));
        QVERIFY(jobs.exists(u"9-new.run"_s));
        lease.closeWriteChannel();
        QVERIFY(lease.waitForFinished(5000));
        second.closeWriteChannel();
        QVERIFY(second.waitForFinished(5000));
        QProcess third;
        third.setWorkingDirectory(home.path());
        third.start(u"sh"_s, {u"-c"_s, RemoteLeaseCommand(u"11-third"_s)});
        QVERIFY(third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(jobs.filePath(u"11-third.run"_s)), 10000);
        QVERIFY(!jobs.exists(u"9-new-1"_s));
        QVERIFY(!jobs.exists(u"9-new.run"_s));
        QVERIFY(jobs.exists(u"1-live-1"_s));
        third.closeWriteChannel();
        QVERIFY(third.waitForFinished(5000));
        // live is killed only at the end, so every lease check above saw it alive.
        live.kill();
        live.waitForFinished();
    }

    void cleanupRemovesTheRunsLease()
    {
        // The cleanup removes every folder of the run and its lease, then removes the shared
        // parent only if it is empty, with the error hidden. It ends with true so the command as a
        // whole succeeds.
        QCOMPARE(RemoteCleanupCommand(u"12-ab"_s),
                 u"rm -rf .halvex-jobs/12-ab-* .halvex-jobs/12-ab.run; rmdir .halvex-jobs 2>/dev/null; true"_s);
    }
};

QTEST_GUILESS_MAIN(TestParallelJobs)
#include "tst_parallel_jobs.moc"
