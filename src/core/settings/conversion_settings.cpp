/*
 * Builds, checks and describes the conversion settings. The reset functions put each page back to
 * its defaults and write the localized "Auto" word into the free-text fields.
 * NormalizeConversionSettings pulls loaded indexes and numbers back into the ranges their lists
 * allow, and the name, extension and compatibility helpers map output formats, MP4 containers and
 * codecs to text. The list builders produce the items the option boxes show, mostly with "Auto" at
 * index 0. Resolution presets and video tags come from plain-text files when those can be read,
 * otherwise from built-in lists. Resolution indexes 0 and 1 are Auto and Custom and presets start
 * at 2, an offset that ResolutionList, ResolutionEntry and NormalizeResolutionChoice share.
 */
#include "core/settings/conversion_settings.h"

#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/support/numbers.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Puts the localized Auto word first, so that a list's index 0 means Auto and every given item
// moves up by one.
QStringList withAuto(const TAppStrings &strings, const QStringList &items)
{
    QStringList list{strings.Main.Auto};
    list += items;
    return list;
}

QStringList numbers(const QList<int> &values)
{
    QStringList list;
    list.reserve(values.size());
    for (const int v : values)
        list << QString::number(v);
    return list;
}

// The lines of a plain-text data file; nullopt when it does not exist or cannot be read.
std::optional<QStringList> readLines(const QString &path)
{
    // An empty path or an unreadable file gives nullopt, which makes callers use their built-in
    // lists. A readable but empty file gives an empty list, which callers keep as it is.
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    // UTF-8 is set explicitly, so the data files are read the same way whatever the system locale
    // is.
    in.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    QString line;
    while (in.readLineInto(&line))
        lines << line;
    return lines;
}

// Odd values go up by one, for example 241 becomes 242; even values stay.
int evenUp(int v)
{
    return (v % 2 != 0) ? v + 1 : v;
}

// Multiples of 8 stay as they are, and other values go to a nearby multiple of 8 through
// RoundHalfEven. For example, 242 becomes 8 × round(30.25) = 240, and 246 becomes 8 × round(30.75)
// = 248.
int snapTo8(int v)
{
    if (v % 8 == 0)
        return v;
    return int(8 * RoundHalfEven(v / 8.0));
}

} // namespace

// ---- defaults and resets ----------------------------------------------------------------------

void SetDefaultVideoSettings_Avi(TAviSettings &avi, const TAppStrings &strings, int defaultVideoCodec)
{
    avi = TAviSettings{};
    // An index outside the AVI codec list falls back to Xvid.
    avi.VideoCodec = (defaultVideoCodec >= 0 && defaultVideoCodec < AviVideoCodecCount) ? defaultVideoCodec : vcXvid;
    avi.VideoBitrate = strings.Main.Auto;
    avi.VideoFPS = strings.Main.Auto;
    avi.VideoAspect = strings.Main.Auto;
    avi.EncoderThreads = strings.Main.Auto;
}

void SetDefaultVideoSettings_Mpg(TMpgSettings &mpg, const TAppStrings &strings)
{
    mpg = TMpgSettings{};
    mpg.VideoBitrate = strings.Main.Auto;
    mpg.VideoFPS = strings.Main.Auto;
}

void SetDefaultVideoSettings_Mp4(TMp4Settings &mp4, const TAppStrings &strings)
{
    mp4 = TMp4Settings{};
    mp4.Quality = strings.Main.Auto;
    mp4.VideoBitrate = strings.Main.Auto;
    mp4.VideoFPS = strings.Main.Auto;
    mp4.VideoAspect = strings.Main.Auto;
    mp4.Preset = strings.Main.Auto;
}

// Matching ignores case and surrounding blanks. Any other text, including an empty one, is taken
// as a list of languages.
TTrackMode TrackMode(const QString &value)
{
    const QString v = value.trimmed();
    if (v.compare("CHOSEN"_L1, Qt::CaseInsensitive) == 0)
        return TTrackMode::tmChosen;
    if (v.compare("ALL"_L1, Qt::CaseInsensitive) == 0)
        return TTrackMode::tmAll;
    if (v.compare("NONE"_L1, Qt::CaseInsensitive) == 0)
        return TTrackMode::tmNone;
    return TTrackMode::tmLanguages;
}

QStringList TrackLanguages(const QString &value)
{
    // Commas, semicolons and any whitespace all separate codes. Codes are lowercased and a repeat
    // is dropped, so "EN, de;en" gives ["en", "de"].
    static const QRegularExpression separators(u"[,;\\s]+"_s);
    QStringList codes;
    const QStringList parts = value.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString code = part.toLower();
        if (!codes.contains(code))
            codes << code;
    }
    return codes;
}

bool ValidTrackLanguages(const QString &value)
{
    // Codes are checked after TrackLanguages has lowercased them, so "ENG" passes while "eng1",
    // "e" or an empty value fail.
    static const QRegularExpression code(u"^[a-z]{2,3}$"_s);
    const QStringList codes = TrackLanguages(value);
    return !codes.isEmpty() &&
           std::all_of(codes.cbegin(), codes.cend(), [](const QString &c) { return code.match(c).hasMatch(); });
}

QStringList Mp4AudioTracksList(const TAppStrings &strings)
{
    return {strings.Main.cbMp4AudioTracks_Chosen, strings.Main.cbMp4AudioTracks_All,
            strings.Main.cbMp4Tracks_Languages};
}

QStringList Mp4SubtitleTracksList(const TAppStrings &strings)
{
    return {strings.Main.cbMp4SubtitleTracks_All, strings.Main.cbMp4SubtitleTracks_None,
            strings.Main.cbMp4Tracks_Languages};
}

// The indexes follow Mp4AudioTracksList's order: Chosen 0, All 1, Languages 2.
int Mp4AudioTracksIndex(const QString &value)
{
    switch (TrackMode(value)) {
    case TTrackMode::tmAll:
        return 1;
    case TTrackMode::tmLanguages:
        return 2;
    default:
        return 0; // "NONE" is no audio choice: "Do not copy audio stream" is
    }
}

// The indexes follow Mp4SubtitleTracksList's order: All 0, None 1, Languages 2. "CHOSEN" has no
// subtitle entry and lands on All.
int Mp4SubtitleTracksIndex(const QString &value)
{
    switch (TrackMode(value)) {
    case TTrackMode::tmNone:
        return 1;
    case TTrackMode::tmLanguages:
        return 2;
    default:
        return 0;
    }
}

void SetDefaultAudioSettings(TAudioSettings &audio, const TAppStrings &strings)
{
    audio = TAudioSettings{};
    audio.AudioBitrate = strings.Main.Auto;
    audio.AudioSampling = strings.Main.Auto;
}

void SetDefaultAdvancedSettings(TAdvancedSettings &adv)
{
    adv = TAdvancedSettings{};
}

void SetDefaultParams(TConversionSettings &s, const TAppStrings &strings, int defaultVideoCodec)
{
    SetDefaultVideoSettings_Avi(s.Avi, strings, defaultVideoCodec);
    SetDefaultVideoSettings_Mpg(s.Mpg, strings);
    SetDefaultVideoSettings_Mp4(s.Mp4, strings);
    SetDefaultAudioSettings(s.Audio, strings);
    SetDefaultAdvancedSettings(s.Advanced);
    // A full reset always returns to AVI output.
    s.OutputFormat = TOutputFormat::ofAvi;
}

TConversionSettings DefaultConversionSettings(const TAppStrings &strings, int defaultVideoCodec)
{
    TConversionSettings s;
    SetDefaultParams(s, strings, defaultVideoCodec);
    return s;
}

void NormalizeConversionSettings(TConversionSettings &s, int defaultVideoCodec)
{
    // Any index outside its list, negative or too large, is replaced by the fallback, so that a
    // damaged settings file cannot select a missing item. The AVI fallback, defaultVideoCodec, is
    // not checked here.
    const auto listed = [](int &index, int count, int fallback) {
        if (index < 0 || index >= count)
            index = fallback;
    };
    listed(s.Avi.VideoCodec, AviVideoCodecCount, defaultVideoCodec);
    listed(s.Mpg.VideoFormat, 3, mvCustom);
    listed(s.Mpg.MPEGVersion, 2, 0);
    listed(s.Audio.AudioCodec, AudioCodecCount, acAuto);
    listed(s.Audio.AudioChannels, 4, 0);
    // Volume is a percentage: 100 is unchanged and 300 shows as "3.00x" through VolumeLabelText.
    s.Audio.Volume = std::clamp(s.Audio.Volume, 1, 300);
    TAdvancedSettings &a = s.Advanced;
    if (a.Resolution < 0)
        a.Resolution = 0; // the list's end depends on the presets: NormalizeResolutionChoice
    a.ResWidth = std::clamp(a.ResWidth, 2, 30000);
    a.ResHeight = std::clamp(a.ResHeight, 2, 30000);
    for (int *crop : {&a.CropTop, &a.CropBottom, &a.CropLeft, &a.CropRight})
        *crop = std::clamp(*crop, 0, 5000);
    listed(a.Interlacing, 3, 0);
    listed(a.ConvertColorsValue, 2, 0);
    // Brightness and saturation outside their ranges return to their neutral defaults (0 and 10)
    // instead of being clamped to the nearest bound.
    if (a.BrightnessValue < -20 || a.BrightnessValue > 20)
        a.BrightnessValue = 0;
    if (a.SaturationValue < 1 || a.SaturationValue > 30)
        a.SaturationValue = 10;
}

void NormalizeResolutionChoice(TAdvancedSettings &adv, int presetCount)
{
    // The valid indexes run from 0 to presetCount + 1 (Auto, Custom, then the presets). With 15
    // presets, index 17 is reset to Auto, and a negative count counts as no presets.
    if (adv.Resolution < 0 || adv.Resolution >= 2 + std::max(presetCount, 0))
        adv.Resolution = 0;
}

bool IsAutoText(const QString &text, const TAppStrings &strings)
{
    return IsAutoText(text, strings.Main.Auto);
}

void RetranslateAutoWords(TConversionSettings &s, const QString &oldAuto, const QString &newAuto)
{
    // Only fields that still hold the old Auto word change, so numbers the user typed survive a
    // change of interface language.
    for (QString *field : {&s.Avi.VideoBitrate, &s.Avi.VideoFPS, &s.Avi.VideoAspect, &s.Avi.EncoderThreads,
                           &s.Mpg.VideoBitrate, &s.Mpg.VideoFPS, &s.Mp4.Quality, &s.Mp4.VideoBitrate, &s.Mp4.VideoFPS,
                           &s.Mp4.VideoAspect, &s.Mp4.Preset, &s.Audio.AudioBitrate, &s.Audio.AudioSampling}) {
        if (IsAutoText(*field, oldAuto))
            *field = newAuto;
    }
}

// ---- output format --------------------------------------------------------------------------------

namespace {
// Both tables are indexed by the container constants in the order MP4, MKV, WEBM. The names are
// compared without case, so the "WebM" shown by Mp4ContainerList also matches.
const char16_t *const kContainerNames[Mp4ContainerCount] = {u"MP4", u"MKV", u"WEBM"};
const char16_t *const kContainerExtensions[Mp4ContainerCount] = {u".mp4", u".mkv", u".webm"};

int containerOf(const TConversionSettings &s)
{
    // An out-of-range container reads as MP4, so the two tables are never indexed outside their
    // bounds.
    return (s.Mp4.Container >= 0 && s.Mp4.Container < Mp4ContainerCount) ? s.Mp4.Container : mcMp4;
}
} // namespace

QString OutputFormatName(const TConversionSettings &s)
{
    switch (s.OutputFormat) {
    case TOutputFormat::ofMpg:
        return u"MPG"_s;
    case TOutputFormat::ofMp4:
        return QString::fromUtf16(kContainerNames[containerOf(s)]);
    default:
        return u"AVI"_s;
    }
}

void SetOutputFormatByName(TConversionSettings &s, const QString &name)
{
    // "MPG" and the container names are matched without case. A container name sets both the MP4
    // format and the container, for example "mkv" gives ofMp4 with the MKV index, and any other
    // text, empty included, gives AVI.
    const QString n = name.trimmed();
    if (n.compare(u"MPG"_s, Qt::CaseInsensitive) == 0) {
        s.OutputFormat = TOutputFormat::ofMpg;
        return;
    }
    for (int c = 0; c < Mp4ContainerCount; ++c) {
        if (n.compare(QString::fromUtf16(kContainerNames[c]), Qt::CaseInsensitive) == 0) {
            s.OutputFormat = TOutputFormat::ofMp4;
            s.Mp4.Container = c;
            return;
        }
    }
    s.OutputFormat = TOutputFormat::ofAvi;
}

QString OutputFileExtension(const TConversionSettings &s)
{
    switch (s.OutputFormat) {
    case TOutputFormat::ofMpg:
        return u".mpg"_s;
    case TOutputFormat::ofMp4:
        return QString::fromUtf16(kContainerExtensions[containerOf(s)]);
    default:
        return u".avi"_s;
    }
}

bool OutputDropsVideo(const TConversionSettings &s)
{
    switch (s.OutputFormat) {
    case TOutputFormat::ofMpg:
        return s.Mpg.DoNotCopyVideo;
    case TOutputFormat::ofMp4:
        return s.Mp4.DoNotCopyVideo;
    default:
        return s.Avi.DoNotCopyVideo;
    }
}

// ---- the MP4 page's codecs ---------------------------------------------------------------------------

namespace {
// One row for each MP4 video codec, in the order of the codec indexes. MaxQuality bounds
// Mp4QualityList, and the copy row's 0 leaves that list with only Auto and "0".
struct TMp4CodecRow {
    const char16_t *Encoder;
    const char16_t *IniName;
    int DefaultQuality;
    int MaxQuality;
};
// The usual defaults of each encoder: x264 23, x265 28, SVT-AV1 35, VP9 31.
const TMp4CodecRow kMp4Codecs[Mp4VideoCodecCount] = {
    {u"libx264", u"H.264", 23, 51},  {u"libx265", u"H.265", 28, 51}, {u"libsvtav1", u"AV1", 35, 63},
    {u"libvpx-vp9", u"VP9", 31, 63}, {u"copy", u"COPY", 0, 0},
};

bool validMp4Codec(int codecIndex)
{
    return codecIndex >= 0 && codecIndex < Mp4VideoCodecCount;
}
} // namespace

QString Mp4VideoEncoderName(int codecIndex)
{
    // An invalid index gives an empty encoder name, while Mp4VideoCodecIniName below falls back to
    // H.264, so a saved settings file always gets a name that can be read back.
    return validMp4Codec(codecIndex) ? QString::fromUtf16(kMp4Codecs[codecIndex].Encoder) : QString();
}

QString Mp4VideoCodecIniName(int codecIndex)
{
    return QString::fromUtf16(kMp4Codecs[validMp4Codec(codecIndex) ? codecIndex : mvcH264].IniName);
}

int Mp4VideoCodecIndexByName(const QString &name, int def)
{
    // Uppercasing and removing dots, dashes and blanks lets several spellings match. For example,
    // "libvpx-vp9" becomes "LIBVPXVP9", "H.265" becomes "H265" and "svt-av1" becomes "SVTAV1";
    // anything not in the table returns def.
    QString n = name.trimmed().toUpper();
    n.remove(u'.');
    n.remove(u'-');
    n.remove(u' ');
    static const QList<QPair<QString, int>> accepted{
        {u"H264"_s, mvcH264}, {u"X264"_s, mvcH264},     {u"AVC"_s, mvcH264}, {u"H265"_s, mvcH265},
        {u"X265"_s, mvcH265}, {u"HEVC"_s, mvcH265},     {u"AV1"_s, mvcAv1},  {u"SVTAV1"_s, mvcAv1},
        {u"VP9"_s, mvcVp9},   {u"LIBVPXVP9"_s, mvcVp9}, {u"COPY"_s, mvcCopy}};
    for (const auto &[text, index] : accepted) {
        if (n == text)
            return index;
    }
    return def;
}

int Mp4DefaultQuality(int codecIndex)
{
    return validMp4Codec(codecIndex) ? kMp4Codecs[codecIndex].DefaultQuality : 0;
}

int Mp4MaxQuality(int codecIndex)
{
    return validMp4Codec(codecIndex) ? kMp4Codecs[codecIndex].MaxQuality : 0;
}

QStringList Mp4Presets(int codecIndex)
{
    switch (codecIndex) {
    case mvcH264:
    case mvcH265:
        return {u"ultrafast"_s, u"superfast"_s, u"veryfast"_s, u"faster"_s,  u"fast"_s,
                u"medium"_s,    u"slow"_s,      u"slower"_s,   u"veryslow"_s};
    case mvcAv1: // SVT-AV1's presets, 0 the slowest
    {
        QStringList list;
        // The fourteen presets are "0" to "13", and Mp4DefaultPreset picks "8".
        for (int i = 0; i <= 13; ++i)
            list << QString::number(i);
        return list;
    }
    case mvcVp9: // -cpu-used with the "good" deadline, 0 the slowest
        return {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s};
    default:
        return {};
    }
}

QString Mp4DefaultPreset(int codecIndex)
{
    switch (codecIndex) {
    case mvcH264:
    case mvcH265:
        return u"medium"_s;
    case mvcAv1:
        return u"8"_s;
    case mvcVp9:
        return u"2"_s;
    default:
        return {};
    }
}

// WebM accepts only AV1, VP9 and copy, while the other containers take any valid codec index.
bool Mp4ContainerTakesVideo(int container, int codecIndex)
{
    if (container == mcWebm)
        return codecIndex == mvcAv1 || codecIndex == mvcVp9 || codecIndex == mvcCopy;
    return validMp4Codec(codecIndex);
}

bool ContainerTakesAudio(const TConversionSettings &s, int audioCodecIndex)
{
    // An index outside the audio codec list is never accepted. For AVI and MPG, every index below
    // acOpus is allowed.
    if (audioCodecIndex < 0 || audioCodecIndex >= AudioCodecCount)
        return false;
    if (s.OutputFormat != TOutputFormat::ofMp4)
        return audioCodecIndex < acOpus;
    switch (containerOf(s)) {
    case mcMp4:
        return audioCodecIndex == acAuto || audioCodecIndex == acAac || audioCodecIndex == acAc3 ||
               audioCodecIndex == acMp3 || audioCodecIndex == acOpus || audioCodecIndex == acFlac ||
               audioCodecIndex == acCopy;
    case mcWebm:
        return audioCodecIndex == acAuto || audioCodecIndex == acOpus || audioCodecIndex == acCopy;
    default:
        // Any other container, MKV among them, accepts every valid audio codec.
        return true;
    }
}

// This is the codec that Auto stands for on the MP4 page: Opus in WebM, AAC otherwise.
int Mp4AutoAudioCodec(int container)
{
    return container == mcWebm ? acOpus : acAac;
}

// ---- value lists --------------------------------------------------------------------------------

QStringList Mp4ContainerList()
{
    return {u"MP4"_s, u"MKV"_s, u"WebM"_s};
}

QStringList Mp4VideoCodecList(const TAppStrings &strings)
{
    return {u"H.264 / AVC (x264)"_s, u"H.265 / HEVC (x265)"_s, u"AV1 (SVT-AV1)"_s, u"VP9 (libvpx)"_s,
            strings.Main.cbAviVideoCodec_Copy};
}

QStringList Mp4RateControlList(const TAppStrings &strings)
{
    return {strings.Main.cbMp4RateControl_Quality, strings.Main.cbMp4RateControl_Bitrate};
}

QStringList Mp4QualityList(int codecIndex, const TAppStrings &strings)
{
    QList<int> values;
    for (int q = 0; q <= Mp4MaxQuality(codecIndex); ++q)
        values << q;
    return withAuto(strings, numbers(values));
}

QStringList Mp4PresetList(int codecIndex, const TAppStrings &strings)
{
    return withAuto(strings, Mp4Presets(codecIndex));
}

QList<int> VideoBitrateLadder(bool mpg)
{
    struct Run {
        int count;
        int step;
    };
    // Each run adds count steps of its size to a running total, giving 50–500 by 50, 600–1500 by
    // 100, 1750–5000 by 250, 5500–10000 by 500 and 11000–20000 by 1000, which is 54 values. MPG
    // adds 14 more steps of 500, up to 27000.
    QList<Run> runs{{10, 50}, {10, 100}, {14, 250}, {10, 500}, {10, 1000}};
    if (mpg)
        runs << Run{14, 500};
    QList<int> ladder;
    int total = 0;
    for (const Run &r : runs) {
        for (int i = 0; i < r.count; ++i) {
            total += r.step;
            ladder << total;
        }
    }
    return ladder;
}

QStringList AviVideoCodecList(const TAppStrings &strings)
{
    return {u"Xvid"_s,
            u"DivX 3 Low-Motion"_s,
            u"H.264 / MPEG-4 AVC"_s,
            u"MPEG4 - FFmpeg ISO MPEG-4"_s,
            u"MS MPEG-4 version 2"_s,
            u"WMV version 1 (WMP 7)"_s,
            u"WMV version 2 (WMP 8)"_s,
            u"Motion JPEG"_s,
            strings.Main.cbAviVideoCodec_HuffYUV,
            strings.Main.cbAviVideoCodec_Copy};
}

QStringList AviVideoBitrateList(const TAppStrings &strings)
{
    return withAuto(strings, numbers(VideoBitrateLadder(false)));
}

QStringList MpgVideoBitrateList(const TAppStrings &strings)
{
    return withAuto(strings, numbers(VideoBitrateLadder(true)));
}

QStringList VideoFpsList(const TAppStrings &strings)
{
    return withAuto(strings, {u"5"_s, u"8"_s, u"10"_s, u"12"_s, u"14.985"_s, u"15"_s, u"20"_s, u"23.976"_s, u"24"_s,
                              u"25"_s, u"29.97"_s, u"30"_s, u"50"_s, u"59.94"_s, u"60"_s});
}

QStringList VideoAspectList(const TAppStrings &strings)
{
    return withAuto(strings, {u"1:1"_s, u"5:4"_s, u"4:3"_s, u"1.43"_s, u"3:2"_s, u"16:10"_s, u"16:9"_s, u"1.85"_s,
                              u"2:1"_s, u"12:5"_s});
}

QStringList VideoThreadsList(const TAppStrings &strings)
{
    QList<int> v;
    // The choices are 1 to 24 threads, after Auto.
    for (int i = 1; i <= 24; ++i)
        v << i;
    return withAuto(strings, numbers(v));
}

QStringList MpgVideoList(const TAppStrings &strings)
{
    return {u"PAL - DVD"_s, u"NTSC - DVD"_s, strings.Main.Custom};
}

QStringList MpegVersionList()
{
    return {u"MPEG-1"_s, u"MPEG-2"_s};
}

QString MpgInfoText(int videoFormat, const TAppStrings &strings)
{
    // The cases follow MpgVideoList's order; any other index gives an empty text.
    switch (videoFormat) {
    case mvPalDvd:
        return u"MPEG-2 / 720 x 576 / 25 fps / AC3"_s;
    case mvNtscDvd:
        return u"MPEG-2 / 720 x 480 / 29.970 fps / AC3"_s;
    case mvCustom:
        return strings.Main.MpgUserSettings;
    default:
        return {};
    }
}

QStringList AudioCodecList(const TAppStrings &strings)
{
    return {strings.Main.Auto,
            u"MP3 - MPEG-1 Layer 3"_s,
            u"MP2 - MPEG-1 Layer 2"_s,
            u"AC-3 - ATSC A/52A"_s,
            u"AAC - Advanced Audio Coding"_s,
            u"WMA v1 - Windows Media Audio 1"_s,
            u"WMA v2 - Windows Media Audio 2"_s,
            u"PCM 16-bit (Little endian)"_s,
            strings.Main.cbAudioCodec_Copy,
            u"Opus"_s,
            u"FLAC - Free Lossless Audio Codec"_s};
}

QList<int> StandardAudioBitrates()
{
    return {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
}

QStringList AudioBitrateList(const TAppStrings &strings)
{
    return withAuto(strings, numbers(StandardAudioBitrates()));
}

QStringList AudioSamplingList(const TAppStrings &strings)
{
    return withAuto(strings, {u"16000"_s, u"22050"_s, u"24000"_s, u"32000"_s, u"44100"_s, u"48000"_s});
}

QStringList AudioChannelsList(const TAppStrings &strings)
{
    return withAuto(strings, {u"1 - Mono"_s, u"2 - Stereo"_s, u"6"_s});
}

QStringList InterlacingList(const TAppStrings &strings)
{
    return withAuto(strings, {strings.Main.cbInterlacing_Deinterlace, strings.Main.cbInterlacing_KeepOriginal});
}

QStringList ConvertColorsList(const TAppStrings &strings)
{
    return {strings.Main.ColorConversion_Grayscale, strings.Main.ColorConversion_Sepia};
}

QStringList RotateList()
{
    QStringList list;
    // This gives 15 to 345 degrees in steps of 15, 23 entries, with no 0 or 360.
    for (int deg = 15; deg <= 345; deg += 15)
        list << QString::number(deg);
    return list;
}

// ---- resolutions and tags -----------------------------------------------------------------------

QStringList BuiltInResolutionPresets()
{
    return {u"128 x 96 - SQCIF"_s,  u"176 x 144 - QCIF"_s,   u"352 x 288 - CIF"_s,     u"704 x 576 - 4CIF"_s,
            u"160 x 120 - QQVGA"_s, u"320 x 240 - QVGA"_s,   u"640 x 480 - VGA"_s,     u"800 x 600 - SVGA"_s,
            u"1024 x 768 - XGA"_s,  u"1600 x 1200 - UXGA"_s, u"320 x 200 - CGA"_s,     u"640 x 350 - EGA"_s,
            u"852 x 480 - HD480"_s, u"1280 x 720 - HD720"_s, u"1920 x 1080 - HD1080"_s};
}

QStringList ReadResolutionPresets(const QString &resolutionTxt)
{
    const std::optional<QStringList> lines = readLines(resolutionTxt);
    // Only an unreadable or missing file brings the built-in presets; a readable file gives its
    // own lines even when none remain.
    if (!lines)
        return BuiltInResolutionPresets();
    QStringList presets;
    for (QString line : *lines) {
        // Only trailing whitespace is cut, so leading blanks stay part of the shown entry. Lines
        // starting with "//" are comments.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty() || line.startsWith("//"_L1))
            continue;
        presets << line;
    }
    return presets;
}

QStringList ResolutionList(const TAppStrings &strings, const QStringList &presets)
{
    QStringList list{strings.Main.Auto, strings.Main.Custom};
    list += presets;
    return list;
}

TResolutionItemKind ResolutionItemKind(const QString &entry)
{
    // The order of the checks matters: an entry with both "%" and "16:9" counts as a percentage. A
    // "4:3" entry that also contains "64" anywhere falls through to plain.
    if (entry.contains(u'%'))
        return TResolutionItemKind::rkPercent;
    if (entry.contains("16:9"_L1) || entry.contains("16/9"_L1))
        return TResolutionItemKind::rkWide;
    if ((entry.contains("4:3"_L1) || entry.contains("4/3"_L1)) && !entry.contains("64"_L1))
        return TResolutionItemKind::rkStandard;
    return TResolutionItemKind::rkPlain;
}

QStringList BuiltInVideoTags()
{
    return {u"DIV3"_s, u"DIV4"_s, u"DIV5"_s, u"DIVX"_s, u"DX50"_s, u"DivX"_s,
            u"FMP4"_s, u"M4S2"_s, u"MPG4"_s, u"X264"_s, u"XVID"_s};
}

QStringList ReadVideoTags(const QString &fourccTagsFile)
{
    const std::optional<QStringList> lines = readLines(fourccTagsFile);
    // As with the resolutions, only an unreadable file brings the built-in tags.
    if (!lines)
        return BuiltInVideoTags();
    QStringList tags;
    for (const QString &raw : *lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // A tab separates the description as well as a blank does.
        qsizetype cut = -1;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line.at(i) == u' ' || line.at(i) == u'\t') {
                cut = i;
                break;
            }
        }
        // A line without a blank or tab after trimming has no description and is skipped.
        // Otherwise the tag is the text before the first separator, for example "XVID" from
        // "XVID<tab>Xvid codec".
        if (cut < 0)
            continue;
        const QString tag = line.left(cut).trimmed();
        if (tag.isEmpty() || tag.startsWith("//"_L1))
            continue;
        tags << tag;
    }
    return tags;
}

QSize ParseResolution(const QString &entry, int srcWidth, int srcHeight)
{
    QString s = entry;
    // Blanks are removed and the text lowercased, so "X" works as the separator, and everything
    // from the first dash on (the preset's name) is dropped. For example, "1280 x 720 - HD720"
    // becomes "1280x720", which gives 1280 × 720, both already multiples of 8.
    s.remove(u' ');
    s = s.toLower();
    const qsizetype dash = s.indexOf(u'-');
    if (dash >= 0)
        s = s.left(dash);
    s = s.trimmed();

    int w = 2;
    int h = 2;
    const qsizetype x = s.indexOf(u'x');
    if (x >= 0) {
        w = TryStrToInt(s.left(x)).value_or(2);
        h = TryStrToInt(s.mid(x + 1)).value_or(2);
        // After a size, only the part after the "x" is searched for a "%". A number that does not
        // parse keeps the starting value 2.
        s = s.mid(x + 1);
    }
    const qsizetype pct = s.indexOf(u'%');
    if (pct >= 0) {
        if (const std::optional<qint32> p = TryStrToInt(s.left(pct))) {
            // A percentage scales the source size, for example 25% of 1920 × 1080 gives 480 × 270.
            // That is made even, leaving 480 × 270, and snapTo8 then turns 270 into 272.
            w = evenUp(int(RoundHalfEven(double(*p) * srcWidth / 100.0)));
            h = evenUp(int(RoundHalfEven(double(*p) * srcHeight / 100.0)));
        }
    }
    return {snapTo8(w), snapTo8(h)};
}

QSize ParseResolution(const QString &entry, const TVideoFileInfo &info)
{
    // The caller must pass an info with at least one video stream, because the first one is read
    // without a check.
    const TVideoStreamInfo &v = info.VideoStreams[0];
    return ParseResolution(entry, v.Width, v.Height);
}

QString ResolutionEntry(const QStringList &presets, int resolutionIndex)
{
    // The list indexes include Auto and Custom at 0 and 1, so these and any out-of-range index
    // give an empty entry.
    const int i = resolutionIndex - 2;
    return (i >= 0 && i < presets.size()) ? presets.at(i) : QString();
}

// ---- label texts --------------------------------------------------------------------------------

QString FormatVolume(int percent)
{
    // QString::number always writes a "." whatever the locale, so 150 gives "1.50".
    return QString::number(percent / 100.0, 'f', 2);
}

QString VolumeLabelText(int percent)
{
    return FormatVolume(percent) + u'x';
}

QString TrackBarValueText(int position)
{
    const QLocale locale;
    // The position counts tenths and is shown in the system locale. For example, 15 gives "1.50"
    // and then "1.5", and 20 gives "2.00" and then "2". Zeros are stripped only when a decimal
    // point is present, so whole numbers never lose digits.
    QString text = locale.toString(position / 10.0, 'f', 2);
    const QString dec = locale.decimalPoint();
    if (text.contains(dec)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(1);
        if (text.endsWith(dec))
            text.chop(dec.size());
    }
    return text;
}

// ---- audio-track list ---------------------------------------------------------------------------

QString AudioTrackAutoItem(const TAppStrings &strings)
{
    return strings.Main.Auto + u' ' + strings.Main.FirstAudioTrack;
}

QStringList AudioTrackItems(const TVideoFileInfo &info, const TAppStrings &strings)
{
    QStringList items{AudioTrackAutoItem(strings)};
    // At most MaxAudioStreams tracks are listed. Track i sits at list index i, after the Auto item
    // at 0.
    const int count = qMin<int>(info.NumberOfAudioStreams, MaxAudioStreams);
    for (int i = 1; i <= count; ++i) {
        const TAudioStreamInfo &a = info.AudioStreams[i - 1];
        // Any codec text containing "(MP3)" is shown simply as "MP3".
        const QString codec = a.Codec.contains("(MP3)"_L1) ? u"MP3"_s : a.Codec;
        const QString language = a.Language.isEmpty() ? strings.Main.AudioLanguageUndefined : a.Language;
        QString item = QString::number(i) + ": "_L1 + codec + " - "_L1 + QString::number(a.Bitrate) + " kbit/s"_L1 +
                       " - "_L1 + strings.Main.AudioChannels + u' ' + QString::number(a.Channels) + " - "_L1 +
                       strings.Main.AudioLanguage + u' ' + language;
        // A bitrate of 0 means "unknown": drop that part rather than show it.
        const qsizetype zero = item.indexOf(" - 0 kbit/s"_L1);
        // The match includes the leading " - ", so bitrates such as 10 or 320 are never cut. Only
        // an exact 0 is removed, so "1: AAC - 0 kbit/s - …" becomes "1: AAC - …".
        if (zero >= 0)
            item.remove(zero, QStringView(u" - 0 kbit/s").size());
        items << item;
    }
    return items;
}

int ReselectAudioTrack(int rememberedIndex, int itemCount)
{
    // A remembered index that the current list lacks, for example after loading a file with fewer
    // tracks, falls back to item 0, the Auto first-track entry.
    return (rememberedIndex >= 0 && rememberedIndex < itemCount) ? rememberedIndex : 0;
}
