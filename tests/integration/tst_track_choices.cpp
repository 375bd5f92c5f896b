// The MP4 page's track choices through the real encoder: every audio track or those of a language,
// subtitles by language or none, a subtitle burned into the picture; Auto average bitrate and a WebM
// profile that names no codec.
#include "conversion_test_host.h"

#include "core/persistence/profiles.h"
#include "core/settings/param_builders.h"
#include "support/test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using SettingsChange = std::function<void(TConversionSettings &)>;
Q_DECLARE_METATYPE(SettingsChange)

namespace {

// Runs ffprobe with error-only logging plus the given arguments and returns its trimmed standard
// output. It waits up to 60 seconds, returns whatever was printed by then, and returns an empty
// string if nothing was printed.
QString ffprobe(const QStringList &args)
{
    QProcess p;
    p.start(u"ffprobe"_s, QStringList{u"-v"_s, u"error"_s} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// One line per stream: "type language title default", e.g. "audio deu Commentary 0".
QStringList streams(const QString &path)
{
    // Asks for only the codec type, the language and title tags and the default disposition, as
    // JSON, so that each stream's fields can be picked out by name instead of parsed from text.
    const QString text =
        ffprobe({u"-show_entries"_s, u"stream=codec_type:stream_tags=language,title:stream_disposition=default"_s,
                 u"-of"_s, u"json"_s, path});
    QStringList lines;
    // Read the JSON the plain way: each stream object in order.
    const QJsonArray list = QJsonDocument::fromJson(text.toUtf8()).object().value(u"streams"_s).toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        const QJsonObject tags = o.value(u"tags"_s).toObject();
        // Joins type, language, title and default flag with spaces. A missing tag gives an empty
        // string, and simplified() collapses the doubled space it leaves, so the untagged video
        // stream reads "video 0" and an untitled English track reads "audio eng 1".
        lines << QStringList{o.value(u"codec_type"_s).toString(), tags.value(u"language"_s).toString(),
                             tags.value(u"title"_s).toString(),
                             QString::number(o.value(u"disposition"_s).toObject().value(u"default"_s).toInt())}
                     .join(u' ')
                     .simplified();
    }
    return lines;
}

// The brightest luma of the frame at half a second.
int brightest(const QString &path)
{
    QProcess p;
    // Seeks half a second in, decodes a single frame, and has signalstats print that frame's YMAX
    // to standard output. The encoded result is thrown away through the null muxer.
    p.start(u"ffmpeg"_s,
            {u"-hide_banner"_s, u"-v"_s, u"error"_s, u"-ss"_s, u"0.5"_s, u"-i"_s, path, u"-frames:v"_s, u"1"_s,
             u"-vf"_s, u"signalstats,metadata=print:key=lavfi.signalstats.YMAX:file=-"_s, u"-f"_s, u"null"_s, u"-"_s});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Takes the number after the first "YMAX=" up to the end of its line. The result is -1 when
    // ffmpeg printed no such key.
    const qsizetype at = out.indexOf(u"YMAX="_s);
    return at < 0 ? -1 : out.mid(at + 5).section(u'\n', 0, 0).trimmed().toInt();
}

} // namespace

// Each test converts through BatchFixture with MP4-page settings and then inspects the output by
// running ffprobe or ffmpeg by name. Those tools and the encoders used must therefore be found on
// the PATH.
class TstTrackChoices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void tracks_data();
    void tracks();
    void autoBitrateIsWellUnderTheSource();
    void webmProfileWithoutCodec();

private:
    // Converts with the change to the defaults on the MKV page (H.264, the fastest preset); the output's path.
    QString convert(const QString &source, const SettingsChange &change, const QString &outDir);

    // Holds the generated sources for the whole run; it is removed together with the test object.
    QTemporaryDir m_dir;
    QString m_source; // black, two audio tracks and eight text subtitles; a name the filter graph must escape
};

void TstTrackChoices::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // One cue of eight W's over the first second. A burned-in subtitle therefore puts white pixels
    // into the frame that brightest() samples at half a second.
    const QString srt = m_dir.filePath(u"subs.srt"_s);
    {
        QFile f(srt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,000 --> 00:00:01,000\nWWWWWWWW\n\n");
    }
    m_source = m_dir.filePath(u"it's [a], b.mkv"_s);
    // Inputs 0 to 2 are lavfi sources: one second of black 320x240 at 25 fps and two sine tones.
    // The eight copies of the SRT added next become inputs 3 to 10.
    QStringList args{u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=black:size=320x240:rate=25:duration=1"_s,
                     u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=1"_s,
                     u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=660:duration=1"_s};
    for (int i = 0; i < 8; ++i)
        args << u"-i"_s << srt;
    // Video and both tones are mapped first, then the eight subtitle inputs. This makes the output
    // audio indices 0 and 1, and subtitle indices 0 to 7 in the order of `languages`.
    args << u"-map"_s << u"0"_s << u"-map"_s << u"1"_s << u"-map"_s << u"2"_s;
    // English and French each appear twice, so choosing a language must keep every matching
    // subtitle, not only the first.
    const QStringList languages{u"eng"_s, u"deu"_s, u"fra"_s, u"eng"_s, u"spa"_s, u"fra"_s, u"ita"_s, u"pol"_s};
    for (int i = 0; i < 8; ++i)
        args << u"-map"_s << QString::number(3 + i);
    for (int i = 0; i < 8; ++i)
        args << u"-metadata:s:s:%1"_s.arg(i) << u"language="_s + languages.at(i);
    // The first audio track is the default; the second gets a title and is explicitly not default.
    // tracks_data expects exactly these as "audio eng 1" and "audio deu Commentary 0".
    args << u"-metadata:s:a:0"_s << u"language=eng"_s << u"-metadata:s:a:1"_s << u"language=deu"_s
         << u"-metadata:s:a:1"_s << u"title=Commentary"_s << u"-disposition:a:0"_s << u"default"_s
         << u"-disposition:a:1"_s << u"0"_s << u"-c:v"_s << u"libx264"_s << u"-pix_fmt"_s << u"yuv420p"_s << u"-c:a"_s
         << u"aac"_s << u"-c:s"_s << u"srt"_s << m_source;
    // Writes the MKV source from the lavfi inputs and subtitle copies with H.264, AAC and SRT
    // codecs; every test below depends on this file.
    QCOMPARE(testsupport::runFfmpeg(args), 0);
}

// Starts from the defaults with MP4 output, an MKV container and the ultrafast preset. It applies
// `change` last, so a row can override any of these or replace the settings entirely.
QString TstTrackChoices::convert(const QString &source, const SettingsChange &change, const QString &outDir)
{
    BatchFixture f;
    TBatchOptions o;
    o.Settings = DefaultConversionSettings(f.Strings);
    o.Settings.OutputFormat = TOutputFormat::ofMp4;
    o.Settings.Mp4.Container = mcMkv;
    o.Settings.Mp4.Preset = u"ultrafast"_s;
    change(o.Settings);
    // Writes into outDir rather than beside the source, so each test's output lands in its own
    // temporary folder.
    o.OutDirIsInDir = false;
    o.OutDir = outDir;
    // A false return from run, or a first status other than "Done", prints the status and the
    // engine's error log as a warning. The function then returns an empty path, which callers
    // check with QVERIFY.
    if (!f.run({{source, true}}, o) || f.Statuses.value(0) != "Done"_L1) {
        qWarning("%s", qPrintable(f.Statuses.value(0) + u'\n' + f.Engine.ErrorLog().Text()));
        return {};
    }
    // The path is rebuilt from the settings after `change`, so the extension follows them.
    // completeBaseName keeps everything before the last dot; "it's [a], b.mkv" yields "it's [a],
    // b".
    return QDir(outDir).filePath(QFileInfo(source).completeBaseName() + OutputFileExtension(o.Settings));
}

void TstTrackChoices::tracks_data()
{
    QTest::addColumn<SettingsChange>("change");
    QTest::addColumn<QStringList>("expected");
    const QString video = u"video 0"_s;
    const QString eng = u"audio eng 1"_s;
    const QString deu = u"audio deu Commentary 0"_s;
    // Every subtitle line ends in " 0" because tracks() forces the default digit of subtitle lines
    // to 0 before comparing.
    const auto subs = [](const QStringList &languages) {
        QStringList lines;
        for (const QString &l : languages)
            lines << u"subtitle "_s + l + u" 0"_s;
        return lines;
    };
    // Same order as the languages written in initTestCase, since the expected subtitles keep the
    // source order.
    const QStringList all{u"eng"_s, u"deu"_s, u"fra"_s, u"eng"_s, u"spa"_s, u"fra"_s, u"ita"_s, u"pol"_s};

    // With no change, only the default English audio track is expected, while every subtitle still
    // comes through.
    QTest::newRow("chosen track, as before")
        << SettingsChange([](TConversionSettings &) {}) << QStringList{video, eng} + subs(all);
    QTest::newRow("every audio track, every subtitle")
        << SettingsChange([](TConversionSettings &s) { s.Mp4.AudioTracks = u"ALL"_s; })
        << QStringList{video, eng, deu} + subs(all);
    // ALL keeps both audio tracks, and NONE drops every subtitle stream.
    QTest::newRow("no subtitles") << SettingsChange([](TConversionSettings &s) {
        s.Mp4.AudioTracks = u"ALL"_s;
        s.Mp4.SubtitleTracks = u"NONE"_s;
    }) << QStringList{video, eng, deu};
    // "deu" picks the German commentary track. "fra" matches two subtitle streams, and both are
    // expected in source order.
    QTest::newRow("one language each") << SettingsChange([](TConversionSettings &s) {
        s.Mp4.AudioTracks = u"deu"_s;
        s.Mp4.SubtitleTracks = u"fra"_s;
    }) << QStringList{video, deu} + subs({u"fra"_s, u"fra"_s});
    // Burning in the Polish subtitle is expected to leave no subtitle stream, and only the default
    // audio track.
    QTest::newRow("burned in: no subtitle stream left") << SettingsChange([](TConversionSettings &s) {
        s.Mp4.BurnSubtitles = true;
        s.Mp4.SubtitleTracks = u"pol"_s;
    }) << QStringList{video, eng};
}

void TstTrackChoices::tracks()
{
    QFETCH(SettingsChange, change);
    QFETCH(QStringList, expected);
    QTemporaryDir out;
    // Each row converts into its own temporary folder, so outputs from earlier rows cannot be read
    // by mistake.
    const QString output = convert(m_source, change, out.path());
    QVERIFY(!output.isEmpty());
    QStringList got = streams(output);
    // Matroska marks the first subtitle default of its own accord; the order and the rest are ours.
    for (QString &line : got) {
        // Subtitle lines end with their default digit; replacing it with 0 makes "subtitle eng 1"
        // compare equal to "subtitle eng 0".
        if (line.startsWith(u"subtitle"_s))
            line = line.left(line.size() - 1) + u'0';
    }
    QCOMPARE(got, expected);
    // The black picture shows the white text only where the subtitle was burned in.
    TConversionSettings s;
    change(s);
    // A burned-in cue must lift the brightest luma above 150; without one, the black frame must
    // stay below 40.
    QVERIFY(s.Mp4.BurnSubtitles ? brightest(output) > 150 : brightest(output) < 40);
}

void TstTrackChoices::autoBitrateIsWellUnderTheSource()
{
    const QString source = m_dir.filePath(u"hd.mp4"_s);
    // Encodes two seconds of 1280x720 at a constant 8 Mbit/s with HRD-signalled CBR, so the source
    // is large and its size predictable.
    QVERIFY(testsupport::makeMedia(source,
                                   {u"-c:v"_s, u"libx264"_s, u"-b:v"_s, u"8M"_s, u"-minrate"_s, u"8M"_s, u"-maxrate"_s,
                                    u"8M"_s, u"-bufsize"_s, u"2M"_s, u"-x264-params"_s, u"nal-hrd=cbr"_s},
                                   2.0, u"1280x720"_s));
    QTemporaryDir out;
    const QString output = convert(
        source,
        [](TConversionSettings &s) {
            // AV1 at preset 12 with bitrate rate control, and no bitrate set here, leaves the
            // average bitrate to the Auto choice under test.
            s.Mp4.VideoCodec = mvcAv1;
            s.Mp4.Preset = u"12"_s;
            s.Mp4.RateControl = rcBitrate;
        },
        out.path());
    QVERIFY(!output.isEmpty());
    const qint64 in = QFileInfo(source).size();
    const qint64 made = QFileInfo(output).size();
    // 1280 x 720 x 25 x 0.045 bits is about 1 Mbit/s: an eighth of the source.
    QVERIFY2(made < in / 4, qPrintable(u"%1 of %2 bytes"_s.arg(made).arg(in)));
}

void TstTrackChoices::webmProfileWithoutCodec()
{
    QTemporaryDir out;
    // The profile lives in the output folder, which is removed with `out` at the end of the test.
    const QString profile = out.filePath(u"webm.ini"_s);
    {
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The profile sets only the output format in [MAIN], with CRLF line ends, and names
        // neither a video nor an audio codec.
        f.write("[MAIN]\r\nOutputFormat=WEBM\r\n");
    }
    const QString source = m_dir.filePath(u"small.mp4"_s);
    QVERIFY(testsupport::makeMedia(source));
    const QString output = convert(
        source,
        [&profile](TConversionSettings &s) {
            // Replaces the whole settings with fresh defaults before loading, so the MP4 and MKV
            // values set in convert before `change` do not carry over.
            const TAppStrings strings;
            s = DefaultConversionSettings(strings);
            // A failing QVERIFY here only leaves the lambda. The failure is still recorded against
            // the test.
            QVERIFY(LoadProfile(profile, s, strings, vcXvid));
            // Set after loading, so this preset applies whatever the profile held.
            s.Mp4.Preset = u"5"_s;
        },
        out.path());
    QVERIFY(!output.isEmpty());
    // With no codec named in the profile, the WebM output must carry VP9 video and Opus audio.
    QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), u"vp9"_s);
    QCOMPARE(testsupport::probe(output, u"a:0"_s, u"codec_name"_s), u"opus"_s);
}

QTEST_GUILESS_MAIN(TstTrackChoices)
#include "tst_track_choices.moc"
