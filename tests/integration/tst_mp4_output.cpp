// The MP4 page through the real encoder: every codec in every container that takes it, each result
// checked with ffprobe (container, codecs, duration, subtitles, chapters, tags, the index's place).
#include "conversion_test_host.h"

#include "core/settings/param_builders.h"
#include "support/test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using SettingsChange = std::function<void(TConversionSettings &)>;
// Registers the settings-change function type so that QTest::addColumn and QFETCH can carry it as
// a data column.
Q_DECLARE_METATYPE(SettingsChange)

namespace {

// Only standard output is returned, trimmed; with "-v error" the tool's messages go to standard
// error and never reach the result.
QString ffprobe(const QStringList &args)
{
    QProcess p;
    p.start(u"ffprobe"_s, QStringList{u"-v"_s, u"error"_s} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The top-level boxes of an MP4 file in their order.
QStringList topLevelBoxes(const QString &path)
{
    // An unreadable file yields an empty list, so the moov-before-mdat check in convert fails.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList boxes;
    qint64 at = 0;
    // A box header needs at least 8 bytes: a 4-byte size and a 4-byte type.
    while (at + 8 <= f.size()) {
        f.seek(at);
        const QByteArray head = f.read(16);
        // The size is a big-endian 32-bit value, e.g. bytes 00 00 00 20 give 32.
        quint64 size = (quint64(quint8(head[0])) << 24) | (quint64(quint8(head[1])) << 16) |
                       (quint64(quint8(head[2])) << 8) | quint64(quint8(head[3]));
        // A size of 1 means a 64-bit size follows the type, in bytes 8 to 15; the length check
        // guards against a short read near the end of the file.
        if (size == 1 && head.size() >= 16) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | quint8(head[i]);
        }
        // The type is bytes 4 to 7, e.g. "ftyp", "moov" or "mdat".
        boxes << QString::fromLatin1(head.mid(4, 4));
        // A size of 0, meaning the box runs to the end of the file, or any size below the header's
        // 8 bytes would not advance, so the walk stops after naming that box.
        if (size < 8)
            break;
        // The next top-level box starts right after this one ends.
        at += qint64(size);
    }
    return boxes;
}

} // namespace

class TstMp4Output : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void convert_data();
    void convert();

private:
    QTemporaryDir m_dir;
    // Its subtitle, chapters and length are what convert expects to find carried into each output.
    QString m_source; // H.264 + AAC + a SubRip subtitle + two chapters in MKV, 1 s, 160x120
    // The encoder names the installed ffmpeg offers; rows that need one missing from this list are
    // skipped.
    QStringList m_encoders;
};

void TstMp4Output::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString srt = m_dir.filePath(u"subs.srt"_s);
    const QString chapters = m_dir.filePath(u"chapters.txt"_s);
    {
        QFile f(srt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One cue from 0.1 s to 0.8 s, inside the 1 s clip.
        f.write("1\n00:00:00,100 --> 00:00:00,800\nHello\n\n");
        QFile c(chapters);
        QVERIFY(c.open(QIODevice::WriteOnly));
        // Two chapters of 500 ms each cover the 1 s clip, which is why convert counts two chapters
        // whenever subtitles are kept.
        c.write(";FFMETADATA1\ntitle=Source\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n");
    }
    m_source = m_dir.filePath(u"source.mkv"_s);
    // Inputs 0 to 2 give the video, audio and subtitle streams, and input 3 gives the metadata and
    // chapters; an exit code of 0 means the source was written.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"testsrc=size=160x120:rate=25:duration=1"_s,
                                     u"-f"_s,
                                     u"lavfi"_s,
                                     u"-i"_s,
                                     u"sine=frequency=440:sample_rate=48000:duration=1"_s,
                                     u"-i"_s,
                                     srt,
                                     u"-i"_s,
                                     chapters,
                                     u"-map"_s,
                                     u"0"_s,
                                     u"-map"_s,
                                     u"1"_s,
                                     u"-map"_s,
                                     u"2"_s,
                                     u"-map_metadata"_s,
                                     u"3"_s,
                                     u"-map_chapters"_s,
                                     u"3"_s,
                                     u"-c:v"_s,
                                     u"libx264"_s,
                                     u"-pix_fmt"_s,
                                     u"yuv420p"_s,
                                     u"-c:a"_s,
                                     u"aac"_s,
                                     u"-c:s"_s,
                                     u"srt"_s,
                                     m_source}),
             0);
    // An empty list would skip every row that needs an encoder, so it fails here instead.
    m_encoders = FFmpegEncoders(QStandardPaths::findExecutable(u"ffmpeg"_s));
    QVERIFY(!m_encoders.isEmpty());
}

void TstMp4Output::convert_data()
{
    QTest::addColumn<SettingsChange>("change");
    QTest::addColumn<QString>("encoder");    // skipped when the installed tool lacks it
    QTest::addColumn<QString>("format");     // ffprobe format_name contains it
    QTest::addColumn<QString>("videoCodec"); // empty: no video stream
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("subtitle"); // the first subtitle stream's codec; empty: none

    // The lambda captures by value because the returned change runs long after page returns; the
    // optional extra change is applied after the container and codec are set.
    auto page = [](int container, int codec, std::function<void(TConversionSettings &)> more = {}) {
        return SettingsChange([=](TConversionSettings &s) {
            s.OutputFormat = TOutputFormat::ofMp4;
            s.Mp4.Container = container;
            s.Mp4.VideoCodec = codec;
            if (more)
                more(s);
        });
    };
    // Each codec goes into MP4 and MKV, and only AV1 and VP9 go into WebM. The expected audio is
    // aac in MP4 and MKV and opus in WebM, and the subtitle becomes mov_text, subrip or webvtt by
    // container.
    const struct {
        const char *name;
        int codec;
        const char *encoder;
        const char *probed;
    } codecs[] = {{"H.264", mvcH264, "libx264", "h264"},
                  {"H.265", mvcH265, "libx265", "hevc"},
                  {"AV1", mvcAv1, "libsvtav1", "av1"},
                  {"VP9", mvcVp9, "libvpx-vp9", "vp9"},
                  {"copy", mvcCopy, "copy", "h264"}};
    for (const auto &c : codecs) {
        const QString encoder = QString::fromLatin1(c.encoder);
        const QString probed = QString::fromLatin1(c.probed);
        QTest::addRow("MP4 %s", c.name) << page(mcMp4, c.codec) << encoder << u"mp4"_s << probed << u"aac"_s
                                        << u"mov_text"_s;
        QTest::addRow("MKV %s", c.name) << page(mcMkv, c.codec) << encoder << u"matroska"_s << probed << u"aac"_s
                                        << u"subrip"_s;
        if (c.codec == mvcAv1 || c.codec == mvcVp9)
            QTest::addRow("WebM %s", c.name)
                << page(mcWebm, c.codec) << encoder << u"webm"_s << probed << u"opus"_s << u"webvtt"_s;
    }

    // Audio rows pick the video by container, VP9 for WebM and H.264 otherwise, so that only the
    // audio codec varies.
    const struct {
        const char *name;
        int container;
        int codec;
        const char *encoder;
        const char *probed;
    } audio[] = {{"MP4 Opus", mcMp4, acOpus, "libopus", "opus"},   {"MP4 FLAC", mcMp4, acFlac, "flac", "flac"},
                 {"MP4 AC-3", mcMp4, acAc3, "ac3", "ac3"},         {"MP4 MP3", mcMp4, acMp3, "libmp3lame", "mp3"},
                 {"MKV FLAC", mcMkv, acFlac, "flac", "flac"},      {"MKV PCM", mcMkv, acPcm, "pcm_s16le", "pcm_s16le"},
                 {"MKV audio copy", mcMkv, acCopy, "copy", "aac"}, {"WebM Opus", mcWebm, acOpus, "libopus", "opus"}};
    for (const auto &a : audio) {
        const int codec = a.codec;
        const int container = a.container;
        // For example, "MKV PCM" sets mcMkv with mvcH264 and expects matroska, h264, pcm_s16le and
        // subrip.
        QTest::newRow(a.name) << page(container, container == mcWebm ? mvcVp9 : mvcH264,
                                      [codec](TConversionSettings &s) { s.Audio.AudioCodec = codec; })
                              << QString::fromLatin1(a.encoder)
                              << (container == mcMp4 ? u"mp4"_s : (container == mcMkv ? u"matroska"_s : u"webm"_s))
                              << (container == mcWebm ? u"vp9"_s : u"h264"_s) << QString::fromLatin1(a.probed)
                              << (container == mcMp4 ? u"mov_text"_s
                                                     : (container == mcMkv ? u"subrip"_s : u"webvtt"_s));
    }

    // Switches rate control to a 300 bitrate, optionally in two passes.
    auto bitrate = [](bool twoPass) {
        return [twoPass](TConversionSettings &s) {
            s.Mp4.RateControl = rcBitrate;
            s.Mp4.VideoBitrate = u"300"_s;
            s.Mp4.Video2Pass = twoPass;
        };
    };
    QTest::newRow("MKV H.264 2-pass") << page(mcMkv, mvcH264, bitrate(true)) << u"libx264"_s << u"matroska"_s
                                      << u"h264"_s << u"aac"_s << u"subrip"_s;
    QTest::newRow("WebM VP9 2-pass") << page(mcWebm, mvcVp9, bitrate(true)) << u"libvpx-vp9"_s << u"webm"_s << u"vp9"_s
                                     << u"opus"_s << u"webvtt"_s;
    QTest::newRow("MP4 H.265 at a bitrate")
        << page(mcMp4, mvcH265, bitrate(false)) << u"libx265"_s << u"mp4"_s << u"hevc"_s << u"aac"_s << u"mov_text"_s;
    // With no subtitle tracks the expected subtitle is empty, which also makes convert expect zero
    // chapters.
    QTest::newRow("MP4 nothing kept") << page(mcMp4, mvcH264,
                                              [](TConversionSettings &s) { s.Mp4.SubtitleTracks = u"NONE"_s; })
                                      << u"libx264"_s << u"mp4"_s << u"h264"_s << u"aac"_s << QString();
    // The encoder column is aac here, so the skip check in convert tests the audio encoder
    // instead.
    QTest::newRow("MKV audio only") << page(mcMkv, mvcH264, [](TConversionSettings &s) { s.Mp4.DoNotCopyVideo = true; })
                                    << u"aac"_s << u"matroska"_s << QString() << u"aac"_s << u"subrip"_s;
}

void TstMp4Output::convert()
{
    QFETCH(SettingsChange, change);
    QFETCH(QString, encoder);
    QFETCH(QString, format);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, subtitle);
    // Copy rows need no encoder; a missing encoder skips the row rather than failing it.
    if (encoder != "copy"_L1 && !m_encoders.contains(encoder))
        QSKIP(qPrintable(u"the installed ffmpeg has no %1 encoder"_s.arg(encoder)));

    BatchFixture f;
    QTemporaryDir out;
    TBatchOptions o;
    o.Settings = DefaultConversionSettings(f.Strings);
    change(o.Settings);
    o.OutDirIsInDir = false;
    o.OutDir = out.path();
    QVERIFY(f.run({{m_source, true}}, o));

    // The output name is "source" plus the extension the final settings produce.
    const QString output = out.filePath(u"source"_s + OutputFileExtension(o.Settings));
    QVERIFY2(f.Engine.ErrorLog().IsEmpty(), qPrintable(f.Engine.ErrorLog().Text()));
    QVERIFY2(f.Host.Warnings.isEmpty(), qPrintable(f.Host.Warnings.join(u'\n')));
    QCOMPARE(f.Statuses.value(0), u"Done"_s);
    QVERIFY(testsupport::probeFormat(output, u"format_name"_s).split(u',').contains(format));
    QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), videoCodec);
    QCOMPARE(testsupport::probe(output, u"a:0"_s, u"codec_name"_s), audioCodec);
    QCOMPARE(testsupport::probe(output, u"s:0"_s, u"codec_name"_s), subtitle);
    const double duration = testsupport::probeFormat(output, u"duration"_s).toDouble();
    // The source lasts 1 s, so 1.15 s passes and 1.25 s fails.
    QVERIFY2(qAbs(duration - 1.0) <= 0.2, qPrintable(QString::number(duration)));

    // csv=p=0 prints one line per chapter; empty lines are dropped, so a file with no chapters
    // counts 0.
    const int chapters =
        int(ffprobe({u"-show_chapters"_s, u"-of"_s, u"csv=p=0"_s, output}).split(u'\n', Qt::SkipEmptyParts).size());
    // Chapters are expected exactly when subtitles are, so the row that drops subtitles must also
    // drop the chapters.
    QCOMPARE(chapters, subtitle.isEmpty() ? 0 : 2);
    if (format == "mp4"_L1) {
        const QStringList boxes = topLevelBoxes(output);
        // The index box must come before the media data, so the index sits at the start of the
        // file; on failure the message lists every top-level box in order.
        QVERIFY2(boxes.indexOf(u"moov"_s) >= 0 && boxes.indexOf(u"moov"_s) < boxes.indexOf(u"mdat"_s),
                 qPrintable(boxes.join(u' ')));
        if (videoCodec == "hevc"_L1)
            QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_tag_string"_s), u"hvc1"_s);
        // This applies only to H.264 that was actually encoded; the copy row also probes as h264
        // but keeps the source's format.
        if (videoCodec == "h264"_L1 && o.Settings.Mp4.VideoCodec == mvcH264)
            QCOMPARE(testsupport::probe(output, u"v:0"_s, u"pix_fmt"_s), u"yuv420p"_s);
    }
    // Only the output is left: no temporary names and no two-pass logs.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QFileInfo(output).fileName()});
}

QTEST_GUILESS_MAIN(TstMp4Output)
#include "tst_mp4_output.moc"
