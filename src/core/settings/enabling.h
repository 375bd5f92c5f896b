// Which conversion-settings controls are enabled or visible: one rule for the window and the builders.
#pragma once

#include "core/settings/conversion_settings.h"

// Members are named after the controls; a label follows the control it describes (the caller maps
// lblAviVideoBitrate to cbAviVideoBitrate, and so on). Everything not listed stays enabled.
struct TEnabling {
    // MPG page
    bool cbMpgVideo = true;        // preset list, its labels and lblMpgInfo
    bool cbMpgVideoBitrate = true; // with its unit label
    bool cbMpgVideoFPS = true;
    bool cbMpegVersion = true;
    bool chMpgVideo2Pass = true;
    // AVI page
    bool cbAviVideoCodec = true;
    bool cbAviVideoBitrate = true;
    bool cbAviVideoFPS = true;
    bool cbAviVideoAspect = true;
    bool cbAviVideoThreads = true;
    bool cbAviVideoThreadsVisible = true; // the threads list and label are shown for H.264 only
    bool chAviVideo2Pass = true;
    // MP4 page
    bool cbMp4VideoCodec = true;
    bool cbMp4RateControl = true;
    bool cbMp4Quality = true;      // constant quality
    bool cbMp4VideoBitrate = true; // average bitrate, with its unit label
    bool cbMp4Preset = true;
    bool cbMp4VideoFPS = true;
    bool cbMp4VideoAspect = true;
    bool chMp4Video2Pass = true;        // x264 and VP9 at an average bitrate
    bool cbMp4AudioTracks = true;       // with its label
    bool edMp4AudioLanguages = true;    // when the audio list stands at languages
    bool cbMp4SubtitleTracks = true;    // with its label
    bool edMp4SubtitleLanguages = true; // when the subtitle list stands at languages
    bool chMp4BurnSubtitles = true;     // subtitles kept and the picture encoded
    bool spMp4ChunkSeconds = true;      // the picture encoded in one pass, nothing burned into it
    // audio
    bool chAudioDontCopy = true;
    bool cbAudioCodec = true;
    bool cbAudioBitrate = true;
    bool cbAudioSampling = true;
    bool cbAudioChannels = true;
    bool tbAudioVolume = true; // with both volume labels
    bool cbAudioTrackNo = true;
    bool cbInterlacing = true; // follows the audio controls
    // video tag
    bool chVideoFourcc = true; // with its "(fourcc):" label
    bool cbVideoTag = true;
    // advanced
    bool cbResolution = true;
    bool spedResWidth = true; // with its labels and the "X"
    bool spedResHeight = true;
    bool spedCropTop = true; // each crop field with its label
    bool spedCropBottom = true;
    bool spedCropLeft = true;
    bool spedCropRight = true;
    bool chConvertColors = true;
    bool cbConvertColors = true;
    bool chBrightness = true;
    bool tbBrightness = true; // with lblBrightness
    bool chSaturation = true;
    bool tbSaturation = true; // with lblSaturation
    bool chFlipHorizontal = true;
    bool chFlipVertical = true;
    bool chNegative = true;
    bool chRotate = true;
    bool cbRotate = true;
    bool operator==(const TEnabling &) const = default;
};

// The active page is s.OutputFormat.
TEnabling ComputeEnabling(const TConversionSettings &s);
