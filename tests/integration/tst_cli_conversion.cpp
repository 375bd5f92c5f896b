// The terminal's convert, bat and cmdline commands, run as a user would run them.
#include "core/localization/app_strings.h"
#include "core/persistence/profiles.h"
#include "core/support/output_file.h"
#include "support/program_run.h"
#include "support/test_media.h"
#include "support/test_system.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
using CliRun = testsupport::ProgramRun;

CliRun runCli(const QStringList &args)
{
    return testsupport::runProgram(QStringLiteral(HALVEX_CLI), args);
}

CliRun finish(QProcess &p)
{
    CliRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The temporary file that a running conversion writes in `dir`, once it holds something.
QString growingTempFile(const QString &dir)
{
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files)) {
        if (IsTempOutputName(fi.fileName()) && fi.size() > 0)
            return fi.filePath();
    }
    return {};
}

} // namespace

class TstCliConversion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void convertsAFolderWithAProfile();
    void failureGivesExitCodeAndLog();
    void severalAtOnceKeepTheOrder();
    void skipIsNotAConversion();
    void signalsAbort_data();
    void signalsAbort();
    void ctrlCToTheWholeGroupGivesOneEntry();
    void ignoredSignalStaysIgnored();
    void killedProgramLeavesNoEncoderAndNoOutput();
    void inputsThatAreNotFilesAreRefused();
    void batOnAFullDisk();
    void writesBatchFile();
    void cmdline();
    void usageErrors_data();
    void usageErrors();

private:
    QTemporaryDir m_dir;
    QString m_mp4;
    QString m_avi;
    QString m_mkv;
    QString m_profile;
    QString m_long;        // 20 s
    QString m_slowProfile; // encodes at the pace of the clock
};

void TstCliConversion::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).mkdir(u"in"_s);
    m_mp4 = m_dir.filePath(u"in/one clip.mp4"_s);
    m_avi = m_dir.filePath(u"in/two.avi"_s);
    m_mkv = m_dir.filePath(u"in/three.mkv"_s);
    QVERIFY(testsupport::makeMedia(m_mp4, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s}));
    QVERIFY(testsupport::makeMedia(m_avi, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}));
    QVERIFY(testsupport::makeMedia(m_mkv, {u"-c:v"_s, u"libvpx"_s, u"-c:a"_s, u"libvorbis"_s}));

    const TAppStrings strings;
    TConversionSettings s = DefaultConversionSettings(strings);
    s.Avi.VideoCodec = vcH264;
    s.Audio.AudioCodec = acAc3;
    m_profile = m_dir.filePath(u"h264 ac3.ini"_s);
    QVERIFY(SaveProfile(m_profile, s, strings));

    m_long = m_dir.filePath(u"long.mp4"_s);
    QVERIFY(testsupport::makeMedia(m_long, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 20.0));
    TConversionSettings slow = DefaultConversionSettings(strings);
    slow.Advanced.AdditionalParams = {u"-filter:v realtime"_s};
    m_slowProfile = m_dir.filePath(u"slow.ini"_s);
    QVERIFY(SaveProfile(m_slowProfile, slow, strings));
}

void TstCliConversion::convertsAFolderWithAProfile()
{
    QTemporaryDir out;
    const CliRun r = runCli({u"convert"_s, u"--profile"_s, m_profile, u"--out"_s, out.path(), m_mp4, m_avi, m_mkv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), u"Done: "_s + m_mp4 + u" -> "_s + out.filePath(u"one clip.avi"_s));
    for (const QString &name : {u"one clip.avi"_s, u"two.avi"_s, u"three.avi"_s}) {
        QCOMPARE(testsupport::probe(out.filePath(name), u"v:0"_s, u"codec_name"_s), u"h264"_s);
        QCOMPARE(testsupport::probe(out.filePath(name), u"a:0"_s, u"codec_name"_s), u"ac3"_s);
    }

    // Again into the same folder: the default policy renames.
    const CliRun again = runCli({u"convert"_s, u"--format"_s, u"mpg"_s, u"--out"_s, out.path(), m_mp4});
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out.trimmed(), u"Done: "_s + m_mp4 + u" -> "_s + out.filePath(u"one clip.mpg"_s));
    QCOMPARE(testsupport::probe(out.filePath(u"one clip.mpg"_s), u"v:0"_s, u"codec_name"_s), u"mpeg1video"_s);
}

// --jobs 3: the files convert at once; the lines come in the order of the files given, and a failed
// file's entry is whole in the log.
void TstCliConversion::severalAtOnceKeepTheOrder()
{
    QTemporaryDir out;
    const QString vanished = m_dir.filePath(u"in/vanished.mp4"_s);
    const CliRun r = runCli({u"convert"_s, u"--jobs"_s, u"3"_s, u"--out"_s, out.path(), m_mkv, vanished, m_mp4, m_avi});
    QCOMPARE(r.code, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), u"Done: "_s + m_mkv + u" -> "_s + out.filePath(u"three.avi"_s));
    QVERIFY(lines.at(1).startsWith(u"Error ("_s));
    QCOMPARE(lines.at(2), u"Done: "_s + m_mp4 + u" -> "_s + out.filePath(u"one clip.avi"_s));
    QCOMPARE(lines.at(3), u"Done: "_s + m_avi + u" -> "_s + out.filePath(u"two.avi"_s));
    QCOMPARE(r.err.count(u"Error # "_s), 1);
    QVERIFY(r.err.contains(u"Input file: \""_s + vanished + u'"'));
}

void TstCliConversion::failureGivesExitCodeAndLog()
{
    QTemporaryDir out;
    const QString vanished = m_dir.filePath(u"in/vanished.mp4"_s);
    const CliRun r = runCli({u"convert"_s, u"--out"_s, out.path(), vanished, m_avi});
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.contains(u"Error ("_s));
    QVERIFY(r.out.contains(u"Done: "_s + m_avi));
    QVERIFY(r.err.contains(u"Error # 1"_s));
    QVERIFY(r.err.contains(u"Input file: \""_s + vanished + u'"'));
}

void TstCliConversion::skipIsNotAConversion()
{
    QTemporaryDir out;
    QFile junk(out.filePath(u"two.avi"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("keep me");
    junk.close();
    const CliRun r = runCli({u"convert"_s, u"--exists"_s, u"skip"_s, u"--out"_s, out.path(), m_avi});
    QCOMPARE(r.code, 0); // nothing failed: the policy was followed
    QCOMPARE(r.out.trimmed(), u"Skipped: "_s + m_avi + u" -> "_s + out.filePath(u"two.avi"_s));
    QCOMPARE(QFileInfo(out.filePath(u"two.avi"_s)).size(), qint64(7));
}

void TstCliConversion::signalsAbort_data()
{
    QTest::addColumn<int>("signal"); // the exit code is 128 + it, as shells expect
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("the terminal closed") << int(SIGHUP);
}

// Each of them aborts the running file as the Abort button does, and nothing partial is left.
void TstCliConversion::signalsAbort()
{
    QFETCH(int, signal);
    QTemporaryDir out;
    QProcess p;
    p.start(QStringLiteral(HALVEX_CLI),
            {u"convert"_s, u"--profile"_s, m_slowProfile, u"--out"_s, out.path(), m_long, m_avi});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!growingTempFile(out.path()).isEmpty(), 30000);
    QVERIFY(!QFileInfo::exists(out.filePath(u"long.avi"_s))); // the final name never holds a partial file
    ::kill(pid_t(p.processId()), signal);
    const CliRun r = finish(p);
    QCOMPARE(r.code, 128 + signal);
    QVERIFY2(r.out.startsWith(u"Aborted: "_s + m_long), qPrintable(r.out));
    QVERIFY2(r.out.endsWith(u"\nNot started: "_s + m_avi + u'\n'), qPrintable(r.out)); // never reached, still told
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
}

// Ctrl+C in a terminal reaches the encoder as well, which then stops on its own with code 255: that is
// the abort, not a second failure.
void TstCliConversion::ctrlCToTheWholeGroupGivesOneEntry()
{
    QTemporaryDir out;
    QProcess p;
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(QStringLiteral(HALVEX_CLI), {u"convert"_s, u"--profile"_s, m_slowProfile, u"--out"_s, out.path(), m_long});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!growingTempFile(out.path()).isEmpty(), 30000);
    ::kill(-pid_t(p.processId()), SIGINT);
    const CliRun r = finish(p);
    QCOMPARE(r.code, 130);
    QCOMPARE(r.out, u"Aborted: "_s + m_long + u" -> "_s + out.filePath(u"long.avi"_s) + u'\n');
    QVERIFY2(!r.err.contains(u"Error #"_s), qPrintable(r.err));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
}

// Started under nohup, the batch goes on when the terminal closes.
void TstCliConversion::ignoredSignalStaysIgnored()
{
    QTemporaryDir out;
    QProcess p;
    p.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    p.start(QStringLiteral(HALVEX_CLI), {u"convert"_s, u"--profile"_s, m_slowProfile, u"--out"_s, out.path(), m_long});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!growingTempFile(out.path()).isEmpty(), 30000);
    const qint64 encoder = testsupport::childProcessOf(p.processId(), "ffmpeg");
    QVERIFY(encoder > 0);
    ::kill(pid_t(p.processId()), SIGHUP);
    ::kill(pid_t(encoder), SIGHUP); // the encoder inherits the ignored signal too
    const CliRun r = finish(p);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(r.out.trimmed(), u"Done: "_s + m_long + u" -> "_s + out.filePath(u"long.avi"_s));
}

// kill -9 gives no chance to clean up: the encoder dies with the program all the same, and what it
// wrote keeps its temporary name, which "Skip file" does not take for a finished output.
void TstCliConversion::killedProgramLeavesNoEncoderAndNoOutput()
{
    QTemporaryDir out;
    QProcess p;
    p.start(QStringLiteral(HALVEX_CLI), {u"convert"_s, u"--profile"_s, m_slowProfile, u"--out"_s, out.path(), m_long});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!growingTempFile(out.path()).isEmpty(), 30000);
    const qint64 encoder = testsupport::childProcessOf(p.processId(), "ffmpeg");
    QVERIFY(encoder > 0);
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(10000));
    const bool ended = QTest::qWaitFor([&] { return testsupport::processEnded(encoder); }, 20000);
    if (!ended)
        ::kill(pid_t(encoder), SIGKILL);
    QVERIFY2(ended, "the encoder outlived the program");

    const QStringList left = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(left.size(), 1);
    QVERIFY(IsTempOutputName(left.first()));
    // The next batch into the folder removes what no living run writes; a file younger than a second might
    // be another batch's that it has not locked yet.
    QTest::qWait(1100);
    const CliRun r = runCli({u"convert"_s, u"--exists"_s, u"skip"_s, u"--out"_s, out.path(), m_avi});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), u"Done: "_s + m_avi + u" -> "_s + out.filePath(u"two.avi"_s));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{u"two.avi"_s});
}

// A FIFO would keep the analysis and the encoder waiting for ever: it is refused at once.
void TstCliConversion::inputsThatAreNotFilesAreRefused()
{
    QTemporaryDir work;
    const QString fifo = work.filePath(u"f.mp4"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString reason = fifo + u": Is a FIFO (named pipe), not a regular file"_s;

    const CliRun convert = runCli({u"convert"_s, u"--out"_s, work.filePath(u"o"_s), fifo, m_avi});
    QCOMPARE(convert.code, 1);
    QVERIFY2(convert.out.startsWith(u"Error: "_s + fifo), qPrintable(convert.out));
    QVERIFY(convert.out.contains(u"Done: "_s + m_avi));
    QVERIFY2(convert.err.contains(reason), qPrintable(convert.err));

    const QString script = work.filePath(u"run.sh"_s);
    const CliRun bat = runCli({u"bat"_s, u"--out"_s, script, m_avi, fifo});
    QCOMPARE(bat.code, 1);
    QVERIFY2(bat.err.contains(reason), qPrintable(bat.err));
    QVERIFY(!QFileInfo::exists(script));
}

// A script that cannot be written names the file and the system's reason.
void TstCliConversion::batOnAFullDisk()
{
    QTemporaryDir out;
    const QString script = out.filePath(u"all.sh"_s);
    QProcess p;
    // The file-size limit stands in for a full disk: the write fails the same way, with its own reason.
    p.start(u"/bin/sh"_s, {u"-c"_s, u"trap '' XFSZ; ulimit -f 0; exec \"$@\""_s, u"sh"_s, QStringLiteral(HALVEX_CLI),
                           u"bat"_s, u"--out"_s, script, m_mp4, m_avi, m_mkv, m_mp4, m_avi, m_mkv});
    const CliRun r = finish(p);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"Cannot write \""_s + script + u"\": File too large"_s), qPrintable(r.err));
    QVERIFY(!r.out.contains(u"Written"_s));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
}

void TstCliConversion::writesBatchFile()
{
    QTemporaryDir out;
    const QString bat = out.filePath(u"all.bat"_s);
    const CliRun r = runCli({u"bat"_s, u"--out"_s, bat, u"--out-dir"_s, out.path(), m_mp4, m_avi});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QFile f(bat);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u"\r\n"_s);
    QCOMPARE(lines.filter(u"%ffmpeg% -y -i"_s).size(), 2);
    QVERIFY(lines.contains(u"%ffmpeg% -y -i \""_s + m_avi +
                           u"\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% %AddParams% \""_s +
                           out.filePath(u"two.avi"_s) + u'"'));
    QVERIFY(!QFileInfo::exists(out.filePath(u"two.avi"_s)));
}

void TstCliConversion::cmdline()
{
    const CliRun none = runCli({u"cmdline"_s});
    QCOMPARE(none.code, 0);
    QVERIFY(none.out.startsWith(u"-y -i <input_file> -c:v libxvid "_s));
    QVERIFY(none.out.trimmed().endsWith(u" <output_file>"_s));

    const CliRun file = runCli({u"cmdline"_s, u"--profile"_s, m_profile, m_mp4});
    QCOMPARE(file.code, 0);
    QVERIFY2(file.out.startsWith(u"-y -i \""_s + m_mp4 + u"\" -c:v libx264 "_s), qPrintable(file.out));
    QVERIFY(file.out.contains(u"-preset:v faster"_s));

    const TAppStrings strings;
    TConversionSettings s = DefaultConversionSettings(strings);
    s.Avi.Video2Pass = true;
    QTemporaryDir dir;
    const QString profile = dir.filePath(u"two.ini"_s);
    QVERIFY(SaveProfile(profile, s, strings));
    const CliRun twoPass = runCli({u"cmdline"_s, u"--profile"_s, profile});
    QCOMPARE(twoPass.code, 0);
    const QStringList lines = twoPass.out.trimmed().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).contains(u" -pass 1 "_s) && lines.at(2).contains(u" -pass 2 "_s));
    QVERIFY(lines.at(1).isEmpty());

    // The MP4 page's containers; WebM takes its own codecs in place of H.264 and AAC.
    const CliRun webm = runCli({u"cmdline"_s, u"--format"_s, u"webm"_s, m_mp4});
    QCOMPARE(webm.code, 0);
    QVERIFY2(webm.out.contains(u"-c:v libvpx-vp9 "_s) && webm.out.contains(u"-c:a libopus "_s), qPrintable(webm.out));
    QTemporaryDir out;
    const CliRun mkv = runCli({u"convert"_s, u"--format"_s, u"MKV"_s, u"--out"_s, out.path(), m_mp4});
    QVERIFY2(mkv.code == 0, qPrintable(mkv.err));
    QCOMPARE(testsupport::probe(out.filePath(u"one clip.mkv"_s), u"v:0"_s, u"codec_name"_s), u"h264"_s);

    // Without a video stream there is nothing to encode twice: one line, as the conversion runs it.
    s.OutputFormat = TOutputFormat::ofMpg;
    s.Mpg.Video2Pass = true;
    s.Mpg.DoNotCopyVideo = true;
    QVERIFY(SaveProfile(profile, s, strings));
    const CliRun noVideo = runCli({u"cmdline"_s, u"--profile"_s, profile});
    QCOMPARE(noVideo.code, 0);
    QCOMPARE(noVideo.out.trimmed().split(u'\n').size(), 1);
    QVERIFY2(!noVideo.out.contains(u"-pass"_s), qPrintable(noVideo.out));
}

void TstCliConversion::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no files") << QStringList{u"convert"_s};
    QTest::newRow("bad format") << QStringList{u"convert"_s, u"--format"_s, u"mov"_s, u"x.mp4"_s};
    QTest::newRow("bad policy") << QStringList{u"convert"_s, u"--exists"_s, u"ask"_s, u"x.mp4"_s};
    QTest::newRow("missing profile") << QStringList{u"convert"_s, u"--profile"_s, u"/nonexistent.ini"_s, u"x.mp4"_s};
    QTest::newRow("bat without --out") << QStringList{u"bat"_s, u"x.mp4"_s};
    QTest::newRow("no jobs") << QStringList{u"convert"_s, u"--jobs"_s, u"0"_s, u"x.mp4"_s};
    QTest::newRow("nine jobs") << QStringList{u"convert"_s, u"--jobs"_s, u"9"_s, u"x.mp4"_s};
    QTest::newRow("jobs without a number") << QStringList{u"convert"_s, u"--jobs"_s, u"x.mp4"_s};
    QTest::newRow("cmdline with two files") << QStringList{u"cmdline"_s, u"a.mp4"_s, u"b.mp4"_s};
}

void TstCliConversion::usageErrors()
{
    QFETCH(QStringList, args);
    const CliRun r = runCli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
}

QTEST_GUILESS_MAIN(TstCliConversion)
#include "tst_cli_conversion.moc"
