/*
 * Unit tests for the functions that turn conversion settings into ffmpeg argument pieces, and for
 * their helpers: bitrate estimates, CPU counts, audio bitrate limits, codec names and the parsing
 * of ffmpeg's encoder list. Most slots are data-driven: a row gives a SettingsCase spec, and
 * build() runs one builder and returns a TBuildResult. Its Piece is compared literally, and its
 * Message holds any error text. Pieces are concatenated into one command line, so the expected
 * strings keep their exact leading spaces. One slot changes the process-wide default QLocale and
 * sets it back at its end.
 */
#include "settings_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The standard source of the video cases: 1280x720 at 25 fps, 2000 kbit/s, stereo 44.1 kHz 128 kbit/s.
const QString kSrc = u"src=1280x720@25;sbitrate=2000;sbpp=0.2;audio=2/44100/128/1;"_s;
} // namespace

class TestParamBuilders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void videoCodecPiece_data();
    void videoCodecPiece();
    void videoParams_data();
    void videoParams();
    void videoEstimates();
    void cpuCount_data();
    void cpuCount();
    void audioPieces_data();
    void audioPieces();
    void autoAudioBitrate_data();
    void autoAudioBitrate();
    void audioBitrateMax_data();
    void audioBitrateMax();
    void audioBitratesInfo();
    void advancedParams_data();
    void advancedParams();
    void additionalParams_data();
    void additionalParams();
    void codecNames_data();
    void codecNames();
    void codecIniNamesRoundTrip();
    void encoderListParsing();
    void numbersIgnoreTheUserLocale();
    void longProfileValuesAreCut();
};

void TestParamBuilders::videoCodecPiece_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("expected");
    // An empty spec means all defaults, hence AVI codec index 0, Xvid.
    QTest::newRow("xvid") << QString() << u"-c:v libxvid"_s;
    QTest::newRow("h264") << u"vcodec=2"_s << u"-c:v libx264"_s;
    QTest::newRow("huffyuv") << u"vcodec=8"_s << u"-c:v huffyuv"_s;
    QTest::newRow("copy") << u"vcodec=9"_s << u"-c:v copy"_s;
    // An index past the codec list falls back to Xvid instead of producing an error.
    QTest::newRow("index out of range") << u"vcodec=12"_s << u"-c:v libxvid"_s;
    QTest::newRow("avi no video") << u"novideo=1"_s << u"-vn"_s;
    // DVD presets use ffmpeg's -target, which sets codec, size and rates in one option.
    QTest::newRow("pal dvd") << u"page=mpg;mformat=0"_s << u"-target pal-dvd"_s;
    QTest::newRow("ntsc dvd") << u"page=mpg;mformat=1"_s << u"-target ntsc-dvd"_s;
    // A custom MPEG format defaults to MPEG-1; mver=1 selects MPEG-2.
    QTest::newRow("mpeg-1") << u"page=mpg"_s << u"-c:v mpeg1video"_s;
    QTest::newRow("mpeg-2") << u"page=mpg;mver=1"_s << u"-c:v mpeg2video"_s;
    // Dropping video takes precedence over the DVD preset.
    QTest::newRow("mpg no video") << u"page=mpg;mformat=0;mnovideo=1"_s << u"-vn"_s;
}

void TestParamBuilders::videoCodecPiece()
{
    QFETCH(QString, spec);
    QFETCH(QString, expected);
    const TBuildResult r = SettingsCase(spec).build(GetVideoCodecStr);
    QCOMPARE(r.Piece, expected);
    QVERIFY(r.Message.isEmpty());
}

void TestParamBuilders::videoParams_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");

    // At 0.2 bits per pixel the source stays below the 0.3 cap, so the automatic bitrate is the
    // source's 2000k, and the source rate is written with three decimals.
    QTest::newRow("xvid all auto") << kSrc << u" -b:v 2000k -r 25.000"_s << QString();
    // At 0.5 bpp the cap applies: 1280 × 720 × 25 × 0.3 = 6 912 000 bit/s, written as 6912k.
    QTest::newRow("auto capped at 0.3 bpp") << kSrc + u"sbpp=0.5"_s << u" -b:v 6912k -r 25.000"_s << QString();
    // With no known source bitrate the automatic value falls back to 800k.
    QTest::newRow("no source bitrate") << kSrc + u"sbitrate=0"_s << u" -b:v 800k -r 25.000"_s << QString();
    // Scaling recomputes from the smaller of 0.3 and the source bpp: 640 × 360 × 25 × 0.3 gives
    // 1728k here, and × 0.2 gives 1152k for the lean source.
    QTest::newRow("custom size, rich source")
        << kSrc + u"sbpp=0.5;res=1;resw=640;resh=360"_s << u" -b:v 1728k -r 25.000"_s << QString();
    QTest::newRow("custom size, lean source")
        << kSrc + u"res=1;resw=640;resh=360"_s << u" -b:v 1152k -r 25.000"_s << QString();
    // HD720 is preset 13 of the built-in list, so list index 15.
    QTest::newRow("preset size") << u"src=1920x1080@25;sbitrate=9000;sbpp=0.5;res=15"_s << u" -b:v 6912k -r 25.000"_s
                                 << QString();
    // Without a source frame rate no scaled estimate is made, so the source's 9000k is used and no
    // -r is written.
    QTest::newRow("scaled without frame rate falls back")
        << u"src=1920x1080@0;sbitrate=9000;sbpp=0.5;res=15"_s << u" -b:v 9000k"_s << QString();
    // Automatic threads use half the processors: 8 gives 4, and 6 gives 3 when the typed text is
    // not a number.
    QTest::newRow("h264 auto threads, 8 processors")
        << kSrc + u"vcodec=2;cpu=8"_s << u" -threads 4 -b:v 2000k -r 25.000"_s << QString();
    QTest::newRow("h264 typed threads") << kSrc + u"vcodec=2;threads= 3 "_s << u" -threads 3 -b:v 2000k -r 25.000"_s
                                        << QString();
    QTest::newRow("h264 bad threads text")
        << kSrc + u"vcodec=2;threads=x;cpu=6"_s << u" -threads 3 -b:v 2000k -r 25.000"_s << QString();
    // The threads option is written only for H.264 (vcodec=2).
    QTest::newRow("threads only for h264") << kSrc + u"vcodec=3;threads=5"_s << u" -b:v 2000k -r 25.000"_s << QString();
    // Two-pass adds a fixed quantizer for Xvid only; other codecs get nothing extra.
    QTest::newRow("xvid two-pass") << kSrc + u"pass2=1"_s << u" -q:v 9 -b:v 2000k -r 25.000"_s << QString();
    QTest::newRow("two-pass quality only for xvid")
        << kSrc + u"vcodec=3;pass2=1"_s << u" -b:v 2000k -r 25.000"_s << QString();
    // An odd source size with automatic resolution is evened with -s: 853 becomes 854.
    QTest::newRow("odd source size") << u"src=853x480@25;sbitrate=2000;sbpp=0.2"_s
                                     << u" -b:v 2000k -r 25.000 -s 854x480"_s << QString();
    // Custom with no typed size adds no -s; 2050k matches 854 × 480 × 25 × 0.2 = 2 049 600 bit/s.
    QTest::newRow("odd size only with auto resolution")
        << u"src=853x481@25;sbitrate=2000;sbpp=0.2;res=1"_s << u" -b:v 2050k -r 25.000"_s << QString();
    QTest::newRow("typed bitrate") << kSrc + u"vbitrate=3000"_s << u" -b:v 3000k -r 25.000"_s << QString();
    // The auto word is matched after trimming and ignoring case.
    QTest::newRow("auto in any case") << kSrc + u"vbitrate= aUTO "_s << u" -b:v 2000k -r 25.000"_s << QString();
    // Text that is not a number makes the piece ERROR, and the message starts with the field name
    // and its value.
    QTest::newRow("bad bitrate") << kSrc + u"vbitrate=12a"_s << u"ERROR"_s
                                 << u"Video bitrate: 12a\nBitrate must be an integer value!"_s;
    // A decimal comma becomes a point; a typed rate is otherwise kept as typed, without the three
    // decimals of the source rate.
    QTest::newRow("comma frame rate") << kSrc + u"vfps=29,97"_s << u" -b:v 2000k -r 29.97"_s << QString();
    QTest::newRow("bad frame rate") << kSrc + u"vfps=29.97fps"_s << u"ERROR"_s
                                    << u"Video FPS: 29.97fps\nFPS must be a float value!"_s;
    // With a source rate of 0 no -r is written.
    QTest::newRow("unknown source frame rate")
        << u"src=1280x720@0;sbitrate=2000;sbpp=0.2"_s << u" -b:v 2000k"_s << QString();
    QTest::newRow("huffyuv has no bitrate") << kSrc + u"vcodec=8"_s << u" -r 25.000"_s << QString();
    // Stream copy writes no bitrate and, unless a rate is typed, nothing at all.
    QTest::newRow("copy keeps the rate") << kSrc + u"vcodec=9"_s << QString() << QString();
    QTest::newRow("copy with typed rate") << kSrc + u"vcodec=9;vfps=30"_s << u" -r 30"_s << QString();
    // Without video the bad bitrate text is never parsed, so there is no error.
    QTest::newRow("no video stream wanted") << kSrc + u"novideo=1;vbitrate=12a"_s << QString() << QString();
    // The capped estimate 7680 × 4320 × 60 × 0.3 = 597 196 800 bit/s rounds to 597197k, far past
    // 65535, and must not be cut to 16 bits.
    QTest::newRow("beyond 16 bits") << u"src=7680x4320@60;sbitrate=200000;sbpp=1"_s << u" -b:v 597197k -r 60.000"_s
                                    << QString();
    // A DVD preset ignores the typed MPEG bitrate, so its invalid text raises no error.
    QTest::newRow("mpg dvd preset") << kSrc + u"page=mpg;mformat=0;mbitrate=12a"_s << QString() << QString();
    // No -r here because 25 fps is already an allowed MPEG rate.
    QTest::newRow("mpg custom auto") << kSrc + u"page=mpg"_s << u" -b:v 2000k"_s << QString();
    // MPEG caps at 0.5 bpp instead: 1280 × 720 × 25 × 0.5 gives 11520k.
    QTest::newRow("mpg custom capped at 0.5 bpp") << kSrc + u"page=mpg;sbpp=0.8"_s << u" -b:v 11520k"_s << QString();
    QTest::newRow("mpg typed rate") << kSrc + u"page=mpg;mfps=25;mbitrate=4000"_s << u" -b:v 4000k -r 25"_s
                                    << QString();
    QTest::newRow("mpg bad bitrate") << kSrc + u"page=mpg;mbitrate=fast"_s << u"ERROR"_s
                                     << u"Video bitrate: fast\nBitrate must be an integer value!"_s;
    QTest::newRow("mpg no video") << kSrc + u"page=mpg;mnovideo=1"_s << QString() << QString();
    // MPEG-1/2 allows eight frame rates: an automatic rate takes the nearest of them.
    QTest::newRow("mpg auto rate of 5 fps")
        << u"src=160x120@5;sbitrate=300;sbpp=0.2;page=mpg"_s << u" -b:v 300k -r 24000/1001"_s << QString();
    QTest::newRow("mpg auto rate of 12 fps, MPEG-2")
        << u"src=160x120@12;sbitrate=300;sbpp=0.2;page=mpg;mver=1"_s << u" -b:v 300k -r 24000/1001"_s << QString();
    // 27.5 is 2.5 from 25 but about 2.47 from 29.97, so 30000/1001 wins.
    QTest::newRow("mpg auto rate of 27.5 fps")
        << u"src=160x120@27.5;sbitrate=300;sbpp=0.2;page=mpg"_s << u" -b:v 300k -r 30000/1001"_s << QString();
    // 100 fps is above every allowed rate, so the highest, 60, is used.
    QTest::newRow("mpg auto rate of 100 fps")
        << u"src=160x120@100;sbitrate=300;sbpp=0.2;page=mpg"_s << u" -b:v 300k -r 60"_s << QString();
    QTest::newRow("mpg auto rate already allowed")
        << u"src=160x120@29.97;sbitrate=300;sbpp=0.2;page=mpg"_s << u" -b:v 300k"_s << QString();
    // A typed MPEG rate is written as typed even when it is not one of the eight.
    QTest::newRow("mpg typed rate kept as typed")
        << u"src=160x120@5;sbitrate=300;sbpp=0.2;page=mpg;mfps=5"_s << u" -b:v 300k -r 5"_s << QString();
}

void TestParamBuilders::videoParams()
{
    QFETCH(QString, spec);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    const TBuildResult r = SettingsCase(spec).build(GetVideoParamsStr);
    QCOMPARE(r.Piece, expected);
    QCOMPARE(r.Message, message);
    // IsError() must agree with whether a message was produced.
    QCOMPARE(r.IsError(), !message.isEmpty());
}

void TestParamBuilders::videoEstimates()
{
    // The results show the smaller of the two bpp values being used: 640 × 360 × 25 × 0.3 = 1728
    // kbit/s, while a zero source bpp or a zero width returns the fallback 77.
    QCOMPARE(GetScaledVideoBitrate(640, 360, 77, 0.3, 25, 0.5), 1728);
    QCOMPARE(GetScaledVideoBitrate(640, 360, 77, 0.3, 25, 0), 77);
    QCOMPARE(GetScaledVideoBitrate(0, 360, 77, 0.3, 25, 0.5), 77);
    // 2.5 kbit/s rounds to the even neighbour.
    QCOMPARE(GetScaledVideoBitrate(100, 100, 0, 0.25, 1, 1), 2);
    // 3.5 kbit/s (100 × 140 × 0.25) rounds to the even 4.
    QCOMPARE(GetScaledVideoBitrate(100, 140, 0, 0.25, 1, 1), 4);
    // A fallback above 65535 survives.
    QCOMPARE(GetScaledVideoBitrate(0, 0, 70000, 0.3, 25, 0.5), 70000);
}

void TestParamBuilders::cpuCount_data()
{
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("expected");
    // A count of 0 or below becomes 2, counts from 1 to 32 are kept, and anything above 32 becomes
    // 4.
    QTest::newRow("none") << 0 << 2;
    QTest::newRow("negative") << -1 << 2;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("thirty-two") << 32 << 32;
    QTest::newRow("too many") << 33 << 4;
}

void TestParamBuilders::cpuCount()
{
    QFETCH(int, reported);
    QFETCH(int, expected);
    QCOMPARE(GetCpuCount(reported), expected);
    // With no argument the real processor count is used, which is at least 1.
    QVERIFY(GetCpuCount() >= 1);
}

void TestParamBuilders::audioPieces_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("message");

    // Track specs read channels/sampling/bitrate/stream index.
    const QString stereo = u"audio=2/44100/128/1;"_s;
    const QString surround = u"audio=6/48000/640/1;"_s;
    // Automatic stereo uses MP3 at the source's 128k, and every encoding audio piece ends with
    // -async 1.
    QTest::newRow("stereo all auto") << stereo << u"-c:a libmp3lame"_s << u" -b:a 128k -async 1"_s << QString();
    // Automatic 5.1 picks AC-3, whose limit at 48 kHz is 640, so the source's 640k is kept and no
    // -ac is written.
    QTest::newRow("5.1 auto picks ac3 up to 640") << surround << u"-c:a ac3"_s << u" -b:a 640k -async 1"_s << QString();
    // Choosing six channels (index 3) switches the automatic codec to AC-3 and writes -ac 6.
    QTest::newRow("six channels chosen") << stereo + u"achannels=3"_s << u"-c:a ac3"_s << u" -b:a 128k -ac 6 -async 1"_s
                                         << QString();
    // MP3 at 48 kHz is limited to 320k and mixes 5.1 down with -ac 2.
    QTest::newRow("mp3 mixes 5.1 down") << surround + u"acodec=1"_s << u"-c:a libmp3lame"_s
                                        << u" -b:a 320k -ac 2 -async 1"_s << QString();
    QTest::newRow("chosen track decides the mix-down") << u"audio=2/44100/128/1+6/48000/448/2;track=2;acodec=2"_s
                                                       << u"-c:a mp2"_s << u" -b:a 128k -ac 2 -async 1"_s << QString();
    // A track number beyond the listed tracks falls back to the first track.
    QTest::newRow("track beyond the file means the first")
        << u"audio=2/44100/128/1;track=3;acodec=5"_s << u"-c:a wmav1"_s << u" -b:a 128k -async 1"_s << QString();
    // acount=255 claims more streams than there are records, and track 255 still resolves to the
    // first.
    QTest::newRow("track past the kept records means the first")
        << u"audio=2/44100/128/1;acount=255;track=255;acodec=1"_s << u"-c:a libmp3lame"_s << u" -b:a 128k -async 1"_s
        << QString();
    QTest::newRow("ac3 keeps six channels")
        << surround + u"acodec=3"_s << u"-c:a ac3"_s << u" -b:a 640k -async 1"_s << QString();
    QTest::newRow("mono") << stereo + u"achannels=1"_s << u"-c:a libmp3lame"_s << u" -b:a 128k -ac 1 -async 1"_s
                          << QString();
    // For a custom MPEG format the codec piece starts with a space and the automatic codec is MP2;
    // the source's 448k is capped at 384, the MP2 limit at 44.1 kHz.
    QTest::newRow("mpg custom auto") << u"page=mpg;audio=2/44100/448/1"_s << u" -c:a mp2"_s
                                     << u" -b:a 384k -ac 2 -async 1"_s << QString();
    // A DVD preset writes no codec but still writes bitrate and two channels.
    QTest::newRow("mpg dvd preset") << u"page=mpg;mformat=0;"_s + stereo << QString() << u" -b:a 128k -ac 2 -async 1"_s
                                    << QString();
    QTest::newRow("mpg custom without audio") << u"page=mpg;noaudio=1"_s << u"-an"_s << QString() << QString();
    QTest::newRow("avi without audio") << stereo + u"noaudio=1;abitrate=abc"_s << u"-an"_s << QString() << QString();
    // The codec piece stays valid while the parameter piece carries the error.
    QTest::newRow("bad bitrate") << stereo + u"acodec=1;abitrate=abc"_s << u"-c:a libmp3lame"_s << u"ERROR"_s
                                 << u"Audio bitrate: abc\nBitrate must be an integer value!"_s;
    // WMA2 writes no bitrate, so the bad bitrate text is not parsed.
    QTest::newRow("wma2 ignores the bitrate")
        << stereo + u"acodec=6;abitrate=abc"_s << u"-c:a wmav2"_s << u" -async 1"_s << QString();
    QTest::newRow("typed bitrate") << stereo + u"acodec=1;abitrate=192"_s << u"-c:a libmp3lame"_s
                                   << u" -b:a 192k -async 1"_s << QString();
    QTest::newRow("typed sampling") << stereo + u"asampling=48000"_s << u"-c:a libmp3lame"_s
                                    << u" -b:a 128k -ar 48000 -async 1"_s << QString();
    // Copy writes only -async 1, yet typed sampling text is still validated, as the next row
    // shows.
    QTest::newRow("copy checks the sampling")
        << stereo + u"acodec=8;asampling=44100"_s << u"-c:a copy"_s << u" -async 1"_s << QString();
    QTest::newRow("bad sampling") << stereo + u"acodec=8;asampling=44k"_s << u"-c:a copy"_s << u"ERROR"_s
                                  << u"Audio sampling frequency: 44k\nFrequency must be an integer value!"_s;
    QTest::newRow("pcm") << stereo + u"acodec=7"_s << u"-c:a pcm_s16le"_s << u" -async 1"_s << QString();
    // Volume 100 means unchanged and adds no filter; 250 becomes volume=2.50.
    QTest::newRow("volume 100 writes nothing")
        << stereo + u"volume=100"_s << u"-c:a libmp3lame"_s << u" -b:a 128k -async 1"_s << QString();
    QTest::newRow("volume 250") << stereo + u"volume=250"_s << u"-c:a libmp3lame"_s
                                << u" -b:a 128k -af volume=2.50 -async 1"_s << QString();
    // Copied audio gets no volume filter.
    QTest::newRow("copied audio is not filtered")
        << stereo + u"acodec=8;volume=250"_s << u"-c:a copy"_s << u" -async 1"_s << QString();
    // 96000 Hz has no table entry, so the default maximum of 320 applies.
    QTest::newRow("96 kHz source uses 320")
        << u"audio=2/96000/500/1"_s << u"-c:a libmp3lame"_s << u" -b:a 320k -async 1"_s << QString();
    // With no audio stream nothing is known, so the minimum of 96k is used.
    QTest::newRow("no audio stream") << QString() << u"-c:a libmp3lame"_s << u" -b:a 96k -async 1"_s << QString();
    QTest::newRow("aac without libfdk_aac")
        << stereo + u"acodec=4"_s << u"-c:a aac"_s << u" -b:a 128k -async 1"_s << QString();
    // The 96 limit for AAC at 16 kHz applies whichever AAC encoder is used.
    QTest::newRow("aac limits apply to ffmpeg's aac")
        << u"audio=2/16000/128/1;acodec=4"_s << u"-c:a aac"_s << u" -b:a 96k -async 1"_s << QString();
    // fdk=1 marks the build as having libfdk_aac, which is then preferred over aac.
    QTest::newRow("aac with libfdk_aac") << stereo + u"acodec=4;fdk=1"_s << u"-c:a libfdk_aac"_s
                                         << u" -b:a 128k -async 1"_s << QString();
}

void TestParamBuilders::audioPieces()
{
    QFETCH(QString, spec);
    QFETCH(QString, codec);
    QFETCH(QString, params);
    QFETCH(QString, message);
    const SettingsCase c(spec);
    QCOMPARE(c.build(GetAudioCodecStr).Piece, codec);
    const TBuildResult r = c.build(GetAudioParamsStr);
    QCOMPARE(r.Piece, params);
    QCOMPARE(r.Message, message);
}

void TestParamBuilders::autoAudioBitrate_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("expected");
    // Arguments are source bitrate, fallback 128, minimum 96 and maximum. Unknown or low sources
    // give the minimum, others snap up to the next ladder step (100 gives 112, 200 gives 224), and
    // values over the maximum take the maximum. A source above the top step, 640, takes the
    // maximum when that is 640 but the fallback 128 when the maximum is 1000.
    QTest::newRow("nothing known") << 0 << 320 << 96;
    QTest::newRow("below minimum") << 33 << 320 << 96;
    QTest::newRow("snapped up") << 100 << 320 << 112;
    QTest::newRow("on a step") << 128 << 320 << 128;
    QTest::newRow("200 for mp3") << 200 << 320 << 224;
    QTest::newRow("448 for mp3") << 448 << 320 << 320;
    QTest::newRow("above the ladder, capped") << 700 << 640 << 640;
    QTest::newRow("above the ladder, fallback") << 700 << 1000 << 128;
}

void TestParamBuilders::autoAudioBitrate()
{
    QFETCH(int, source);
    QFETCH(int, maximum);
    QFETCH(int, expected);
    QCOMPARE(GetAutoAudioBitrate(source, 128, 96, maximum), expected);
}

void TestParamBuilders::audioBitrateMax_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("expected");
    // Limits depend on encoder and sampling rate; the encoder is matched ignoring case, and
    // unknown encoders or rates give the passed default of 320.
    QTest::newRow("ac3 48k") << u"ac3"_s << 48000 << 640;
    QTest::newRow("mp2 44.1k") << u"mp2"_s << 44100 << 384;
    QTest::newRow("mp3 22.05k") << u"libmp3lame"_s << 22050 << 160;
    QTest::newRow("fdk 16k, any case") << u"LIBFDK_AAC"_s << 16000 << 96;
    QTest::newRow("wma1 32k") << u"wmav1"_s << 32000 << 640;
    QTest::newRow("auto") << u"auto"_s << 44100 << 320;
    QTest::newRow("pcm") << u"pcm_s16le"_s << 44100 << 320;
    QTest::newRow("rate not in table") << u"ac3"_s << 96000 << 320;
}

void TestParamBuilders::audioBitrateMax()
{
    QFETCH(QString, encoder);
    QFETCH(int, rate);
    QFETCH(int, expected);
    QCOMPARE(GetAudioBitrateMax(encoder, rate, 320), expected);
}

void TestParamBuilders::audioBitratesInfo()
{
    const QStringList lines = AudioBitratesInfoLines();
    // A title, a blank line, then per sampling rate a header and one row per codec, 55 lines in
    // all, the last being Opus.
    QCOMPARE(lines.size(), 55);
    QCOMPARE(lines.at(0), u"AUDIO BITRATE INFO"_s);
    QCOMPARE(lines.at(1), QString());
    QCOMPARE(lines.at(2), u"Sampling rate: 16000"_s);
    // Each column is one bitrate of a shared ladder from 8 to 640; a dash marks a bitrate the
    // codec does not allow at that rate.
    QCOMPARE(lines.at(3),
             u" MP3:    8  16  24  32  40  48  56  64  80  96 112 128 160   -   -   -   -   -   -   -   -   -"_s);
    QCOMPARE(lines.at(53),
             u"WMA2:    -   -  24  32  40  48  56  64  80  96 112 128 160 192 224 256 320 384 448 512 576 640"_s);
    QCOMPARE(lines.at(54),
             u"Opus:    8  16  24  32  40  48  56  64  80  96 112 128 160 192 224 256   -   -   -   -   -   -"_s);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"audio_bitrates.txt"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is longer than the new text, so any x left over would show that it was not
    // replaced entirely.
    old.write(QByteArray(10000, 'x'));
    old.close();
    QVERIFY(WriteAudioBitratesInfoFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Every line, the last included, ends in CRLF: 55 lines give 55 pairs.
    QVERIFY(data.startsWith("AUDIO BITRATE INFO\r\n\r\nSampling rate: 16000\r\n"));
    QCOMPARE(data.count("\r\n"), 55);
    QVERIFY(!data.contains('x'));
    // A directory that does not exist makes the write return false.
    QVERIFY(!WriteAudioBitratesInfoFile(dir.filePath(u"missing/dir/file.txt"_s)));
}

void TestParamBuilders::advancedParams_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("expected");

    // A progressive 1920x1080 source with video stream 0 and two audio tracks.
    const QString hd = u"src=1920x1080@25;scan=Progressive;vindex=0;audio=2/48000/192/1+2/48000/192/2;"_s;
    const QString sepia = u"colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131"_s;
    // Each piece ends with the maps, video 0 and the chosen audio track, each with ? so ffmpeg
    // skips a stream that is missing. With a -vf chain the piece starts with it and two spaces
    // precede the maps; otherwise it starts with one space.
    QTest::newRow("nothing chosen") << hd << u" -map 0:v:0? -map 0:a:0?"_s;
    // The scan type is matched after trimming, and in any case, as the whole-chain row shows.
    QTest::newRow("auto deinterlace, interlaced")
        << u"src=720x576@25;scan= Interlaced "_s << u"-vf yadif  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("auto deinterlace, progressive") << hd << u" -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("deinterlace forced") << hd + u"interlacing=1"_s << u"-vf yadif  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("keep original") << u"src=720x576@25;scan=Interlaced;interlacing=2"_s
                                   << u" -map 0:v:0? -map 0:a:0?"_s;
    // Without audio the audio map goes, and this interlaced source is then not deinterlaced
    // automatically.
    QTest::newRow("no audio, no deinterlace") << u"src=720x576@25;scan=Interlaced;noaudio=1"_s << u" -map 0:v:0?"_s;
    QTest::newRow("copied video, no deinterlace")
        << u"src=720x576@25;scan=Interlaced;vcodec=9"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("dvd preset, no deinterlace")
        << u"src=720x576@25;scan=Interlaced;page=mpg;mformat=0"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    // The first two crop values come off the height and the last two off the width: 1080 - 8 - 8 =
    // 1064 high at y 8; preset 15 then scales the cropped frame to 1280:720.
    QTest::newRow("crop and preset size")
        << hd + u"crop=8,8,0,0;res=15"_s << u"-vf crop=1920:1064:0:8,scale=1280:720  -map 0:v:0? -map 0:a:0?"_s;
    // Without a known source size the crop cannot be computed and is left out.
    QTest::newRow("crop without a known size") << u"crop=8,8,0,0"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    // 60 + 40 leaves no width, so the crop is dropped.
    QTest::newRow("crop wider than the source") << u"src=100x100@25;crop=0,0,60,40"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    // Custom sizes are evened upward: 853 becomes 854 and 481 becomes 482.
    QTest::newRow("custom size evened") << hd + u"res=1;resw=853;resh=481"_s
                                        << u"-vf scale=854:482  -map 0:v:0? -map 0:a:0?"_s;
    // Brightness and saturation are tenths: bright=5 gives b=0.5, sat=15 gives s=1.5, and a zero
    // brightness writes nothing.
    QTest::newRow("brightness alone") << hd + u"bright=5"_s << u"-vf hue=b=0.5  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("brightness zero") << hd + u"bright=0"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("saturation and brightness")
        << hd + u"sat=15;bright=-10"_s << u"-vf hue=s=1.5:b=-1.0  -map 0:v:0? -map 0:a:0?"_s;
    // sat=10 is still written, as s=1.0.
    QTest::newRow("saturation bottom") << hd + u"sat=10;bright=-20"_s
                                       << u"-vf hue=s=1.0:b=-2.0  -map 0:v:0? -map 0:a:0?"_s;
    // Rotation is written in radians with four decimals: 90 degrees gives 1.5708, 180 gives 3.1416
    // and 15 gives 0.2618.
    QTest::newRow("filter order")
        << hd + u"hflip=1;vflip=1;colors=1;neg=1;rotate=90"_s
        << u"-vf hflip,vflip,colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131,negate,rotate=1.5708  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("grayscale") << hd + u"colors=0"_s
                               << u"-vf colorchannelmixer=.3:.4:.3:0:.3:.4:.3:0:.3:.4:.3  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("rotate 180") << hd + u"rotate= 180"_s << u"-vf rotate=3.1416  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("rotate 15") << hd + u"rotate=15"_s << u"-vf rotate=0.2618  -map 0:v:0? -map 0:a:0?"_s;
    // Rotation text that is not a number adds no filter.
    QTest::newRow("rotate text") << hd + u"rotate=abc"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    // Blanks are removed, and a colon or backslash between the numbers becomes a slash.
    QTest::newRow("aspect typed with blanks") << hd + u"aspect=4 : 3"_s << u"-vf setdar=4/3  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("aspect decimal") << hd + u"aspect=1.85"_s << u"-vf setdar=1.85  -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("aspect with a backslash") << hd + u"aspect=4\\3"_s << u"-vf setdar=4/3  -map 0:v:0? -map 0:a:0?"_s;
    // The aspect filter is left out on the MPEG page and with HuffYUV.
    QTest::newRow("aspect on mpg") << hd + u"page=mpg;aspect=16:9"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("aspect with huffyuv") << hd + u"vcodec=8;aspect=16:9"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    // Fixes the chain order: deinterlace, crop, scale, colour adjustment, then aspect.
    QTest::newRow("whole chain in order")
        << u"src=720x576@25;scan=interlaced;crop=2,2,2,2;res=1;resw=640;resh=480;"
           "bright=5;aspect=4:3"_s
        << u"-vf yadif,crop=716:572:2:2,scale=640:480,hue=b=0.5,setdar=4/3  -map 0:v:0? -map 0:a:0?"_s;
    // The tag sits between the chain and the maps; an empty tag adds nothing.
    QTest::newRow("tag alone") << hd + u"forcetag=1;tag=DX50"_s << u" -vtag DX50 -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("empty tag") << hd + u"forcetag=1;tag="_s << u" -map 0:v:0? -map 0:a:0?"_s;
    QTest::newRow("tag, chain and map") << hd + u"forcetag=1;tag=XVID;interlacing=1;track=2"_s
                                        << u"-vf yadif  -vtag XVID -map 0:v:0? -map 0:a:1?"_s;
    // Track numbers count from 1 and maps from 0: track 2 maps 0:a:1, while track 3 of two falls
    // back to 0:a:0.
    QTest::newRow("audio track 2") << hd + u"track=2"_s << u" -map 0:v:0? -map 0:a:1?"_s;
    QTest::newRow("audio track 2 without video") << hd + u"track=2;novideo=1"_s << u" -map 0:a:1?"_s;
    QTest::newRow("audio track 3 of 2") << hd + u"track=3"_s << u" -map 0:v:0? -map 0:a:0?"_s;
    // Without audio the chosen track's map is dropped as well.
    QTest::newRow("map off with the audio") << hd + u"track=2;noaudio=1"_s << u" -map 0:v:0?"_s;
    // With stream copy crop, scale and flip are dropped and only the tag stays.
    QTest::newRow("copy codec keeps only the tag") << hd + u"vcodec=9;crop=8,8,0,0;res=15;hflip=1;forcetag=1;tag=XVID"_s
                                                   << u" -vtag XVID -map 0:v:0? -map 0:a:0?"_s;
    // The DVD preset keeps filters such as hflip but drops crop, scale and the tag.
    QTest::newRow("dvd preset keeps the filters") << hd + u"page=mpg;mformat=0;res=15;crop=8,8,0,0;hflip=1;forcetag=1"_s
                                                  << u"-vf hflip  -map 0:v:0? -map 0:a:0?"_s;
}

void TestParamBuilders::advancedParams()
{
    QFETCH(QString, spec);
    QFETCH(QString, expected);
    const TBuildResult r = SettingsCase(spec).build(GetAdvancedParamsStr);
    QCOMPARE(r.Piece, expected);
    QVERIFY(!r.IsError());
}

void TestParamBuilders::additionalParams_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    // Each memo line is appended after one space, so a single empty line still yields one blank.
    QTest::newRow("empty memo") << QStringList() << QString();
    QTest::newRow("one empty line") << QStringList{QString()} << u" "_s;
    QTest::newRow("two lines") << QStringList{u"-map_metadata -1"_s, u"-movflags +faststart"_s}
                               << u" -map_metadata -1 -movflags +faststart"_s;
}

void TestParamBuilders::additionalParams()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    TConversionSettings s;
    s.Advanced.AdditionalParams = lines;
    QCOMPARE(GetAdditionalParamsStr(s), expected);
}

void TestParamBuilders::codecNames_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    // The second argument is the index returned for unknown names, here 5; the third is the
    // localized copy text, matched ignoring case.
    QTest::newRow("x264") << true << u"x264"_s << 2;
    QTest::newRow("h-264") << true << u"h-264"_s << 2;
    QTest::newRow("H.264") << true << u"H.264"_s << 2;
    QTest::newRow("divx 3") << true << u"divx 3"_s << 1;
    QTest::newRow("motion jpeg") << true << u"Motion JPEG"_s << 7;
    QTest::newRow("jpg") << true << u"jpg"_s << 7;
    QTest::newRow("wmv") << true << u"wmv"_s << 6;
    QTest::newRow("copy text") << true << u"copy ORIGINAL video stream"_s << 9;
    QTest::newRow("unknown video") << true << u"vp9"_s << 5;
    QTest::newRow("wav") << false << u"wav"_s << 7;
    QTest::newRow("wma") << false << u"WMA"_s << 6;
    QTest::newRow("wma v1") << false << u"wma v1"_s << 5;
    QTest::newRow("audio copy text") << false << u"Copy original audio stream"_s << 8;
    QTest::newRow("unknown audio") << false << u"vorbis"_s << 5;
    QTest::newRow("opus") << false << u"Opus"_s << int(acOpus);
}

void TestParamBuilders::codecNames()
{
    QFETCH(bool, video);
    QFETCH(QString, name);
    QFETCH(int, expected);
    const TAppStrings strings;
    if (video)
        QCOMPARE(GetVideoCodecIndexByName(name, 5, strings.Main.cbAviVideoCodec_Copy), expected);
    else
        QCOMPARE(GetAudioCodecIndexByName(name, 5, strings.Main.cbAudioCodec_Copy), expected);
}

void TestParamBuilders::codecIniNamesRoundTrip()
{
    // Every codec's ini name must map back to its own index; with -1 as the fallback a miss cannot
    // pass for a match.
    for (int i = 0; i < AviVideoCodecCount; ++i)
        QCOMPARE(GetVideoCodecIndexByName(GetVideoCodecIniName(i, u"XVID"_s), -1, {}), i);
    for (int i = 0; i < AudioCodecCount; ++i)
        QCOMPARE(GetAudioCodecIndexByName(GetAudioCodecIniName(i, u"MP3"_s), -1, {}), i);
    // An index outside the codec range returns the given default name.
    QCOMPARE(GetVideoCodecIniName(10, u"XVID"_s), u"XVID"_s);
    QCOMPARE(GetAudioCodecIniName(-1, u"MP3"_s), u"MP3"_s);
    QCOMPARE(GetVideoCodecIniName(7, {}), u"Motion JPEG"_s);
    QCOMPARE(GetAudioCodecIniName(4, {}), u"AAC"_s);
    QCOMPARE(GetSelectedAudioCodecStr(acFlac, true), u"flac"_s);
    // An index past the audio codec list yields an empty encoder name.
    QCOMPARE(GetSelectedAudioCodecStr(AudioCodecCount, true), QString());
}

void TestParamBuilders::encoderListParsing()
{
    // Only lines after the ------ separator are read, the name being the second column, and
    // subtitle encoders count too.
    const QString text = uR"(Encoders:
 V..... = Video
 A..... = Audio
 .F.... = Frame-level multithreading
 ------
 V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec h264)
 VFS... mjpeg                MJPEG (Motion JPEG)
 A..... aac                  AAC (Advanced Audio Coding)
 S..... ssa                  ASS (Advanced SubStation Alpha) subtitle
)"_s;
    QCOMPARE(ParseFFmpegEncoders(text), (QStringList{u"libx264"_s, u"mjpeg"_s, u"aac"_s, u"ssa"_s}));
    // An empty ffmpeg path finds no encoder.
    QVERIFY(!FFmpegHasEncoder({}, u"aac"_s));
}

void TestParamBuilders::numbersIgnoreTheUserLocale()
{
    const QLocale previous;
    // German rules use a decimal comma; every number inside the pieces must still use a point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const SettingsCase c(kSrc + u"vfps=29,97;volume=250;sat=15;bright=-5;rotate=90;aspect=1,85"_s);
    QCOMPARE(c.build(GetVideoParamsStr).Piece, u" -b:v 2000k -r 29.97"_s);
    QCOMPARE(c.build(GetAudioParamsStr).Piece, u" -b:a 128k -af volume=2.50 -async 1"_s);
    QCOMPARE(c.build(GetAdvancedParamsStr).Piece,
             u"-vf hue=s=1.5:b=-0.5,rotate=1.5708,setdar=1.85  -map 0:v:0? -map 0:a:0?"_s);
    // The three-decimal source frame rate must keep its point too.
    QCOMPARE(SettingsCase(kSrc).build(GetVideoParamsStr).Piece, u" -b:v 2000k -r 25.000"_s);
    // The default locale is process-wide, so the previous one is set back for the slots that
    // follow.
    QLocale::setDefault(previous);
}

// A profile value of 10 MB is not echoed whole in the builder's message.
void TestParamBuilders::longProfileValuesAreCut()
{
    // 10 MiB of digits followed by an x, so the value cannot be read as a bitrate.
    const QString huge(10 * 1024 * 1024, u'7');
    const TBuildResult r = SettingsCase(kSrc + u"vbitrate="_s + huge + u'x').build(GetVideoParamsStr);
    QVERIFY(r.IsError());
    // The message must stay under 400 characters and mark the cut with a horizontal ellipsis,
    // U+2026.
    QVERIFY2(r.Message.size() < 400, qPrintable(r.Message.left(400)));
    QVERIFY(r.Message.contains(QChar(0x2026)));
}

QTEST_GUILESS_MAIN(TestParamBuilders)
#include "tst_param_builders.moc"
