// The built pieces, run through the real ffmpeg: every codec and filter choice must be accepted.
#include "settings_fixture.h"
#include "support/test_media.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the parameter builders' output through a real ffmpeg: initTestCase creates two short source
// clips, and each accepted row encodes one of them with the built pieces and checks the resulting
// codecs with ffprobe.
class TestFFmpegPieces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void encoderProbe();
    void accepted_data();
    void accepted();

private:
    // Holds the source clips and every encoded output; QTemporaryDir removes them when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_ffmpeg;
    QString m_stereo;
    QString m_surround;
};

void TestFFmpegPieces::initTestCase()
{
    m_ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    // If initTestCase fails no other slot runs, so a missing ffmpeg fails the whole run here.
    QVERIFY2(!m_ffmpeg.isEmpty(), "ffmpeg is needed");
    QVERIFY(m_dir.isValid());
    m_stereo = m_dir.filePath(u"stereo.avi"_s);
    m_surround = m_dir.filePath(u"surround.avi"_s);
    // MPEG-4 video with 16-bit PCM audio; the two sources differ only in channel count, stereo and
    // 5.1.
    const QStringList codecs{u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"5"_s, u"-c:a"_s, u"pcm_s16le"_s};
    QVERIFY(testsupport::makeMedia(m_stereo, codecs + QStringList{u"-ac"_s, u"2"_s}, 0.5));
    QVERIFY(testsupport::makeMedia(m_surround, codecs + QStringList{u"-ac"_s, u"6"_s}, 0.5));
}

void TestFFmpegPieces::encoderProbe()
{
    // Debian's ffmpeg has no libfdk_aac; the answer decides between it and FFmpeg's own AAC encoder.
    const QStringList real = [this] {
        QProcess p;
        p.start(m_ffmpeg, {u"-hide_banner"_s, u"-encoders"_s});
        // Waits up to 30 seconds, then parses whatever standard output has arrived.
        p.waitForFinished(30000);
        return ParseFFmpegEncoders(QString::fromUtf8(p.readAllStandardOutput()));
    }();
    // Every accepted row relies on these encoders, so each must be listed.
    for (const char *name : {"libx264", "libxvid", "libmp3lame", "ac3", "aac", "wmav2", "mpeg2video"})
        QVERIFY2(real.contains(QLatin1String(name)), name);
    QCOMPARE(FFmpegHasEncoder(m_ffmpeg, u"aac"_s), true);
    // libfdk_aac may be absent from the build, so only agreement with the listing is checked.
    QCOMPARE(FFmpegHasEncoder(m_ffmpeg, u"libfdk_aac"_s), real.contains(u"libfdk_aac"_s));
    QCOMPARE(FFmpegHasEncoder(m_ffmpeg, u"no_such_encoder"_s), false);
    // A path without an executable reports no encoder instead of failing.
    QCOMPARE(FFmpegHasEncoder(m_dir.filePath(u"not-there"_s), u"aac"_s), false);
}

void TestFFmpegPieces::accepted_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("surround");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoCodec"); // ffprobe's name of the output's video codec ("" = none)
    QTest::addColumn<QString>("audioCodec");

    // Pairs of AVI video codec index and the name ffprobe reports; Xvid and the copy choice (9)
    // both give mpeg4, the copy because the source is MPEG-4.
    const QList<std::pair<int, QString>> video{
        {0, u"mpeg4"_s}, {1, u"msmpeg4v3"_s}, {2, u"h264"_s},  {3, u"mpeg4"_s},   {4, u"msmpeg4v2"_s},
        {5, u"wmv1"_s},  {6, u"wmv2"_s},      {7, u"mjpeg"_s}, {8, u"huffyuv"_s}, {9, u"mpeg4"_s}};
    for (const auto &[index, name] : video) {
        QTest::addRow("avi video %d", index)
            << u"vcodec=%1;pass2=1"_s.arg(index) << false << u"avi"_s << name << u"mp3"_s;
    }
    // Index 0 is the automatic choice, so audio rows start at 1; copy (8) keeps the source's
    // pcm_s16le, and these rows use the 5.1 source so channel handling and volume are exercised.
    const QList<std::pair<int, QString>> audio{{1, u"mp3"_s},       {2, u"mp2"_s},      {3, u"ac3"_s},
                                               {4, u"aac"_s},       {5, u"wmav1"_s},    {6, u"wmav2"_s},
                                               {7, u"pcm_s16le"_s}, {8, u"pcm_s16le"_s}};
    for (const auto &[index, name] : audio) {
        QTest::addRow("avi audio %d", index)
            << u"acodec=%1;asampling=44100;volume=150"_s.arg(index) << true << u"avi"_s << u"mpeg4"_s << name;
    }
    // With automatic audio a 6-channel source comes out as AC-3.
    QTest::newRow("5.1 auto") << QString() << true << u"avi"_s << u"mpeg4"_s << u"ac3"_s;
    QTest::newRow("typed values") << u"vcodec=2;threads=2;vbitrate=300;vfps=29,97;abitrate=96;achannels=1"_s << false
                                  << u"avi"_s << u"h264"_s << u"mp3"_s;
    QTest::newRow("every filter, tag and map")
        << u"crop=8,8,8,8;res=1;resw=120;resh=90;interlacing=1;bright=5;sat=15;hflip=1;vflip=1;colors=1;neg=1;"
           "rotate=90;aspect=4:3;forcetag=1;tag=DX50;track=1;memo=-map_metadata -1"_s
        << false << u"avi"_s << u"mpeg4"_s << u"mp3"_s;
    // The comma forms must be accepted as decimal points.
    QTest::newRow("decimal-comma aspect") << u"aspect=1,85;vfps=29,97"_s << false << u"avi"_s << u"mpeg4"_s << u"mp3"_s;
    // res=2 is the first entry after Auto and Custom, here the single "50% - half" preset set in
    // accepted().
    QTest::newRow("percent size") << u"res=2"_s << false << u"avi"_s << u"mpeg4"_s << u"mp3"_s;
    QTest::newRow("no video") << u"novideo=1"_s << false << u"avi"_s << QString() << u"mp3"_s;
    QTest::newRow("no audio") << u"noaudio=1"_s << false << u"avi"_s << u"mpeg4"_s << QString();
    QTest::newRow("pal dvd") << u"page=mpg;mformat=0"_s << true << u"mpg"_s << u"mpeg2video"_s << u"ac3"_s;
    QTest::newRow("ntsc dvd") << u"page=mpg;mformat=1"_s << false << u"mpg"_s << u"mpeg2video"_s << u"ac3"_s;
    QTest::newRow("mpeg-1") << u"page=mpg;mfps=25"_s << false << u"mpg"_s << u"mpeg1video"_s << u"mp2"_s;
    QTest::newRow("mpeg-2") << u"page=mpg;mver=1;mbitrate=2000;hflip=1"_s << true << u"mpg"_s << u"mpeg2video"_s
                            << u"mp2"_s;
}

void TestFFmpegPieces::accepted()
{
    QFETCH(QString, spec);
    QFETCH(bool, surround);
    QFETCH(QString, extension);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);

    // The prefix describes the generated clip: 160x120 at 25 fps, progressive, video as stream 0
    // and no known bitrate; the fields below describe its audio as stream 1.
    SettingsCase c(u"src=160x120@25;sbitrate=0;vindex=0;scan=Progressive;"_s + spec);
    c.info.NumberOfAudioStreams = 1;
    c.info.AudioStreams[0] = {};
    c.info.AudioStreams[0].Exists = true;
    c.info.AudioStreams[0].Channels = surround ? 6 : 2;
    c.info.AudioStreams[0].SamplingRate = 44100;
    // Bitrates of 16-bit PCM at 44100 Hz in kbit/s: 44100 × 16 × 2 = 1 411 200 bit/s gives 1411
    // for stereo, and × 6 = 4 233 600 gives 4234 for 5.1.
    c.info.AudioStreams[0].Bitrate = surround ? 4234 : 1411;
    c.info.AudioStreams[0].StreamIndex = 1;
    c.presets = QStringList{u"50% - half"_s};
    // Taken from the real ffmpeg, so the AAC row builds libfdk_aac only where it exists.
    c.hasFdk = FFmpegHasEncoder(m_ffmpeg, u"libfdk_aac"_s);

    QStringList pieces{c.build(GetVideoCodecStr).Piece,     c.build(GetVideoParamsStr).Piece,
                       c.build(GetAudioCodecStr).Piece,     c.build(GetAudioParamsStr).Piece,
                       c.build(GetAdvancedParamsStr).Piece, GetAdditionalParamsStr(c.settings)};
    // A builder reports failure with the piece ERROR; the failure message shows all pieces joined
    // by |.
    for (const QString &piece : pieces)
        QVERIFY2(piece.trimmed() != u"ERROR"_s, qPrintable(pieces.join(u'|')));

    // Each output is named after its row, with spaces replaced, so rows never overwrite each
    // other.
    const QString output =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u'.' + extension);
    // Our pieces hold no quoted parts, so splitting at blanks gives the argument vector.
    QStringList args{u"-i"_s, surround ? m_surround : m_stereo};
    // SkipEmptyParts drops the empty strings that leading spaces and the double space after a -vf
    // chain would otherwise produce.
    args += pieces.join(u' ').split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    args << output;
    QCOMPARE(testsupport::runFfmpeg(args), 0);
    // An empty expected name means the output must have no stream of that kind.
    QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), videoCodec);
    QCOMPARE(testsupport::probe(output, u"a:0"_s, u"codec_name"_s), audioCodec);
}

QTEST_GUILESS_MAIN(TestFFmpegPieces)
#include "tst_ffmpeg_pieces.moc"
