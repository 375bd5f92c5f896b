/*
 * Tests the "info" command by running the command-line program on media made with ffmpeg in a
 * temporary directory. initTestCase builds three inputs shared by every test: an mp4 with video
 * and sound whose name holds quotes, an apostrophe, a dollar sign and a non-ASCII letter; a
 * one-second AAC-only m4a; and an mkv with two audio tracks, two subtitle tracks and two chapters.
 * The tests cover text reports, --quick, the order of output under --jobs, JSON fields for
 * streams, tracks and chapters, argument errors, and files that cannot be opened or analysed. cli
 * and finish turn each child process into its exit code and decoded output.
 */
#include "support/test_media.h"
#include "support/test_system.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

class TestCliInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void reportOfEachFile();
    void quickReport();
    void workersKeepTheOrder();
    void jsonForScripts();
    void subtitlesLanguagesAndChapters_data();
    void subtitlesLanguagesAndChapters();
    void badArguments_data();
    void badArguments();
    void filesThatCannotBeRead_data();
    void filesThatCannotBeRead();
    void mediaThatCannotBeRead_data();
    void mediaThatCannotBeRead();

private:
    // code stays -1 when the process timed out or did not exit normally, so such a run cannot pass
    // a comparison with 0, 1 or 2.
    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    // Always puts the "info" command before the given arguments.
    static Run cli(const QStringList &args);
    static Run finish(QProcess &p);
    QTemporaryDir m_dir;
    QString m_video;
    QString m_audio;
    QString m_mkv; // two subtitle tracks, stereo and 5.1 sound, chapters
};

TestCliInfo::Run TestCliInfo::cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(HALVEX_CLI), QStringList{u"info"_s} + args);
    return finish(p);
}

TestCliInfo::Run TestCliInfo::finish(QProcess &p)
{
    Run r;
    // Waits up to 120 s; on a timeout the default Run comes back with empty outputs.
    if (!p.waitForFinished(120000))
        return r;
    // A crash counts as -1, so a crashed run cannot pass for exit code 0.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestCliInfo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The name's quotes, apostrophe, dollar sign and non-ASCII letter must come back unchanged in
    // the "File:" lines and in the JSON.
    m_video = m_dir.filePath(u"Zoë's \"clip\" $1.mp4"_s);
    m_audio = m_dir.filePath(u"tone.m4a"_s);
    QVERIFY(
        testsupport::makeMedia(m_video, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s}));
    // A one-second tone encoded as AAC, with no video stream.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-c:a"_s, u"aac"_s, m_audio}),
             0);

    const QString chapters = m_dir.filePath(u"chapters.txt"_s);
    const QString srt = m_dir.filePath(u"line.srt"_s);
    {
        QFile c(chapters);
        QVERIFY(c.open(QIODevice::WriteOnly));
        // The chapters are given in milliseconds: Intro from 0 to 1000, Main part from 1000 to
        // 2000. They are checked later as starts of 0 s and 1 s.
        c.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Main part\n");
        QFile t(srt);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("1\n00:00:00,000 --> 00:00:01,000\nHallo\n\n");
    }
    // The mapping gives the streams the indexes 0 for video, 1 and 2 for audio (2 and 6 channels)
    // and 3 and 4 for subtitles. The subtitle test checks these indexes and the per-track
    // language, title and disposition set here.
    m_mkv = m_dir.filePath(u"tracks.mkv"_s);
    // The second input is the chapters' metadata file; the subtitles come from the same text twice.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"testsrc=size=160x120:rate=25:duration=2"_s,
                                     u"-i"_s,
                                     chapters,
                                     u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"sine=duration=2"_s,
                                     u"-i"_s,
                                     srt,
                                     u"-map"_s,
                                     u"0:v"_s,
                                     u"-map"_s,
                                     u"2:a"_s,
                                     u"-map"_s,
                                     u"2:a"_s,
                                     u"-map"_s,
                                     u"3:s"_s,
                                     u"-map"_s,
                                     u"3:s"_s,
                                     u"-map_metadata"_s,
                                     u"1"_s,
                                     u"-map_chapters"_s,
                                     u"1"_s,
                                     u"-c:v"_s,
                                     u"libx264"_s,
                                     u"-c:a"_s,
                                     u"aac"_s,
                                     u"-ac:a:0"_s,
                                     u"2"_s,
                                     u"-ac:a:1"_s,
                                     u"6"_s,
                                     u"-c:s"_s,
                                     u"srt"_s,
                                     u"-metadata:s:a:0"_s,
                                     u"language=eng"_s,
                                     u"-metadata:s:a:1"_s,
                                     u"language=fra"_s,
                                     u"-metadata:s:s:0"_s,
                                     u"language=ger"_s,
                                     u"-metadata:s:s:0"_s,
                                     u"title=Alles"_s,
                                     u"-metadata:s:s:1"_s,
                                     u"language=eng"_s,
                                     u"-metadata:s:s:1"_s,
                                     u"title=Signs"_s,
                                     u"-disposition:s:0"_s,
                                     u"default"_s,
                                     u"-disposition:s:1"_s,
                                     u"forced"_s,
                                     m_mkv}),
             0);
}

void TestCliInfo::reportOfEachFile()
{
    const Run r = cli({m_video, m_audio});
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    QVERIFY(!r.out.contains(u'\r'));
    // Two reports split into three parts, the text before the first heading plus one part for each
    // file.
    const QStringList reports = r.out.split(u"Video file information report\n"_s);
    QCOMPARE(reports.size(), 3);

    const QString &video = reports[1];
    // Substrings from both the FFmpeg part and the MediaInfo part of the video report, each
    // checked on its own so a failure names the line it missed.
    const QStringList expected{QString(u"File: "_s + m_video),
                               u"Number of video streams: 1"_s,
                               u"\nVIDEO STREAM\n"_s,
                               u"Resolution: 160 x 120"_s,
                               u"Frames / second: 25.00"_s,
                               u"Frames:~ 25"_s,
                               u"\nAUDIO STREAM 1\nAudio codec: AAC"_s,
                               u"Sampling rate: 44 100 Hz"_s,
                               u"Stream index: 1"_s,
                               u"DATA STREAMS:   (FFmpeg)\n   1: Stream #0:0"_s,
                               u"\nMediaInfo\n"_s,
                               u"CRC32: $"_s};
    for (const QString &line : expected) {
        QVERIFY2(video.contains(line), qPrintable(line));
    }
    // The audio-only file states that it has no video stream and has no video section.
    QVERIFY(reports[2].contains(u"Number of video streams: 0"_s));
    QVERIFY(!reports[2].contains(u"VIDEO STREAM"_s));
}

void TestCliInfo::quickReport()
{
    const Run r = cli({u"--quick"_s, m_audio});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(u"Duration: 00:00:01.000\n"_s)); // from the audio stream, as MediaInfo gives it
    QVERIFY(r.out.contains(u"AUDIO STREAM 1"_s));
    QVERIFY(!r.out.contains(u"DATA STREAMS"_s)); // no FFmpeg run
}

// Several workers analyse at once; the reports still come out in the order given, and the same as
// from one worker (a CRC line and the dates are the file's own, so the texts match whole).
void TestCliInfo::workersKeepTheOrder()
{
    const QString missing = m_dir.filePath(u"gone.mp4"_s);
    const QStringList files{m_audio, m_video, missing, m_audio, m_video};
    const Run one = cli(QStringList{u"--jobs"_s, u"1"_s} + files);
    const Run three = cli(QStringList{u"--jobs"_s, u"3"_s} + files);
    QCOMPARE(one.code, 1);
    QCOMPARE(three.code, 1);
    // The whole outputs must be equal between one worker and three.
    QCOMPARE(three.out, one.out);
    QCOMPARE(three.err, one.err);
    QVERIFY(three.err.contains(missing + u": No such file or directory"_s));
    const QStringList reports = three.out.split(u"Video file information report\n"_s);
    // The four readable files give five parts; the missing file adds only its error on standard
    // error.
    QCOMPARE(reports.size(), 5);
    QVERIFY(reports[1].contains(u"File: "_s + m_audio));
    QVERIFY(reports[2].contains(u"File: "_s + m_video));
    QVERIFY(reports[3].contains(u"File: "_s + m_audio));
    QVERIFY(reports[4].contains(u"File: "_s + m_video));
}

void TestCliInfo::jsonForScripts()
{
    const QString text = m_dir.filePath(u"notes.mp4"_s); // a media name, but no media inside
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a video\n");
    }
    const QString missing = m_dir.filePath(u"gone.mp4"_s);
    // A readable video, a missing name, a non-media file and the audio, analysed by two workers.
    const Run r = cli({u"--json"_s, u"--jobs"_s, u"2"_s, m_video, missing, text, m_audio});
    QCOMPARE(r.code, 1); // not every file could be analysed
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out));
    const QJsonArray files = doc.array();
    // The JSON keeps one entry for each argument, failures included, in the order given.
    QCOMPARE(files.size(), 4);

    const QJsonObject video = files[0].toObject();
    QCOMPARE(video[u"file"_s].toString(), m_video);
    QCOMPARE(video[u"analysis"_s].toString(), u"ffmpeg"_s);
    QCOMPARE(video[u"size"_s].toInteger(), QFileInfo(m_video).size());
    // Within 0.1 s of one second, so small container rounding still passes.
    QVERIFY(qAbs(video[u"duration"_s].toDouble() - 1.0) < 0.1);
    QCOMPARE(video[u"crc32"_s].toString().size(), 8);
    const QJsonArray videoStreams = video[u"video"_s].toArray();
    QCOMPARE(videoStreams.size(), 1);
    QCOMPARE(videoStreams[0][u"width"_s].toInt(), 160);
    QCOMPARE(videoStreams[0][u"height"_s].toInt(), 120);
    QCOMPARE(videoStreams[0][u"frame_rate"_s].toDouble(), 25.0);
    QCOMPARE(video[u"audio"_s].toArray().size(), 1);
    QCOMPARE(video[u"audio"_s][0][u"sampling_rate"_s].toInt(), 44100);
    QCOMPARE(video[u"ffmpeg_streams"_s].toArray().size(), 2);

    for (int i : {1, 2}) {
        const QJsonObject failed = files[i].toObject();
        // A failed entry holds exactly these three keys; QJsonObject::keys returns them sorted, so
        // the list is written in sorted order.
        QCOMPARE(failed.keys(), (QStringList{u"error"_s, u"file"_s, u"readable"_s}));
        // The default true makes a missing "readable" key fail the check instead of passing as
        // false.
        QCOMPARE(failed[u"readable"_s].toBool(true), false);
        QCOMPARE(failed[u"file"_s].toString(), i == 1 ? missing : text);
    }
    QCOMPARE(video[u"readable"_s].toBool(), true);
    // The m4a reports no video stream and one audio stream.
    QCOMPARE(files[3][u"video"_s].toArray().size(), 0);
    QCOMPARE(files[3][u"audio"_s].toArray().size(), 1);
}

void TestCliInfo::subtitlesLanguagesAndChapters_data()
{
    QTest::addColumn<QString>("option");
    // The empty option runs the full analysis; both rows expect the same fields, so the full and
    // quick analysis must agree on them.
    QTest::newRow("ffmpeg and mediainfo") << QString();
    QTest::newRow("quick") << u"--quick"_s;
}

void TestCliInfo::subtitlesLanguagesAndChapters()
{
    QFETCH(QString, option);
    QStringList args{u"--json"_s, m_mkv};
    if (!option.isEmpty())
        args.prepend(option);
    const Run r = cli(args);
    QCOMPARE(r.code, 0);
    const QJsonObject file = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
    QVERIFY2(file[u"readable"_s].toBool(), qPrintable(r.out));

    const QJsonArray subtitles = file[u"subtitles"_s].toArray();
    QCOMPARE(subtitles.size(), 2);
    // The names beside the codes: scripts match on the codes, people read the names.
    const QJsonObject german = subtitles[0].toObject();
    // The indexes follow the stream order set by the mapping in initTestCase.
    QCOMPARE(german[u"index"_s].toInt(), 3);
    // For the SRT text tracks the codec is reported as "UTF-8".
    QCOMPARE(german[u"codec"_s].toString(), u"UTF-8"_s);
    QCOMPARE(german[u"language"_s].toString(), u"German"_s);
    QCOMPARE(german[u"language_code"_s].toString(), u"de"_s);
    QCOMPARE(german[u"language_code_3"_s].toString(), u"deu"_s);
    QCOMPARE(german[u"title"_s].toString(), u"Alles"_s);
    QCOMPARE(german[u"default"_s].toBool(), true);
    QCOMPARE(german[u"forced"_s].toBool(true), false);
    const QJsonObject signs = subtitles[1].toObject();
    QCOMPARE(signs[u"index"_s].toInt(), 4);
    QCOMPARE(signs[u"language_code"_s].toString(), u"en"_s);
    QCOMPARE(signs[u"title"_s].toString(), u"Signs"_s);
    QCOMPARE(signs[u"default"_s].toBool(true), false);
    QCOMPARE(signs[u"forced"_s].toBool(), true);

    const QJsonArray audio = file[u"audio"_s].toArray();
    QCOMPARE(audio.size(), 2);
    QCOMPARE(audio[0][u"channels"_s].toInt(), 2);
    // The stereo track's channel order is pinned exactly; for the 5.1 track only the count of six
    // names is checked.
    QCOMPARE(audio[0][u"channel_order"_s].toString(), u"L R"_s);
    QCOMPARE(audio[0][u"channel_positions"_s].toString(), u"2/0/0"_s);
    QCOMPARE(audio[0][u"language_code"_s].toString(), u"en"_s);
    QCOMPARE(audio[1][u"channels"_s].toInt(), 6);
    QCOMPARE(audio[1][u"channel_positions"_s].toString(), u"3/2/0.1"_s);
    QVERIFY2(audio[1][u"channel_order"_s].toString().split(u' ').size() == 6, qPrintable(r.out));
    QCOMPARE(audio[1][u"language"_s].toString(), u"French"_s);
    QCOMPARE(audio[1][u"language_code_3"_s].toString(), u"fra"_s);

    const QJsonArray chapters = file[u"chapters"_s].toArray();
    QCOMPARE(chapters.size(), 2);
    // The chapter file's milliseconds come back in seconds: START=1000 with a time base of 1/1000
    // gives 1.0.
    QCOMPARE(chapters[0][u"start"_s].toDouble(), 0.0);
    QCOMPARE(chapters[0][u"title"_s].toString(), u"Intro"_s);
    QCOMPARE(chapters[1][u"start"_s].toDouble(), 1.0);
    QCOMPARE(chapters[1][u"title"_s].toString(), u"Main part"_s);
}

void TestCliInfo::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QStringList{} << 2 << u"Usage"_s;
    QTest::newRow("unknown option") << QStringList{u"--fast"_s} << 2 << u"unknown option"_s;
    // A file that is missing is a failure of the run, exit code 1. Errors in the arguments are
    // usage errors with exit code 2.
    QTest::newRow("missing file") << QStringList{u"/nonexistent/x.mp4"_s} << 1
                                  << u"halvex-cli info: /nonexistent/x.mp4: No such file or directory"_s;
    // Both 0 and 9 workers are refused with exit code 2.
    QTest::newRow("no workers") << QStringList{u"--jobs"_s, u"0"_s, u"x.mp4"_s} << 2 << u"--jobs takes"_s;
    QTest::newRow("too many workers") << QStringList{u"--jobs"_s, u"9"_s, u"x.mp4"_s} << 2 << u"--jobs takes"_s;
    QTest::newRow("workers not a number") << QStringList{u"--jobs"_s, u"two"_s, u"x.mp4"_s} << 2 << u"--jobs takes"_s;
    QTest::newRow("workers without a value") << QStringList{u"--jobs"_s} << 2 << u"--jobs needs a value"_s;
}

void TestCliInfo::badArguments()
{
    QFETCH(QStringList, args);
    const Run r = cli(args);
    // QTEST compares the exit code with the row's "code" column.
    QTEST(r.code, "code");
    QFETCH(QString, message);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// Each names its cause and the exit code tells of it; the other files are still reported.
void TestCliInfo::filesThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // after "halvex-cli info: " and the name
    QTest::newRow("directory") << u"directory"_s << u"Is a directory"_s;
    QTest::newRow("fifo") << u"fifo"_s << u"Is a FIFO (named pipe), not a regular file"_s;
    QTest::newRow("device") << u"device"_s << u"Is a device, not a regular file"_s;
    QTest::newRow("unreadable") << u"unreadable"_s << u"Permission denied"_s;
    QTest::newRow("not UTF-8") << u"raw"_s << u"The name is not valid UTF-8 and cannot be handed to the encoder"_s;
}

void TestCliInfo::filesThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString bad = dir.filePath(u"bad.mp4"_s);
    // shown is the name expected in the message; it differs from bad only in the device case and
    // the non-UTF-8 case.
    QString shown = bad;
    std::unique_ptr<testsupport::NonUtf8File> raw;
    if (kind == u"directory"_s) {
        QVERIFY(QDir().mkpath(bad));
    } else if (kind == u"fifo"_s) {
        // mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == u"device"_s) {
        bad = shown = u"/dev/zero"_s;
    } else if (kind == u"unreadable"_s) {
        // root passes permission checks, so this row could not fail the way it should.
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        QVERIFY(QFile::copy(m_audio, bad));
        // An empty permission set takes away all access to the copy.
        QVERIFY(QFile::setPermissions(bad, {}));
    } else {
        raw = std::make_unique<testsupport::NonUtf8File>(dir.path(), m_audio);
        QVERIFY(raw->isValid());
        shown = raw->shown();
    }
    Run r;
    if (kind == u"raw"_s) {
        // Only a shell hands the name's own bytes over; a QString would change them.
        QProcess p;
        // "$0" is the program, "$1" the directory and "$2" the audio file. The glob lets the shell
        // take the name's bytes from the directory listing, so they never pass through a QString.
        p.start(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0\" info \"$1\"/b*d.mp4 \"$2\""_s, QStringLiteral(HALVEX_CLI),
                               dir.path(), m_audio});
        r = finish(p);
    } else {
        r = cli({bad, m_audio});
    }
    QCOMPARE(r.code, 1);
    // The whole of standard error must be this one line.
    QCOMPARE(r.err, u"halvex-cli info: "_s + shown + u": "_s + message + u'\n');
    // The bad file gives no report; only the audio file's report appears.
    QCOMPARE(r.out.count(u"Video file information report"_s), 1);
    QVERIFY(r.out.contains(u"File: "_s + m_audio));
}

// A file that holds no stream either analyser can read gets exit code 1 and its reason in both modes,
// never a report of the values a header alone suggests (an flv's metadata tells a size and a rate).
void TestCliInfo::mediaThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("reason");
    // Three kinds of file times text or JSON times full or quick give twelve rows.
    for (const bool json : {false, true}) {
        for (const bool quick : {false, true}) {
            const QString mode = (json ? u" JSON"_s : u" text"_s) + (quick ? u" quick"_s : QString());
            QTest::addRow("empty%s", qPrintable(mode)) << u"empty"_s << json << quick << u"empty file"_s;
            QTest::addRow("mp4 without its index%s", qPrintable(mode))
                << u"truncated"_s << json << quick << u"not a media file (FFmpeg: moov atom not found"_s;
            QTest::addRow("flv header only%s", qPrintable(mode))
                << u"header"_s << json << quick << u"not a media file (FFmpeg: "_s;
        }
    }
}

void TestCliInfo::mediaThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, json);
    QFETCH(bool, quick);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString bad;
    QByteArray bytes;
    // bytes stays empty here, so the write below leaves a file of zero bytes.
    if (kind == u"empty"_s) {
        bad = dir.filePath(u"empty.mp4"_s);
    } else if (kind == u"truncated"_s) {
        bad = dir.filePath(u"cut.mp4"_s);
        QFile whole(m_video);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        bytes = whole.read(3000); // the index comes last
    } else {
        bad = dir.filePath(u"header.flv"_s);
        const QString flv = dir.filePath(u"whole.flv"_s);
        QCOMPARE(testsupport::runFfmpeg(
                     {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:duration=1"_s, u"-c:v"_s, u"flv1"_s, flv}),
                 0);
        QFile whole(flv);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        bytes = whole.read(200); // the file header and its metadata, which names size, rate and duration
    }
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList args;
    if (json)
        args << u"--json"_s;
    if (quick)
        args << u"--quick"_s;
    // The bad file comes first and the readable audio file after it.
    const Run r = cli(args << bad << m_audio);
    QCOMPARE(r.code, 1);
    // startsWith, because FFmpeg's own message may continue after the reason.
    QVERIFY2(r.err.startsWith(u"halvex-cli info: "_s + bad + u": "_s + reason), qPrintable(r.err));
    if (!json) {
        QCOMPARE(r.out.count(u"Video file information report"_s), 1);
        // A failed file gives no report text, not even its name on standard output.
        QVERIFY(!r.out.contains(bad));
        return;
    }
    const QJsonArray files = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // In JSON the failed file keeps an entry, the first of the two.
    QCOMPARE(files.size(), 2);
    const QJsonObject failed = files[0].toObject();
    QCOMPARE(failed.keys(), (QStringList{u"error"_s, u"file"_s, u"readable"_s}));
    QCOMPARE(failed[u"readable"_s].toBool(true), false);
    // The JSON error starts with the same reason that standard error gives.
    QVERIFY(failed[u"error"_s].toString().startsWith(reason));
    QCOMPARE(files[1][u"readable"_s].toBool(), true);
}

QTEST_GUILESS_MAIN(TestCliInfo)
#include "tst_cli_info.moc"
