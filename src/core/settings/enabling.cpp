#include "core/settings/enabling.h"

TEnabling ComputeEnabling(const TConversionSettings &s)
{
    TEnabling e;
    const bool mpgPage = s.OutputFormat == TOutputFormat::ofMpg;
    const bool mp4Page = s.OutputFormat == TOutputFormat::ofMp4;

    // MPG page: the preset decides whether the custom MPEG controls apply.
    const bool mpgVideo = !s.Mpg.DoNotCopyVideo;
    const bool mpgCustom = s.Mpg.VideoFormat == mvCustom;
    e.cbMpgVideo = mpgVideo;
    e.chMpgVideo2Pass = mpgVideo;
    e.cbMpgVideoBitrate = mpgVideo && mpgCustom;
    e.cbMpgVideoFPS = mpgVideo && mpgCustom;
    e.cbMpegVersion = mpgVideo && mpgCustom;

    // AVI page
    const bool aviVideo = !s.Avi.DoNotCopyVideo;
    const int codec = s.Avi.VideoCodec;
    e.cbAviVideoCodec = aviVideo;
    e.chAviVideo2Pass = aviVideo;
    e.cbAviVideoThreads = aviVideo;
    e.cbAviVideoThreadsVisible = codec == vcH264;
    e.cbAviVideoBitrate = aviVideo && codec != vcHuffYuv && codec != vcCopy;
    e.cbAviVideoFPS = aviVideo && codec != vcCopy;
    e.cbAviVideoAspect = aviVideo && codec != vcCopy;

    // MP4 page: a copied stream takes no encoder settings; the rate control picks quality or bitrate.
    const bool mp4Video = !s.Mp4.DoNotCopyVideo;
    const bool mp4Encode = mp4Video && s.Mp4.VideoCodec != mvcCopy;
    const bool mp4Bitrate = s.Mp4.RateControl == rcBitrate;
    e.cbMp4VideoCodec = mp4Video;
    e.cbMp4RateControl = mp4Encode;
    e.cbMp4Quality = mp4Encode && !mp4Bitrate;
    e.cbMp4VideoBitrate = mp4Encode && mp4Bitrate;
    e.cbMp4Preset = mp4Encode;
    e.cbMp4VideoFPS = mp4Encode;
    e.cbMp4VideoAspect = mp4Encode;
    // FFmpeg's x265 and SVT-AV1 wrappers take no "-pass": only x264 and libvpx run two passes.
    e.chMp4Video2Pass = mp4Encode && mp4Bitrate && (s.Mp4.VideoCodec == mvcH264 || s.Mp4.VideoCodec == mvcVp9);
    e.cbMp4AudioTracks = !s.Audio.DoNotCopyAudio;
    e.edMp4AudioLanguages = e.cbMp4AudioTracks && TrackMode(s.Mp4.AudioTracks) == TTrackMode::tmLanguages;
    e.edMp4SubtitleLanguages = TrackMode(s.Mp4.SubtitleTracks) == TTrackMode::tmLanguages;
    e.chMp4BurnSubtitles = mp4Encode && TrackMode(s.Mp4.SubtitleTracks) != TTrackMode::tmNone;
    // Chunks are encoded one pass each, and a burned subtitle's times belong to the whole file.
    e.spMp4ChunkSeconds =
        mp4Encode && !(e.chMp4Video2Pass && s.Mp4.Video2Pass) && !(e.chMp4BurnSubtitles && s.Mp4.BurnSubtitles);

    // Audio: a DVD preset fixes the audio, so nothing of it can be chosen.
    const bool dvdPreset = mpgPage && !mpgCustom;
    e.chAudioDontCopy = !dvdPreset;
    const bool audio = !dvdPreset && !s.Audio.DoNotCopyAudio;
    e.cbAudioCodec = audio;
    e.cbAudioBitrate = audio && s.Audio.AudioCodec != acPcm && s.Audio.AudioCodec != acCopy;
    e.cbAudioSampling = audio && s.Audio.AudioCodec != acCopy;
    e.cbAudioChannels = audio && s.Audio.AudioCodec != acCopy;
    e.tbAudioVolume = audio && s.Audio.AudioCodec != acCopy; // a copied stream is not filtered
    e.cbAudioTrackNo = audio;

    // Video tag: the MP4 page sets its own tags.
    const bool tag = mp4Page ? false : (mpgPage ? (mpgVideo && mpgCustom) : aviVideo);
    e.chVideoFourcc = tag;
    e.cbVideoTag = tag && s.Advanced.ForceVideoTag;

    // Advanced: size and crop need a re-encoded video; filters need a video stream at all.
    bool sizeAndCrop;
    bool filters;
    if (mpgPage) {
        sizeAndCrop = mpgCustom && mpgVideo;
        filters = mpgVideo;
    } else if (mp4Page) {
        sizeAndCrop = mp4Encode;
        filters = mp4Encode;
    } else {
        sizeAndCrop = codec != vcCopy && aviVideo;
        filters = sizeAndCrop;
    }
    // Deinterlacing goes with the audio controls, and like any filter it needs a re-encoded video:
    // FFmpeg refuses a filter on a copied stream.
    e.cbInterlacing = audio && filters;
    e.cbResolution = sizeAndCrop;
    e.spedResWidth = sizeAndCrop && s.Advanced.Resolution == 1;
    e.spedResHeight = e.spedResWidth;
    e.spedCropTop = e.spedCropBottom = e.spedCropLeft = e.spedCropRight = sizeAndCrop;

    e.chConvertColors = e.chBrightness = e.chSaturation = filters;
    e.chFlipHorizontal = e.chFlipVertical = e.chNegative = e.chRotate = filters;
    e.cbConvertColors = filters && s.Advanced.ConvertColors;
    e.tbBrightness = filters && s.Advanced.Brightness;
    e.tbSaturation = filters && s.Advanced.Saturation;
    e.cbRotate = filters && s.Advanced.Rotate;
    return e;
}
