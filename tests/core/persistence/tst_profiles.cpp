// Profiles: saving and loading every key, the checks on reading, failed saves, and the profile list
// with its display names, colours and order.
#include "core/localization/app_strings.h"
#include "core/persistence/profiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets TConversionSettings be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TConversionSettings)

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test file");
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, so a missing file compares as empty content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The MAIN section that the profile list accepts, with CR LF line ends. extraMain lands inside
// MAIN, so any later section must bring its own header line.
QByteArray profileHeader(const QByteArray &extraMain = {})
{
    return "[MAIN]\r\nAppName=Halvex\r\nAppVer=1.17\r\n" + extraMain;
}

// Every field away from its default.
TConversionSettings unusualSettings()
{
    TConversionSettings s;
    s.OutputFormat = TOutputFormat::ofMpg;
    // The frame rate "29,97" uses a decimal comma, which reading keeps as typed.
    s.Avi = {vcH264, u"2500"_s, u"29,97"_s, u"4/3"_s, true, true, u"4"_s};
    s.Mpg = {mvNtscDvd, 1, u"6000"_s, u"23.976"_s, true, true};
    s.Audio = {acAc3, u"192"_s, u"48000"_s, 3, true, 250};
    // The container is written only while its page is active.
    s.Mp4 = {mcMp4,  mvcVp9, rcBitrate, u"40"_s,      u"3000"_s, u"50"_s, u"2.35"_s,
             u"4"_s, true,   true,      u"deu,eng"_s, u"fra"_s,  true,    45};
    TAdvancedSettings &a = s.Advanced;
    a.Resolution = 5;
    a.ResWidth = 1280;
    a.ResHeight = 720;
    a.ForceVideoTag = true;
    a.VideoTag = u"DIVX"_s;
    a.CropTop = 8;
    a.CropBottom = 16;
    a.CropLeft = 24;
    a.CropRight = 32;
    // The embedded double quotes exercise the &quot; escaping shown in memoIsStoredOnOneLine.
    a.AdditionalParams = QStringList{u"-metadata title=\"My film\" -g 250"_s};
    a.Interlacing = 2;
    a.ConvertColors = true;
    a.ConvertColorsValue = 1;
    a.Brightness = true;
    a.BrightnessValue = -15;
    a.Saturation = true;
    a.SaturationValue = 25;
    a.FlipHorizontal = true;
    a.FlipVertical = true;
    a.Negative = true;
    a.Rotate = true;
    a.RotateValue = u"270"_s;
    return s;
}

// The fields the reading table looks at, as text.
QString field(const TConversionSettings &s, const QString &name)
{
    // Maps each key named in the reading rows to its field as text. Numbers go through
    // QString::number and the parameter list is joined with '|'. Flags is two digits,
    // FlipHorizontal then Negative, so "10" means flipped and not negative.
    const QHash<QString, QString> values{
        {u"OutputFormat"_s, QString::number(int(s.OutputFormat))},
        {u"MP4/AudioTracks"_s, s.Mp4.AudioTracks},
        {u"MP4/SubtitleTracks"_s, s.Mp4.SubtitleTracks},
        {u"MP4/ChunkSeconds"_s, QString::number(s.Mp4.ChunkSeconds)},
        {u"AVI/VideoCodec"_s, QString::number(s.Avi.VideoCodec)},
        {u"AVI/VideoBitrate"_s, s.Avi.VideoBitrate},
        {u"AVI/VideoFPS"_s, s.Avi.VideoFPS},
        {u"AVI/VideoAspect"_s, s.Avi.VideoAspect},
        {u"AVI/EncoderThreads"_s, s.Avi.EncoderThreads},
        {u"MPG/VideoFormat"_s, QString::number(s.Mpg.VideoFormat)},
        {u"MPG/VideoBitrate"_s, s.Mpg.VideoBitrate},
        {u"MPG/MPEGVersion"_s, QString::number(s.Mpg.MPEGVersion)},
        {u"AUDIO/AudioChannels"_s, QString::number(s.Audio.AudioChannels)},
        {u"AUDIO/AudioCodec"_s, QString::number(s.Audio.AudioCodec)},
        {u"AUDIO/AudioSampling"_s, s.Audio.AudioSampling},
        {u"AUDIO/Volume"_s, QString::number(s.Audio.Volume)},
        {u"ADVANCED/ResWidth"_s, QString::number(s.Advanced.ResWidth)},
        {u"ADVANCED/CropTop"_s, QString::number(s.Advanced.CropTop)},
        {u"ADVANCED/AdditionalParams"_s, s.Advanced.AdditionalParams.join(u'|')},
        {u"ADVANCED/Interlacing"_s, QString::number(s.Advanced.Interlacing)},
        {u"ADVANCED/ConvertColorsValue"_s, QString::number(s.Advanced.ConvertColorsValue)},
        {u"ADVANCED/BrightnessValue"_s, QString::number(s.Advanced.BrightnessValue)},
        {u"ADVANCED/SaturationValue"_s, QString::number(s.Advanced.SaturationValue)},
        {u"ADVANCED/RotateValue"_s, s.Advanced.RotateValue},
        {u"ADVANCED/Flags"_s, QString::number(s.Advanced.FlipHorizontal) + QString::number(s.Advanced.Negative)},
    };
    // An unknown name stops the run, so a mistyped row cannot pass by comparing two empty strings.
    if (!values.contains(name))
        qFatal("unknown field in the test table");
    return values.value(name);
}

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves every case and is removed when the test object is destroyed;
    // each case writes under its own file name.
    QTemporaryDir m_dir;
    TAppStrings m_strings;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Rows cover the defaults, a record changed everywhere, output-format variants, and one row
    // for each AVI codec index.
    void roundTripGivesTheSameRecord_data()
    {
        QTest::addColumn<TConversionSettings>("settings");
        QTest::newRow("defaults") << DefaultConversionSettings(m_strings);
        QTest::newRow("every field changed") << unusualSettings();
        TConversionSettings copy = unusualSettings();
        copy.OutputFormat = TOutputFormat::ofAvi;
        copy.Avi.VideoCodec = vcCopy;
        copy.Audio.AudioCodec = acCopy;
        copy.Avi.VideoAspect = u"1.85"_s;
        copy.Advanced.AdditionalParams.clear();
        copy.Advanced.RotateValue = u"-90"_s;
        QTest::newRow("copy codecs, empty parameters") << copy;
        TConversionSettings webm = unusualSettings();
        // Output format names are given in upper case here and in lower case for the mkv row
        // below, so both spellings must resolve.
        SetOutputFormatByName(webm, u"WEBM"_s);
        webm.Audio.AudioCodec = acOpus;
        QTest::newRow("MP4 page as WebM, Opus") << webm;
        TConversionSettings mkv = DefaultConversionSettings(m_strings);
        SetOutputFormatByName(mkv, u"mkv"_s);
        mkv.Mp4.VideoCodec = mvcCopy;
        mkv.Audio.AudioCodec = acFlac;
        QTest::newRow("MP4 page as MKV, copy and FLAC") << mkv;
        // One row for each AVI codec index from vcXvid up to AviVideoCodecCount - 1. The modulo
        // keeps the audio index below AudioCodecCount.
        for (int codec = vcXvid; codec < AviVideoCodecCount; ++codec) {
            TConversionSettings s = DefaultConversionSettings(m_strings);
            s.Avi.VideoCodec = codec;
            s.Audio.AudioCodec = codec % AudioCodecCount;
            QTest::addRow("codec index %d", codec) << s;
        }
    }
    void roundTripGivesTheSameRecord()
    {
        QFETCH(TConversionSettings, settings);
        const QString file = path(u"round.ini"_s);
        // The file is removed first because saving keeps keys already in a file (see
        // savingKeepsOtherKeys); otherwise one row's keys could leak into the next.
        QFile::remove(file);
        QVERIFY(SaveProfile(file, settings, m_strings));
        // Load over a record that differs everywhere, so that nothing passes by staying put.
        TConversionSettings loaded =
            settings == unusualSettings() ? DefaultConversionSettings(m_strings) : unusualSettings();
        // Loading must both succeed and reproduce every field, which needs the record's equality
        // operator.
        QVERIFY(LoadProfile(file, loaded, m_strings, vcXvid));
        QCOMPARE(loaded, settings);
    }

    // Each row writes a few sections, loads them over unusualSettings with vcH264 passed, and
    // compares one field as text.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("sections");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // An index past the list, -1 and an unknown name all give 2, the same result as the x264
        // and h-264 spellings.
        QTest::newRow("codec index beyond the list")
            << QByteArray("[AVI]\nVideoCodec=12") << u"AVI/VideoCodec"_s << u"2"_s;
        QTest::newRow("codec index -1") << QByteArray("[AVI]\nVideoCodec=-1") << u"AVI/VideoCodec"_s << u"2"_s;
        // A leading $ marks a hexadecimal number: $7 reads as 7.
        QTest::newRow("codec index in hexadecimal")
            << QByteArray("[AVI]\nVideoCodec=$7") << u"AVI/VideoCodec"_s << u"7"_s;
        QTest::newRow("codec x264") << QByteArray("[AVI]\nVideoCodec=x264") << u"AVI/VideoCodec"_s << u"2"_s;
        // Section and key names in lower case are still found, so both are matched without regard
        // to case.
        QTest::newRow("codec h-264") << QByteArray("[avi]\nvideocodec=h-264") << u"AVI/VideoCodec"_s << u"2"_s;
        QTest::newRow("codec motion jpeg")
            << QByteArray("[AVI]\nVideoCodec=Motion JPEG") << u"AVI/VideoCodec"_s << u"7"_s;
        QTest::newRow("codec copy text") << QByteArray("[AVI]\nVideoCodec=copy original video stream")
                                         << u"AVI/VideoCodec"_s << u"9"_s;
        QTest::newRow("unknown codec name") << QByteArray("[AVI]\nVideoCodec=VP9") << u"AVI/VideoCodec"_s << u"2"_s;
        // A section without the VideoCodec key gives 0, not the preloaded codec or the one passed
        // to LoadProfile.
        QTest::newRow("no codec key means Xvid") << QByteArray("[AVI]\nVideo2Pass=1") << u"AVI/VideoCodec"_s << u"0"_s;
        QTest::newRow("audio wav") << QByteArray("[AUDIO]\nAudioCodec=wav") << u"AUDIO/AudioCodec"_s << u"7"_s;
        // Audio indexes 9 and 10 both give 0, while the name opus gives 9.
        QTest::newRow("audio index 9") << QByteArray("[AUDIO]\nAudioCodec=9") << u"AUDIO/AudioCodec"_s << u"0"_s;
        QTest::newRow("audio unknown") << QByteArray("[AUDIO]\nAudioCodec=vorbis") << u"AUDIO/AudioCodec"_s << u"0"_s;
        QTest::newRow("audio opus by name")
            << QByteArray("[AUDIO]\nAudioCodec=opus") << u"AUDIO/AudioCodec"_s << u"9"_s;
        QTest::newRow("audio index 10") << QByteArray("[AUDIO]\nAudioCodec=10") << u"AUDIO/AudioCodec"_s << u"0"_s;
        // A bitrate that is not an integer becomes the table's Auto word. $10 is kept as typed
        // because it reads as a hexadecimal integer, and the same holds for the threads value 0x0
        // below.
        QTest::newRow("bitrate with letters")
            << QByteArray("[AVI]\nVideoBitrate=12a") << u"AVI/VideoBitrate"_s << u"Auto"_s;
        QTest::newRow("bitrate $10 is an integer")
            << QByteArray("[AVI]\nVideoBitrate=$10") << u"AVI/VideoBitrate"_s << u"$10"_s;
        QTest::newRow("empty bitrate") << QByteArray("[MPG]\nVideoBitrate=") << u"MPG/VideoBitrate"_s << u"Auto"_s;
        QTest::newRow("sampling a word") << QByteArray("[AUDIO]\nAudioSampling=high") << u"AUDIO/AudioSampling"_s
                                         << u"Auto"_s;
        QTest::newRow("threads 0x0") << QByteArray("[AVI]\nEncoderThreads=0x0") << u"AVI/EncoderThreads"_s << u"0x0"_s;
        QTest::newRow("empty fps") << QByteArray("[AVI]\nVideoFPS=") << u"AVI/VideoFPS"_s << u"Auto"_s;
        QTest::newRow("fps as typed") << QByteArray("[AVI]\nVideoFPS=29,97") << u"AVI/VideoFPS"_s << u"29,97"_s;
        // An aspect ratio with two separators or with letters becomes Auto; a backslash and a
        // decimal comma are kept as typed.
        QTest::newRow("aspect two separators")
            << QByteArray("[AVI]\nVideoAspect=16:9:1") << u"AVI/VideoAspect"_s << u"Auto"_s;
        QTest::newRow("aspect with letters")
            << QByteArray("[AVI]\nVideoAspect=wide") << u"AVI/VideoAspect"_s << u"Auto"_s;
        QTest::newRow("aspect backslash")
            << QByteArray("[AVI]\nVideoAspect=16\\9") << u"AVI/VideoAspect"_s << u"16\\9"_s;
        QTest::newRow("aspect decimal comma")
            << QByteArray("[AVI]\nVideoAspect=2,35") << u"AVI/VideoAspect"_s << u"2,35"_s;
        // The volume is clamped at 300. A word leaves the preloaded 250 in place, and 0 is raised
        // to 1 by the existing rule stated below.
        QTest::newRow("volume 500") << QByteArray("[AUDIO]\nVolume=500") << u"AUDIO/Volume"_s << u"300"_s;
        QTest::newRow("volume a word") << QByteArray("[AUDIO]\nVolume=loud") << u"AUDIO/Volume"_s << u"250"_s;
        // What the controls can show is what the record holds: the track bar starts at 1, and a list
        // index outside its list is the list's default entry.
        QTest::newRow("volume 0") << QByteArray("[AUDIO]\nVolume=0") << u"AUDIO/Volume"_s << u"1"_s;
        // Out-of-range list values give a fixed value rather than the preloaded one. For example,
        // BrightnessValue 25 reads as 0 although the record held -15, and SaturationValue 0 reads
        // as 10 although it held 25.
        QTest::newRow("MPG preset 7") << QByteArray("[MPG]\nVideoFormat=7") << u"MPG/VideoFormat"_s << u"2"_s;
        QTest::newRow("MPG preset -1") << QByteArray("[MPG]\nVideoFormat=-1") << u"MPG/VideoFormat"_s << u"2"_s;
        QTest::newRow("MPEG version 3") << QByteArray("[MPG]\nMPEGVersion=3") << u"MPG/MPEGVersion"_s << u"0"_s;
        QTest::newRow("channels 4") << QByteArray("[AUDIO]\nAudioChannels=4") << u"AUDIO/AudioChannels"_s << u"0"_s;
        QTest::newRow("brightness 25") << QByteArray("[ADVANCED]\nBrightnessValue=25") << u"ADVANCED/BrightnessValue"_s
                                       << u"0"_s;
        QTest::newRow("saturation 0") << QByteArray("[ADVANCED]\nSaturationValue=0") << u"ADVANCED/SaturationValue"_s
                                      << u"10"_s;
        QTest::newRow("interlacing 3") << QByteArray("[ADVANCED]\nInterlacing=3") << u"ADVANCED/Interlacing"_s
                                       << u"0"_s;
        QTest::newRow("colour conversion 2")
            << QByteArray("[ADVANCED]\nConvertColorsValue=2") << u"ADVANCED/ConvertColorsValue"_s << u"0"_s;
        // A width of 99999 is cut to 30000, and a negative crop becomes 0.
        QTest::newRow("width beyond the spin edit")
            << QByteArray("[ADVANCED]\nResWidth=99999") << u"ADVANCED/ResWidth"_s << u"30000"_s;
        QTest::newRow("negative crop") << QByteArray("[ADVANCED]\nCropTop=-5") << u"ADVANCED/CropTop"_s << u"0"_s;
        QTest::newRow("&quot; gives a double quote") << QByteArray("[ADVANCED]\nAdditionalParams=-vf &quot;a b&quot;")
                                                     << u"ADVANCED/AdditionalParams"_s << u"-vf \"a b\""_s;
        // 3000 characters are cut to the first 2047.
        QTest::newRow("parameters beyond 2047 characters are cut")
            << "[ADVANCED]\nAdditionalParams=" + QByteArray(3000, 'x') << u"ADVANCED/AdditionalParams"_s
            << QString(2047, u'x');
        // The second [AVI] section is ignored: VideoCodec reads 3, not 5.
        QTest::newRow("duplicate sections: the first counts")
            << QByteArray("[AVI]\nVideoCodec=3\n[AUDIO]\nVolume=1\n[AVI]\nVideoCodec=5") << u"AVI/VideoCodec"_s
            << u"3"_s;
        // A rotation word yields 270, the value already in the record; any integer, even 1000, is
        // kept.
        QTest::newRow("rotation a word") << QByteArray("[ADVANCED]\nRotateValue=left") << u"ADVANCED/RotateValue"_s
                                         << u"270"_s;
        QTest::newRow("rotation any integer")
            << QByteArray("[ADVANCED]\nRotateValue=1000") << u"ADVANCED/RotateValue"_s << u"1000"_s;
        // Expected "10": FlipHorizontal stays 1 with "no", while Negative becomes 0 from the
        // hexadecimal 0x0.
        QTest::newRow("booleans as words and hexadecimal")
            << QByteArray("[ADVANCED]\nFlipHorizontal=no\nNegative=0x0") << u"ADVANCED/Flags"_s << u"10"_s;
        // Without an OutputFormat key the preloaded MPG page stays selected.
        QTest::newRow("no output format keeps the page") << QByteArray("[AVI]") << u"OutputFormat"_s << u"1"_s;
        QTest::newRow("output format avi") << QByteArray("[MAIN]\nOutputFormat=avi") << u"OutputFormat"_s << u"0"_s;
        // An unknown format name gives the same result as avi.
        QTest::newRow("output format unknown") << QByteArray("[MAIN]\nOutputFormat=mov") << u"OutputFormat"_s << u"0"_s;
        QTest::newRow("output format mkv") << QByteArray("[MAIN]\nOutputFormat=mkv") << u"OutputFormat"_s << u"2"_s;
        // Track choices: older profiles knew only whether subtitles (and chapters) were kept.
        QTest::newRow("KeepSubtitles=0 of older profiles")
            << QByteArray("[MP4]\nKeepSubtitles=0") << u"MP4/SubtitleTracks"_s << u"NONE"_s;
        QTest::newRow("KeepSubtitles=1 of older profiles")
            << QByteArray("[MP4]\nKeepSubtitles=1") << u"MP4/SubtitleTracks"_s << u"ALL"_s;
        // SubtitleTracks wins over KeepSubtitles even when it comes after it, and "Eng" is stored
        // in lower case.
        QTest::newRow("SubtitleTracks before KeepSubtitles")
            << QByteArray("[MP4]\nKeepSubtitles=0\nSubtitleTracks=Eng") << u"MP4/SubtitleTracks"_s << u"eng"_s;
        QTest::newRow("no track keys keep the choice") << QByteArray("[MP4]") << u"MP4/AudioTracks"_s << u"deu,eng"_s;
        // The word all, in any case, is stored as ALL.
        QTest::newRow("all in lower case") << QByteArray("[MP4]\nAudioTracks=all") << u"MP4/AudioTracks"_s << u"ALL"_s;
        QTest::newRow("no chunk length keeps the length") << QByteArray("[MP4]") << u"MP4/ChunkSeconds"_s << u"45"_s;
        QTest::newRow("chunk length") << QByteArray("[MP4]\nChunkSeconds=30") << u"MP4/ChunkSeconds"_s << u"30"_s;
        // A chunk length of 99999 seconds is cut to 3600.
        QTest::newRow("chunk length past an hour")
            << QByteArray("[MP4]\nChunkSeconds=99999") << u"MP4/ChunkSeconds"_s << u"3600"_s;
        // Blanks are trimmed, case is lowered, the semicolon also separates, and the second eng is
        // dropped, which gives "eng,pol".
        QTest::newRow("languages tidied")
            << QByteArray("[MP4]\nAudioTracks= ENG; pol ,eng") << u"MP4/AudioTracks"_s << u"eng,pol"_s;
    }
    void reading()
    {
        QFETCH(QByteArray, sections);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const QString file = path(u"read.ini"_s);
        // Each row's last key gets a line end appended, since the row data has none.
        writeFile(file, sections + "\n");
        TConversionSettings s = unusualSettings(); // MPG page, H.264, volume 250, rotation 270
        QVERIFY(LoadProfile(file, s, m_strings, vcH264));
        // :: is needed because the QFETCH local named field hides the helper function of the same
        // name.
        QCOMPARE(::field(s, field), expected);
    }

    // A container named without a codec takes its first one, as the window does; a codec the profile
    // names stays, and the builder explains why the container refuses it.
    void containerWithoutCodec_data()
    {
        QTest::addColumn<QByteArray>("sections");
        QTest::addColumn<int>("codec");
        QTest::newRow("WebM: VP9") << QByteArray("[MAIN]\nOutputFormat=WEBM") << int(mvcVp9);
        // An MP4 section that has keys but no VideoCodec still counts as naming no codec.
        QTest::newRow("WebM with an empty MP4 section")
            << QByteArray("[MAIN]\nOutputFormat=webm\n[MP4]\nQuality=30") << int(mvcVp9);
        QTest::newRow("MKV takes H.264") << QByteArray("[MAIN]\nOutputFormat=MKV") << int(mvcH264);
        QTest::newRow("WebM naming H.264")
            << QByteArray("[MAIN]\nOutputFormat=WEBM\n[MP4]\nVideoCodec=H.264") << int(mvcH264);
        QTest::newRow("WebM naming AV1") << QByteArray("[MAIN]\nOutputFormat=WEBM\n[MP4]\nVideoCodec=AV1")
                                         << int(mvcAv1);
    }
    void containerWithoutCodec()
    {
        QFETCH(QByteArray, sections);
        QFETCH(int, codec);
        const QString file = path(u"container.ini"_s);
        writeFile(file, sections + "\n");
        TConversionSettings s = DefaultConversionSettings(m_strings);
        QVERIFY(LoadProfile(file, s, m_strings, vcXvid));
        QCOMPARE(s.Mp4.VideoCodec, codec);
    }

    void autoIsTheCurrentLanguagesWord()
    {
        TAppStrings german;
        // Only the Auto word is changed, so the record built from this table differs from the
        // English one only in the Auto fields.
        german.Main.Auto = u"Automatisch"_s;
        const QString file = path(u"auto.ini"_s);
        TConversionSettings s = DefaultConversionSettings(german);
        QCOMPARE(s.Avi.VideoBitrate, u"Automatisch"_s);
        QVERIFY(SaveProfile(file, s, german));
        const QByteArray text = readFile(file);
        // Auto fields are written as empty values with CR LF ends, so the file does not depend on
        // the language it was saved in.
        QVERIFY(text.contains("VideoBitrate=\r\n"));
        QVERIFY(text.contains("VideoFPS=\r\n"));
        QVERIFY(text.contains("VideoAspect=\r\n"));
        QVERIFY(!text.contains("Automatisch"));
        // Loaded in English, the empty values become the English word.
        TConversionSettings english = unusualSettings();
        QVERIFY(LoadProfile(file, english, m_strings, vcXvid));
        // Equality with the English defaults shows two things: empty values become the English
        // Auto word, and every changed field of unusualSettings is overwritten.
        QCOMPARE(english, DefaultConversionSettings(m_strings));
    }

    void memoIsStoredOnOneLine()
    {
        TConversionSettings s = DefaultConversionSettings(m_strings);
        s.Advanced.AdditionalParams = {u"  -metadata title=\"A\""_s, u"-g 250  "_s};
        const QString file = path(u"memo.ini"_s);
        QVERIFY(SaveProfile(file, s, m_strings));
        // Both list entries are trimmed, joined with one blank, and their quotes escaped as &quot;
        // on a single line.
        QVERIFY(readFile(file).contains("AdditionalParams=-metadata title=&quot;A&quot; -g 250\r\n"));
        QVERIFY(LoadProfile(file, s, m_strings, vcXvid));
        // Reading the value back gives a one-entry list, not the two entries that were saved.
        QCOMPARE(s.Advanced.AdditionalParams, QStringList{u"-metadata title=\"A\" -g 250"_s});
    }

    void filesThatDoNotParse_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The length is given explicitly so the leading zero byte does not end the array.
        QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE garbage \x80\x81", 16);
        QTest::newRow("no sections") << QByteArray("VideoCodec=3\nVolume=5\n");
        QTest::newRow("broken headers") << QByteArray("AVI]\nVideoCodec=3\n[]\n=\n");
        QTest::newRow("empty") << QByteArray();
    }
    void filesThatDoNotParse()
    {
        QFETCH(QByteArray, content);
        const QString file = path(u"broken.ini"_s);
        writeFile(file, content);
        TConversionSettings s = unusualSettings();
        // An existing file that does not parse still loads successfully, unlike a missing file.
        QVERIFY(LoadProfile(file, s, m_strings, vcXvid));
        // Only the two codec keys have fixed defaults; everything else stays.
        TConversionSettings expected = unusualSettings();
        expected.Avi.VideoCodec = vcXvid;
        expected.Audio.AudioCodec = acAuto;
        QCOMPARE(s, expected);

        QList<TProfileInfo> list;
        // AP_AddProfile refuses such a file and leaves the list empty.
        QVERIFY(!AP_AddProfile(list, file));
        QVERIFY(list.isEmpty());
    }

    void missingFileChangesNothing()
    {
        TConversionSettings s = unusualSettings();
        QVERIFY(!LoadProfile(path(u"nothing-here.ini"_s), s, m_strings, vcXvid));
        // A folder path is refused like a missing file, and neither call touches the record.
        QVERIFY(!LoadProfile(m_dir.path(), s, m_strings, vcXvid)); // a folder
        QCOMPARE(s, unusualSettings());
    }

    void savingKeepsOtherKeys()
    {
        const QString file = path(u"shipped.ini"_s);
        // MAIN carries DisplayName, SortIndex and BgColor, and the AVI section names WMV2 as its
        // codec.
        writeFile(file, profileHeader("DisplayName=Fast\r\nSortIndex=3\r\nBgColor=#F00\r\n") +
                            "[AVI]\r\nVideoCodec=WMV2\r\n");
        QVERIFY(SaveProfile(file, unusualSettings(), m_strings));
        QList<TProfileInfo> list;
        // The MAIN keys survive the save. #F00 is stored as 0x0000FF, and the saved H.264 replaces
        // WMV2.
        QVERIFY(AP_AddProfile(list, file));
        QCOMPARE(list.at(0).DisplayName, u"Fast"_s);
        QCOMPARE(list.at(0).SortIndex, 3.0);
        QCOMPARE(list.at(0).BgColor, quint32(0x0000FF));
        TConversionSettings s;
        QVERIFY(LoadProfile(file, s, m_strings, vcXvid));
        QCOMPARE(s.Avi.VideoCodec, int(vcH264));
    }

    void failedSaveIsReported()
    {
        QString error;
        const QString gone = path(u"gone/p.ini"_s);
        // The missing "gone" folder is not created, and the error text is "Unable to write to "
        // followed by the path.
        QVERIFY(!SaveProfile(gone, unusualSettings(), m_strings, &error));
        QCOMPARE(error, u"Unable to write to "_s + gone);
        QVERIFY(!QFileInfo::exists(gone));

        const QString locked = path(u"locked.ini"_s);
        writeFile(locked, profileHeader());
        const QByteArray original = readFile(locked);
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        error.clear();
        QVERIFY(!SaveProfile(locked, unusualSettings(), m_strings, &error));
        QCOMPARE(error, u"Unable to write to "_s + locked);
        // A read-only file makes the save fail and keeps its original bytes unchanged.
        QCOMPARE(readFile(locked), original);
        // The owner's write permission is given back before the case ends.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
        // Without a place for the text, a failure is just false (the last-session save at close).
        QVERIFY(!SaveProfile(gone, unusualSettings(), m_strings));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<quint32>("colour"); // Windows value: red in the low byte
        const quint32 red = 0x0000FF;
        QTest::newRow("#F00") << u"#F00"_s << true << red;
        QTest::newRow("#ff0000") << u"#ff0000"_s << true << red;
        // Blanks are ignored. The # digits read as red 00, green 80, blue FF, and are stored as
        // 0xFF8000 with blue in the high byte.
        QTest::newRow("# 00 80 FF with blanks") << u" # 00 80 FF "_s << true << quint32(0xFF8000);
        // Commas, blanks or runs of both separate the three decimal values.
        QTest::newRow("decimal triplet with commas") << u"255,0,0"_s << true << red;
        QTest::newRow("decimal triplet with blanks") << u"255 0 0"_s << true << red;
        QTest::newRow("decimal triplet mixed") << u"255 , 0,,  0"_s << true << red;
        // The $ form, the 0x form and bare digits are taken as the stored value itself. $0000FF
        // gives 0x0000FF, while #ff0000 reaches the same value by swapping the bytes.
        QTest::newRow("$ form, FF low") << u"$0000FF"_s << true << red;
        QTest::newRow("six digits without a sign") << u"0000FF"_s << true << red;
        QTest::newRow("0x form") << u"0x0000ff"_s << true << red;
        // Bare digits are hexadecimal: "128" is stored as 0x128, not decimal 128.
        QTest::newRow("digits read as hexadecimal") << u"128"_s << true << quint32(0x000128);
        QTest::newRow("digits 123456") << u"123456"_s << true << quint32(0x123456);
        QTest::newRow("letters a-f") << u"abc"_s << true << quint32(0xABC);
        QTest::newRow("rgb() is not readable") << u"rgb(255,0,0)"_s << false << quint32(0);
        QTest::newRow("empty") << u""_s << false << quint32(0);
        QTest::newRow("five # digits") << u"#12345"_s << false << quint32(0);
        QTest::newRow("# with a non-digit") << u"#GG0000"_s << false << quint32(0);
        QTest::newRow("# with 0x inside") << u"#0x1234"_s << false << quint32(0);
        QTest::newRow("triplet above 255") << u"256,0,0"_s << false << quint32(0);
        QTest::newRow("two numbers") << u"255,0"_s << false << quint32(0);
        QTest::newRow("colour name") << u"red"_s << false << quint32(0); // holds "d" and "e": hexadecimal, not valid
        QTest::newRow("word without hex letters") << u"xyz"_s << false << quint32(0);
        // Nine hexadecimal digits do not fit in 32 bits, so the text is unreadable.
        QTest::newRow("too long for 32 bits") << u"$1FFFFFFFF"_s << false << quint32(0);
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(quint32, colour);
        // The value is compared only when the text is readable; unreadable text must give an empty
        // optional.
        const std::optional<quint32> c = ParseProfileColor(text);
        QCOMPARE(c.has_value(), readable);
        if (readable)
            QCOMPARE(*c, colour);
    }

    // Only the two rows whose background and font are equal are drawn with replaced colours; the
    // others draw as stored.
    void itemColours_data()
    {
        QTest::addColumn<quint32>("bg");
        QTest::addColumn<quint32>("font");
        QTest::addColumn<quint32>("drawnBg");
        QTest::addColumn<quint32>("drawnText");
        QTest::newRow("white on white: the plain look") << 0xFFFFFFu << 0xFFFFFFu << 0xF0F0F0u << 0u;
        QTest::newRow("white with a red font") << 0xFFFFFFu << 0x0000FFu << 0xFFFFFFu << 0x0000FFu;
        QTest::newRow("coloured background") << 0x00FF00u << 0xFFFFFFu << 0x00FF00u << 0xFFFFFFu;
        QTest::newRow("black on black") << 0u << 0u << 0x333333u << 0xE6E6E6u;
    }
    void itemColours()
    {
        QFETCH(quint32, bg);
        QFETCH(quint32, font);
        QFETCH(quint32, drawnBg);
        QFETCH(quint32, drawnText);
        TProfileInfo info;
        info.BgColor = bg;
        info.FontColor = font;
        const TProfileItemColors c = ProfileItemColors(info);
        QCOMPARE(c.Background, drawnBg);
        QCOMPARE(c.Text, drawnText);
    }

    void theList()
    {
        QTemporaryDir dir;
        const QString d = dir.path();
        // b has SortIndex 2; A has 1.5, a [clb=red] tag that is removed from its name, and a black
        // font given as "0,0,0".
        writeFile(d + u"/b.ini"_s, profileHeader("SortIndex=2\r\n"));
        writeFile(d + u"/A.ini"_s, profileHeader("SortIndex=1.5\r\nDisplayName=Fast[clb=red]\r\nFontColor=0,0,0\r\n"));
        // "soon" is not a number, so the sort index becomes -1. The name is cut from the [CLF=1]
        // tag onward, which leaves "Two\nlines" with its escape still literal.
        writeFile(d + u"/c.INI"_s, profileHeader("SortIndex=soon\r\nDisplayName=Two\\nlines[CLF=1]\\tend\r\n"));
        // The rgb() form is unreadable, so the background falls back to ProfileColorWhite.
        writeFile(d + u"/a2.ini"_s, profileHeader("BgColor=rgb(1,2,3)\r\n"));
        // The last-session file, AppVer 1.16, another AppName, a .txt file and a file in a
        // subfolder are all left out of the list.
        writeFile(d + u"/__Last.ini"_s, profileHeader());
        writeFile(d + u"/old.ini"_s, "[MAIN]\r\nAppName=Halvex\r\nAppVer=1.16\r\n");
        writeFile(d + u"/alien.ini"_s, "[MAIN]\r\nAppName=Other\r\nAppVer=1.17\r\n");
        // Lower-case section and key names and an upper-case app name are accepted, and "1,5"
        // reads as 1.5.
        writeFile(d + u"/upper.ini"_s, "[main]\r\nappname=HALVEX\r\nappver=1.17\r\nSortIndex=1,5\r\n");
        writeFile(d + u"/notes.txt"_s, profileHeader());
        QVERIFY(QDir(d).mkpath(u"sub"_s));
        writeFile(d + u"/sub/deep.ini"_s, profileHeader());
        // A file written by SaveProfile is listed without a SortIndex key, with its display name
        // taken from the file name.
        QVERIFY(SaveProfile(d + u"/Saved by me.ini"_s, unusualSettings(), m_strings));

        const QList<TProfileInfo> list = GetProfiles(d, d + u"/__Last.ini"_s);
        QStringList names;
        for (const TProfileInfo &p : list)
            names << p.ShortFileName;
        // -1 (missing or unreadable keys) first, in file-name order; then 1.5 twice, then 2.
        QCOMPARE(names,
                 (QStringList{u"a2.ini"_s, u"c.INI"_s, u"Saved by me.ini"_s, u"A.ini"_s, u"upper.ini"_s, u"b.ini"_s}));
        QCOMPARE(list[0].BgColor, ProfileColorWhite);
        QCOMPARE(list[1].SortIndex, -1.0);
        QCOMPARE(list[1].DisplayName, u"Two\\nlines"_s);
        QCOMPARE(list[2].DisplayName, u"Saved by me"_s);
        QCOMPARE(list[3].DisplayName, u"Fast"_s);
        QCOMPARE(list[3].FontColor, 0u);
        QCOMPARE(list[4].SortIndex, 1.5);

        const QStringList items = ProfileComboItems(list, m_strings);
        // Two fixed entries + six profiles = 8 entries.
        QCOMPARE(items.size(), 8);
        QCOMPARE(items[0], u"The last session settings"_s);
        QCOMPARE(items[1], u"Encoder default settings"_s);
        QCOMPARE(items[3], u"Two\r\nlines"_s);
        // A backslash-t escape becomes a tab and a backslash-n escape becomes CR LF.
        QCOMPARE(ProfileDisplayText(u"a\\tb\\nc"_s), u"a\tb\r\nc"_s);

        // The match ignores case, and the result is offset by the two fixed entries: list index 2
        // becomes entry 4. The last-session file and unlisted files give 0.
        QCOMPARE(ProfileComboIndexOf(list, u"saved BY me.INI"_s), 4);
        QCOMPARE(ProfileComboIndexOf(list, u"__Last.ini"_s), 0);
        QCOMPARE(ProfileComboIndexOf(list, u"old.ini"_s), 0);
    }

    void emptyOrMissingFolderListsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(GetProfiles(dir.path(), dir.filePath(u"__Last.ini"_s)).isEmpty());
        QVERIFY(GetProfiles(dir.filePath(u"gone"_s), QString()).isEmpty());
        // With no profiles, only the two fixed entries remain.
        QCOMPARE(ProfileComboItems({}, m_strings).size(), 2);
        QList<TProfileInfo> list;
        QVERIFY(!AP_AddProfile(list, dir.filePath(u"gone.ini"_s)));
    }

    void aspectRatios_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // A valid ratio is one number, or two numbers joined by a single ':' or '/'. Decimal
        // commas and surrounding blanks are allowed.
        QTest::newRow("16:9") << u"16:9"_s << true;
        QTest::newRow("4/3") << u"4/3"_s << true;
        QTest::newRow("1.85") << u"1.85"_s << true;
        QTest::newRow("2,35 : 1 with blanks") << u" 2,35 : 1 "_s << true;
        QTest::newRow("two separators") << u"16:9:1"_s << false;
        QTest::newRow("slash and colon") << u"4/3:1"_s << false;
        QTest::newRow("letters") << u"16x9"_s << false;
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("missing height") << u"16:"_s << false;
    }
    void aspectRatios()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidAspectRatio(text), valid);
    }
};

// Runs the cases under a QCoreApplication; the .moc include serves the Q_OBJECT class declared in
// this .cpp.
QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
