// The conversion rules from MediaInfo values to the record, driven by a table of values per stream.
#include "core/media/file_analysis.h"
#include "core/support/procs.h"

#include <QHash>
#include <QTest>

using namespace Qt::StringLiterals;

// Each private slot is one QTest case. A slot ending in _data runs first and fills a table, and
// its namesake then runs once per row, reading the row's columns through QFETCH and QTEST.
class TestMediaInfoRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void streamCounts();
    void generalValues();
    void playingTime_data();
    void playingTime();
    void videoValues();
    void videoFrameCount_data();
    void videoFrameCount();
    void audioBitrate_data();
    void audioBitrate();
    void audioCodec_data();
    void audioCodec();
    void audioDurationAndChannels();
    void subtitleStreams();
    void chapters_data();
    void chapters();
    void streamSizeString_data();
    void streamSizeString();
    void emptyTextOverwritesNumbersDoNot();
};

namespace {
// Values keyed "kind/number/key".
struct FakeMediaInfo {
    // Keys are built as "kind/number/key", so every stream of every kind has its own name space. A
    // key that was never set comes back from QHash::value as an empty QString, the same as a key
    // set to an empty value.
    QHash<QString, QString> values;
    // QHash::insert replaces an existing key, so a later set of the same key overrides the earlier
    // value. Some tests rely on this to refill the same record with changed values. Returning
    // *this lets calls be chained.
    FakeMediaInfo &set(int kind, int number, const QString &key, const QString &value)
    {
        values.insert(u"%1/%2/"_s.arg(kind).arg(number) + key, value);
        return *this;
    }
    // The returned getter holds this as a pointer and not a copy of the table, so it must not be
    // called after this FakeMediaInfo is gone. Every use here passes it straight into
    // FillFromMediaInfo.
    MediaInfoGetter getter() const
    {
        return [this](int kind, int number, const QString &key) {
            return values.value(u"%1/%2/"_s.arg(kind).arg(number) + key);
        };
    }
};

// Announces one stream each of kinds 0, 1 and 2, which the tests read as general, video and audio.
// This gives the rules a container line and one video and one audio record to fill.
FakeMediaInfo oneOfEach()
{
    FakeMediaInfo mi;
    mi.set(0, 0, u"StreamCount"_s, u"1"_s).set(1, 0, u"StreamCount"_s, u"1"_s).set(2, 0, u"StreamCount"_s, u"1"_s);
    return mi;
}
} // namespace

void TestMediaInfoRules::streamCounts()
{
    FakeMediaInfo mi;
    // Claims 1 general, 12 video, 3 audio, 2 subtitle and 1 stream of kind 6. The data-stream
    // count the test expects is 12 + 3 + 2 + 1 = 18.
    mi.set(0, 0, u"StreamCount"_s, u"1"_s)
        .set(1, 0, u"StreamCount"_s, u"12"_s)
        .set(2, 0, u"StreamCount"_s, u"3"_s)
        .set(3, 0, u"StreamCount"_s, u"2"_s)
        .set(6, 0, u"StreamCount"_s, u"1"_s);
    // Each video stream gets a distinct width, 100 + i, so the check below can tell which stream
    // landed in which record. Index 9 must hold 109.
    for (int i = 0; i < 12; ++i)
        mi.set(1, i, u"Width"_s, QString::number(100 + i));
    TVideoFileInfo vfi;
    FillFromMediaInfo(mi.getter(), vfi);
    QCOMPARE(vfi.NumberOfVideoStreams, quint8(12));
    QCOMPARE(vfi.NumberOfAudioStreams, quint8(3));
    QCOMPARE(vfi.NumberOfDataStreams, quint16(18));    // every kind, less the general stream
    QCOMPARE(vfi.VideoStreams[9].Width, quint16(109)); // only ten records
}

void TestMediaInfoRules::generalValues()
{
    FakeMediaInfo mi = oneOfEach();
    // OverallBitRate is in bit/s and is expected as 117 kbit/s, so 117999 is cut down, not rounded
    // to 118.
    mi.set(0, 0, u"Format"_s, u"MPEG-4"_s)
        .set(0, 0, u"Format/Info"_s, u"Base Media"_s)
        .set(0, 0, u"OverallBitRate"_s, u"117999"_s)
        .set(0, 0, u"Encoded_Library"_s, u"Lavf59"_s);
    TVideoFileInfo vfi;
    FillFromMediaInfo(mi.getter(), vfi);
    QCOMPARE(vfi.Format, u"MPEG-4"_s);
    QCOMPARE(vfi.FormatInfo, u"Base Media"_s);
    QCOMPARE(vfi.OverallBitrate, 117);
    QCOMPARE(vfi.EncodedApplication, u"Lavf59"_s);

    // No general stream: nothing of it is read.
    FakeMediaInfo none;
    // Format is set, but kind 0 has no StreamCount here. The test expects the general values to be
    // skipped entirely in that case.
    none.set(0, 0, u"Format"_s, u"MPEG-4"_s);
    TVideoFileInfo empty;
    FillFromMediaInfo(none.getter(), empty);
    QVERIFY(empty.Format.isEmpty());
}

void TestMediaInfoRules::playingTime_data()
{
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("video");
    QTest::addColumn<double>("duration");
    // The rows fix the order in which the playing time is chosen. The first audio stream's
    // duration comes first, then the general one, then the first video stream's. A general "0"
    // counts as absent, "960.000000" parses to 960, and "n/a" with nothing else gives 0.
    QTest::newRow("the first audio stream's first") << u"1500"_s << u"5000"_s << u"4000"_s << 1500.0;
    QTest::newRow("general without audio duration") << QString() << u"5000"_s << u"4000"_s << 5000.0;
    QTest::newRow("general with a fraction") << QString() << u"960.000000"_s << u"1000"_s << 960.0;
    QTest::newRow("video without a general one") << QString() << QString() << u"4000"_s << 4000.0;
    QTest::newRow("video when the general one is 0") << QString() << u"0"_s << u"4000"_s << 4000.0;
    QTest::newRow("none") << QString() << u"n/a"_s << QString() << 0.0;
}

// Files without sound still have a playing time: the container's, else the first video stream's.
void TestMediaInfoRules::playingTime()
{
    QFETCH(QString, audio);
    QFETCH(QString, general);
    QFETCH(QString, video);
    FakeMediaInfo mi = oneOfEach();
    // An empty column still stores the key with an empty value. The getter returns an empty text
    // for it either way.
    mi.set(2, 0, u"Duration"_s, audio).set(0, 0, u"Duration"_s, general).set(1, 0, u"Duration"_s, video);
    TVideoFileInfo vfi;
    FillFromMediaInfo(mi.getter(), vfi);
    QTEST(vfi.Duration, "duration");
    // A positive duration must produce MsToTimeStr of its truncated whole milliseconds. A duration
    // of 0 must leave the text empty.
    QCOMPARE(vfi.DurationStr, vfi.Duration > 0 ? MsToTimeStr(qint64(vfi.Duration), true) : QString());

    // FFmpeg's container line came first: it stays.
    TVideoFileInfo ff;
    // Stands in for a duration already set before MediaInfo runs. The refill is expected to keep
    // 2500 rather than take 1500 from audio.
    ff.Duration = 2500;
    FillFromMediaInfo(mi.getter(), ff);
    QCOMPARE(ff.Duration, 2500.0);
}

void TestMediaInfoRules::videoValues()
{
    FakeMediaInfo mi = oneOfEach();
    // Codec is expected as "Format - Format_Version". The comma decimal "1,778" is expected to
    // parse as 1.778, and BitRate 2500999 to become 2500 kbit/s.
    mi.set(1, 0, u"Format"_s, u"MPEG Video"_s)
        .set(1, 0, u"Format_Version"_s, u"Version 2"_s)
        .set(1, 0, u"CodecID"_s, u"61"_s)
        .set(1, 0, u"Format_Profile"_s, u"Main@Main"_s)
        .set(1, 0, u"BitRate"_s, u"2500999"_s)
        .set(1, 0, u"Width"_s, u"720"_s)
        .set(1, 0, u"Height"_s, u"576"_s)
        .set(1, 0, u"DisplayAspectRatio"_s, u"1,778"_s)
        .set(1, 0, u"DisplayAspectRatio/String"_s, u"16:9"_s)
        .set(1, 0, u"FrameRate"_s, u"25.000"_s)
        .set(1, 0, u"FrameCount"_s, u"250"_s)
        .set(1, 0, u"ScanType/String"_s, u"Interlaced"_s)
        .set(1, 0, u"StreamSize"_s, u"3125000"_s)
        .set(1, 0, u"StreamSize/String"_s, u"2.98 MiB (95%)"_s)
        .set(1, 0, u"Encoded_Library/String"_s, u"x264 core"_s);
    TVideoFileInfo vfi;
    FillFromMediaInfo(mi.getter(), vfi);
    const TVideoStreamInfo &v = vfi.VideoStreams[0];
    QCOMPARE(v.Codec, u"MPEG Video - Version 2"_s);
    QCOMPARE(v.CodecID, u"61"_s);
    QCOMPARE(v.Profile, u"Main@Main"_s);
    QCOMPARE(v.Bitrate, 2500);
    QCOMPARE(v.Width, quint16(720));
    QCOMPARE(v.Height, quint16(576));
    QCOMPARE(v.DAR, 1.778);
    QCOMPARE(v.DARStr, u"16:9"_s);
    QCOMPARE(v.FPS, 25.0);
    QCOMPARE(v.Frames, 250u);
    // The computed bits per pixel use the truncated kbit rate: 2500 × 1000 / (720 × 576 × 25) =
    // 2500000 / 10368000, about 0.2411.
    QCOMPARE(v.BitsPerPixel, 2500 * 1000.0 / (720 * 576 * 25.0));
    QCOMPARE(v.ScanType, u"Interlaced"_s);
    QCOMPARE(v.StreamSize, qint64(3125000));
    // "MiB" is expected to turn into "MB", and the share in brackets to become the percentage.
    QCOMPARE(v.StreamSizeStr, u"2.98 MB"_s);
    QCOMPARE(v.StreamSizeInPercent, quint8(95));
    QCOMPARE(v.EncodedLibrary, u"x264 core"_s);

    // The hint wins over the identifier; the library's bits per pixel over the computed one.
    mi.set(1, 0, u"CodecID/Hint"_s, u"DivX 5"_s).set(1, 0, u"Bits-(Pixel*Frame)"_s, u"0.241"_s);
    FillFromMediaInfo(mi.getter(), vfi);
    QCOMPARE(v.CodecID, u"DivX 5"_s);
    QCOMPARE(v.BitsPerPixel, 0.241);
}

void TestMediaInfoRules::videoFrameCount_data()
{
    QTest::addColumn<QString>("frameCount");
    QTest::addColumn<double>("duration");
    QTest::addColumn<uint>("frames");
    // The rows cover four cases. A parsed count is taken as is. A negative count falls back to
    // duration × frame rate when a duration is known, and gives 0 when none is. A text that is not
    // a number leaves the preset 7 untouched.
    QTest::newRow("count") << u"125"_s << 0.0 << 125u;
    QTest::newRow("negative, from duration") << u"-1"_s << 10020.0 << 250u; // 10.02 s x 25 fps = 250.5
    QTest::newRow("negative without duration") << u"-1"_s << 0.0 << 0u;
    QTest::newRow("not a number") << u"12a"_s << 1000.0 << 7u;
}

void TestMediaInfoRules::videoFrameCount()
{
    QFETCH(QString, frameCount);
    QFETCH(double, duration);
    FakeMediaInfo mi = oneOfEach();
    mi.set(1, 0, u"FrameRate"_s, u"25"_s).set(1, 0, u"FrameCount"_s, frameCount);
    TVideoFileInfo vfi;
    // The duration and the preset 7 frames play the part of values already in the record, so the
    // rows can tell a computed count from a kept one.
    vfi.Duration = duration;
    vfi.VideoStreams[0].Frames = 7;
    FillFromMediaInfo(mi.getter(), vfi);
    QTEST(uint(vfi.VideoStreams[0].Frames), "frames");
}

void TestMediaInfoRules::audioBitrate_data()
{
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("kbits");
    // Bitrates are in bit/s and become kbit/s by truncation. "128000 / 96000" averages to (128 +
    // 96) / 2 = 112. For CBR in any case, an odd result goes up by one, so 127000 and 127999 both
    // give 128. VBR keeps 127.
    QTest::newRow("plain") << u"128000"_s << u"VBR"_s << 128;
    QTest::newRow("two values averaged") << u"128000 / 96000"_s << QString() << 112;
    QTest::newRow("odd CBR made even") << u"127000"_s << u"CBR"_s << 128;
    QTest::newRow("odd cbr any case") << u"127999"_s << u"cbr"_s << 128;
    QTest::newRow("odd VBR kept") << u"127000"_s << u"VBR"_s << 127;
    // An unparsable half, or no value at all, leaves the preset 5 in place. "999", which does
    // parse, truncates to 0 and overwrites it.
    QTest::newRow("bad half keeps old") << u"128000 / x"_s << QString() << 5;
    QTest::newRow("absent keeps old") << QString() << QString() << 5;
    QTest::newRow("below one kbit") << u"999"_s << QString() << 0;
}

void TestMediaInfoRules::audioBitrate()
{
    QFETCH(QString, bitrate);
    QFETCH(QString, mode);
    FakeMediaInfo mi = oneOfEach();
    mi.set(2, 0, u"BitRate"_s, bitrate).set(2, 0, u"BitRate_Mode"_s, mode);
    TVideoFileInfo vfi;
    vfi.AudioStreams[0].Bitrate = 5; // as FFmpeg may have left it
    FillFromMediaInfo(mi.getter(), vfi);
    QTEST(int(vfi.AudioStreams[0].Bitrate), "kbits");
    // The mode text is expected to be copied as given, including an empty one.
    QCOMPARE(vfi.AudioStreams[0].BitrateMode, mode);
}

void TestMediaInfoRules::audioCodec_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("codec");
    // The codec is the format, then " - version" when there is one, then the hint in brackets. The
    // hint is used only when it is non-empty, not numeric and differs from the format. Otherwise
    // the info goes in brackets, though the last row expects none when the info equals the format.
    QTest::newRow("hint appended") << u"MPEG Audio"_s << u"Version 1"_s << u"MP3"_s << QString()
                                   << u"MPEG Audio - Version 1 (MP3)"_s;
    QTest::newRow("hint equal to format") << u"AAC"_s << QString() << u"AAC"_s << QString() << u"AAC"_s;
    QTest::newRow("hint equal, version kept") << u"AC-3"_s << u"1"_s << u"AC-3"_s << QString() << u"AC-3 - 1"_s;
    QTest::newRow("numeric hint uses info") << u"WMA"_s << u"Version 2"_s << u"161"_s << u"Windows Media Audio"_s
                                            << u"WMA - Version 2 (Windows Media Audio)"_s;
    QTest::newRow("empty hint uses info") << u"PCM"_s << QString() << QString() << u"PCM"_s << u"PCM"_s;
}

void TestMediaInfoRules::audioCodec()
{
    QFETCH(QString, format);
    QFETCH(QString, version);
    QFETCH(QString, hint);
    QFETCH(QString, info);
    FakeMediaInfo mi = oneOfEach();
    mi.set(2, 0, u"Format"_s, format)
        .set(2, 0, u"Format_Version"_s, version)
        .set(2, 0, u"CodecID/Hint"_s, hint)
        .set(2, 0, u"CodecID/Info"_s, info)
        .set(2, 0, u"CodecID"_s, u"mp4a-40-2"_s);
    TVideoFileInfo vfi;
    FillFromMediaInfo(mi.getter(), vfi);
    QTEST(vfi.AudioStreams[0].Codec, "codec");
    QCOMPARE(vfi.AudioStreams[0].CodecID, u"mp4a-40-2"_s);
}

// Flags come as "Yes"/"No"; a transport stream's "0-2" is no FFmpeg index; a damaged header that claims
// thousands of tracks does not make thousands of records.
void TestMediaInfoRules::subtitleStreams()
{
    FakeMediaInfo mi = oneOfEach();
    // Three subtitle streams are claimed, but only streams 0 and 1 get values, so the third record
    // must come out empty. Language takes the readable name, and the codes come from "Language"
    // and "Language/String3".
    mi.set(3, 0, u"StreamCount"_s, u"3"_s)
        .set(3, 0, u"Format"_s, u"UTF-8"_s)
        .set(3, 0, u"Language"_s, u"de"_s)
        .set(3, 0, u"Language/String"_s, u"German"_s)
        .set(3, 0, u"Language/String3"_s, u"deu"_s)
        .set(3, 0, u"Title"_s, u"Full"_s)
        .set(3, 0, u"Default"_s, u"Yes"_s)
        .set(3, 0, u"Forced"_s, u"No"_s)
        .set(3, 0, u"StreamOrder"_s, u"3"_s)
        .set(3, 1, u"Format"_s, u"PGS"_s)
        .set(3, 1, u"Forced"_s, u"Yes"_s)
        .set(3, 1, u"StreamOrder"_s, u"0-2"_s);
    TVideoFileInfo vfi;
    // The extra record placed here must not survive. The size check expects exactly 3, not 4.
    vfi.SubtitleStreams.append(TSubtitleStreamInfo{}); // a record analysed again starts afresh
    FillFromMediaInfo(mi.getter(), vfi);
    QCOMPARE(vfi.SubtitleStreams.size(), 3);
    const TSubtitleStreamInfo &full = vfi.SubtitleStreams[0];
    QCOMPARE(full.Codec, u"UTF-8"_s);
    QCOMPARE(full.Language, u"German"_s);
    QCOMPARE(full.LanguageCode, u"de"_s);
    QCOMPARE(full.LanguageCode3, u"deu"_s);
    QCOMPARE(full.Title, u"Full"_s);
    QVERIFY(full.Default && !full.Forced);
    QCOMPARE(full.StreamIndex, 3);
    const TSubtitleStreamInfo &pgs = vfi.SubtitleStreams[1];
    QVERIFY(!pgs.Default && pgs.Forced);
    QCOMPARE(pgs.StreamIndex, -1);
    QCOMPARE(vfi.SubtitleStreams[2].Codec, QString());

    // An absurd count is expected to stop at 255 records.
    mi.set(3, 0, u"StreamCount"_s, u"100000"_s);
    FillFromMediaInfo(mi.getter(), vfi);
    QCOMPARE(vfi.SubtitleStreams.size(), 255);
}

void TestMediaInfoRules::chapters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("startMs"); // -1: no chapter
    QTest::addColumn<QString>("title");
    // Times are hours, minutes, seconds and milliseconds: 1 × 60000 + 2 × 1000 + 500 = 62500.
    // Hours are not wrapped at 24, so 26 × 3600000 + 1 = 93600001. The underscore form
    // "_00_00_05_000" gives 5000.
    QTest::newRow("plain") << u"00:01:02.500"_s << u"Intro"_s << qint64(62500) << u"Intro"_s;
    QTest::newRow("past a day's hours") << u"26:00:00.001"_s << u"Late"_s << qint64(93600001) << u"Late"_s;
    QTest::newRow("older name") << u"_00_00_05_000"_s << u"Five"_s << qint64(5000) << u"Five"_s;
    // A tag such as "en" or "pt-BR" before the first colon is dropped from the title. "Act 1:
    // Start" is kept whole.
    QTest::newRow("language in front") << u"00:00:01.000"_s << u"en:Main part"_s << qint64(1000) << u"Main part"_s;
    QTest::newRow("region in front") << u"00:00:01.000"_s << u"pt-BR:Parte"_s << qint64(1000) << u"Parte"_s;
    QTest::newRow("colon of the title") << u"00:00:01.000"_s << u"Act 1: Start"_s << qint64(1000) << u"Act 1: Start"_s;
    QTest::newRow("no title") << u"00:00:01.000"_s << QString() << qint64(1000) << QString();
    QTest::newRow("not a time") << u"Chapters_Pos_End"_s << u"9"_s << qint64(-1) << QString();
}

void TestMediaInfoRules::chapters()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(qint64, startMs);
    QFETCH(QString, title);
    TVideoFileInfo vfi;
    // The stale chapter must be gone afterwards, so the expected size is 0 or 1, never 2.
    vfi.Chapters.append(TChapterInfo{7, u"stale"_s});
    ApplyMediaInfoChapters({{name, text}}, vfi);
    QCOMPARE(vfi.Chapters.size(), startMs < 0 ? 0 : 1);
    if (startMs >= 0) {
        QCOMPARE(vfi.Chapters[0].StartMs, startMs);
        QCOMPARE(vfi.Chapters[0].Title, title);
    }
}

void TestMediaInfoRules::audioDurationAndChannels()
{
    FakeMediaInfo mi = oneOfEach();
    // Channel(s)_Original, 8, is expected to win over Channel(s), 6, for the count, while the text
    // comes from "Channel(s)/String". SamplingCount fills Frames, and a negative Video_Delay is
    // kept.
    mi.set(2, 0, u"StreamCount"_s, u"2"_s)
        .set(2, 0, u"Duration"_s, u"1500"_s)
        .set(2, 0, u"Channel(s)_Original"_s, u"8"_s)
        .set(2, 0, u"Channel(s)"_s, u"6"_s)
        .set(2, 0, u"Channel(s)/String"_s, u"6 channels"_s)
        .set(2, 0, u"SamplingRate"_s, u"48000"_s)
        .set(2, 0, u"BitDepth"_s, u"24"_s)
        .set(2, 0, u"SamplingCount"_s, u"72000"_s)
        .set(2, 0, u"Video_Delay"_s, u"-40"_s)
        .set(2, 0, u"Language/String"_s, u"German"_s)
        .set(2, 0, u"Encoded_Library/String"_s, u"Lavc"_s)
        .set(2, 1, u"Duration"_s, u"900"_s)
        .set(2, 1, u"Channel(s)"_s, u"2"_s);
    TVideoFileInfo vfi;
    vfi.AudioStreams[1].Channels = 1; // FFmpeg's "mono" is kept when the original count is unknown
    FillFromMediaInfo(mi.getter(), vfi);
    const TAudioStreamInfo &a = vfi.AudioStreams[0];
    // Without the container line the playing time comes from the first audio stream.
    QCOMPARE(vfi.Duration, 1500.0);
    QCOMPARE(vfi.DurationStr, u"00:00:01.500"_s);
    QCOMPARE(a.DurationMs, 1500);
    QCOMPARE(vfi.AudioStreams[1].DurationMs, 900);
    QCOMPARE(a.Channels, quint8(8));
    QCOMPARE(a.ChannelsStr, u"6 channels"_s);
    QCOMPARE(vfi.AudioStreams[1].Channels, quint8(1));
    QCOMPARE(a.SamplingRate, 48000);
    QCOMPARE(a.BitsPerSample, quint8(24));
    QCOMPARE(a.Frames, 72000u);
    QCOMPARE(a.VideoDelay, -40);
    QCOMPARE(a.Language, u"German"_s);
    QCOMPARE(a.EncodedLibrary, u"Lavc"_s);

    // A known playing time is not replaced.
    TVideoFileInfo known;
    // The preset text has only two decimals. Finding it unchanged shows that neither the duration
    // nor its text was rewritten.
    known.Duration = 2000;
    known.DurationStr = u"00:00:02.00"_s;
    FillFromMediaInfo(mi.getter(), known);
    QCOMPARE(known.DurationStr, u"00:00:02.00"_s);

    // Matroska writes the duration with a fraction.
    mi.set(2, 0, u"Duration"_s, u"2003.500000"_s);
    TVideoFileInfo mkv;
    FillFromMediaInfo(mi.getter(), mkv);
    QCOMPARE(mkv.AudioStreams[0].DurationMs, 2004);
    QCOMPARE(mkv.DurationStr, u"00:00:02.004"_s);
}

void TestMediaInfoRules::streamSizeString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sizeStr");
    QTest::addColumn<int>("percent");
    // Binary unit names become short ones in any case, so "mib" gives "MB". A missing or
    // non-numeric share in brackets leaves the preset 7. An empty text empties the size text but
    // keeps the percentage.
    QTest::newRow("GiB with share") << u"3.42 GiB (97%)"_s << u"3.42 GB"_s << 97;
    QTest::newRow("KiB without share") << u"512 KiB"_s << u"512 KB"_s << 7;
    QTest::newRow("MiB any case") << u"1.5 mib (12%)"_s << u"1.5 MB"_s << 12;
    QTest::newRow("bad share") << u"10 MiB (n/a)"_s << u"10 MB"_s << 7;
    QTest::newRow("empty") << QString() << QString() << 7;
}

void TestMediaInfoRules::streamSizeString()
{
    QFETCH(QString, text);
    // These presets show which outputs the call writes and which it leaves alone.
    QString sizeStr = u"old"_s;
    quint8 percent = 7;
    ApplyStreamSizeString(text, sizeStr, percent);
    QTEST(sizeStr, "sizeStr");
    QTEST(int(percent), "percent");
}

void TestMediaInfoRules::emptyTextOverwritesNumbersDoNot()
{
    // A record filled by FFmpeg: MediaInfo's empty texts replace its texts, its missing numbers do not.
    TVideoFileInfo vfi;
    vfi.VideoStreams[0].Codec = u"h264 (High)"_s;
    vfi.VideoStreams[0].Width = 640;
    vfi.VideoStreams[0].FPS = 25;
    // A negative bitrate is preset so the test can check that it comes back as 0.
    vfi.VideoStreams[0].Bitrate = -3;
    // The temporary from oneOfEach lives until the end of this full expression, so the getter's
    // pointer stays valid for the whole call. It claims the three streams but supplies no values
    // for them.
    FillFromMediaInfo(oneOfEach().getter(), vfi);
    QVERIFY(vfi.VideoStreams[0].Codec.isEmpty());
    QCOMPARE(vfi.VideoStreams[0].Width, quint16(640));
    QCOMPARE(vfi.VideoStreams[0].FPS, 25.0);
    QCOMPARE(vfi.VideoStreams[0].Bitrate, 0); // never negative after analysis
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, so the tests need no GUI.
QTEST_GUILESS_MAIN(TestMediaInfoRules)
#include "tst_mediainfo_rules.moc"
