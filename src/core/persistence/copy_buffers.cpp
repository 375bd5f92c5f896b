/*
 * Holds copies of one file's conversion settings so that they can be pasted onto another file, or
 * reset to defaults. A copy stores each editable list as both its index and its text (the index is
 * -1 for a typed value), along with checked states and slider positions, and sets the matching
 * Copied flag. A paste takes the texts back and checks them: non-numbers, invalid aspect ratios
 * and unknown MP4 presets fall back to the localized Auto text. A video paste or reset also
 * selects its output format; the audio and advanced functions leave the format alone. The default
 * functions delegate to the profile defaults.
 */
#include "core/persistence/copy_buffers.h"

#include "core/localization/app_strings.h"
#include "core/persistence/profiles.h"

#include <QRegularExpression>

namespace {

// The entry an editable list shows for its text; -1 for a typed value.
int listIndex(const QStringList &items, const QString &text)
{
    // Returns -1 when the text is not one of the entries, which is the case for a value the user
    // typed.
    return int(items.indexOf(text));
}

QString numberOrAuto(const QString &text, const TAppStrings &strings)
{
    // A text that is not a number is replaced by the localized Auto text.
    return LooksLikeNumber(text) ? text : strings.Main.Auto;
}

} // namespace

bool LooksLikeNumber(const QString &text)
{
    // Digits are allowed, with at most one '.' or ',' and at most one 'e' or 'E', and a sign only
    // in the first position. For example, "23.976" and "-5" pass, while "1.2.3" and "5-" fail.
    int separators = 0, exponents = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'.' || c == u',')
            ++separators;
        else if (c == u'e' || c == u'E')
            ++exponents;
        else if ((c == u'-' || c == u'+') && i == 0)
            continue;
        else
            return false;
    }
    return separators <= 1 && exponents <= 1;
}

void CopyVideoSettings_Avi(TCopyBuffers &b, const TAviSettings &avi, const TAppStrings &strings)
{
    TCopyParams_AVI &c = b.CopyParams_AVI;
    // Each list is stored as an index/text pair; only the text is read back when pasting.
    c.cbAviVideoThreads_Index = listIndex(VideoThreadsList(strings), avi.EncoderThreads);
    c.cbAviVideoThreads_Text = avi.EncoderThreads;
    // The codec, the checkboxes and the other fixed lists are stored as indexes or values only.
    c.cbAviVideoCodec_Index = avi.VideoCodec;
    c.cbAViVideoBitrate_Index = listIndex(AviVideoBitrateList(strings), avi.VideoBitrate);
    c.cbAViVideoBitrate_Text = avi.VideoBitrate;
    c.cbAviVideoFPS_Index = listIndex(VideoFpsList(strings), avi.VideoFPS);
    c.cbAviVideoFPS_Text = avi.VideoFPS;
    c.cbAviVideoAspect_Index = listIndex(VideoAspectList(strings), avi.VideoAspect);
    c.cbAviVideoAspect_Text = avi.VideoAspect;
    c.chAviVideo2Pass_Checked = avi.Video2Pass;
    c.chAviVideoDontCopy_Checked = avi.DoNotCopyVideo;
    // The flag records that this buffer holds data to paste.
    b.AviCopied = true;
}

void CopyVideoSettings_Mpg(TCopyBuffers &b, const TMpgSettings &mpg, const TAppStrings &strings)
{
    TCopyParams_MPG &c = b.CopyParams_MPG;
    c.cbMpgVideo_Index = mpg.VideoFormat;
    c.cbMpgVideoBitrate_Index = listIndex(MpgVideoBitrateList(strings), mpg.VideoBitrate);
    c.cbMpgVideoBitrate_Text = mpg.VideoBitrate;
    c.cbMpgVideoFPS_Index = listIndex(VideoFpsList(strings), mpg.VideoFPS);
    c.cbMpgVideoFPS_Text = mpg.VideoFPS;
    c.cbMpegVersion_Index = mpg.MPEGVersion;
    c.chMpgVideo2Pass_Checked = mpg.Video2Pass;
    c.chMpgVideoDontCopy_Checked = mpg.DoNotCopyVideo;
    b.MpgCopied = true;
}

void CopyVideoSettings_Mp4(TCopyBuffers &b, const TMp4Settings &mp4)
{
    // The whole record is stored unchanged; its values are checked when pasting instead.
    b.CopyParams_MP4 = mp4;
    b.Mp4Copied = true;
}

void CopyAudioSettings(TCopyBuffers &b, const TAudioSettings &audio, const TAppStrings &strings)
{
    TCopyParams_Audio &c = b.CopyParams_Audio;
    c.cbAudioCodec_Index = audio.AudioCodec;
    c.cbAudioBitrate_Index = listIndex(AudioBitrateList(strings), audio.AudioBitrate);
    c.cbAudioBitrate_Text = audio.AudioBitrate;
    c.cbAudioSampling_Index = listIndex(AudioSamplingList(strings), audio.AudioSampling);
    c.cbAudioSampling_Text = audio.AudioSampling;
    c.cbAudioChannels_Index = audio.AudioChannels;
    // The volume slider position is kept as a number, without checks.
    c.tbAudioVolume_Position = audio.Volume;
    c.chAudioDontCopy_Checked = audio.DoNotCopyAudio;
    b.AudioCopied = true;
}

void CopyAdvancedSettings(TCopyBuffers &b, const TAdvancedSettings &adv, int audioTrackIndex)
{
    TCopyParams_Advanced &c = b.CopyParams_Advanced;
    // The extra FFmpeg lines are stored as a single text joined by LF; the paste splits them
    // again.
    c.FFmpegParams = adv.AdditionalParams.join(u'\n');
    // The audio track is not part of TAdvancedSettings, so the caller passes it in separately.
    c.cbAudioTrackNo_Index = audioTrackIndex;
    c.cbInterlacing_Index = adv.Interlacing;
    c.cbResolution_Index = adv.Resolution;
    c.spedResWidth_Value = adv.ResWidth;
    c.spedResHeight_Value = adv.ResHeight;
    c.spedCropTop_Value = adv.CropTop;
    c.spedCropBottom_Value = adv.CropBottom;
    c.spedCropLeft_Value = adv.CropLeft;
    c.spedCropRight_Value = adv.CropRight;
    c.chVideoFourcc_Checked = adv.ForceVideoTag;
    c.cbVideoTag_Text = adv.VideoTag;
    c.chBrightness_Checked = adv.Brightness;
    c.tbBrightness_Position = adv.BrightnessValue;
    c.chSaturation_Checked = adv.Saturation;
    c.tbSaturation_Position = adv.SaturationValue;
    c.chFlipHorizontal_Checked = adv.FlipHorizontal;
    c.chFlipVertical_Checked = adv.FlipVertical;
    c.chNegative_Checked = adv.Negative;
    c.chRotate_Checked = adv.Rotate;
    c.cbRotate_Text = adv.RotateValue;
    c.chConvertColors_Checked = adv.ConvertColors;
    c.cbConvertColors_Index = adv.ConvertColorsValue;
    b.AdvancedCopied = true;
}

// The record keeps only what a list shows, so of each index/text pair the text (which is applied
// last and so decides) is what a paste sets.
void PasteVideoSettings_Avi(const TCopyBuffers &b, TConversionSettings &s, const TAppStrings &strings)
{
    const TCopyParams_AVI &c = b.CopyParams_AVI;
    TAviSettings &avi = s.Avi;
    // The thread count and bitrate go through IntegerOrAuto and the frame rate through
    // numberOrAuto. An invalid aspect ratio becomes Auto. The codec index is taken as it was
    // copied.
    avi.EncoderThreads = IntegerOrAuto(c.cbAviVideoThreads_Text, strings);
    avi.VideoCodec = c.cbAviVideoCodec_Index;
    avi.VideoBitrate = IntegerOrAuto(c.cbAViVideoBitrate_Text, strings);
    avi.VideoFPS = numberOrAuto(c.cbAviVideoFPS_Text, strings);
    avi.VideoAspect = IsValidAspectRatio(c.cbAviVideoAspect_Text) ? c.cbAviVideoAspect_Text : strings.Main.Auto;
    avi.Video2Pass = c.chAviVideo2Pass_Checked;
    avi.DoNotCopyVideo = c.chAviVideoDontCopy_Checked;
    // Pasting the AVI settings also makes AVI the output format.
    s.OutputFormat = TOutputFormat::ofAvi;
}

void PasteVideoSettings_Mpg(const TCopyBuffers &b, TConversionSettings &s, const TAppStrings &strings)
{
    const TCopyParams_MPG &c = b.CopyParams_MPG;
    TMpgSettings &mpg = s.Mpg;
    mpg.VideoFormat = c.cbMpgVideo_Index;
    mpg.MPEGVersion = c.cbMpegVersion_Index;
    // The same fallbacks to Auto as for AVI apply; the format and version indexes are taken as
    // copied.
    mpg.VideoBitrate = IntegerOrAuto(c.cbMpgVideoBitrate_Text, strings);
    mpg.VideoFPS = numberOrAuto(c.cbMpgVideoFPS_Text, strings);
    mpg.Video2Pass = c.chMpgVideo2Pass_Checked;
    mpg.DoNotCopyVideo = c.chMpgVideoDontCopy_Checked;
    s.OutputFormat = TOutputFormat::ofMpg;
}

void PasteVideoSettings_Mp4(const TCopyBuffers &b, TConversionSettings &s, const TAppStrings &strings)
{
    TMp4Settings &mp4 = s.Mp4;
    mp4 = b.CopyParams_MP4;
    // Quality, bitrate, frame rate and aspect ratio are checked one by one, as for AVI.
    mp4.Quality = IntegerOrAuto(mp4.Quality, strings);
    mp4.VideoBitrate = IntegerOrAuto(mp4.VideoBitrate, strings);
    mp4.VideoFPS = numberOrAuto(mp4.VideoFPS, strings);
    if (!IsValidAspectRatio(mp4.VideoAspect))
        mp4.VideoAspect = strings.Main.Auto;
    // The preset is kept only if it belongs to the presets of the pasted codec, so a preset of
    // another codec becomes Auto.
    if (!Mp4Presets(mp4.VideoCodec).contains(mp4.Preset.trimmed()))
        mp4.Preset = strings.Main.Auto;
    s.OutputFormat = TOutputFormat::ofMp4;
}

void PasteAudioSettings(const TCopyBuffers &b, TAudioSettings &audio, const TAppStrings &strings)
{
    const TCopyParams_Audio &c = b.CopyParams_Audio;
    audio.AudioCodec = c.cbAudioCodec_Index;
    // The bitrate and sampling rate fall back to Auto when they are not whole numbers. The codec
    // and channel indexes, the volume and the checkbox are taken as they are.
    audio.AudioBitrate = IntegerOrAuto(c.cbAudioBitrate_Text, strings);
    audio.AudioSampling = IntegerOrAuto(c.cbAudioSampling_Text, strings);
    audio.AudioChannels = c.cbAudioChannels_Index;
    audio.Volume = c.tbAudioVolume_Position;
    audio.DoNotCopyAudio = c.chAudioDontCopy_Checked;
}

void PasteAdvancedSettings(const TCopyBuffers &b, TAdvancedSettings &adv, int &audioTrackIndex, int audioTrackCount)
{
    const TCopyParams_Advanced &c = b.CopyParams_Advanced;
    // Any line-break style splits the text. "\r\n" is tried first so that it counts as one break
    // rather than two, which would leave empty entries.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // An empty text gives an empty list instead of a list holding one empty string.
    adv.AdditionalParams = c.FFmpegParams.isEmpty() ? QStringList() : c.FFmpegParams.split(lineBreak);
    // The copied track is kept only if the current file has it. For example, track index 2 pasted
    // onto a file with 2 tracks becomes 0.
    audioTrackIndex =
        (c.cbAudioTrackNo_Index >= 0 && c.cbAudioTrackNo_Index < audioTrackCount) ? c.cbAudioTrackNo_Index : 0;
    adv.Interlacing = c.cbInterlacing_Index;
    adv.Resolution = c.cbResolution_Index;
    adv.ResWidth = c.spedResWidth_Value;
    adv.ResHeight = c.spedResHeight_Value;
    adv.CropTop = c.spedCropTop_Value;
    adv.CropBottom = c.spedCropBottom_Value;
    adv.CropLeft = c.spedCropLeft_Value;
    adv.CropRight = c.spedCropRight_Value;
    adv.ForceVideoTag = c.chVideoFourcc_Checked;
    adv.VideoTag = c.cbVideoTag_Text;
    adv.Brightness = c.chBrightness_Checked;
    adv.BrightnessValue = c.tbBrightness_Position;
    adv.Saturation = c.chSaturation_Checked;
    adv.SaturationValue = c.tbSaturation_Position;
    adv.FlipHorizontal = c.chFlipHorizontal_Checked;
    adv.FlipVertical = c.chFlipVertical_Checked;
    adv.Negative = c.chNegative_Checked;
    adv.Rotate = c.chRotate_Checked;
    adv.RotateValue = c.cbRotate_Text;
    adv.ConvertColors = c.chConvertColors_Checked;
    adv.ConvertColorsValue = c.cbConvertColors_Index;
}

void DefaultVideoSettings_Avi(TConversionSettings &s, const TAppStrings &strings, int defaultVideoCodec)
{
    // The profile defaults fill in the values; this wrapper also selects AVI as the output format.
    SetDefaultVideoSettings_Avi(s.Avi, strings, defaultVideoCodec);
    s.OutputFormat = TOutputFormat::ofAvi;
}

void DefaultVideoSettings_Mpg(TConversionSettings &s, const TAppStrings &strings)
{
    // Same as for AVI, with MPEG as the output format.
    SetDefaultVideoSettings_Mpg(s.Mpg, strings);
    s.OutputFormat = TOutputFormat::ofMpg;
}

void DefaultVideoSettings_Mp4(TConversionSettings &s, const TAppStrings &strings)
{
    // Same as for AVI, with MP4 as the output format.
    SetDefaultVideoSettings_Mp4(s.Mp4, strings);
    s.OutputFormat = TOutputFormat::ofMp4;
}

void DefaultAudioSettings(TAudioSettings &audio, const TAppStrings &strings)
{
    // The output format is left unchanged.
    SetDefaultAudioSettings(audio, strings);
}

void DefaultAdvancedSettings(TAdvancedSettings &adv, int &audioTrackIndex)
{
    SetDefaultAdvancedSettings(adv);
    // The audio track goes back to the first one together with the other advanced defaults.
    audioTrackIndex = 0;
}
