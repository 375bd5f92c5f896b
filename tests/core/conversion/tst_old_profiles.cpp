// A profile written before the MP4 page loads and converts exactly as it did: the same settings and
// the same argument vectors for each pass.
#include "core/conversion/command_line.h"
#include "core/conversion/command_pieces.h"
#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/persistence/profiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Loads each stored profile into the default settings, builds the first run's command against a
// fixed source, and compares the whole argument vector.
class TestOldProfiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void convertsAsBefore_data();
    void convertsAsBefore();
};

// Columns: the profile file's bytes, the first run's expected arguments and whether two passes are
// run.
void TestOldProfiles::convertsAsBefore_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QStringList>("pass1"); // the arguments of the first (or only) run
    QTest::addColumn<bool>("twoPass");

    // As SaveProfile wrote them: every key of the four sections.
    const QByteArray avi = "[MAIN]\r\nAppName=Halvex\r\nAppVer=1.17\r\nOutputFormat=AVI\r\n"
                           "[AVI]\r\nVideoCodec=H.264\r\nVideoBitrate=1200\r\nVideoFPS=25\r\nVideoAspect=16:9\r\n"
                           "Video2Pass=1\r\nDoNotCopyVideo=0\r\nEncoderThreads=2\r\n"
                           "[MPG]\r\nVideoFormat=2\r\nMPEGVersion=1\r\nVideoBitrate=\r\nVideoFPS=\r\n"
                           "Video2Pass=0\r\nDoNotCopyVideo=0\r\n"
                           "[AUDIO]\r\nAudioCodec=AAC\r\nAudioBitrate=160\r\nAudioSampling=48000\r\n"
                           "AudioChannels=2\r\nDoNotCopyAudio=0\r\nVolume=120\r\n"
                           "[ADVANCED]\r\nResolution=1\r\nResWidth=320\r\nResHeight=240\r\nForceVideoTag=0\r\n"
                           "VideoTag=XVID\r\nCropTop=0\r\nCropBottom=0\r\nCropLeft=0\r\nCropRight=0\r\n"
                           "AdditionalParams=-metadata title=&quot;a b&quot;\r\nInterlacing=1\r\nConvertColors=0\r\n"
                           "ConvertColorsValue=0\r\nBrightness=0\r\nBrightnessValue=0\r\nSaturation=0\r\n"
                           "SaturationValue=10\r\nFlipHorizontal=1\r\nFlipVertical=0\r\nNegative=0\r\nRotate=0\r\n"
                           "RotateValue=180\r\n";
    // The vectors the program built before the MP4 page existed.
    const auto args = [](const QString &joined) { return joined.split(u'|'); };
    // Interlacing, the resolution and FlipHorizontal become yadif,scale=320:240,hflip, with setdar
    // appended. Volume 120 becomes 1.20 and -pass 1 marks the first of two runs. The &quot;
    // entities in AdditionalParams turn back into quotes, so title=a b stays one argument.
    QTest::newRow("AVI, H.264, two passes")
        << avi
        << args(
               u"-y|-i|/in/a.mkv|-c:v|libx264|-threads|2|-b:v|1200k|-r|25|-c:a|aac|-b:a|160k|-ar|48000|-ac|2|-af|volume=1.20|-async|1|-vf|yadif,scale=320:240,hflip,setdar=16/9|-map|0:0|-map|0:1|-preset:v|faster|-pass|1|-metadata|title=a b|/out/a.avi"_s)
        << true;
    // Lower-case "mpg" selects the MPG page and AudioCodec=2 is read as an index, giving mp2. The
    // blank VideoBitrate leaves -b:v at 900k, the Bitrate set on the source below.
    QByteArray mpg = avi;
    mpg.replace("OutputFormat=AVI", "OutputFormat=mpg");
    mpg.replace("AudioCodec=AAC", "AudioCodec=2");
    QTest::newRow("MPG by an index")
        << mpg
        << args(
               u"-y|-i|/in/a.mkv|-c:v|mpeg2video|-b:v|900k|-c:a|mp2|-b:a|160k|-ar|48000|-ac|2|-af|volume=1.20|-async|1|-vf|yadif,scale=320:240,hflip|-map|0:0|-map|0:1|-metadata|title=a b|/out/a.avi"_s)
        << false;
    // The unknown format MOV is built as on the AVI page, and index 9 gives ac3.
    QByteArray other = avi;
    other.replace("OutputFormat=AVI", "OutputFormat=MOV");
    other.replace("AudioCodec=AAC", "AudioCodec=9");
    QTest::newRow("an unknown format and codec index")
        << other
        << args(
               u"-y|-i|/in/a.mkv|-c:v|libx264|-threads|2|-b:v|1200k|-r|25|-c:a|ac3|-b:a|160k|-ar|48000|-ac|2|-af|volume=1.20|-async|1|-vf|yadif,scale=320:240,hflip,setdar=16/9|-map|0:0|-map|0:1|-preset:v|faster|-pass|1|-metadata|title=a b|/out/a.avi"_s)
        << true;
}

// Writes the profile to a temporary file so that LoadProfile reads it as it would read a profile
// from disk.
void TestOldProfiles::convertsAsBefore()
{
    QFETCH(QByteArray, profile);
    QFETCH(QStringList, pass1);
    QFETCH(bool, twoPass);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"old.ini"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(profile);
    f.close();

    TAppStrings strings;
    TConversionSettings s = DefaultConversionSettings(strings);
    QVERIFY(LoadProfile(file, s, strings, vcXvid));

    // The source has one 640x360 video at 25 fps with a bitrate of 900 and one 6-channel, 48 kHz
    // audio stream at index 1.
    TVideoFileInfo info;
    info.NumberOfVideoStreams = 1;
    info.VideoStreams[0] = {};
    info.VideoStreams[0].Exists = true;
    info.VideoStreams[0].Width = 640;
    info.VideoStreams[0].Height = 360;
    info.VideoStreams[0].FPS = 25;
    info.VideoStreams[0].Bitrate = 900;
    info.NumberOfAudioStreams = 1;
    info.AudioStreams[0].Exists = true;
    info.AudioStreams[0].Channels = 6;
    info.AudioStreams[0].SamplingRate = 48000;
    info.AudioStreams[0].Bitrate = 384;
    info.AudioStreams[0].StreamIndex = 1;
    // As FFmpeg lists them: the builders name these two streams.
    info.StreamsStr[0] = {true, u"Stream #0:0: Video: h264 (High), yuv420p, 640x360, 25 fps"_s};
    info.StreamsStr[1] = {true, u"Stream #0:1: Audio: ac3, 48000 Hz, 5.1(side), fltp, 384 kb/s"_s};
    const TEnabling en = ComputeEnabling(s);
    const TBuildContext ctx{s, en, info, strings, BuiltInResolutionPresets(), 0, false, 4};
    const TPiecesOutcome built = BuildCommandPieces(ctx, true);
    QVERIFY(!built.Rejected);
    const bool runsTwo = RunsTwoPasses(s, en);
    // The pass number is 1 when two passes run and 0 otherwise; only this first run's arguments
    // are compared.
    const TCommandRun run =
        BuildConversionCommand(built.Pieces, u"/in/a.mkv"_s, u"/out/a.avi"_s, UsesSpeedPreset(s), runsTwo ? 1 : 0);
    QCOMPARE(runsTwo, twoPass);
    QCOMPARE(run.Args, pass1);
}

QTEST_GUILESS_MAIN(TestOldProfiles)
#include "tst_old_profiles.moc"
