#include "core/settings/conversion_settings.h"

#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/support/numbers.h"

#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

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
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    QString line;
    while (in.readLineInto(&line))
        lines << line;
    return lines;
}

int evenUp(int v)
{
    return (v % 2 != 0) ? v + 1 : v;
}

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
    SetDefaultAudioSettings(s.Audio, strings);
    SetDefaultAdvancedSettings(s.Advanced);
    s.OutputFormat = TOutputFormat::ofAvi;
}

TConversionSettings DefaultConversionSettings(const TAppStrings &strings, int defaultVideoCodec)
{
    TConversionSettings s;
    SetDefaultParams(s, strings, defaultVideoCodec);
    return s;
}

bool IsAutoText(const QString &text, const TAppStrings &strings)
{
    return IsAutoText(text, strings.Main.Auto);
}

void RetranslateAutoWords(TConversionSettings &s, const QString &oldAuto, const QString &newAuto)
{
    for (QString *field : {&s.Avi.VideoBitrate, &s.Avi.VideoFPS, &s.Avi.VideoAspect, &s.Avi.EncoderThreads,
                           &s.Mpg.VideoBitrate, &s.Mpg.VideoFPS, &s.Audio.AudioBitrate, &s.Audio.AudioSampling}) {
        if (IsAutoText(*field, oldAuto))
            *field = newAuto;
    }
}

// ---- value lists --------------------------------------------------------------------------------

QList<int> VideoBitrateLadder(bool mpg)
{
    struct Run {
        int count;
        int step;
    };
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
            strings.Main.cbAudioCodec_Copy};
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
    if (!lines)
        return BuiltInResolutionPresets();
    QStringList presets;
    for (QString line : *lines) {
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
        s = s.mid(x + 1);
    }
    const qsizetype pct = s.indexOf(u'%');
    if (pct >= 0) {
        if (const std::optional<qint32> p = TryStrToInt(s.left(pct))) {
            w = evenUp(int(RoundHalfEven(double(*p) * srcWidth / 100.0)));
            h = evenUp(int(RoundHalfEven(double(*p) * srcHeight / 100.0)));
        }
    }
    return {snapTo8(w), snapTo8(h)};
}

QSize ParseResolution(const QString &entry, const TVideoFileInfo &info)
{
    const TVideoStreamInfo &v = info.VideoStreams[0];
    return ParseResolution(entry, v.Width, v.Height);
}

QString ResolutionEntry(const QStringList &presets, int resolutionIndex)
{
    const int i = resolutionIndex - 2;
    return (i >= 0 && i < presets.size()) ? presets.at(i) : QString();
}

// ---- label texts --------------------------------------------------------------------------------

QString FormatVolume(int percent)
{
    return QString::number(percent / 100.0, 'f', 2);
}

QString VolumeLabelText(int percent)
{
    return FormatVolume(percent) + u'x';
}

QString TrackBarValueText(int position)
{
    const QLocale locale;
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
    const int count = qMin<int>(info.NumberOfAudioStreams, MaxAudioStreams);
    for (int i = 1; i <= count; ++i) {
        const TAudioStreamInfo &a = info.AudioStreams[i - 1];
        const QString codec = a.Codec.contains("(MP3)"_L1) ? u"MP3"_s : a.Codec;
        const QString language = a.Language.isEmpty() ? strings.Main.AudioLanguageUndefined : a.Language;
        QString item = QString::number(i) + ": "_L1 + codec + " - "_L1 + QString::number(a.Bitrate) + " kbit/s"_L1 +
                       " - "_L1 + strings.Main.AudioChannels + u' ' + QString::number(a.Channels) + " - "_L1 +
                       strings.Main.AudioLanguage + u' ' + language;
        // A bitrate of 0 means "unknown": drop that part rather than show it.
        const qsizetype zero = item.indexOf(" - 0 kbit/s"_L1);
        if (zero >= 0)
            item.remove(zero, QStringView(u" - 0 kbit/s").size());
        items << item;
    }
    return items;
}

int ReselectAudioTrack(int rememberedIndex, int itemCount)
{
    return (rememberedIndex >= 0 && rememberedIndex < itemCount) ? rememberedIndex : 0;
}
