// Faults found by running the terminal program on damaged and unusual inputs: the analysed video track is the one
// converted in every format, 5.1 and 7.1 sound into WebM, a silent ffmpeg cannot hold a batch, login files that are no
// short text are refused at once, and cmdline prints nothing a builder refused.
#include "support/program_run.h"
#include "support/test_media.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the terminal program with arguments, an environment and a timeout in milliseconds, five
// minutes by default; tests pass an environment only to change PATH, and a shorter timeout where a
// hang is what they check.
testsupport::ProgramRun runCli(const QStringList &args, const QProcessEnvironment &env = {}, int timeoutMs = 300000)
{
    return testsupport::runProgram(QStringLiteral(HALVEX_CLI), args, env, timeoutMs);
}

// ffprobe's value of one field of one stream, after decoding it (frame counts read from the packets).
QString probeCounted(const QString &path, const QString &stream, const QString &field)
{
    QProcess p;
    // -count_frames makes ffprobe decode the selected stream, which fills nb_read_frames;
    // default=nw=1:nk=1 prints the bare value with no section wrapper and no key. A stream that
    // does not exist prints nothing, so the trimmed result is empty.
    p.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-count_frames"_s, u"-select_streams"_s, stream, u"-show_entries"_s,
                           u"stream="_s + field, u"-of"_s, u"default=nw=1:nk=1"_s, path});
    // A run longer than two minutes yields an empty string, which matches no expected value, so
    // the check fails instead of waiting.
    if (!p.waitForFinished(120000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool ffmpeg(const QStringList &args)
{
    QProcess p;
    // -v error keeps ffmpeg quiet except for errors, and -y overwrites an existing output so a
    // file of the same name never stops it at a prompt.
    p.start(u"ffmpeg"_s, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + args);
    // True only when ffmpeg ended within two minutes, by itself and with exit code 0.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TstCliReliability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void firstVideoTrackInEveryFormat_data();
    void firstVideoTrackInEveryFormat();
    void surroundIntoWebm_data();
    void surroundIntoWebm();
    void silentFFmpegCannotHoldTheBatch();
    void loginFilesThatAreNoText_data();
    void loginFilesThatAreNoText();
    void cmdlinePrintsNothingRefused();

private:
    QTemporaryDir m_dir;
    QString m_twoTracks;
};

void TstCliReliability::initTestCase()
{
    // Both helpers above run these tools directly, so without either the whole test is skipped.
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty() || QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
    QVERIFY(m_dir.isValid());
    // A phone clip's shape: the first video track 320x240 with 50 pictures, the second a larger picture
    // with 2, which FFmpeg would take of its own accord.
    m_twoTracks = m_dir.filePath(u"two tracks.mp4"_s);
    // Three inputs mapped in order give streams 0:0 (25 fps for 2 s, 50 pictures), 0:1 (1 fps for
    // 2 s, 2 pictures) and 0:2 (sine audio); the converted file must keep 0:0 and 0:2 only.
    QVERIFY(ffmpeg({u"-f"_s,       u"lavfi"_s,   u"-i"_s,   u"testsrc=size=320x240:rate=25:duration=2"_s,
                    u"-f"_s,       u"lavfi"_s,   u"-i"_s,   u"testsrc2=size=640x480:rate=1:duration=2"_s,
                    u"-f"_s,       u"lavfi"_s,   u"-i"_s,   u"sine=duration=2"_s,
                    u"-map"_s,     u"0"_s,       u"-map"_s, u"1"_s,
                    u"-map"_s,     u"2"_s,       u"-c:v"_s, u"libx264"_s,
                    u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s,
                    m_twoTracks}));
    // The source really has a second video track, so its absence after conversion comes from the
    // program.
    QCOMPARE(probeCounted(m_twoTracks, u"v:1"_s, u"width"_s), u"640"_s);
}

void TstCliReliability::firstVideoTrackInEveryFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("AVI") << u"avi"_s;
    QTest::newRow("MPG") << u"mpg"_s;
    QTest::newRow("MP4") << u"mp4"_s;
}

void TstCliReliability::firstVideoTrackInEveryFormat()
{
    QFETCH(QString, format);
    QTemporaryDir out;
    const auto r = runCli({u"convert"_s, u"--format"_s, format, u"--out"_s, out.path(), m_twoTracks});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // The output name is the source's base name plus the format: "two tracks.avi" for the AVI row.
    const QString converted = out.filePath(u"two tracks."_s + format);
    QCOMPARE(probeCounted(converted, u"v:0"_s, u"width"_s), u"320"_s);
    QCOMPARE(probeCounted(converted, u"v:0"_s, u"height"_s), u"240"_s);
    // 320x240 and 50 decoded pictures identify the first track; the second would show 640x480 and
    // 2.
    QCOMPARE(probeCounted(converted, u"v:0"_s, u"nb_read_frames"_s), u"50"_s);
    QCOMPARE(probeCounted(converted, u"v:1"_s, u"width"_s), QString()); // the second track is not there
    QCOMPARE(probeCounted(converted, u"a:0"_s, u"codec_type"_s), u"audio"_s);

    // The command line shown names the same streams.
    const auto line = runCli({u"cmdline"_s, u"--format"_s, format, m_twoTracks});
    QCOMPARE(line.code, 0);
    // In the printed command the maps are input stream 0, the first video, and 2, the audio;
    // stream 1 is skipped.
    QVERIFY2(line.out.contains(u"-map 0:0 -map 0:2"_s), qPrintable(line.out));
}

void TstCliReliability::surroundIntoWebm_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("channels");
    // Each row names a channel layout, the source's audio codec, and the channel count expected
    // before and after: 6 for the 5.1 layouts, 8 for 7.1.
    QTest::newRow("5.1(side) AC-3") << u"5.1(side)"_s << u"ac3"_s << u"6"_s;
    QTest::newRow("5.1 AAC") << u"5.1"_s << u"aac"_s << u"6"_s;
    QTest::newRow("5.1(side) FLAC") << u"5.1(side)"_s << u"flac"_s << u"6"_s;
    QTest::newRow("7.1 FLAC") << u"7.1"_s << u"flac"_s << u"8"_s;
    QTest::newRow("7.1 PCM") << u"7.1"_s << u"pcm_s16le"_s << u"8"_s;
}

void TstCliReliability::surroundIntoWebm()
{
    QFETCH(QString, layout);
    QFETCH(QString, codec);
    QFETCH(QString, channels);
    // Each row writes its own source, for example "surround ac3 5.1(side).mkv".
    const QString source = m_dir.filePath(u"surround %1 %2.mkv"_s.arg(codec, layout));
    QVERIFY(ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10:duration=1"_s, u"-f"_s, u"lavfi"_s,
                    u"-i"_s, u"sine=duration=1,aformat=channel_layouts="_s + layout, u"-c:v"_s, u"libx264"_s, u"-c:a"_s,
                    codec, source}));
    // Checked on the source first, so a wrong count after conversion is the program's.
    QCOMPARE(probeCounted(source, u"a:0"_s, u"channels"_s), channels);
    QTemporaryDir out;
    const auto r = runCli({u"convert"_s, u"--format"_s, u"webm"_s, u"--out"_s, out.path(), source});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // completeBaseName cuts only at the last dot: "surround aac 5.1.mkv" gives "surround aac 5.1",
    // and the output is "surround aac 5.1.webm".
    const QString webm = out.filePath(QFileInfo(source).completeBaseName() + u".webm"_s);
    QCOMPARE(probeCounted(webm, u"a:0"_s, u"codec_name"_s), u"opus"_s);
    // The Opus output keeps all channels of the source, 6 or 8.
    QCOMPARE(probeCounted(webm, u"a:0"_s, u"channels"_s), channels);
}

void TstCliReliability::silentFFmpegCannotHoldTheBatch()
{
    // An ffmpeg that prints nothing and never ends, for the analysis as for the conversion.
    QTemporaryDir bin;
    const QString fake = bin.filePath(u"ffmpeg"_s);
    QFile f(fake);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script replaces itself with a ten-minute sleep and writes nothing.
    f.write("#!/bin/sh\nexec sleep 600\n");
    f.close();
    // Without the owner's execute bit the script could not be run as a program.
    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Put in front of PATH, the fake is found before any real ffmpeg by a lookup through PATH;
    // only the runCli calls given env get it.
    env.insert(u"PATH"_s, bin.path() + u':' + env.value(u"PATH"_s));
    QTemporaryDir out;
    const QString input = m_dir.filePath(u"silent.mp4"_s);
    QVERIFY(testsupport::makeMedia(input));
    QElapsedTimer clock;
    clock.start();
    // The run may take two minutes, but must end within one, far short of the ten-minute sleep, so
    // the program itself has to stop waiting, with --stall-seconds 5 as its limit.
    const auto r = runCli({u"convert"_s, u"--stall-seconds"_s, u"5"_s, u"--out"_s, out.path(), input}, env, 120000);
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.code, 1);

    // The analysis alone has its deadline too.
    clock.restart();
    // Only the analysis runs here, with a two-second limit, and the run must end within 40 s.
    const auto line = runCli({u"cmdline"_s, u"--analysis-seconds"_s, u"2"_s, input}, env, 120000);
    QVERIFY2(clock.elapsed() < 40000, qPrintable(QString::number(clock.elapsed())));
    // Any non-negative exit code passes; the timing above is what this part checks.
    QVERIFY(line.code >= 0);

    const auto bad = runCli({u"convert"_s, u"--stall-seconds"_s, u"soon"_s, input});
    // A limit that is not a number, and a zero limit, are both usage errors with code 2.
    QCOMPARE(bad.code, 2);
    const auto never = runCli({u"convert"_s, u"--analysis-seconds"_s, u"0"_s, input});
    QCOMPARE(never.code, 2);
}

void TstCliReliability::loginFilesThatAreNoText_data()
{
    // Rows starting with '/' are used as they are; the others name file kinds made in a temporary
    // folder below.
    QTest::addColumn<QString>("path"); // "fifo", "nul", "utf16", "long": made here
    QTest::newRow("/dev/zero") << u"/dev/zero"_s;
    QTest::newRow("/dev/urandom") << u"/dev/urandom"_s;
    QTest::newRow("a FIFO") << u"fifo"_s;
    QTest::newRow("NUL bytes") << u"nul"_s;
    QTest::newRow("UTF-16") << u"utf16"_s;
    QTest::newRow("a 10 MB line") << u"long"_s;
}

void TstCliReliability::loginFilesThatAreNoText()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    if (!path.startsWith(u'/')) {
        const QString made = dir.filePath(path);
        if (path == "fifo"_L1) {
            // A FIFO with no writer: opening it for reading blocks, so a program that tried to
            // read it would not end in time.
            QCOMPARE(::mkfifo(QFile::encodeName(made).constData(), 0600), 0);
        } else {
            QFile f(made);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The "nul" file is 13 bytes, a login line then NUL bytes; "utf16" is a byte-order
            // mark and UTF-16LE text, 12 bytes; the last kind is a login line then one line of 10
            // MiB.
            if (path == "nul"_L1)
                f.write(QByteArray("me@alpha\n\0\0\0\n", 13));
            else if (path == "utf16"_L1)
                f.write(QByteArray("\xff\xfe"
                                   "m\0e\0@\0a\0\n\0",
                                   12));
            else
                f.write("me@alpha\n" + QByteArray(10 * 1024 * 1024, 'x') + '\n');
        }
        path = made;
    }
    QElapsedTimer clock;
    clock.start();
    // The timeout is 30 s, yet the refusal must come within one second; /dev/zero and /dev/urandom
    // never end, so reading one to its end would never finish.
    const auto r = runCli({u"convert"_s, u"--sshloginfile"_s, path, m_twoTracks}, {}, 30000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.code, 2);
    // The message stays under 400 characters, so it cannot carry the file's content back, such as
    // the 10 MiB line.
    QVERIFY2(r.err.size() < 400, qPrintable(r.err.left(400)));
    QVERIFY2(r.err.contains(u"--sshloginfile"_s), qPrintable(r.err));
}

void TstCliReliability::cmdlinePrintsNothingRefused()
{
    // H.264 in WebM: the builder refuses, so no command line.
    QTemporaryDir dir;
    const QString profile = dir.filePath(u"webm h264.ini"_s);
    QFile f(profile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[MAIN]\nOutputFormat=WEBM\n[MP4]\nVideoCodec=H.264\n");
    f.close();
    // The builder's refusal makes cmdline fail with code 1, not the usage code 2.
    const auto r = runCli({u"cmdline"_s, u"--profile"_s, profile, m_twoTracks});
    QCOMPARE(r.code, 1);
    // Exactly nothing on standard output, not even an empty command.
    QCOMPARE(r.out, QString());
    QVERIFY2(!r.err.isEmpty(), "the reason goes to standard error");

    // The same input, with WebM chosen by --format, builds a line with the VP9 encoder.
    const auto fine = runCli({u"cmdline"_s, u"--format"_s, u"webm"_s, m_twoTracks});
    QCOMPARE(fine.code, 0);
    QVERIFY(fine.out.contains(u"libvpx-vp9"_s));
}

QTEST_GUILESS_MAIN(TstCliReliability)
#include "tst_cli_reliability.moc"
