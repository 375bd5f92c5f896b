/*
 * Writes the conversion settings to a sectioned ini profile and reads them back, and builds the
 * list of saved profiles with their colours and list positions. Saving turns values shown as the
 * "Auto" word, and other non-numeric texts in numeric fields, into empty keys; loading turns empty
 * or invalid keys back into the current language's "Auto", keeps numbers within the controls'
 * ranges, and then normalises the whole record. GetProfiles reads each file through AP_AddProfile,
 * which keeps only files of this program and this version; the combo helpers place the profiles
 * after two fixed entries, which is why their positions are offset by two.
 */
#include "core/persistence/profiles.h"

#include "core/ini/ini_file.h"
#include "core/localization/app_strings.h"
#include "core/settings/param_builders.h"
#include "core/support/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Section names used by both SaveProfile and LoadProfile; a key must be read back under the
// section it was written to.
const QString kMain = u"MAIN"_s;
const QString kAvi = u"AVI"_s;
const QString kMpg = u"MPG"_s;
const QString kMp4 = u"MP4"_s;
const QString kAudio = u"AUDIO"_s;
const QString kAdvanced = u"ADVANCED"_s;

bool isInteger(const QString &text)
{
    return TryStrToInt(text).has_value();
}

// Compares against the current language's "Auto" word only, so another language's word is treated
// as ordinary text.
bool isAuto(const QString &text, const TAppStrings &strings)
{
    return IsAutoText(text, strings.Main.Auto);
}

// Integer texts as typed; anything else (the "Auto" word included) is stored as empty.
QString integerOrEmpty(const QString &text)
{
    return isInteger(text) ? text : QString();
}

// Lines are joined with single spaces and the result trimmed, then each double quote is escaped:
// the lines "-a 1" and "-b "x"" become "-a 1 -b &quot;x&quot;". LoadProfile reverses the escape
// and keeps the result as one line.
QString joinMemo(const QStringList &lines)
{
    QString joined;
    for (const QString &line : lines)
        joined += u' ' + line;
    return joined.trimmed().replace(u'"', u"&quot;"_s);
}

// "CHOSEN", "ALL" and "NONE" upper case, languages as "eng,deu"; empty keeps the current choice.
QString trackChoice(const QString &value, const QString &current)
{
    // A missing or blank key keeps the record's current track choice.
    if (value.trimmed().isEmpty())
        return current;
    if (TrackMode(value) != TTrackMode::tmLanguages)
        return value.trimmed().toUpper();
    // Language lists are rewritten comma-separated through TrackLanguages.
    return TrackLanguages(value).join(u',');
}

// A number inside 0..count-1 is used as the index, a number outside gives outOfRange, and any
// other text is looked up by name through byName with noMatch and copyText.
int codecIndexFromProfile(const QString &value, int count, int outOfRange, int noMatch, const QString &copyText,
                          int (*byName)(const QString &, int, const QString &))
{
    if (const auto index = TryStrToInt(value))
        return (*index >= 0 && *index < count) ? *index : outOfRange;
    return byName(value, noMatch, copyText);
}

// ASCII only, so ParseProfileColor accepts exactly 0-9, a-f and A-F as hex digits.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Written to MAIN AppName on save and compared, ignoring case, by AP_AddProfile and
// GetBuiltInPresets.
QString ProfileAppName()
{
    return u"Halvex"_s;
}

// Written to MAIN AppVer; AP_AddProfile lists only profiles whose AppVer equals this text.
QString ProfileAppVer()
{
    return QStringLiteral(HALVEX_VERSION);
}

bool IsValidAspectRatio(const QString &text)
{
    // Slashes and backslashes count as the colon, and a single number means "n:1": "16/9" is read
    // as "16:9", and "1.85" as "1.85:1"; both sides must then parse as numbers.
    QString t = text.trimmed();
    t.replace(u'/', u':').replace(u'\\', u':');
    if (!t.contains(u':'))
        t += u":1"_s;
    const qsizetype colon = t.indexOf(u':');
    // TryStrToFloat takes "." or "," as the decimal point, as the rule asks.
    return TryStrToFloat(t.left(colon).trimmed()).has_value() && TryStrToFloat(t.mid(colon + 1).trimmed()).has_value();
}

QString IntegerOrAuto(const QString &text, const TAppStrings &strings)
{
    // Any non-integer text, "Auto" in another language included, becomes the current "Auto" word.
    return isInteger(text) ? text : strings.Main.Auto;
}

// ---- saving and loading -------------------------------------------------------------------------

bool SaveProfile(const QString &PresetFile, const TConversionSettings &s, const TAppStrings &strings,
                 QString *errorText)
{
    // Saving refuses an existing file that could not be read whole (it would lose its other keys) or
    // that is read-only.
    IniFile ini(PresetFile);

    // These two keys are what AP_AddProfile checks before it lists a file.
    ini.writeString(kMain, u"AppName"_s, ProfileAppName());
    ini.writeString(kMain, u"AppVer"_s, ProfileAppVer());
    ini.writeString(kMain, u"OutputFormat"_s, OutputFormatName(s));

    const TAviSettings &avi = s.Avi;
    // "XVID" is passed here as well as used by LoadProfile as the default when the key is missing.
    ini.writeString(kAvi, u"VideoCodec"_s, GetVideoCodecIniName(avi.VideoCodec, u"XVID"_s));
    // A bitrate such as "1500k" or "Auto" is saved as empty and loads back as "Auto".
    ini.writeString(kAvi, u"VideoBitrate"_s, integerOrEmpty(avi.VideoBitrate));
    // Frame rates are saved as typed unless they are "Auto"; loading accepts any text and turns
    // only an empty value into "Auto".
    ini.writeString(kAvi, u"VideoFPS"_s, isAuto(avi.VideoFPS, strings) ? QString() : avi.VideoFPS);
    ini.writeString(kAvi, u"VideoAspect"_s, isAuto(avi.VideoAspect, strings) ? QString() : avi.VideoAspect.trimmed());
    ini.writeBool(kAvi, u"Video2Pass"_s, avi.Video2Pass);
    ini.writeBool(kAvi, u"DoNotCopyVideo"_s, avi.DoNotCopyVideo);
    ini.writeString(kAvi, u"EncoderThreads"_s, integerOrEmpty(avi.EncoderThreads.trimmed()));

    const TMpgSettings &mpg = s.Mpg;
    ini.writeInteger(kMpg, u"VideoFormat"_s, mpg.VideoFormat);
    ini.writeInteger(kMpg, u"MPEGVersion"_s, mpg.MPEGVersion);
    ini.writeString(kMpg, u"VideoBitrate"_s, integerOrEmpty(mpg.VideoBitrate));
    ini.writeString(kMpg, u"VideoFPS"_s, isAuto(mpg.VideoFPS, strings) ? QString() : mpg.VideoFPS);
    ini.writeBool(kMpg, u"Video2Pass"_s, mpg.Video2Pass);
    ini.writeBool(kMpg, u"DoNotCopyVideo"_s, mpg.DoNotCopyVideo);

    const TMp4Settings &mp4 = s.Mp4;
    ini.writeString(kMp4, u"VideoCodec"_s, Mp4VideoCodecIniName(mp4.VideoCodec));
    // Any rate control other than rcBitrate is stored as QUALITY.
    ini.writeString(kMp4, u"RateControl"_s, mp4.RateControl == rcBitrate ? u"BITRATE"_s : u"QUALITY"_s);
    ini.writeString(kMp4, u"Quality"_s, integerOrEmpty(mp4.Quality.trimmed()));
    ini.writeString(kMp4, u"VideoBitrate"_s, integerOrEmpty(mp4.VideoBitrate));
    ini.writeString(kMp4, u"VideoFPS"_s, isAuto(mp4.VideoFPS, strings) ? QString() : mp4.VideoFPS);
    ini.writeString(kMp4, u"VideoAspect"_s, isAuto(mp4.VideoAspect, strings) ? QString() : mp4.VideoAspect.trimmed());
    ini.writeString(kMp4, u"Preset"_s, isAuto(mp4.Preset, strings) ? QString() : mp4.Preset.trimmed());
    ini.writeBool(kMp4, u"Video2Pass"_s, mp4.Video2Pass);
    ini.writeBool(kMp4, u"DoNotCopyVideo"_s, mp4.DoNotCopyVideo);
    ini.writeString(kMp4, u"AudioTracks"_s, mp4.AudioTracks.trimmed());
    ini.writeString(kMp4, u"SubtitleTracks"_s, mp4.SubtitleTracks.trimmed());
    ini.writeBool(kMp4, u"BurnSubtitles"_s, mp4.BurnSubtitles);
    ini.writeInteger(kMp4, u"ChunkSeconds"_s, mp4.ChunkSeconds);
    // Read by versions that know only this key.
    ini.writeBool(kMp4, u"KeepSubtitles"_s, TrackMode(mp4.SubtitleTracks) != TTrackMode::tmNone);

    const TAudioSettings &audio = s.Audio;
    ini.writeString(kAudio, u"AudioCodec"_s, GetAudioCodecIniName(audio.AudioCodec, u"MP3"_s));
    ini.writeString(kAudio, u"AudioBitrate"_s, integerOrEmpty(audio.AudioBitrate));
    ini.writeString(kAudio, u"AudioSampling"_s, integerOrEmpty(audio.AudioSampling));
    ini.writeInteger(kAudio, u"AudioChannels"_s, audio.AudioChannels);
    ini.writeBool(kAudio, u"DoNotCopyAudio"_s, audio.DoNotCopyAudio);
    ini.writeInteger(kAudio, u"Volume"_s, audio.Volume);

    const TAdvancedSettings &adv = s.Advanced;
    ini.writeInteger(kAdvanced, u"Resolution"_s, adv.Resolution);
    ini.writeInteger(kAdvanced, u"ResWidth"_s, adv.ResWidth);
    ini.writeInteger(kAdvanced, u"ResHeight"_s, adv.ResHeight);
    ini.writeBool(kAdvanced, u"ForceVideoTag"_s, adv.ForceVideoTag);
    ini.writeString(kAdvanced, u"VideoTag"_s, adv.VideoTag);
    ini.writeInteger(kAdvanced, u"CropTop"_s, adv.CropTop);
    ini.writeInteger(kAdvanced, u"CropBottom"_s, adv.CropBottom);
    ini.writeInteger(kAdvanced, u"CropLeft"_s, adv.CropLeft);
    ini.writeInteger(kAdvanced, u"CropRight"_s, adv.CropRight);
    ini.writeString(kAdvanced, u"AdditionalParams"_s, joinMemo(adv.AdditionalParams));
    ini.writeInteger(kAdvanced, u"Interlacing"_s, adv.Interlacing);
    ini.writeBool(kAdvanced, u"ConvertColors"_s, adv.ConvertColors);
    ini.writeInteger(kAdvanced, u"ConvertColorsValue"_s, adv.ConvertColorsValue);
    ini.writeBool(kAdvanced, u"Brightness"_s, adv.Brightness);
    ini.writeInteger(kAdvanced, u"BrightnessValue"_s, adv.BrightnessValue);
    ini.writeBool(kAdvanced, u"Saturation"_s, adv.Saturation);
    ini.writeInteger(kAdvanced, u"SaturationValue"_s, adv.SaturationValue);
    ini.writeBool(kAdvanced, u"FlipHorizontal"_s, adv.FlipHorizontal);
    ini.writeBool(kAdvanced, u"FlipVertical"_s, adv.FlipVertical);
    ini.writeBool(kAdvanced, u"Negative"_s, adv.Negative);
    ini.writeBool(kAdvanced, u"Rotate"_s, adv.Rotate);
    // A rotation text that is not an integer is saved as 180.
    ini.writeInteger(kAdvanced, u"RotateValue"_s, StrToIntDef(adv.RotateValue.trimmed(), 180));

    // On failure the error text names the file; the caller receives false.
    if (ini.save())
        return true;
    if (errorText)
        *errorText = u"Unable to write to %1"_s.arg(PresetFile);
    return false;
}

bool LoadProfile(const QString &PresetFile, TConversionSettings &s, const TAppStrings &strings, int defaultVideoCodec)
{
    // Nothing in s changes when the file cannot be read; keys the file lacks keep the values s
    // already has.
    const IniFile ini(PresetFile);
    if (!ini.wasRead())
        return false;
    const QString &autoWord = strings.Main.Auto;

    // The output format is read first; a missing key keeps the current format through its own name
    // as the default.
    SetOutputFormatByName(s, ini.readString(kMain, u"OutputFormat"_s, OutputFormatName(s)));

    TAviSettings &avi = s.Avi;
    // Both an out-of-range number and an unknown name fall back to defaultVideoCodec.
    avi.VideoCodec =
        codecIndexFromProfile(ini.readString(kAvi, u"VideoCodec"_s, u"XVID"_s), AviVideoCodecCount, defaultVideoCodec,
                              defaultVideoCodec, strings.Main.cbAviVideoCodec_Copy, &GetVideoCodecIndexByName);
    // A missing key defaults to the current value, but IntegerOrAuto still turns a current
    // non-integer value into "Auto".
    avi.VideoBitrate = IntegerOrAuto(ini.readString(kAvi, u"VideoBitrate"_s, avi.VideoBitrate), strings);
    avi.VideoFPS = ini.readString(kAvi, u"VideoFPS"_s, avi.VideoFPS);
    if (avi.VideoFPS.isEmpty())
        avi.VideoFPS = autoWord;
    avi.VideoAspect = ini.readString(kAvi, u"VideoAspect"_s, avi.VideoAspect);
    // An invalid aspect such as "wide" becomes "Auto", as an empty one does.
    if (avi.VideoAspect.isEmpty() || !IsValidAspectRatio(avi.VideoAspect))
        avi.VideoAspect = autoWord;
    avi.Video2Pass = ini.readBool(kAvi, u"Video2Pass"_s, avi.Video2Pass);
    avi.DoNotCopyVideo = ini.readBool(kAvi, u"DoNotCopyVideo"_s, avi.DoNotCopyVideo);
    avi.EncoderThreads = IntegerOrAuto(ini.readString(kAvi, u"EncoderThreads"_s, avi.EncoderThreads), strings);

    TAudioSettings &audio = s.Audio;
    // Codec numbers outside the indexed range and unknown names both give acAuto.
    audio.AudioCodec = codecIndexFromProfile(ini.readString(kAudio, u"AudioCodec"_s, u"AUTO"_s), AudioCodecIndexedCount,
                                             acAuto, acAuto, strings.Main.cbAudioCodec_Copy, &GetAudioCodecIndexByName);
    audio.AudioBitrate = IntegerOrAuto(ini.readString(kAudio, u"AudioBitrate"_s, audio.AudioBitrate), strings);
    audio.AudioSampling = IntegerOrAuto(ini.readString(kAudio, u"AudioSampling"_s, audio.AudioSampling), strings);
    audio.AudioChannels = ini.readInteger(kAudio, u"AudioChannels"_s, audio.AudioChannels);
    audio.DoNotCopyAudio = ini.readBool(kAudio, u"DoNotCopyAudio"_s, audio.DoNotCopyAudio);
    // Volume is kept within 0..300: a file value of 500 loads as 300.
    audio.Volume = std::clamp(ini.readInteger(kAudio, u"Volume"_s, audio.Volume), 0, 300);

    TMpgSettings &mpg = s.Mpg;
    mpg.VideoFormat = ini.readInteger(kMpg, u"VideoFormat"_s, mpg.VideoFormat);
    mpg.MPEGVersion = ini.readInteger(kMpg, u"MPEGVersion"_s, mpg.MPEGVersion);
    mpg.VideoBitrate = IntegerOrAuto(ini.readString(kMpg, u"VideoBitrate"_s, mpg.VideoBitrate), strings);
    mpg.VideoFPS = ini.readString(kMpg, u"VideoFPS"_s, mpg.VideoFPS);
    if (mpg.VideoFPS.isEmpty())
        mpg.VideoFPS = autoWord;
    mpg.Video2Pass = ini.readBool(kMpg, u"Video2Pass"_s, mpg.Video2Pass);
    mpg.DoNotCopyVideo = ini.readBool(kMpg, u"DoNotCopyVideo"_s, mpg.DoNotCopyVideo);

    // A profile without the section keeps what the page had.
    TMp4Settings &mp4 = s.Mp4;
    // The default is the current codec's ini name, so a missing key keeps the current codec unless
    // the container check below replaces it.
    mp4.VideoCodec = Mp4VideoCodecIndexByName(
        ini.readString(kMp4, u"VideoCodec"_s, Mp4VideoCodecIniName(mp4.VideoCodec)), mp4.VideoCodec);
    // A container named without a codec takes its first codec, as the window does when the container changes.
    if (!ini.valueExists(kMp4, u"VideoCodec"_s) && !Mp4ContainerTakesVideo(mp4.Container, mp4.VideoCodec))
        mp4.VideoCodec = mvcVp9;
    // Only BITRATE or QUALITY in any case change the rate control; any other text keeps the
    // current one.
    const QString rate = ini.readString(kMp4, u"RateControl"_s);
    if (rate.trimmed().compare(u"BITRATE"_s, Qt::CaseInsensitive) == 0)
        mp4.RateControl = rcBitrate;
    else if (rate.trimmed().compare(u"QUALITY"_s, Qt::CaseInsensitive) == 0)
        mp4.RateControl = rcQuality;
    mp4.Quality = IntegerOrAuto(ini.readString(kMp4, u"Quality"_s, mp4.Quality), strings);
    mp4.VideoBitrate = IntegerOrAuto(ini.readString(kMp4, u"VideoBitrate"_s, mp4.VideoBitrate), strings);
    mp4.VideoFPS = ini.readString(kMp4, u"VideoFPS"_s, mp4.VideoFPS);
    if (mp4.VideoFPS.isEmpty())
        mp4.VideoFPS = autoWord;
    mp4.VideoAspect = ini.readString(kMp4, u"VideoAspect"_s, mp4.VideoAspect);
    if (mp4.VideoAspect.isEmpty() || !IsValidAspectRatio(mp4.VideoAspect))
        mp4.VideoAspect = autoWord;
    // The preset is trimmed before the empty test, so a blank key becomes "Auto".
    mp4.Preset = ini.readString(kMp4, u"Preset"_s, mp4.Preset).trimmed();
    if (mp4.Preset.isEmpty())
        mp4.Preset = autoWord;
    mp4.Video2Pass = ini.readBool(kMp4, u"Video2Pass"_s, mp4.Video2Pass);
    mp4.DoNotCopyVideo = ini.readBool(kMp4, u"DoNotCopyVideo"_s, mp4.DoNotCopyVideo);
    mp4.AudioTracks = trackChoice(ini.readString(kMp4, u"AudioTracks"_s), mp4.AudioTracks);
    // The SubtitleTracks key wins; only without it does the older boolean decide between ALL and
    // NONE, and with neither key the current choice stays.
    if (ini.valueExists(kMp4, u"SubtitleTracks"_s))
        mp4.SubtitleTracks = trackChoice(ini.readString(kMp4, u"SubtitleTracks"_s), mp4.SubtitleTracks);
    else if (ini.valueExists(kMp4, u"KeepSubtitles"_s))
        mp4.SubtitleTracks = ini.readBool(kMp4, u"KeepSubtitles"_s, true) ? u"ALL"_s : u"NONE"_s;
    mp4.BurnSubtitles = ini.readBool(kMp4, u"BurnSubtitles"_s, mp4.BurnSubtitles);
    // Chunk length is kept within 0..MaxChunkSeconds.
    mp4.ChunkSeconds = std::clamp(ini.readInteger(kMp4, u"ChunkSeconds"_s, mp4.ChunkSeconds), 0, MaxChunkSeconds);

    // The spin edits keep their own ranges whatever the file says.
    TAdvancedSettings &adv = s.Advanced;
    // A value outside the range is moved to the nearest bound: ResWidth 1 loads as 2.
    const auto spin = [&ini](const QString &key, int current, int lo, int hi) {
        return std::clamp(ini.readInteger(kAdvanced, key, current), lo, hi);
    };
    // Lists and track bars take a value outside their range as their fixed default instead.
    const auto listed = [&ini](const QString &key, int current, int lo, int hi, int outside) {
        // A value outside the range is replaced outright: SaturationValue 50 loads as 10,
        // BrightnessValue -25 as 0.
        const int v = ini.readInteger(kAdvanced, key, current);
        return (v < lo || v > hi) ? outside : v;
    };
    // Resolution is taken as read, without a range check.
    adv.Resolution = ini.readInteger(kAdvanced, u"Resolution"_s, adv.Resolution);
    adv.ResWidth = spin(u"ResWidth"_s, adv.ResWidth, 2, 30000);
    adv.ResHeight = spin(u"ResHeight"_s, adv.ResHeight, 2, 30000);
    adv.ForceVideoTag = ini.readBool(kAdvanced, u"ForceVideoTag"_s, adv.ForceVideoTag);
    adv.VideoTag = ini.readString(kAdvanced, u"VideoTag"_s, adv.VideoTag);
    adv.CropTop = spin(u"CropTop"_s, adv.CropTop, 0, 5000);
    adv.CropBottom = spin(u"CropBottom"_s, adv.CropBottom, 0, 5000);
    adv.CropLeft = spin(u"CropLeft"_s, adv.CropLeft, 0, 5000);
    adv.CropRight = spin(u"CropRight"_s, adv.CropRight, 0, 5000);
    // Only an existing key replaces the lines; an empty key clears them to an empty list.
    if (ini.valueExists(kAdvanced, u"AdditionalParams"_s)) {
        const QString params = ini.readString(kAdvanced, u"AdditionalParams"_s).replace(u"&quot;"_s, u"\""_s);
        adv.AdditionalParams = params.isEmpty() ? QStringList() : QStringList{params};
    }
    adv.Interlacing = listed(u"Interlacing"_s, adv.Interlacing, 0, 2, 0);
    adv.ConvertColors = ini.readBool(kAdvanced, u"ConvertColors"_s, adv.ConvertColors);
    adv.ConvertColorsValue = listed(u"ConvertColorsValue"_s, adv.ConvertColorsValue, 0, 1, 0);
    adv.Brightness = ini.readBool(kAdvanced, u"Brightness"_s, adv.Brightness);
    adv.BrightnessValue = listed(u"BrightnessValue"_s, adv.BrightnessValue, -20, 20, 0);
    adv.Saturation = ini.readBool(kAdvanced, u"Saturation"_s, adv.Saturation);
    adv.SaturationValue = listed(u"SaturationValue"_s, adv.SaturationValue, 1, 30, 10);
    adv.FlipHorizontal = ini.readBool(kAdvanced, u"FlipHorizontal"_s, adv.FlipHorizontal);
    adv.FlipVertical = ini.readBool(kAdvanced, u"FlipVertical"_s, adv.FlipVertical);
    adv.Negative = ini.readBool(kAdvanced, u"Negative"_s, adv.Negative);
    adv.Rotate = ini.readBool(kAdvanced, u"Rotate"_s, adv.Rotate);
    // The rotation is read as an integer, defaulting to the current one (or 180 when that is not
    // an integer), and stored back as text.
    adv.RotateValue =
        QString::number(ini.readInteger(kAdvanced, u"RotateValue"_s, StrToIntDef(adv.RotateValue.trimmed(), 180)));
    // Normalisation runs after every field has been read, so it sees the combined result of the
    // file and the earlier values.
    NormalizeConversionSettings(s, defaultVideoCodec);
    return true;
}

// ---- the list -----------------------------------------------------------------------------------

std::optional<quint32> ParseProfileColor(const QString &text)
{
    // Colours come back with red in the lowest byte, green in the next and blue in the third;
    // blank text gives no colour.
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    // Blanks and "0x" are removed and a "$" is put in front before TryStrToInt reads the text.
    const auto readHex = [](QString v) -> std::optional<quint32> {
        v.remove(u' ');
        v.remove(u"0x"_s, Qt::CaseInsensitive);
        if (!v.startsWith(u'$'))
            v.prepend(u'$');
        if (const auto n = TryStrToInt(v))
            return quint32(*n);
        return std::nullopt;
    };

    // "#" form: blanks and every "#" are removed, then exactly three or six hex digits must
    // remain.
    if (t.startsWith(u'#')) {
        t.remove(u' ').remove(u'#');
        // Three digits are doubled one by one: "#ABC" becomes "AABBCC".
        if (t.size() == 3)
            t = QString(t[0]) + t[0] + t[1] + t[1] + t[2] + t[2];
        if (t.size() != 6)
            return std::nullopt;
        if (!std::all_of(t.cbegin(), t.cend(), isHexDigit))
            return std::nullopt;
        const quint32 rgb = t.toUInt(nullptr, 16);
        const quint32 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // The bytes are reversed: "AABBCC" gives 0xAABBCC, then r = 0xAA, g = 0xBB, b = 0xCC, and
        // the result is 0xCCBBAA.
        return r | (g << 8) | (b << 16);
    }

    // Any letter A-F anywhere sends the text to readHex before the triple check, so "a,b,c" is not
    // read as three numbers.
    const bool hasHexLetter = std::any_of(t.cbegin(), t.cend(), [](QChar c) {
        const char16_t u = c.toUpper().unicode();
        return u >= u'A' && u <= u'F';
    });
    // Text starting with "$" or holding a hex letter is read by readHex.
    if (t.startsWith(u'$') || hasHexLetter)
        return readHex(t);

    // Triples: "255, 0 ,128" becomes "255,0,128", giving 255 | 0 << 8 | 128 << 16.
    if (t.contains(u',') || t.contains(u' ')) {
        // Runs of blanks become one comma, and doubled commas one.
        QString csv = t.simplified().replace(u' ', u',');
        while (csv.contains(u",,"_s))
            csv.replace(u",,"_s, u","_s);
        const QStringList parts = csv.split(u',');
        // Exactly three parts; "1,2" and "1,2,3,4" give no colour.
        if (parts.size() != 3)
            return std::nullopt;
        quint32 rgb[3];
        for (int i = 0; i < 3; ++i) {
            const QString &p = parts[i];
            // Each part needs one to three decimal digits, and values above 255 are refused, so
            // "256,0,0" gives no colour.
            if (p.isEmpty() || p.size() > 3 || !std::all_of(p.cbegin(), p.cend(), isDecimalDigit))
                return std::nullopt;
            rgb[i] = p.toUInt();
            if (rgb[i] > 255)
                return std::nullopt;
        }
        return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    }

    // The remaining form is digits with an optional sign, which also goes through readHex.
    qsizetype i = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    if (i < t.size() && std::all_of(t.cbegin() + i, t.cend(), isDecimalDigit))
        return readHex(t);
    return std::nullopt;
}

// Appends one entry and returns true only for a readable file whose AppVer and AppName equal this
// program's, ignoring case; any other file is skipped with false.
bool AP_AddProfile(QList<TProfileInfo> &list, const QString &fName)
{
    const IniFile ini(fName);
    if (!ini.wasRead())
        return false;
    const QString appVer = ini.readString(kMain, u"AppVer"_s);
    const QString appName = ini.readString(kMain, u"AppName"_s);
    if (appVer.compare(ProfileAppVer(), Qt::CaseInsensitive) != 0 ||
        appName.compare(ProfileAppName(), Qt::CaseInsensitive) != 0)
        return false;

    const QFileInfo fi(fName);
    TProfileInfo info;
    info.ShortFileName = fi.fileName();
    info.DisplayName = ini.readString(kMain, u"DisplayName"_s);
    // Without a DisplayName the file name without its extension is shown.
    if (info.DisplayName.isEmpty())
        info.DisplayName = fi.completeBaseName();
    // Each marker and everything after it is cut from the name: "Fast [clb=#F00]" becomes "Fast ",
    // trailing blank included.
    for (const QString &marker : {u"[clb="_s, u"[clf="_s}) {
        const qsizetype at = info.DisplayName.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at >= 0)
            info.DisplayName.truncate(at);
    }
    // A missing SortIndex is -1, so such profiles come before those that have one.
    info.SortIndex = StrToFloatDef(ini.readString(kMain, u"SortIndex"_s), -1);
    // Both colours default to white, and text that cannot be parsed becomes white as well;
    // ProfileItemColors treats white as unset.
    info.BgColor = ParseProfileColor(ini.readString(kMain, u"BgColor"_s, u"#FFFFFF"_s)).value_or(ProfileColorWhite);
    info.FontColor = ParseProfileColor(ini.readString(kMain, u"FontColor"_s, u"#FFFFFF"_s)).value_or(ProfileColorWhite);
    list.append(info);
    return true;
}

// An empty or missing folder gives an empty list.
QList<TProfileInfo> GetProfiles(const QString &profilesDir, const QString &lastProfileFile)
{
    QList<TProfileInfo> list;
    const QDir dir(profilesDir);
    if (profilesDir.isEmpty() || !dir.exists())
        return list;
    // Names are sorted ignoring case first, so the stable sort below keeps that order for equal
    // SortIndex values.
    QStringList names = dir.entryList({u"*.ini"_s}, QDir::Files);
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Both sides are cleaned absolute paths, so the last-session file is left out even when it is
    // named differently, e.g. through "..".
    const QString lastSession = QDir::cleanPath(QFileInfo(lastProfileFile).absoluteFilePath());
    for (const QString &name : std::as_const(names)) {
        const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
        // Files that AP_AddProfile refuses are skipped without notice.
        if (path != lastSession)
            AP_AddProfile(list, path);
    }
    // Stable, so that profiles with the same sort key stay in file-name order.
    std::stable_sort(list.begin(), list.end(),
                     [](const TProfileInfo &a, const TProfileInfo &b) { return a.SortIndex < b.SortIndex; });
    return list;
}

QString ProfileDisplayText(const QString &displayName)
{
    QString text = displayName;
    // The two-character escapes "\n" and "\t" in a name become a CR LF and a tab: "Web\nHD" shows
    // on two lines.
    return text.replace(u"\\n"_s, u"\r\n"_s).replace(u"\\t"_s, u"\t"_s);
}

QStringList ProfileComboItems(const QList<TProfileInfo> &profiles, const TAppStrings &strings)
{
    // The last-session and default entries take positions 0 and 1, which ProfileComboIndexOf
    // relies on.
    QStringList items{strings.Main.cbProfile_TheLastSessionSettings, strings.Main.cbProfile_DefaultSettings};
    for (const TProfileInfo &info : profiles)
        items.append(ProfileDisplayText(info.DisplayName));
    return items;
}

int ProfileComboIndexOf(const QList<TProfileInfo> &profiles, const QString &shortFileName)
{
    for (int i = 0; i < profiles.size(); ++i) {
        // File names compare ignoring case; the matching profile sits two positions down because
        // of the two fixed entries.
        if (profiles[i].ShortFileName.compare(shortFileName, Qt::CaseInsensitive) == 0)
            return i + 2;
    }
    // An unknown file name selects position 0, the last-session entry.
    return 0;
}

TProfileItemColors ProfileItemColors(const TProfileInfo &info)
{
    // The grey names are the colours used when the profile sets none or sets them equal.
    constexpr quint32 lightGrey = 0x00F0F0F0, black = 0, darkGrey = 0x00333333, paleGrey = 0x00E6E6E6;
    TProfileItemColors c{lightGrey, black};
    // A white background counts as unset: with a non-white font the item is white with that font,
    // and with both white the light grey and black defaults stay.
    if (info.BgColor == ProfileColorWhite) {
        if (info.FontColor != ProfileColorWhite)
            c = {ProfileColorWhite, info.FontColor};
    } else {
        // Any other background is used with the font colour as given.
        c = {info.BgColor, info.FontColor};
    }
    // Equal background and text would be unreadable, so dark grey on pale grey is used: a red
    // background with red text ends up that way.
    if (c.Background == c.Text)
        c = {darkGrey, paleGrey};
    return c;
}
