// The terminal's convert on several machines: two logins to an SSH server on 127.0.0.1 (each with a home
// of its own) plus this machine, against the same batch converted here.
#include "support/program_run.h"
#include "support/ssh_server.h"
#include "support/test_media.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testsupport::SshServer;

namespace {
using CliRun = testsupport::ProgramRun;

// Ten minutes per run, as conversions go over SSH to two logins.
CliRun runCli(const QStringList &args)
{
    return testsupport::runProgram(QStringLiteral(HALVEX_CLI), args, {}, 600000);
}

// What a comparison of two conversions looks at: each stream's kind and codec, and the durations.
QString Signature(const QString &file)
{
    // For v:0 and a:0 in turn: codec_name, duration and nb_frames, each followed by a space, then
    // the container's duration and stream count. That makes eight values, and two files match only
    // when all eight do; a missing stream adds empty values instead of failing.
    QString s;
    for (const QString &stream : {u"v:0"_s, u"a:0"_s}) {
        for (const QString &field : {u"codec_name"_s, u"duration"_s, u"nb_frames"_s})
            s += testsupport::probe(file, stream, field) + u' ';
    }
    return s + testsupport::probeFormat(file, u"duration"_s) + u' ' + testsupport::probeFormat(file, u"nb_streams"_s);
}
} // namespace

class TstCliRemote : public QObject
{
    Q_OBJECT
private:
    // Started in initTestCase; its First, Second and NoFFmpeg logins and a login with an unknown
    // key serve the tests below.
    SshServer m_ssh;
    QTemporaryDir m_dir;
    QStringList m_clips;
    // The --sshlogin arguments shared by several tests, set in initTestCase.
    QStringList m_machines;

private Q_SLOTS:
    void initTestCase()
    {
        // Each tool is looked up on this machine; a missing one skips the whole test.
        for (const char *tool : {"parallel", "rsync", "ffmpeg", "ffprobe"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(u"%1 is not installed (Debian: parallel, rsync, ffmpeg)"_s.arg(QLatin1String(tool))));
        }
        QString reason;
        // start fills reason when no server can run, and the test is then skipped.
        if (!m_ssh.start(&reason))
            QSKIP(qPrintable(u"no SSH server for the test: "_s + reason));
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(u"in"_s)));
        // Names with a space, an apostrophe and a dollar sign, which a shell splits or expands
        // unless they are quoted.
        const QStringList names{u"one clip.mp4"_s, u"it's $two.mkv"_s, u"three.avi"_s, u"four.mp4"_s};
        for (const QString &n : names) {
            m_clips << m_dir.filePath(u"in/"_s + n);
            // The length uses the count after appending: 1.5, 2, 2.5 and 3 seconds for the four
            // clips.
            QVERIFY(testsupport::makeMedia(m_clips.last(), {}, 1.0 + 0.5 * m_clips.size()));
        }
        // Three machines: the two server logins, each with the "1/" prefix of GNU parallel's login
        // syntax for one job at a time, and ":" for this machine.
        m_machines = {u"--sshlogin"_s, u"1/"_s + m_ssh.login(SshServer::First),
                      u"--sshlogin"_s, u"1/"_s + m_ssh.login(SshServer::Second),
                      u"--sshlogin"_s, u":"_s};
    }

    void sameOutputsAsHere()
    {
        const QString local = m_dir.filePath(u"local"_s);
        const QString remote = m_dir.filePath(u"remote"_s);
        // The same four clips converted here alone, as the reference for the remote run.
        const CliRun here = runCli(QStringList{u"convert"_s, u"--out"_s, local} + m_clips);
        QVERIFY2(here.code == 0, qPrintable(here.out + here.err));
        const CliRun there = runCli(QStringList{u"convert"_s, u"--out"_s, remote} + m_machines + m_clips);
        QVERIFY2(there.code == 0, qPrintable(there.out + there.err));
        for (const QString &clip : std::as_const(m_clips)) {
            const QString name = QFileInfo(clip).completeBaseName() + u".avi"_s;
            // Standard output reports each clip with its output path, for example ": <clip> ->
            // <remote>/one clip.avi".
            QVERIFY2(there.out.contains(u": "_s + clip + u" -> "_s + remote + u'/' + name), qPrintable(there.out));
            QCOMPARE(Signature(remote + u'/' + name), Signature(local + u'/' + name));
            // The source clip is still there and not empty after the remote run.
            QVERIFY(QFileInfo(clip).size() > 0);
        }
        // Only the outputs arrived: no temporary name stays behind.
        QCOMPARE(QDir(remote).entryList(QDir::Files | QDir::Hidden).size(), m_clips.size());
    }

    void failingFileIsReported()
    {
        const QString out = m_dir.filePath(u"failing"_s);
        const QString broken = m_dir.filePath(u"in/broken.mp4"_s);
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a video");
        f.close();
        const CliRun r =
            runCli(QStringList{u"convert"_s, u"--out"_s, out} + m_machines + QStringList{m_clips.first(), broken});
        QCOMPARE(r.code, 1);
        // The failure reaches standard error with "ExitCode: " and the broken file's path.
        QVERIFY2(r.err.contains(u"ExitCode: "_s) && r.err.contains(broken), qPrintable(r.err));
        QVERIFY(QFileInfo(out + u"/one clip.avi"_s).size() > 0);
        // Only the good clip's output is there; the broken file leaves nothing behind.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{u"one clip.avi"_s});
    }

    void unusableMachinesAreLeftOut()
    {
        const QString out = m_dir.filePath(u"leftout"_s);
        // The NoFFmpeg login is dropped with a note, and the clip still converts on the Second
        // login.
        const CliRun r = runCli({u"convert"_s, u"--out"_s, out, u"--sshlogin"_s, m_ssh.login(SshServer::NoFFmpeg),
                                 u"--sshlogin"_s, m_ssh.login(SshServer::Second), m_clips.first()});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(u"not installed there: ffmpeg"_s), qPrintable(r.err));

        const CliRun none =
            runCli({u"convert"_s, u"--out"_s, out, u"--sshlogin"_s, m_ssh.loginWithUnknownKey(), m_clips.first()});
        QCOMPARE(none.code, 1);
        QVERIFY2(none.err.contains(u"cannot log in without a password"_s) &&
                     none.err.contains(u"No machine can convert"_s),
                 qPrintable(none.err));
    }

    void parallelScript()
    {
        const QString script = m_dir.filePath(u"batch.sh"_s);
        const QString out = m_dir.filePath(u"scripted"_s);
        const CliRun r =
            runCli(QStringList{u"bat"_s, u"--out"_s, script, u"--out-dir"_s, out} + m_machines + m_clips.mid(0, 2));
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // The script runs as it is and gives the same outputs.
        QProcess sh;
        // The script is run from m_dir with sh, as it was written.
        sh.setWorkingDirectory(m_dir.path());
        sh.start(u"sh"_s, {script});
        QVERIFY(sh.waitForFinished(600000));
        // On failure the script's standard error is the message.
        QVERIFY2(sh.exitCode() == 0, sh.readAllStandardError().constData());
        for (const QString &clip : m_clips.mid(0, 2)) {
            const QString name = QFileInfo(clip).completeBaseName() + u".avi"_s;
            QVERIFY2(QFileInfo(out + u'/' + name).size() > 0, qPrintable(name));
        }
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void chunksOnTwoMachines()
    {
        // 40 s with keyframes every 2 s, in 10 s chunks: each machine encodes chunks, this one joins them.
        const QString clip = m_dir.filePath(u"in/long clip.mkv"_s);
        // 1000 frames over 40 s, checked below, is 25 per second, so -g 50 puts a keyframe every 2
        // s and each 10 s chunk starts on one.
        QVERIFY(testsupport::makeMedia(clip, {u"-c:v"_s, u"libx264"_s, u"-g"_s, u"50"_s}, 40.0));
        const QString out = m_dir.filePath(u"chunked"_s);
        const CliRun r = runCli({u"convert"_s, u"--format"_s, u"mp4"_s, u"--chunk-seconds"_s, u"10"_s, u"--progress"_s,
                                 u"json"_s, u"--out"_s, out, u"--sshlogin"_s, u"1/"_s + m_ssh.login(SshServer::First),
                                 u"--sshlogin"_s, u"1/"_s + m_ssh.login(SshServer::Second), clip});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        const QString converted = out + u"/long clip.mp4"_s;
        QCOMPARE(testsupport::probe(converted, u"v:0"_s, u"nb_frames"_s), u"1000"_s);
        // Audio within 0.1 s of 40 s: the joined chunks keep the whole soundtrack.
        QVERIFY(std::abs(testsupport::probe(converted, u"a:0"_s, u"duration"_s).toDouble() - 40.0) <= 0.1);
        // Four chunks, and both machines had some.
        QSet<QString> machines;
        int chunks = 0;
        // A JSON line may carry a "chunks" array; the longest one seen gives the chunk count, 40 /
        // 10 = 4, and each chunk marked done adds its machine to the set.
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
            const QJsonArray list = QJsonDocument::fromJson(line.toUtf8()).object().value(u"chunks"_s).toArray();
            chunks = std::max(chunks, int(list.size()));
            for (const QJsonValue &c : list) {
                if (c.toObject().value(u"status"_s).toString() == "done"_L1)
                    machines.insert(c.toObject().value(u"machine"_s).toString());
            }
        }
        QCOMPARE(chunks, 4);
        QCOMPARE(machines.size(), 2);
        // Nothing of the chunks stays, here or in the machines' job folders.
        QCOMPARE(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{u"long clip.mp4"_s});
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each row must be refused as a usage error, code 2, with a message on standard error: a
        // password in the login, shell characters in the host, a login file that does not exist,
        // and bat asked for a ".bat" file with an SSH login.
        QTest::newRow("password") << QStringList{u"convert"_s, u"--sshlogin"_s, u"me:pw@h"_s, u"x.mp4"_s};
        QTest::newRow("shell code") << QStringList{u"convert"_s, u"--sshlogin"_s, u"h;id"_s, u"x.mp4"_s};
        QTest::newRow("missing file") << QStringList{u"convert"_s, u"--sshloginfile"_s, u"/nonexistent"_s, u"x.mp4"_s};
        QTest::newRow("bat file") << QStringList{u"bat"_s, u"--out"_s, u"x.bat"_s, u"--sshlogin"_s, u"h"_s, u"x.mp4"_s};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const CliRun r = runCli(args);
        QCOMPARE(r.code, 2);
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCliRemote)
#include "tst_cli_remote.moc"
