/*
 * Unit tests for the conversion-settings layer: the bitrate and choice lists, default values and
 * per-group resets, the normalizing of stored values, the resolution and video-tag text files,
 * size parsing, label formatting and audio-track listing. Each slot builds settings from
 * DefaultConversionSettings or from a SettingsCase spec string of key=value pairs. It then calls
 * one function and compares the result with literal expectations. File readers are fed real files
 * written under a QTemporaryDir, so they meet CRLF, blank and comment lines as on disk. labelTexts
 * changes the process-wide default QLocale, so the slots after it rely on it setting the previous
 * locale back.
 */
#include "settings_fixture.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {
// Writes content to name inside dir and returns the full path, or an empty string when the file
// cannot be opened for writing; the result of the write itself is not checked. QFile closes when
// it leaves scope, so the data is flushed before any caller opens the returned path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    return path;
}
} // namespace

class TestConversionSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bitrateLadders();
    void listsStartWithTheAutoWord();
    void defaultsAndGroupResets();
    void retranslateAutoWords();
    void valuesTheControlsCannotShow();
    void resolutionPresetsFile();
    void resolutionItemKind_data();
    void resolutionItemKind();
    void videoTagsFile();
    void parseResolution_data();
    void parseResolution();
    void labelTexts();
    void audioTrackItems();

private:
    // Default-constructed strings shared by the slots that only need the built-in words.
    TAppStrings m_strings;
};

void TestConversionSettings::bitrateLadders()
{
    // false and true pick the AVI and MPEG ladders; the MPEG ladder is the whole AVI ladder plus
    // 68 - 54 = 14 higher entries, which the mid(0, 54) comparison proves.
    const QList<int> avi = VideoBitrateLadder(false);
    QCOMPARE(avi.size(), 54);
    const QList<int> mpg = VideoBitrateLadder(true);
    QCOMPARE(mpg.size(), 68);
    QCOMPARE(mpg.mid(0, 54), avi);
    // Pairs of (index, kbit/s) at the first and last index of each run the test pins down, e.g.
    // index 10 holds 600 and index 19 holds 1500.
    const QList<std::pair<int, int>> checkpoints{{0, 50},    {9, 500},   {10, 600},   {19, 1500},  {20, 1750},
                                                 {33, 5000}, {34, 5500}, {43, 10000}, {44, 11000}, {53, 20000}};
    for (const auto &[index, value] : checkpoints)
        QCOMPARE(avi.at(index), value);
    // The 14 MPEG-only entries start at 20500 on index 54 and end at 27000.
    QCOMPARE(mpg.at(54), 20500);
    QCOMPARE(mpg.last(), 27000);
}

void TestConversionSettings::listsStartWithTheAutoWord()
{
    TAppStrings strings;
    // A non-default auto word proves the lists take their first entry from strings rather than
    // from a fixed text.
    strings.Main.Auto = u"Automatisch"_s;
    // Each size counts the prepended auto word: 55 is the 54 AVI ladder entries plus one, 69 the
    // 68 MPEG ones plus one, and with no presets the resolution list holds only the auto word and
    // Custom.
    const QList<std::pair<QStringList, int>> lists{
        {AviVideoBitrateList(strings), 55},   {MpgVideoBitrateList(strings), 69}, {VideoFpsList(strings), 16},
        {VideoAspectList(strings), 11},       {VideoThreadsList(strings), 25},    {AudioBitrateList(strings), 23},
        {AudioSamplingList(strings), 7},      {AudioChannelsList(strings), 4},    {InterlacingList(strings), 3},
        {AudioCodecList(strings), 11},        {ResolutionList(strings, {}), 2},   {Mp4QualityList(mvcAv1, strings), 65},
        {Mp4PresetList(mvcH264, strings), 10}};
    for (const auto &[list, size] : lists) {
        QCOMPARE(list.size(), size);
        QCOMPARE(list.first(), u"Automatisch"_s);
    }
    // The AVI codec list has no auto entry; its 10 codecs end with the copy choice at index 9.
    QCOMPARE(AviVideoCodecList(strings).size(), 10);
    QCOMPARE(AviVideoCodecList(strings).at(9), strings.Main.cbAviVideoCodec_Copy);
    QCOMPARE(VideoFpsList(strings).at(11), u"29.97"_s);
    // The rotation list has no auto entry either: 23 values from 15 to 345, the count of the
    // multiples of 15 in that range.
    QCOMPARE(RotateList().size(), 23);
    QCOMPARE(RotateList().first(), u"15"_s);
    QCOMPARE(RotateList().last(), u"345"_s);
    QCOMPARE(MpgVideoList(strings).at(2), strings.Main.Custom);
    // Format 1 yields a fixed description of its DVD parameters, while format 2, the Custom entry,
    // yields the user-settings text instead.
    QCOMPARE(MpgInfoText(1, strings), u"MPEG-2 / 720 x 480 / 29.970 fps / AC3"_s);
    QCOMPARE(MpgInfoText(2, strings), strings.Main.MpgUserSettings);
}

void TestConversionSettings::defaultsAndGroupResets()
{
    TAppStrings strings;
    strings.Main.Auto = u"Automatisch"_s;
    // The second argument picks the AVI codec; an out-of-range value such as 42 falls back to
    // Xvid, as the last check of this block expects.
    const TConversionSettings def = DefaultConversionSettings(strings, vcH264);
    QCOMPARE(def.OutputFormat, TOutputFormat::ofAvi);
    QCOMPARE(def.Avi.VideoCodec, int(vcH264));
    QCOMPARE(def.Avi.VideoBitrate, u"Automatisch"_s);
    QCOMPARE(def.Avi.EncoderThreads, u"Automatisch"_s);
    QCOMPARE(def.Mpg.VideoFormat, int(mvCustom)); // not a DVD preset
    QCOMPARE(def.Mpg.VideoFPS, u"Automatisch"_s);
    QCOMPARE(def.Audio.AudioSampling, u"Automatisch"_s);
    QCOMPARE(def.Audio.Volume, 100);
    QCOMPARE(def.Advanced.ResWidth, 854);
    QCOMPARE(def.Advanced.ResHeight, 480);
    QCOMPARE(def.Advanced.VideoTag, u"XVID"_s);
    QCOMPARE(def.Advanced.RotateValue, u"180"_s);
    // Track-bar values are shown in tenths (see labelTexts), so these texts stand for a stored
    // brightness of 0 and a saturation of 10.
    QCOMPARE(TrackBarValueText(def.Advanced.BrightnessValue), u"0"_s);
    QCOMPARE(TrackBarValueText(def.Advanced.SaturationValue), u"1"_s);
    QCOMPARE(DefaultConversionSettings(strings, 42).Avi.VideoCodec, int(vcXvid));

    // Every group reset restores its own group and leaves the others alone.
    SettingsCase changed(u"page=mpg;vcodec=7;vbitrate=5;pass2=1;mformat=0;mbitrate=9;acodec=3;volume=7;"
                         "res=4;crop=1,2,3,4;bright=5;sat=3;rotate=30;memo=a|b;tag=DIVX;forcetag=1"_s);
    // Every group differs from the defaults here and the output format is MPG, so each reset below
    // can be checked to touch only its own group.
    TConversionSettings s = changed.settings;
    // After the AVI reset the MPG group must still hold the changed values, proving the reset is
    // confined to s.Avi.
    SetDefaultVideoSettings_Avi(s.Avi, strings, vcH264);
    QCOMPARE(s.Avi, def.Avi);
    QCOMPARE(s.Mpg, changed.settings.Mpg);
    SetDefaultVideoSettings_Mpg(s.Mpg, strings);
    QCOMPARE(s.Mpg, def.Mpg);
    SetDefaultAudioSettings(s.Audio, strings);
    QCOMPARE(s.Audio, def.Audio);
    QCOMPARE(s.Advanced, changed.settings.Advanced);
    SetDefaultAdvancedSettings(s.Advanced);
    QCOMPARE(s.Advanced, def.Advanced);
    // The advanced reset also empties the memo lines that memo=a|b filled.
    QVERIFY(s.Advanced.AdditionalParams.isEmpty());
    // Group resets never touch the output format; only SetDefaultParams brings back ofAvi, which
    // makes the whole object equal to def.
    QCOMPARE(s.OutputFormat, TOutputFormat::ofMpg);
    SetDefaultParams(s, strings, vcH264);
    QCOMPARE(s, def);
}

void TestConversionSettings::retranslateAutoWords()
{
    TAppStrings strings;
    // Built with the default strings, whose auto word is "Auto", as the empty-presets resolution
    // list in resolutionPresetsFile shows.
    TConversionSettings s = DefaultConversionSettings(strings);
    s.Avi.VideoBitrate = u"2000"_s;
    // Padding and a different letter case still count as the old auto word and are replaced.
    s.Audio.AudioSampling = u" auto "_s;
    RetranslateAutoWords(s, strings.Main.Auto, u"Automatisch"_s);
    // A typed number is not an auto word and stays as typed.
    QCOMPARE(s.Avi.VideoBitrate, u"2000"_s);
    QCOMPARE(s.Avi.VideoFPS, u"Automatisch"_s);
    QCOMPARE(s.Mpg.VideoBitrate, u"Automatisch"_s);
    QCOMPARE(s.Audio.AudioSampling, u"Automatisch"_s);
    QCOMPARE(s.Mp4.Quality, u"Automatisch"_s);
    QCOMPARE(s.Mp4.Preset, u"Automatisch"_s);
}

// Each value becomes what its control shows, and the lists' sizes are the lists of this unit.
void TestConversionSettings::valuesTheControlsCannotShow()
{
    const TConversionSettings defaults = DefaultConversionSettings(m_strings);
    TConversionSettings s = defaults;
    // Each value below is one past its list or outside its control's range; 10 is the size of the
    // 10-entry AVI codec list.
    s.Avi.VideoCodec = 10;
    // A list's size is the first index that list cannot show.
    s.Mpg.VideoFormat = int(MpgVideoList(m_strings).size());
    s.Mpg.MPEGVersion = -1;
    s.Audio.AudioCodec = int(AudioCodecList(m_strings).size());
    s.Audio.AudioChannels = int(AudioChannelsList(m_strings).size());
    s.Audio.Volume = 0;
    s.Advanced.ResWidth = 1;
    s.Advanced.CropRight = 5001;
    s.Advanced.Interlacing = int(InterlacingList(m_strings).size());
    s.Advanced.ConvertColorsValue = -3;
    s.Advanced.BrightnessValue = 21;
    s.Advanced.SaturationValue = 31;
    // The codec argument is what replaces an AVI codec index the list cannot show.
    NormalizeConversionSettings(s, vcH264);
    TConversionSettings expected = defaults;
    expected.Avi.VideoCodec = vcH264;
    // Volume, width and crop are clamped to their nearest limit (0 becomes 1, 1 becomes 2, 5001
    // becomes 5000), whereas unshowable list choices and slider values go back to their defaults.
    expected.Audio.Volume = 1;
    expected.Advanced.ResWidth = 2;
    expected.Advanced.CropRight = 5000;
    QCOMPARE(s, expected);
    QCOMPARE(AviVideoCodecList(m_strings).size(), qsizetype(AviVideoCodecCount));

    // Volume is clamped at the top as well: 301 becomes 300.
    s.Audio.Volume = 301;
    NormalizeConversionSettings(s);
    QCOMPARE(s.Audio.Volume, 300);
    // Values the controls can show stay as they are.
    TConversionSettings edge = defaults;
    edge.Mpg.VideoFormat = mvNtscDvd;
    edge.Mpg.MPEGVersion = 1;
    // Index 3 is the last entry of the 4-entry channel list, and -20 is the lowest brightness
    // kept.
    edge.Audio.AudioChannels = 3;
    edge.Advanced.BrightnessValue = -20;
    edge.Advanced.SaturationValue = 1;
    TConversionSettings kept = edge;
    NormalizeConversionSettings(kept);
    QCOMPARE(kept, edge);

    // The resolution list is Auto, Custom and the presets.
    TAdvancedSettings adv;
    // Tuples are (index, preset count, expected). With 15 presets the list holds 2 + 15 = 17
    // entries, so 16 is the last valid index and 17 resets to 0, the auto entry; with no presets
    // index 2 is already past the end.
    const std::tuple<int, int, int> cases[] = {{16, 15, 16}, {17, 15, 0}, {2, 0, 0}, {-1, 15, 0}};
    for (const auto &[index, presets, result] : cases) {
        adv.Resolution = index;
        NormalizeResolutionChoice(adv, presets);
        QCOMPARE(adv.Resolution, result);
    }
}

void TestConversionSettings::resolutionPresetsFile()
{
    QTemporaryDir dir;
    // A missing file falls back to the 15 built-in presets, whereas the empty file below yields no
    // presets at all.
    QCOMPARE(ReadResolutionPresets(dir.filePath(u"none.txt"_s)), BuiltInResolutionPresets());
    QCOMPARE(BuiltInResolutionPresets().size(), 15);

    const QString empty = writeFile(dir, u"empty.txt"_s, {});
    const TAppStrings strings;
    QCOMPARE(ResolutionList(strings, ReadResolutionPresets(empty)), (QStringList{u"Auto"_s, u"Custom"_s}));

    // Lines starting with // and blank or whitespace-only lines are dropped, CRLF and LF both end
    // a line, trailing blanks are cut but leading ones kept, and the bytes are read as UTF-8, as
    // the middle dot shows.
    const QString file = writeFile(dir, u"res.txt"_s,
                                   "// my sizes\r\n\r\n  720 x 576 - PAL   \r\n50% - half\n   \n//640 x 480\n"
                                   "1024 x 576 - 16:9 \xC2\xB7 wide\n");
    QCOMPARE(ReadResolutionPresets(file),
             (QStringList{u"  720 x 576 - PAL"_s, u"50% - half"_s, u"1024 x 576 - 16:9 · wide"_s}));
}

void TestConversionSettings::resolutionItemKind_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind");
    // The percent entry also contains 16:9, so percent takes precedence over wide; "16:9" and
    // "16/9" count as wide and "4:3" as standard, yet the slash form of 4:3 and an entry with no
    // ratio are expected plain.
    QTest::newRow("percent") << u"50% - half of 16:9"_s << int(TResolutionItemKind::rkPercent);
    QTest::newRow("wide") << u"1280 x 720 - 16:9"_s << int(TResolutionItemKind::rkWide);
    QTest::newRow("wide slash") << u"1024 x 576 - 16/9"_s << int(TResolutionItemKind::rkWide);
    QTest::newRow("standard") << u"1024 x 768 - 4:3"_s << int(TResolutionItemKind::rkStandard);
    QTest::newRow("holds 64") << u"640 x 480 - 4/3"_s << int(TResolutionItemKind::rkPlain);
    QTest::newRow("plain") << u"1280 x 720 - HD720"_s << int(TResolutionItemKind::rkPlain);
}

void TestConversionSettings::resolutionItemKind()
{
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QCOMPARE(int(ResolutionItemKind(entry)), kind);
}

void TestConversionSettings::videoTagsFile()
{
    QTemporaryDir dir;
    // A missing file gives the 11 built-in tags.
    QCOMPARE(ReadVideoTags(dir.filePath(u"none.txt"_s)), BuiltInVideoTags());
    QCOMPARE(BuiltInVideoTags().size(), 11);
    // Only the first word of each line is kept, after any leading blanks, and a tab ends it too;
    // the repeated XVID appears once, and // lines, including "//AB", as well as blank lines are
    // skipped.
    const QString file = writeFile(dir, u"tags.txt"_s,
                                   "XVID\n"
                                   "XVID Xvid MPEG-4\n"
                                   "  DX50   DivX 5\r\n"
                                   "\n"
                                   "// comment line\n"
                                   "//AB commented tag\n"
                                   "H264\tH.264 with a tab\n");
    QCOMPARE(ReadVideoTags(file), (QStringList{u"XVID"_s, u"DX50"_s, u"H264"_s}));
}

void TestConversionSettings::parseResolution_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("srcW");
    QTest::addColumn<int>("srcH");
    QTest::addColumn<QSize>("expected");
    // Presets read "W x H" with an optional label after a dash, and the x may be upper case. Every
    // expected size is a multiple of 8: 852 / 8 = 106.5 rounds to the even 106, giving 848, and
    // 350 / 8 = 43.75 rounds to 44, giving 352.
    QTest::newRow("preset") << u"1280 x 720 - HD720"_s << 0 << 0 << QSize(1280, 720);
    QTest::newRow("snapped half to even") << u"852 x 480 - HD480"_s << 0 << 0 << QSize(848, 480);
    QTest::newRow("snapped up") << u"640 X 350 - EGA"_s << 0 << 0 << QSize(640, 352);
    QTest::newRow("small values") << u"20x4"_s << 0 << 0 << QSize(16, 0);
    // A percentage scales the source size; with a 0x0 source the result stays 0x0.
    QTest::newRow("half of 720p") << u"50%"_s << 1280 << 720 << QSize(640, 360);
    QTest::newRow("half of 854x480") << u"50 % - half"_s << 854 << 480 << QSize(432, 240);
    QTest::newRow("percent without source") << u"50%"_s << 0 << 0 << QSize(0, 0);
    QTest::newRow("unreadable") << u"big"_s << 1920 << 1080 << QSize(0, 0);
    // A side that cannot be read becomes 0 while the other side is kept.
    QTest::newRow("one side unreadable") << u"640 x tall"_s << 0 << 0 << QSize(640, 0);
    QTest::newRow("empty") << QString() << 0 << 0 << QSize(0, 0);
}

void TestConversionSettings::parseResolution()
{
    QFETCH(QString, entry);
    QFETCH(int, srcW);
    QFETCH(int, srcH);
    QFETCH(QSize, expected);
    QCOMPARE(ParseResolution(entry, srcW, srcH), expected);
    TVideoFileInfo info;
    // The overload that reads the size from the first video stream must agree with the explicit
    // one; the quint16 casts fit because every size here is below 65536.
    info.VideoStreams[0].Width = quint16(srcW);
    info.VideoStreams[0].Height = quint16(srcH);
    QCOMPARE(ParseResolution(entry, info), expected);
}

void TestConversionSettings::labelTexts()
{
    // Volume is stored in hundredths and shown with two decimals: 150 gives 1.50, and the label
    // appends an x.
    const QList<std::pair<int, QString>> volumes{{100, u"1.00"_s}, {150, u"1.50"_s}, {5, u"0.05"_s}, {300, u"3.00"_s}};
    // Track-bar values are tenths with trailing zeros dropped: -15 gives -1.5, 10 gives 1, -20
    // gives -2.
    const QList<std::pair<int, QString>> values{
        {0, u"0"_s}, {10, u"1"_s}, {-15, u"-1.5"_s}, {5, u"0.5"_s}, {-20, u"-2"_s}};
    for (const auto &[v, text] : volumes) {
        QCOMPARE(FormatVolume(v), text);
        QCOMPARE(VolumeLabelText(v), text + u'x');
    }
    for (const auto &[v, text] : values)
        QCOMPARE(TrackBarValueText(v), text);

    // Labels follow the user's locale; what goes to FFmpeg never does.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(TrackBarValueText(-15), u"-1,5"_s);
    QCOMPARE(TrackBarValueText(10), u"1"_s);
    // FormatVolume keeps the point under German rules because its text is what the audio builder
    // writes into -af volume=2.50.
    QCOMPARE(FormatVolume(250), u"2.50"_s);
    // The default locale is process-wide; restoring it keeps the slots that follow on the previous
    // locale.
    QLocale::setDefault(previous);
}

void TestConversionSettings::audioTrackItems()
{
    // Each track is channels/sampling/bitrate/stream index, and + separates the tracks.
    SettingsCase c(u"audio=2/48000/192/1+6/48000/0/2+1/22050/64/3"_s);
    c.info.AudioStreams[0].Codec = u"AAC LC"_s;
    c.info.AudioStreams[0].Language = u"English"_s;
    c.info.AudioStreams[1].Codec = u"AC-3"_s;
    c.info.AudioStreams[2].Codec = u"MPEG Audio (MP3)"_s;
    c.info.AudioStreams[2].Language = u"de"_s;
    // Item 0 is the auto entry, then one item per track with number, codec, bitrate, channels and
    // language; a bitrate of 0 is left out, an empty language shows "(undefined)", and the MPEG
    // audio name is shortened to MP3.
    const QStringList items = AudioTrackItems(c.info, c.strings);
    QCOMPARE(items,
             (QStringList{u"Auto (first audio track)"_s, u"1: AAC LC - 192 kbit/s - Channels: 2 - Language: English"_s,
                          u"2: AC-3 - Channels: 6 - Language: (undefined)"_s,
                          u"3: MP3 - 64 kbit/s - Channels: 1 - Language: de"_s}));
    // A file with no audio streams lists only the auto entry.
    QCOMPARE(AudioTrackItems(TVideoFileInfo{}, c.strings).size(), 1);
    // A saved choice is kept only while it is below the item count; otherwise, and for -1, it
    // falls back to 0, the auto entry.
    QCOMPARE(ReselectAudioTrack(2, items.size()), 2);
    QCOMPARE(ReselectAudioTrack(2, 1), 0);
    QCOMPARE(ReselectAudioTrack(-1, 4), 0);
}

QTEST_GUILESS_MAIN(TestConversionSettings)
#include "tst_conversion_settings.moc"
