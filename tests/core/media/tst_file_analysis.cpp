// The analysers on real files made by ffmpeg, read by the real ffmpeg and the real MediaInfo library.
#include "core/app/app_params.h"
#include "core/media/file_analysis.h"
#include "support/test_media.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

// Qt Test case in which initTestCase writes every media fixture into one temporary directory and
// finds the ffmpeg executable and the MediaInfo library. The other slots then read those files
// through the analysis functions. They rely on initTestCase having run first and on the file names
// it used.
class TestFileAnalysis : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void videoFiles_data();
    void videoFiles();
    void mkvWithThreeAudioTracks();
    void audioOnly();
    void playingTimeWithoutSound_data();
    void playingTimeWithoutSound();
    void noneKnowsNameAndSize();
    void framesOfAStreamThatStartsLate();
    void fullKeepsMediaInfoWithoutFFmpeg();
    void badFiles_data();
    void badFiles();
    void awkwardPathGivesTheSameResult();
    void missingToolsLeaveNameAndSize();
    void analysesInWorkerThreads();
    void noChildLeftBehind();
    void silentFFmpegHasADeadline();

private:
    // Joins a bare fixture name onto the temporary directory, so the slots and initTestCase refer
    // to the same files by the same short names.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    TVideoFileInfo analyze(const QString &file);

    // Owns every generated file for the lifetime of the test object; QTemporaryDir deletes the
    // directory and its contents when it is destroyed.
    QTemporaryDir m_dir;
    // Filled by InitAppParams relative to the test binary's directory. Used both to locate the
    // tools and as the parameters passed to the AnalyzeFile overload that finds the tools itself.
    TAppParams m_params;
    // Path to the ffmpeg executable found in initTestCase; the case stops there if it is empty.
    QString m_ffmpeg;
    QString m_mediaInfo;
};

// Checks both tools before any file is made, because every fixture below is written by ffmpeg and
// every later slot reads with both tools.
void TestFileAnalysis::initTestCase()
{
    QVERIFY(m_dir.isValid());
    InitAppParams(m_params, QCoreApplication::applicationDirPath());
    m_ffmpeg = GetFFmpegExe(m_params);
    m_mediaInfo = GetMediaInfoDll(m_params);
    QVERIFY2(!m_ffmpeg.isEmpty(), "ffmpeg not found");
    QVERIFY2(!m_mediaInfo.isEmpty(), "MediaInfo library not found");

    using testsupport::makeMedia;
    // videoFiles expects this file to be 160x120 at 25 fps with mono 44100 Hz AAC, none of which
    // is stated here.
    QVERIFY(
        makeMedia(path(u"h264.mp4"_s), {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s}));
    // +ilme+ildct with -top 1 makes the MPEG-2 encoder code interlaced fields with the top field
    // first; videoFiles expects the scan type "Interlaced" from it. The size 352x288 is passed
    // explicitly.
    QVERIFY(
        makeMedia(path(u"interlaced.mpg"_s),
                  {u"-c:v"_s, u"mpeg2video"_s, u"-flags"_s, u"+ilme+ildct"_s, u"-top"_s, u"1"_s, u"-c:a"_s, u"mp2"_s},
                  1.0, u"352x288"_s));
    QVERIFY(makeMedia(path(u"mp3.avi"_s), {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"libmp3lame"_s}));
    // Four lavfi inputs mapped in order: stream 0 is video and streams 1 to 3 are audio at 48000,
    // 44100 and 48000 Hz. -ac:a:0 6 turns the first track into six channels and -ac:a:2 2 turns
    // the third into stereo, while the second stays mono. This gives the channel counts {6, 1, 2}
    // that mkvWithThreeAudioTracks checks. The comparison with 0 is ffmpeg's exit code.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"testsrc=size=160x120:rate=25:duration=1"_s,
                                     u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"sine=frequency=440:sample_rate=48000:duration=1"_s,
                                     u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"sine=frequency=300:sample_rate=44100:duration=1"_s,
                                     u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"sine=frequency=500:sample_rate=48000:duration=1"_s,
                                     u"-map"_s,
                                     u"0:v"_s,
                                     u"-map"_s,
                                     u"1:a"_s,
                                     u"-map"_s,
                                     u"2:a"_s,
                                     u"-map"_s,
                                     u"3:a"_s,
                                     u"-c:v"_s,
                                     u"libx264"_s,
                                     u"-c:a"_s,
                                     u"aac"_s,
                                     u"-ac:a:0"_s,
                                     u"6"_s,
                                     u"-ac:a:2"_s,
                                     u"2"_s,
                                     path(u"three.mkv"_s)}),
             0);
    // A one-second sine with no video at all, for audioOnly.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=sample_rate=44100:duration=1"_s, u"-c:a"_s,
                                     u"aac"_s, path(u"audio.m4a"_s)}),
             0);
    // libx264 rejects odd dimensions with yuv420p, so yuv444p is what lets the width 853 through.
    // The file has no audio track and runs at 30 fps, both of which videoFiles and
    // playingTimeWithoutSound expect.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=853x480:rate=30:duration=1"_s,
                                     u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv444p"_s, path(u"odd.mp4"_s)}),
             0);

    // Files without sound, of the kinds whose playing time only the container states.
    const auto noSound = [this](const QString &name, const QStringList &codec) {
        // Puts the caller's codec options between the one-second 160x120 test source and the
        // output path. It yields true only when ffmpeg exits with 0.
        return testsupport::runFfmpeg(
                   QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25:duration=1"_s} + codec +
                   QStringList{path(name)}) == 0;
    };
    QVERIFY(noSound(u"silent.mp4"_s, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}));
    QVERIFY(noSound(u"silent.mov"_s, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}));
    QVERIFY(noSound(u"silent.webm"_s, {u"-c:v"_s, u"libvpx-vp9"_s}));
    // -f mpeg forces the MPEG program-stream muxer for the .mpg file.
    QVERIFY(noSound(u"silent.mpg"_s, {u"-c:v"_s, u"mpeg2video"_s, u"-f"_s, u"mpeg"_s}));
    QVERIFY(noSound(u"silent.ts"_s, {u"-c:v"_s, u"mpeg2video"_s}));
    QVERIFY(noSound(u"silent.mxf"_s, {u"-c:v"_s, u"mpeg2video"_s}));
    // A bare AAC stream with no container around it. playingTimeWithoutSound expects MediaInfo
    // alone to report no playing time for it.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=sample_rate=44100:duration=1"_s, u"-c:a"_s,
                                     u"aac"_s, path(u"raw.aac"_s)}),
             0);
    // A transport stream starts late (1.4 s); its "Duration" is its length all the same.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=30:duration=1"_s,
                                     u"-c:v"_s, u"mpeg2video"_s, path(u"late.ts"_s)}),
             0);

    // Opened for writing and closed at once, leaving a zero-byte file.
    QFile empty(path(u"empty.mp4"_s));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The truncated fixture is cut from the finished h264.mp4, so this must run after the
    // makeMedia call above.
    QFile source(path(u"h264.mp4"_s));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QFile truncated(path(u"truncated.mp4"_s));
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    // Keeps the first two fifths of the source. Multiplying before the integer division keeps
    // precision; for example, a 50 000-byte source leaves 20 000 bytes.
    truncated.write(bytes.left(bytes.size() * 2 / 5));
    truncated.close();
    QFile random(path(u"random.avi"_s));
    QVERIFY(random.open(QIODevice::WriteOnly));
    // 64 KiB buffer that the loop below overwrites byte by byte.
    QByteArray noise(64 * 1024, '\0');
    // A fixed seed writes the same bytes on every run, so a badFiles result can be reproduced.
    QRandomGenerator generator(12345);
    // bounded(256) yields 0 to 255, and each value is narrowed to one char.
    for (char &c : noise)
        c = char(generator.bounded(256));
    random.write(noise);
    random.close();
}

// The boolean result of AnalyzeWithFFmpeg is dropped here, so callers judge the outcome by the
// record's fields alone.
TVideoFileInfo TestFileAnalysis::analyze(const QString &file)
{
    TVideoFileInfo vfi;
    // badFiles checks that this marker is gone after the call, which shows that the analysis
    // overwrote the record it was given.
    vfi.Format = u"stale"_s; // analysis starts from a fresh record
    AnalyzeWithFFmpeg(file, m_ffmpeg, m_mediaInfo, vfi);
    return vfi;
}

// One row per fixture. The codec names are the ones MediaInfo uses, and an empty audio codec with
// a sampling rate of 0 means "no audio stream". The frame counts are 25 only where the tool's own
// count says so.
void TestFileAnalysis::videoFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("scanType");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampling");
    QTest::addColumn<uint>("frames");

    QTest::newRow("H.264/AAC MP4") << u"h264.mp4"_s << u"MPEG-4"_s << u"AVC"_s << 160 << 120 << u"Progressive"_s
                                   << u"AAC"_s << 44100 << 25u;
    QTest::newRow("interlaced MPEG-2 MPG")
        << u"interlaced.mpg"_s << u"MPEG-PS"_s << u"MPEG Video - Version 2"_s << 352 << 288 << u"Interlaced"_s
        << u"MPEG Audio - Version 1"_s << 44100 << 24u; // MediaInfo's count, from the stream's playing time
    QTest::newRow("AVI with MP3") << u"mp3.avi"_s << u"AVI"_s << u"MPEG-4 Visual"_s << 160 << 120 << u"Progressive"_s
                                  << u"MPEG Audio - Version 1 (MP3)"_s << 44100 << 26u; // as the AVI index lists them
    // No audio here: videoFiles reads the empty codec as "expect zero audio streams and one data
    // stream".
    QTest::newRow("odd width") << u"odd.mp4"_s << u"MPEG-4"_s << u"AVC"_s << 853 << 480 << u"Progressive"_s << QString()
                               << 0 << 30u;
}

// Checks the general fields, the single video stream and, when the row names one, the single audio
// stream. Results come from the combined FFmpeg and MediaInfo analysis, and the playing time is
// cross-checked with ffprobe.
void TestFileAnalysis::videoFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, audioCodec);
    const QString full = path(file);
    const TVideoFileInfo vfi = analyze(full);

    QCOMPARE(vfi.FileName, full);
    QCOMPARE(vfi.FileSize, QFileInfo(full).size());
    QTEST(vfi.Format, "format");
    QVERIFY(!vfi.MediaInfoFull.isEmpty());
    QCOMPARE(vfi.NumberOfVideoStreams, quint8(1));
    QCOMPARE(vfi.NumberOfAudioStreams, quint8(audioCodec.isEmpty() ? 0 : 1));
    // NumberOfDataStreams counts all streams: 1 video plus 1 audio gives 2, and video alone gives
    // 1.
    QCOMPARE(vfi.NumberOfDataStreams, quint16(audioCodec.isEmpty() ? 1 : 2));
    QVERIFY(vfi.StreamsStr[0].Str1.startsWith(u"Stream #0:0"_s));

    // ffprobe reports seconds as text; multiplying by 1000 puts it in the milliseconds that
    // Duration holds. The tolerance is 10 ms.
    const double probed = testsupport::probeFormat(full, u"duration"_s).toDouble() * 1000;
    QVERIFY2(qAbs(vfi.Duration - probed) <= 10, qPrintable(u"%1 / %2"_s.arg(vfi.Duration).arg(probed)));
    QVERIFY(!vfi.DurationStr.isEmpty());

    const TVideoStreamInfo &v = vfi.VideoStreams[0];
    QVERIFY(v.Exists);
    QTEST(v.Codec, "videoCodec");
    QTEST(int(v.Width), "width");
    QTEST(int(v.Height), "height");
    QTEST(v.ScanType, "scanType");
    // The frame rate is not a data column: odd.mp4 was made at 30 fps and the other rows at 25.
    const double fps = file == "odd.mp4"_L1 ? 30.0 : 25.0;
    QCOMPARE(v.FPS, fps);
    QTEST(uint(v.Frames), "frames");
    QVERIFY(v.Bitrate > 0);
    QVERIFY(v.BitsPerPixel > 0);
    // The video stream must be smaller than the whole file, since the container and any audio take
    // up the rest.
    QVERIFY(v.StreamSize > 0 && v.StreamSize < vfi.FileSize);
    QCOMPARE(v.StreamIndex, quint8(0));

    if (!audioCodec.isEmpty()) {
        const TAudioStreamInfo &a = vfi.AudioStreams[0];
        QVERIFY(a.Exists);
        QCOMPARE(a.Codec, audioCodec);
        // The FFmpeg codec name must match what ffprobe reports for the first audio stream
        // ("a:0").
        QCOMPARE(a.CodecFF, testsupport::probe(full, u"a:0"_s, u"codec_name"_s));
        QTEST(int(a.SamplingRate), "sampling");
        // Every row with audio expects a mono track at stream index 1, directly after the video at
        // index 0.
        QCOMPARE(a.Channels, quint8(1));
        QCOMPARE(a.StreamIndex, quint8(1));
        QVERIFY(a.Bitrate > 0);
        // One second of source audio must come out as more than 0.9 s.
        QVERIFY(a.DurationMs > 900);
        // MediaInfo names AAC's profile ("LC") only as an additional feature.
        if (a.CodecFF == "aac"_L1)
            QCOMPARE(a.Profile, u"LC"_s);
    }
}

// Reads the three-track Matroska file through each analysis mode. The slots are filled in file
// order: index 0 is the video, and audio tracks i = 0..2 sit at stream indexes 1..3.
void TestFileAnalysis::mkvWithThreeAudioTracks()
{
    const QString file = path(u"three.mkv"_s);
    const TVideoFileInfo ff = analyze(file);
    QCOMPARE(ff.Format, u"Matroska"_s);
    QCOMPARE(ff.NumberOfAudioStreams, quint8(3));
    // 4 = 1 video stream + 3 audio streams.
    QCOMPARE(ff.NumberOfDataStreams, quint16(4));
    const int channels[] = {6, 1, 2};
    const int sampling[] = {48000, 44100, 48000};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(ff.AudioStreams[i].StreamIndex, quint8(i + 1));
        QCOMPARE(ff.AudioStreams[i].Channels, quint8(channels[i]));
        QCOMPARE(ff.AudioStreams[i].SamplingRate, sampling[i]);
    }
    // The audio slot after the last track is left without Exists.
    QVERIFY(!ff.AudioStreams[3].Exists);

    // The container states no video bitrate: MediaInfo alone leaves it empty, and the full analysis
    // takes FFmpeg's container bitrate instead.
    TVideoFileInfo quick;
    // faQuick uses MediaInfo only, so no FFmpeg stream lines are filled.
    QVERIFY(AnalyzeFile(file, TFileAnalysis::faQuick, quick, m_params));
    QCOMPARE(quick.VideoStreams[0].Bitrate, 0);
    QVERIFY(quick.StreamsStr[0].Str1.isEmpty());
    TVideoFileInfo full;
    // The full run's bitrate equals the FFmpeg-only run's bitrate, and it lists a fourth FFmpeg
    // stream line. 25 frames is 1 s at 25 fps.
    QVERIFY(AnalyzeFile(file, TFileAnalysis::faFull, full, m_params));
    QVERIFY(full.VideoStreams[0].Bitrate > 0);
    QCOMPARE(full.VideoStreams[0].Bitrate, ff.VideoStreams[0].Bitrate);
    QVERIFY(full.StreamsStr[3].StreamExists);
    QCOMPARE(full.VideoStreams[0].Frames, 25u);
}

// A file with no video: the video slot stays empty, and the only audio stream takes index 0.
void TestFileAnalysis::audioOnly()
{
    const QString file = path(u"audio.m4a"_s);
    const TVideoFileInfo ff = analyze(file);
    QCOMPARE(ff.NumberOfVideoStreams, quint8(0));
    QCOMPARE(ff.NumberOfAudioStreams, quint8(1));
    QVERIFY(!ff.VideoStreams[0].Exists);
    QCOMPARE(ff.VideoStreams[0].StreamSize, 0); // no fallback without a video stream
    QCOMPARE(ff.AudioStreams[0].StreamIndex, quint8(0));
    QCOMPARE(ff.AudioStreams[0].SamplingRate, 44100);

    // MediaInfo alone takes the playing time from the first audio stream.
    TVideoFileInfo quick;
    QVERIFY(AnalyzeFile(file, TFileAnalysis::faQuick, quick, m_params));
    // Duration is in milliseconds and equals the first audio stream's DurationMs. DurationStr is
    // formatted as HH:MM:SS.mmm.
    QCOMPARE(quick.Duration, double(quick.AudioStreams[0].DurationMs));
    QVERIFY(quick.Duration > 900);
    QCOMPARE(quick.DurationStr, u"00:00:01.000"_s);
    // For audio, Frames holds the sample count: 44100 samples is 1 s at 44100 Hz.
    QCOMPARE(quick.AudioStreams[0].Frames, 44100u);
}

// Each row names a file without audio and says whether the MediaInfo-only analysis reports a
// playing time. raw.aac is the only row where it does not.
void TestFileAnalysis::playingTimeWithoutSound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("mediaInfoKnows"); // else only FFmpeg's estimate (full analysis) gives one
    for (const char *name :
         {"odd.mp4", "silent.mp4", "silent.mov", "silent.webm", "silent.mpg", "silent.ts", "silent.mxf"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    QTest::newRow("raw.aac") << u"raw.aac"_s << false;
}

// Without an audio stream that states it, the playing time comes from the container or the video.
void TestFileAnalysis::playingTimeWithoutSound()
{
    QFETCH(QString, file);
    QFETCH(bool, mediaInfoKnows);
    const QString full = path(file);
    const double probed = testsupport::probeFormat(full, u"duration"_s).toDouble() * 1000;
    QVERIFY(probed > 900);
    // Runs both modes on each file. Only raw.aac in quick mode is allowed a Duration of 0.0; every
    // other case must be within 60 ms of ffprobe. That is wider than videoFiles' 10 ms.
    for (const TFileAnalysis mode : {TFileAnalysis::faQuick, TFileAnalysis::faFull}) {
        TVideoFileInfo vfi;
        QVERIFY(AnalyzeFile(full, mode, vfi, m_params));
        if (mode == TFileAnalysis::faQuick && !mediaInfoKnows) {
            QCOMPARE(vfi.Duration, 0.0);
            continue;
        }
        QVERIFY2(qAbs(vfi.Duration - probed) <= 60, qPrintable(u"%1 / %2"_s.arg(vfi.Duration).arg(probed)));
        QVERIFY(!vfi.DurationStr.isEmpty());
        // raw.aac has no video stream, so the width check is skipped for it. odd.mp4 is the only
        // file that is 853 wide.
        if (file != "raw.aac"_L1)
            QCOMPARE(vfi.VideoStreams[0].Width, quint16(file == "odd.mp4"_L1 ? 853 : 160));
    }
}

// faNone reports failure yet still fills FileSize, while stream counts and playing time stay at
// zero.
void TestFileAnalysis::noneKnowsNameAndSize()
{
    TVideoFileInfo none;
    QVERIFY(!AnalyzeFile(path(u"odd.mp4"_s), TFileAnalysis::faNone, none, m_params));
    QCOMPARE(none.FileSize, QFileInfo(path(u"odd.mp4"_s)).size());
    QCOMPARE(none.NumberOfVideoStreams, quint8(0));
    QCOMPARE(none.Duration, 0.0);
}

// FFmpeg's count for a transport stream that starts at 1.4 s: 1 s at 30 fps, as ffprobe counts it.
void TestFileAnalysis::framesOfAStreamThatStartsLate()
{
    const QString file = path(u"late.ts"_s);
    // Confirms that the fixture really starts after one second; otherwise the slot would not test
    // a late start.
    QVERIFY(testsupport::probeFormat(file, u"start_time"_s).toDouble() > 1);
    const TVideoFileInfo vfi = analyze(file);
    // Start is in whole seconds, so the 1.4 s start is held as 1.
    QCOMPARE(vfi.Start, 1u);
    QCOMPARE(vfi.VideoStreams[0].FPS, 30.0);
    // 30 = 1 s × 30 fps; the start offset does not enter the count.
    QCOMPARE(vfi.VideoStreams[0].Frames, 30u);
}

// The full analysis asks FFmpeg only for what MediaInfo lacks; without the tool MediaInfo's record stays.
void TestFileAnalysis::fullKeepsMediaInfoWithoutFFmpeg()
{
    // Three files whose MediaInfo record lacks a video bitrate, the case in which the full
    // analysis calls FFmpeg.
    for (const QString &name : {u"three.mkv"_s, u"silent.mpg"_s, u"silent.ts"_s}) {
        const QString file = path(name);
        TVideoFileInfo quick;
        QVERIFY(AnalyzeFile(file, TFileAnalysis::faQuick, quick, m_params));
        QVERIFY(quick.VideoStreams[0].Bitrate <= 0); // so the full analysis wants FFmpeg
        TVideoFileInfo full;
        // This overload takes explicit tool paths. The ffmpeg path names a file that does not
        // exist inside the temporary directory, and the full result must still match the quick one
        // field by field.
        QVERIFY(AnalyzeFile(file, TFileAnalysis::faFull, m_dir.filePath(u"no-ffmpeg"_s), m_mediaInfo, full));
        QCOMPARE(full.Format, quick.Format);
        QVERIFY(!full.Format.isEmpty());
        QCOMPARE(full.Duration, quick.Duration);
        QVERIFY(full.Duration > 900);
        QCOMPARE(full.VideoStreams[0].Width, quint16(160));
        QCOMPARE(full.VideoStreams[0].Codec, quick.VideoStreams[0].Codec);
        QCOMPARE(full.MediaInfoFull, quick.MediaInfoFull);
    }
}

// Three inputs that are not usable media: zero bytes, a cut-off MP4 and pseudo-random bytes.
void TestFileAnalysis::badFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("zero bytes") << u"empty.mp4"_s;
    QTest::newRow("truncated") << u"truncated.mp4"_s;
    QTest::newRow("random bytes") << u"random.avi"_s;
}

// Even on unusable input, name and size are filled and no streams are reported. The FFmpeg path
// also clears the record it was given, and the full analysis is exercised too, with its result
// ignored.
void TestFileAnalysis::badFiles()
{
    QFETCH(QString, file);
    const QString full = path(file);
    const TVideoFileInfo vfi = analyze(full);
    QCOMPARE(vfi.FileName, full);
    QCOMPARE(vfi.FileSize, QFileInfo(full).size());
    QCOMPARE(vfi.NumberOfVideoStreams, quint8(0));
    QCOMPARE(vfi.NumberOfAudioStreams, quint8(0));
    QVERIFY(!vfi.StreamsStr[0].StreamExists);
    QVERIFY(vfi.Format != "stale"_L1);

    TVideoFileInfo quick;
    // The boolean result is ignored; only the stream count and the MediaInfo text are checked.
    AnalyzeFile(full, TFileAnalysis::faFull, quick, m_params);
    QCOMPARE(quick.NumberOfVideoStreams, quint8(0));
    if (QFileInfo(full).size() == 0)
        QVERIFY(quick.MediaInfoFull.isEmpty()); // an empty file is not given to the library
}

// The directory and file names contain spaces, a semicolon, $HOME, backticks, an apostrophe,
// double quotes, CJK characters and "-i". These are characters with meaning to a shell or to
// ffmpeg's option parser. The copy must give the same values as the plain file, so both tools
// receive the path unaltered.
void TestFileAnalysis::awkwardPathGivesTheSameResult()
{
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(u"a dir; $HOME `x`"_s));
    const QString awkward = dir.filePath(u"a dir; $HOME `x`/Zoë's \"film\" 映画 -i.mp4"_s);
    QVERIFY(QFile::copy(path(u"h264.mp4"_s), awkward));
    const TVideoFileInfo plain = analyze(path(u"h264.mp4"_s));
    const TVideoFileInfo odd = analyze(awkward);
    QCOMPARE(odd.FileName, awkward);
    QCOMPARE(odd.NumberOfVideoStreams, quint8(1));
    QCOMPARE(odd.VideoStreams[0].Codec, plain.VideoStreams[0].Codec);
    QCOMPARE(odd.VideoStreams[0].Width, plain.VideoStreams[0].Width);
    QCOMPARE(odd.VideoStreams[0].Frames, plain.VideoStreams[0].Frames);
    QCOMPARE(odd.AudioStreams[0].SamplingRate, plain.AudioStreams[0].SamplingRate);
    QCOMPARE(odd.DurationStr, plain.DurationStr);
    // The CJK part of the name must appear in MediaInfo's text, so the name survives as Unicode on
    // its way to the library.
    QVERIFY(odd.MediaInfoFull.contains(u"映画"_s));
}

void TestFileAnalysis::missingToolsLeaveNameAndSize()
{
    const QString file = path(u"h264.mp4"_s);
    TVideoFileInfo vfi;
    // With an ffmpeg path that does not exist, the call returns false but still fills name and
    // size, and Format stays empty.
    QVERIFY(!AnalyzeWithFFmpeg(file, m_dir.filePath(u"no-ffmpeg"_s), m_mediaInfo, vfi));
    QCOMPARE(vfi.FileName, file);
    QCOMPARE(vfi.FileSize, QFileInfo(file).size());
    QVERIFY(vfi.Format.isEmpty());

    // Without the library the FFmpeg values stay.
    QVERIFY(AnalyzeWithFFmpeg(file, m_ffmpeg, m_dir.filePath(u"no-library.so"_s), vfi));
    // The same record is reused. Without the library the codec name is FFmpeg's ("h264..."), not
    // MediaInfo's "AVC", so only its first four characters are compared.
    QCOMPARE(vfi.VideoStreams[0].Codec.left(4), u"h264"_s);
    QCOMPARE(vfi.VideoStreams[0].Width, quint16(160));
    QVERIFY(vfi.MediaInfoFull.isEmpty());

    TVideoFileInfo none;
    // Both a library path that does not exist and an input file that does not exist give false,
    // and no streams are counted.
    QVERIFY(!AnalyzeWithMediaInfo(file, m_dir.filePath(u"no-library.so"_s), none));
    QVERIFY(!AnalyzeWithMediaInfo(path(u"missing.mp4"_s), m_mediaInfo, none));
    QCOMPARE(none.NumberOfDataStreams, quint16(0));
}

// Four threads analyse the same file at once, each into its own record, and every result must
// equal a single-threaded run.
void TestFileAnalysis::analysesInWorkerThreads()
{
    const TVideoFileInfo expected = analyze(path(u"three.mkv"_s));
    // The list is sized before any thread starts, so no thread's write to results[i] can meet a
    // reallocation.
    QList<TVideoFileInfo> results(4);
    QList<QThread *> threads;
    for (int i = 0; i < results.size(); ++i) {
        threads << QThread::create(
            [this, i, &results] { AnalyzeWithFFmpeg(path(u"three.mkv"_s), m_ffmpeg, m_mediaInfo, results[i]); });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        // Waits at most 60 s per thread before deleting it; QThread::create leaves the thread
        // object to the caller.
        QVERIFY(t->wait(60000));
        delete t;
    }
    for (const TVideoFileInfo &r : results) {
        QCOMPARE(r.MediaInfoFull, expected.MediaInfoFull);
        QCOMPARE(r.StreamsStr[3].Str1, expected.StreamsStr[3].Str1);
        QCOMPARE(r.AudioStreams[2].SamplingRate, expected.AudioStreams[2].SamplingRate);
    }
}

// Lists the processes whose parent is this test process and polls for up to 10 s until there are
// none. Qt Test runs slots in declaration order, so this sees whatever children the earlier
// analysis slots left behind.
void TestFileAnalysis::noChildLeftBehind()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    // Reads /proc/<pid>/stat for each process. The command name in parentheses may contain spaces
    // or ")", so the text is split after the last ")". The +2 skips ") ", which leaves the state
    // at field 0 and the parent PID at field 1. Example: "123 (ff mpeg) S 456 ..." gives "S",
    // "456", ...
    auto children = [&self] {
        QStringList found;
        for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(u"/proc/"_s + entry + u"/stat"_s);
            // Skips non-numeric entries such as "self", and processes that ended before their stat
            // file could be opened.
            if (!entry.at(0).isDigit() || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1) == self.toLatin1())
                found << entry;
        }
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(children(), QStringList(), 10000);
}

// An ffmpeg that prints nothing and never ends: the analysis is stopped at its deadline (or at the
// silence limit) and says why, for the batch to refuse the file with.
void TestFileAnalysis::silentFFmpegHasADeadline()
{
    // A separate temporary directory, so the fake executable named ffmpeg is removed when this
    // slot ends.
    QTemporaryDir dir;
    const QString fake = dir.filePath(u"ffmpeg"_s);
    QFile f(fake);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // exec makes sleep the process itself, so it prints nothing for 600 s, and stopping that
    // process leaves no shell behind.
    f.write("#!/bin/sh\nexec sleep 600\n");
    f.close();
    // Without the owner's execute bit the script could not be started as the analysis tool.
    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
    const QString input = dir.filePath(u"clip.bin"_s);
    QFile in(input);
    QVERIFY(in.open(QIODevice::WriteOnly));
    // Nine bytes, which is the FileSize checked below.
    in.write("not media");
    in.close();

    QElapsedTimer clock;
    clock.start();
    TVideoFileInfo vfi;
    // A total limit of 1500 ms with silence detection off (-1). Finishing in under 5 s shows that
    // the 600 s sleep was cut short, and the message gives the limit in seconds.
    QVERIFY(!AnalyzeWithFFmpeg(input, fake, QString(), vfi, TAnalysisDeadline{1500, -1}));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(vfi.AnalysisProblem, u"the analysis (ffmpeg -i) did not end within 1.5 s and was stopped"_s);
    QCOMPARE(vfi.FileSize, 9);

    clock.restart();
    // The total limit is now 60 s but the silence limit is 1000 ms, so the silence limit stops the
    // run first. The same record is overwritten with the new reason.
    QVERIFY(!AnalyzeWithFFmpeg(input, fake, QString(), vfi, TAnalysisDeadline{60000, 1000}));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(vfi.AnalysisProblem, u"the analysis (ffmpeg -i) printed nothing for 1 s and was stopped"_s);

    // The parameters give the limits: the stall time as the silence, when it is on.
    TAppParams p;
    // AnalysisDeadline turns seconds into milliseconds: 30 s gives 30000. A stall time of 0 turns
    // silence detection off (-1), and 5 gives 5000.
    p.AnalysisTimeoutSec = 30;
    p.StallTimeoutSec = 0;
    QCOMPARE(AnalysisDeadline(p).TotalMs, 30000);
    QCOMPARE(AnalysisDeadline(p).SilenceMs, -1);
    p.StallTimeoutSec = 5;
    QCOMPARE(AnalysisDeadline(p).SilenceMs, 5000);

    // A real analysis leaves no problem behind.
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    // Runs only when an ffmpeg is on PATH. The reused record still carries the silence message, so
    // an empty AnalysisProblem shows that a successful run clears it.
    if (!ffmpeg.isEmpty()) {
        const QString media = dir.filePath(u"real.mp4"_s);
        QVERIFY(testsupport::makeMedia(media));
        QVERIFY(AnalyzeWithFFmpeg(media, ffmpeg, QString(), vfi, TAnalysisDeadline{60000, 5000}));
        QCOMPARE(vfi.AnalysisProblem, QString());
        QCOMPARE(vfi.NumberOfVideoStreams, 1);
    }
}

// QTEST_GUILESS_MAIN creates the QCoreApplication that applicationDirPath and applicationPid need.
QTEST_GUILESS_MAIN(TestFileAnalysis)
#include "tst_file_analysis.moc"
