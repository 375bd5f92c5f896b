// Every output codec through the real encoder, each result checked with ffprobe.
#include "conversion_test_host.h"

#include "support/test_media.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using SettingsChange = std::function<void(TConversionSettings &)>;
// Registers the settings-change function type with Qt's meta-type system so that QTest::addColumn
// and QFETCH can carry it as a data column.
Q_DECLARE_METATYPE(SettingsChange)

class TstConversionCodecs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every row, so both source clips are made a single time and shared by all
    // rows of convert.
    void initTestCase();
    void convert_data();
    void convert();

private:
    // Holds both source clips for the whole test case and is removed with the test object.
    QTemporaryDir m_dir;
    QString m_source;    // H.264 + AAC in MP4, 160x120
    // Made with libx264rgb and no pixel format, so its frames are both odd-sized and not yuv420p;
    // only the "odd-sized source" row converts it.
    QString m_oddSource; // 161x121
};

void TstConversionCodecs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_source = m_dir.filePath(u"source.mp4"_s);
    m_oddSource = m_dir.filePath(u"odd.mp4"_s);
    QVERIFY(
        testsupport::makeMedia(m_source, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s}));
    QVERIFY(testsupport::makeMedia(m_oddSource, {u"-c:v"_s, u"libx264rgb"_s, u"-c:a"_s, u"aac"_s}, 1.0, u"161x121"_s));
}

void TstConversionCodecs::convert_data()
{
    // Each row pairs a change applied on top of the default settings with what ffprobe must then
    // report for the single output.
    QTest::addColumn<SettingsChange>("change");
    QTest::addColumn<bool>("odd");
    QTest::addColumn<QString>("format");     // ffprobe format_name
    QTest::addColumn<QString>("videoCodec"); // empty: no video stream
    QTest::addColumn<QString>("audioCodec");
    // Compared against the probed width and height joined with "x"; an empty value skips the size
    // check.
    QTest::addColumn<QString>("size"); // "WxH" or empty

    // Row name, the AVI video codec index to set, and ffprobe's codec_name for it; Xvid and MPEG-4
    // both probe as mpeg4, and copy keeps the source's h264.
    const struct {
        const char *name;
        int index;
        const char *codec;
    } video[] = {{"Xvid", vcXvid, "mpeg4"},
                 {"DivX 3", vcDivX3, "msmpeg4v3"},
                 {"H.264", vcH264, "h264"},
                 {"MPEG-4", vcMpeg4, "mpeg4"},
                 {"MS MPEG-4 v2", vcMsMpeg4v2, "msmpeg4v2"},
                 {"WMV 1", vcWmv1, "wmv1"},
                 {"WMV 2", vcWmv2, "wmv2"},
                 {"MJPEG", vcMJpeg, "mjpeg"},
                 {"HuffYUV", vcHuffYuv, "huffyuv"},
                 {"video copy", vcCopy, "h264"}};
    for (const auto &v : video) {
        const int index = v.index;
        // The index is copied into a local so the lambda captures an int by value; capturing the
        // loop reference would outlive the array once convert_data returns. Every video row
        // expects mp3 audio at the source's 160x120.
        QTest::newRow(v.name) << SettingsChange([index](TConversionSettings &s) { s.Avi.VideoCodec = index; }) << false
                              << u"avi"_s << QString::fromLatin1(v.codec) << u"mp3"_s << u"160x120"_s;
    }

    const struct {
        const char *name;
        int index;
        const char *codec;
    } audio[] = {{"MP3", acMp3, "mp3"},       {"MP2", acMp2, "mp2"},        {"AC-3", acAc3, "ac3"},
                 {"AAC", acAac, "aac"},       {"WMA 1", acWma1, "wmav1"},   {"WMA 2", acWma2, "wmav2"},
                 {"PCM", acPcm, "pcm_s16le"}, {"audio copy", acCopy, "aac"}};
    for (const auto &a : audio) {
        const int index = a.index;
        // Audio rows keep the default video, which these rows expect to probe as mpeg4, and leave
        // the size unchecked; "audio copy" keeps the source's aac.
        QTest::newRow(a.name) << SettingsChange([index](TConversionSettings &s) { s.Audio.AudioCodec = index; })
                              << false << u"avi"_s << u"mpeg4"_s << QString::fromLatin1(a.codec) << QString();
    }

    // Per these rows, custom version 0 gives mpeg1video and version 1 gives mpeg2video, while the
    // DVD presets give mpeg2video at 720x576 or 720x480. Audio is left empty, so it is not probed.
    auto mpg = [](int format, int version) {
        return SettingsChange([format, version](TConversionSettings &s) {
            s.OutputFormat = TOutputFormat::ofMpg;
            s.Mpg.VideoFormat = format;
            s.Mpg.MPEGVersion = version;
        });
    };
    QTest::newRow("MPG PAL DVD") << mpg(mvPalDvd, 0) << false << u"mpeg"_s << u"mpeg2video"_s << QString()
                                 << u"720x576"_s;
    QTest::newRow("MPG NTSC DVD") << mpg(mvNtscDvd, 0) << false << u"mpeg"_s << u"mpeg2video"_s << QString()
                                  << u"720x480"_s;
    QTest::newRow("MPG custom MPEG-1") << mpg(mvCustom, 0) << false << u"mpeg"_s << u"mpeg1video"_s << QString()
                                       << u"160x120"_s;
    QTest::newRow("MPG custom MPEG-2") << mpg(mvCustom, 1) << false << u"mpeg"_s << u"mpeg2video"_s << QString()
                                       << u"160x120"_s;

    QTest::newRow("two-pass Xvid") << SettingsChange([](TConversionSettings &s) { s.Avi.Video2Pass = true; }) << false
                                   << u"avi"_s << u"mpeg4"_s << u"mp3"_s << u"160x120"_s;
    QTest::newRow("two-pass H.264") << SettingsChange([](TConversionSettings &s) {
        s.Avi.VideoCodec = vcH264;
        s.Avi.Video2Pass = true;
    }) << false << u"avi"_s << u"h264"_s
                                    << u"mp3"_s << u"160x120"_s;
    // MPEGVersion is left at its default, which this row expects to come out as mpeg1video; the
    // size is not checked.
    QTest::newRow("two-pass MPG custom") << SettingsChange([](TConversionSettings &s) {
        s.OutputFormat = TOutputFormat::ofMpg;
        s.Mpg.Video2Pass = true;
    }) << false << u"mpeg"_s << u"mpeg1video"_s
                                         << QString() << QString();
    // The change does nothing: the row differs from the default only by converting the odd-sized
    // source.
    QTest::newRow("odd-sized source") << SettingsChange([](TConversionSettings &) {}) << true << u"avi"_s << u"mpeg4"_s
                                      << u"mp3"_s << QString();
    // The expected video codec is empty, so convert requires that probing v:0 find no stream.
    QTest::newRow("audio only") << SettingsChange([](TConversionSettings &s) { s.Avi.DoNotCopyVideo = true; }) << false
                                << u"avi"_s << QString() << u"mp3"_s << QString();
}

void TstConversionCodecs::convert()
{
    QFETCH(SettingsChange, change);
    QFETCH(bool, odd);
    QFETCH(QString, format);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, size);

    // Each row gets a new fixture and output folder, so the final folder listing sees only this
    // row's files.
    BatchFixture f;
    QTemporaryDir out;
    TBatchOptions o;
    o.Settings = DefaultConversionSettings(f.Strings);
    change(o.Settings);
    o.OutDirIsInDir = false;
    o.OutDir = out.path();
    // The single row is checked, so the batch has exactly one file to convert.
    QVERIFY(f.run({{odd ? m_oddSource : m_source, true}}, o));

    // The output takes the source's base name, e.g. source.mp4 becomes source.avi, or source.mpg
    // for the MPG rows.
    const QString ext = o.Settings.OutputFormat == TOutputFormat::ofMpg ? u".mpg"_s : u".avi"_s;
    const QString output = out.filePath(QFileInfo(odd ? m_oddSource : m_source).completeBaseName() + ext);
    QVERIFY2(f.Engine.ErrorLog().IsEmpty(), qPrintable(f.Engine.ErrorLog().Text()));
    QCOMPARE(f.Statuses.value(0), u"Done"_s);
    QCOMPARE(f.Engine.Result().Converted, 1);
    QVERIFY(f.Host.Warnings.isEmpty());
    QVERIFY(QFileInfo(output).size() > 0);
    // format_name can be a comma-separated list, so the expected name only has to be one of its
    // entries.
    QVERIFY(testsupport::probeFormat(output, u"format_name"_s).split(u',').contains(format));
    QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), videoCodec);
    // MPG rows leave audioCodec empty and skip the audio check.
    if (!audioCodec.isEmpty())
        QCOMPARE(testsupport::probe(output, u"a:0"_s, u"codec_name"_s), audioCodec);
    if (!size.isEmpty()) {
        QCOMPARE(testsupport::probe(output, u"v:0"_s, u"width"_s) + u'x' +
                     testsupport::probe(output, u"v:0"_s, u"height"_s),
                 size);
    }
    // Only the output is left: no temporary names, and the two-pass log folder is gone.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QFileInfo(output).fileName()});
    // The log folder is either never set, as in single-pass runs, or has been removed.
    QVERIFY(!QFileInfo::exists(f.Params.LogDir) || f.Params.LogDir.isEmpty());
}

QTEST_GUILESS_MAIN(TstConversionCodecs)
#include "tst_conversion_codecs.moc"
