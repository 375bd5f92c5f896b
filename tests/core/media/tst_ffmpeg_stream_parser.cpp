/*
 * Checks how the text ffmpeg prints for an input file becomes a TVideoFileInfo: time strings,
 * stream indexes, the Duration line, video and audio Stream lines, limits on how many lines and
 * records are kept, a captured real output, and the fallback that estimates the video stream size.
 * Most slots are data driven: each _data slot fills a table that its namesake reads through QFETCH
 * or QTEST, once per row. ParseFFmpegOutput takes the lines in order, so the video rows put a
 * Duration line first, as the bitrate fallback and the frame count rely on it.
 */
#include "core/media/ffmpeg_stream_parser.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestFFmpegStreamParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseTime_data();
    void parseTime();
    void streamIndex_data();
    void streamIndex();
    void containerLine_data();
    void containerLine();
    void videoLine_data();
    void videoLine();
    void audioLine_data();
    void audioLine();
    void streamLimits();
    void realOutput();
    void streamSizeFallback_data();
    void streamSizeFallback();
};

// Hours, minutes and seconds with a dot or comma fraction: 1:02:03,5 is 3600 + 120 + 3.5 = 3723.5.
// Without a second colon only the hours count (01:30 gives 3600), an unreadable minute field
// counts as zero (00:xx:05 gives 5), and N/A or empty gives 0.
void TestFFmpegStreamParser::parseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    QTest::newRow("full") << u"00:01:23.45"_s << 83.45;
    QTest::newRow("hours") << u"02:00:00.00"_s << 7200.0;
    QTest::newRow("comma fraction") << u"1:02:03,5"_s << 3723.5;
    QTest::newRow("blanks removed") << u" 00 : 00 : 10.50 "_s << 10.5;
    QTest::newRow("N/A") << u"N/A"_s << 0.0;
    QTest::newRow("no second colon") << u"01:30"_s << 3600.0;
    QTest::newRow("bad minutes") << u"00:xx:05"_s << 5.0;
    QTest::newRow("empty") << QString() << 0.0;
}

void TestFFmpegStreamParser::parseTime()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    QCOMPARE(ParseFFmpegTime(text), seconds);
}

// The number right after the first colon, one to three digits read up to the first non-digit; -1
// when there is no colon or no digit there.
void TestFFmpegStreamParser::streamIndex_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::newRow("one digit") << u"Stream #0:0(und): Video: h264"_s << 0;
    QTest::newRow("two digits") << u"Stream #0:12(eng): Audio: ac3"_s << 12;
    QTest::newRow("three digits") << u"Stream #0:123: Audio: ac3"_s << 123;
    QTest::newRow("with id") << u"Stream #0:1[0x2](und): Audio: aac"_s << 1;
    QTest::newRow("no colon") << u"Stream #0"_s << -1;
    QTest::newRow("no number") << u"Stream #0:(und)"_s << -1;
}

void TestFFmpegStreamParser::streamIndex()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QCOMPARE(ParseFFmpegStreamIndex(line), index);
}

// Duration is kept in milliseconds, Start in whole seconds, and Seconds is the playing time after
// subtracting the start: 10.50 less 1.5 gives 9, a start past the end gives 0. The container
// bitrate goes to the first video stream, less 60 when above 100 (1160 gives 1100, 101 gives 41),
// unchanged otherwise. A line without a comma yields nothing.
void TestFFmpegStreamParser::containerLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("durationStr");
    QTest::addColumn<double>("duration");
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<uint>("start");
    QTest::addColumn<int>("bitrate");

    QTest::newRow("start subtracted, small bitrate kept")
        << u"  Duration: 00:00:10.50, start: 1.500000, bitrate: 90 kb/s"_s << u"00:00:10.50"_s << 10500.0 << 9u << 2u
        << 90;
    QTest::newRow("bitrate above 100 less 60") << u"  Duration: 00:01:00.00, start: 0.000000, bitrate: 1160 kb/s"_s
                                               << u"00:01:00.00"_s << 60000.0 << 60u << 0u << 1100;
    QTest::newRow("N/A") << u"  Duration: N/A, start: 0.000000, bitrate: N/A"_s << u"N/A"_s << 0.0 << 0u << 0u << 0;
    QTest::newRow("start beyond duration") << u"  Duration: 00:00:02.00, start: 2.500000, bitrate: 50 kb/s"_s
                                           << u"00:00:02.00"_s << 2000.0 << 0u << 2u << 50;
    QTest::newRow("no start") << u"  Duration: 00:00:03.50, bitrate: 101 kb/s"_s << u"00:00:03.50"_s << 3500.0 << 4u
                              << 0u << 41;
    QTest::newRow("no comma") << u"  Duration: 00:00:05.00"_s << QString() << 0.0 << 0u << 0u << 0;
}

// A single line with no Stream lines, so only container fields are filled.
void TestFFmpegStreamParser::containerLine()
{
    QFETCH(QString, line);
    TVideoFileInfo vfi;
    ParseFFmpegOutput({line}, vfi);
    QTEST(vfi.DurationStr, "durationStr");
    QTEST(vfi.Duration, "duration");
    QTEST(uint(vfi.Seconds), "seconds");
    QTEST(uint(vfi.Start), "start");
    QTEST(int(vfi.VideoStreams[0].Bitrate), "bitrate");
}

// Columns follow the comma-separated pieces of the line: codec, pixel format, size, bitrate, rate.
// Frames is the 10 s duration times the rate, so 25 fps gives 250 and 29.97 gives 300 from 299.7.
void TestFFmpegStreamParser::videoLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<double>("fps");
    QTest::addColumn<uint>("frames");
    QTest::addColumn<int>("streamIndex");

    // After a container line of 10 s and 2000 kb/s (1940 for the first video stream).
    QTest::newRow("h264") << u"  Stream #0:0(und): Video: h264 (High), yuv420p, 1280x720 [SAR 1:1 DAR 16:9], 1100 "
                             "kb/s, 25 fps, 25 tbr, 12800 tbn (default)"_s
                          << u"h264 (High)"_s << u"yuv420p"_s << 1280 << 720 << 1100 << 25.0 << 250u << 0;
    // No kb/s piece: the bitrate falls back to the 1940 derived from the container line.
    QTest::newRow("no bitrate piece") << u"Stream #0:0: Video: mpeg4, yuv420p, 853x480, 29.97 fps, 29.97 tbr"_s
                                      << u"mpeg4"_s << u"yuv420p"_s << 853 << 480 << 1940 << 29.97 << 300u << 0;
    // Only a tbr value gives the rate; 10 × 23.98 = 239.8 frames gives 240.
    QTest::newRow("tbr only") << u"Stream #0:1: Video: h264, yuv420p, 320x240, 23.98 tbr, 1k tbn"_s << u"h264"_s
                              << u"yuv420p"_s << 320 << 240 << 1940 << 23.98 << 240u << 1;
    // A comma inside the pixel format shifts the pieces: size and bitrate are missed, the rate is found late.
    QTest::newRow("shifted pieces")
        << u"Stream #0:0: Video: h264 (Main), yuv420p(tv, bt709), 1920x1080 [SAR 1:1 DAR 16:9], 5000 kb/s, 30 fps"_s
        << u"h264 (Main)"_s << u"yuv420p(tv"_s << 0 << 0 << 1940 << 30.0 << 300u << 0;
    // The 104857 kb/s of an mpeg1video stream is not taken, so the container figure 1940 stands;
    // the 10000 kb/s of the mpeg2video row below is kept.
    QTest::newRow("mpeg1 nominal bitrate ignored")
        << u"Stream #0:0[0x1e0]: Video: mpeg1video, yuv420p(tv), 352x288 [SAR 1:1 DAR 11:9], 104857 kb/s, 25 fps"_s
        << u"mpeg1video"_s << u"yuv420p(tv)"_s << 352 << 288 << 1940 << 25.0 << 250u << 0;
    QTest::newRow("mpeg2 high bitrate kept")
        << u"Stream #0:0[0x1e0]: Video: mpeg2video (Main), yuv420p(tv), 720x576, 10000 kb/s, 25 fps"_s
        << u"mpeg2video (Main)"_s << u"yuv420p(tv)"_s << 720 << 576 << 10000 << 25.0 << 250u << 0;
    QTest::newRow("stream index of two digits")
        << u"Stream #0:12(eng): Video: vp9, yuv420p, 640x360, 500 kb/s, 24 fps"_s << u"vp9"_s << u"yuv420p"_s << 640
        << 360 << 500 << 24.0 << 240u << 12;
}

void TestFFmpegStreamParser::videoLine()
{
    QFETCH(QString, line);
    TVideoFileInfo vfi;
    ParseFFmpegOutput({u"  Duration: 00:00:10.00, start: 0.000000, bitrate: 2000 kb/s"_s, line}, vfi);
    QCOMPARE(vfi.NumberOfVideoStreams, quint8(1));
    const TVideoStreamInfo &v = vfi.VideoStreams[0];
    QVERIFY(v.Exists);
    QTEST(v.Codec, "codec");
    QTEST(v.PixelFormat, "pixelFormat");
    QTEST(int(v.Width), "width");
    QTEST(int(v.Height), "height");
    QTEST(int(v.Bitrate), "bitrate");
    QFETCH(double, fps);
    QCOMPARE(v.FPS, fps);
    QTEST(uint(v.Frames), "frames");
    QTEST(int(v.StreamIndex), "streamIndex");
    // BitsPerPixel is bits per second over pixels per second: for the h264 row 1 100 000 / (25 ×
    // 1280 × 720) ≈ 0.048; with no size or rate it stays 0.
    if (v.Width > 0 && v.FPS > 0)
        QCOMPARE(v.BitsPerPixel, v.Bitrate * 1000.0 / (v.FPS * v.Width * v.Height));
    else
        QCOMPARE(v.BitsPerPixel, 0.0);
}

// Codec keeps the text up to the first comma, CodecFF only its first word. Bits per sample come
// from the sample format: s16 gives 16, s32 gives 32 despite the (24 bit) note, fltp gives 0.
// Channels: mono 1, stereo 2, while 5.1 stays 0.
void TestFFmpegStreamParser::audioLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("codecFF");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<int>("bitsPerSample");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("streamIndex");

    QTest::newRow("aac stereo")
        << u"Stream #0:1(und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 "
           "kb/s (default)"_s
        << u"aac (LC) (mp4a / 0x6134706D)"_s << u"aac"_s << 128 << 0 << 2 << 1;
    QTest::newRow("pcm mono s16") << u"Stream #0:2: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, mono, s16, 768 "
                                     "kb/s"_s
                                  << u"pcm_s16le ([1][0][0][0] / 0x0001)"_s << u"pcm_s16le"_s << 768 << 16 << 1 << 2;
    QTest::newRow("5.1 s32 (24 bit)")
        << u"Stream #0:11(ger): Audio: pcm_s24le, 48000 Hz, 5.1, s32 (24 bit), 6912 kb/s"_s << u"pcm_s24le"_s
        << u"pcm_s24le"_s << 6912 << 32 << 0 << 11;
    QTest::newRow("no bitrate") << u"Stream #0:1: Audio: vorbis, 44100 Hz, stereo, fltp"_s << u"vorbis"_s << u"vorbis"_s
                                << 0 << 0 << 2 << 1;
}

void TestFFmpegStreamParser::audioLine()
{
    QFETCH(QString, line);
    TVideoFileInfo vfi;
    ParseFFmpegOutput({line}, vfi);
    // A lone audio line must not create a video record.
    QCOMPARE(vfi.NumberOfAudioStreams, quint8(1));
    QCOMPARE(vfi.NumberOfVideoStreams, quint8(0));
    const TAudioStreamInfo &a = vfi.AudioStreams[0];
    QVERIFY(a.Exists);
    QTEST(a.Codec, "codec");
    QTEST(a.CodecFF, "codecFF");
    QTEST(int(a.Bitrate), "bitrate");
    QTEST(int(a.BitsPerSample), "bitsPerSample");
    QTEST(int(a.Channels), "channels");
    QTEST(int(a.StreamIndex), "streamIndex");
    QCOMPARE(a.SamplingRate, 0); // read from MediaInfo only
}

void TestFFmpegStreamParser::streamLimits()
{
    // This line only has Stream in its middle and is not counted. Then come 12 video lines (0 to
    // 11) and 58 audio lines (12 to 69), each audio bitrate equal to its index.
    QStringList lines{u"Guess Stream #0:0 Video: is skipped"_s};
    for (int i = 0; i < 12; ++i)
        lines << u"    Stream #0:%1: Video: h264, yuv420p, 320x240, 25 fps"_s.arg(i);
    for (int i = 12; i < 70; ++i)
        lines << u"    Stream #0:%1(eng): Audio: aac, 48000 Hz, stereo, fltp, %2 kb/s"_s.arg(i).arg(i);
    TVideoFileInfo vfi;
    ParseFFmpegOutput(lines, vfi);

    // 63 lines are kept, in order and trimmed; the 64th slot stays empty.
    QCOMPARE(vfi.StreamsStr[0].Str1, u"Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps"_s);
    QVERIFY(vfi.StreamsStr[62].StreamExists);
    QCOMPARE(vfi.StreamsStr[62].Str1.left(13), u"Stream #0:62("_s);
    QVERIFY(!vfi.StreamsStr[63].StreamExists);

    QCOMPARE(vfi.NumberOfVideoStreams, quint8(12));
    QVERIFY(vfi.VideoStreams[9].Exists);
    QCOMPARE(vfi.VideoStreams[9].StreamIndex, quint8(9));
    // Audio from the kept lines only: streams 12..62, of which the first 48 get records.
    QCOMPARE(vfi.NumberOfAudioStreams, quint8(51));
    QCOMPARE(vfi.AudioStreams[0].StreamIndex, quint8(12));
    // Record 47 is stream 12 + 47 = 59, whose bitrate is 59.
    QCOMPARE(vfi.AudioStreams[47].StreamIndex, quint8(59));
    QCOMPARE(vfi.AudioStreams[47].Bitrate, 59);
}

void TestFFmpegStreamParser::realOutput()
{
    // What "ffmpeg -i" printed for a generated MPEG-TS file with two audio tracks.
    const QStringList lines =
        QStringLiteral("ffmpeg version 5.1.9 Copyright (c) 2000-2026 the FFmpeg developers\n"
                       "Input #0, mpegts, from '/tmp/x y/in.ts':\n"
                       "  Duration: 00:00:02.02, start: 1.400000, bitrate: 622 kb/s\n"
                       "  Program 1 \n"
                       "    Metadata:\n"
                       "      service_name    : Service01\n"
                       "  Stream #0:0[0x100]: Video: mpeg2video (Main) ([2][0][0][0] / 0x0002), "
                       "yuv420p(tv, progressive), 160x120 [SAR 1:1 DAR 4:3], 25 fps, 25 tbr, 90k tbn\n"
                       "    Side data:\n"
                       "      cpb: bitrate max/min/avg: 0/0/0 buffer size: 49152 vbv_delay: N/A\n"
                       "  Stream #0:1[0x101](eng): Audio: mp2 ([3][0][0][0] / 0x0003), 44100 Hz, mono, "
                       "fltp, 64 kb/s\n"
                       "  Stream #0:2[0x102](ger): Audio: ac3 ([129][0][0][0] / 0x0081), 48000 Hz, 5.1(side), "
                       "fltp, 384 kb/s\n"
                       "At least one output file must be specified\n")
            .split(u'\n');
    TVideoFileInfo vfi;
    ParseFFmpegOutput(lines, vfi);
    QCOMPARE(vfi.Seconds, 1u); // 2.02 - 1.4
    // The 1.4 s start is kept as 1.
    QCOMPARE(vfi.Start, 1u);
    QCOMPARE(vfi.NumberOfVideoStreams, quint8(1));
    QCOMPARE(vfi.NumberOfAudioStreams, quint8(2));
    const TVideoStreamInfo &v = vfi.VideoStreams[0];
    QCOMPARE(v.Codec, u"mpeg2video (Main) ([2][0][0][0] / 0x0002)"_s);
    // "yuv420p(tv, progressive)" shifts the pieces; the size is lost and the rate comes from piece 5.
    QCOMPARE(v.Width, quint16(0));
    QCOMPARE(v.FPS, 25.0);
    // No kb/s piece, so the container bitrate less 60: 622 - 60 = 562.
    QCOMPARE(v.Bitrate, 562);
    QCOMPARE(vfi.AudioStreams[0].Channels, quint8(1));
    QCOMPARE(vfi.AudioStreams[1].CodecFF, u"ac3"_s);
    // 5.1(side) counts as 0 channels.
    QCOMPARE(vfi.AudioStreams[1].Channels, quint8(0));
    QCOMPARE(vfi.AudioStreams[1].StreamIndex, quint8(2));
    QCOMPARE(vfi.StreamsStr[2].Str1.left(30), u"Stream #0:2[0x102](ger): Audio"_s);
    // Three stream lines were kept; the Side data and cpb lines are not counted, so slot 3 is
    // empty.
    QVERIFY(!vfi.StreamsStr[3].StreamExists);
}

// A lone video stream's size is set to the file size less all audio sizes: 4096 - (1000 + 24) =
// 3072, shown as 3.00 KB and 3072 / 4096 = 75 %. A known size, a second video stream or audio
// sizes of 0 leave it unchanged with no text; a file size of 0 gives -10 bytes and 0 %.
void TestFFmpegStreamParser::streamSizeFallback_data()
{
    QTest::addColumn<int>("videos");
    QTest::addColumn<qint64>("videoSize");
    QTest::addColumn<QList<qint64>>("audioSizes");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<qint64>("expectedSize");
    QTest::addColumn<QString>("expectedStr");
    QTest::addColumn<int>("expectedPercent");

    QTest::newRow("file less audio") << 1 << qint64(0) << QList<qint64>{1000, 24} << qint64(4096) << qint64(3072)
                                     << u"3.00 KB"_s << 75;
    QTest::newRow("known video size kept")
        << 1 << qint64(500) << QList<qint64>{1000} << qint64(4096) << qint64(500) << QString() << 0;
    QTest::newRow("two video streams") << 2 << qint64(0) << QList<qint64>{1000} << qint64(4096) << qint64(0)
                                       << QString() << 0;
    QTest::newRow("audio sizes unknown") << 1 << qint64(0) << QList<qint64>{0} << qint64(4096) << qint64(0) << QString()
                                         << 0;
    QTest::newRow("empty file") << 1 << qint64(0) << QList<qint64>{10} << qint64(0) << qint64(-10) << u"-10 bytes"_s
                                << 0;
}

// Only the fields the fallback reads are set; the rest of vfi stays as constructed.
void TestFFmpegStreamParser::streamSizeFallback()
{
    QFETCH(int, videos);
    QFETCH(qint64, videoSize);
    QFETCH(QList<qint64>, audioSizes);
    QFETCH(qint64, fileSize);
    TVideoFileInfo vfi;
    vfi.FileSize = fileSize;
    vfi.NumberOfVideoStreams = quint8(videos);
    vfi.VideoStreams[0].StreamSize = videoSize;
    vfi.NumberOfAudioStreams = quint8(audioSizes.size());
    for (int i = 0; i < audioSizes.size(); ++i)
        vfi.AudioStreams[i].StreamSize = audioSizes[i];
    ApplyVideoStreamSizeFallback(vfi);
    QTEST(vfi.VideoStreams[0].StreamSize, "expectedSize");
    QTEST(vfi.VideoStreams[0].StreamSizeStr, "expectedStr");
    QTEST(int(vfi.VideoStreams[0].StreamSizeInPercent), "expectedPercent");
}

QTEST_GUILESS_MAIN(TestFFmpegStreamParser)
#include "tst_ffmpeg_stream_parser.moc"
