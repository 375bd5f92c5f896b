// The four in-memory copy buffers of the conversion settings groups, with the checks applied on paste.
#pragma once

#include "core/settings/conversion_settings.h"

#include <QString>

class TAppStrings;

// Field names follow the control and the property they were taken from: "_Index" a list position
// (-1: the text matches no entry), "_Text" the shown text, "_Checked" a check box, "_Position" a
// track bar, "_Value" a spin edit.
struct TCopyParams_AVI {
    int cbAviVideoThreads_Index = 0;
    QString cbAviVideoThreads_Text;
    int cbAviVideoCodec_Index = 0;
    int cbAViVideoBitrate_Index = 0;
    QString cbAViVideoBitrate_Text;
    int cbAviVideoFPS_Index = 0;
    QString cbAviVideoFPS_Text;
    int cbAviVideoAspect_Index = 0;
    QString cbAviVideoAspect_Text;
    bool chAviVideo2Pass_Checked = false;
    bool chAviVideoDontCopy_Checked = false;
    bool operator==(const TCopyParams_AVI &) const = default;
};

struct TCopyParams_MPG {
    int cbMpgVideo_Index = 0;
    int cbMpgVideoBitrate_Index = 0;
    QString cbMpgVideoBitrate_Text;
    int cbMpgVideoFPS_Index = 0;
    QString cbMpgVideoFPS_Text;
    int cbMpegVersion_Index = 0;
    bool chMpgVideo2Pass_Checked = false;
    bool chMpgVideoDontCopy_Checked = false;
    bool operator==(const TCopyParams_MPG &) const = default;
};

struct TCopyParams_Audio {
    int cbAudioCodec_Index = 0;
    int cbAudioBitrate_Index = 0;
    QString cbAudioBitrate_Text;
    int cbAudioSampling_Index = 0;
    QString cbAudioSampling_Text;
    int cbAudioChannels_Index = 0;
    int tbAudioVolume_Position = 0;
    bool chAudioDontCopy_Checked = false;
    bool operator==(const TCopyParams_Audio &) const = default;
};

struct TCopyParams_Advanced {
    QString FFmpegParams; // the memo's lines joined with line breaks
    int cbAudioTrackNo_Index = 0;
    int cbInterlacing_Index = 0;
    int cbResolution_Index = 0;
    int spedResWidth_Value = 0;
    int spedResHeight_Value = 0;
    int spedCropTop_Value = 0;
    int spedCropBottom_Value = 0;
    int spedCropLeft_Value = 0;
    int spedCropRight_Value = 0;
    bool chVideoFourcc_Checked = false;
    QString cbVideoTag_Text;
    bool chBrightness_Checked = false;
    int tbBrightness_Position = 0;
    bool chSaturation_Checked = false;
    int tbSaturation_Position = 0;
    bool chFlipHorizontal_Checked = false;
    bool chFlipVertical_Checked = false;
    bool chNegative_Checked = false;
    bool chRotate_Checked = false;
    QString cbRotate_Text;
    bool chConvertColors_Checked = false;
    int cbConvertColors_Index = 0;
    bool operator==(const TCopyParams_Advanced &) const = default;
};

// The main window's four buffers, empty until their copy action runs; a paste action is enabled
// once its buffer was filled and stays enabled.
struct TCopyBuffers {
    TCopyParams_AVI CopyParams_AVI;
    TCopyParams_MPG CopyParams_MPG;
    TCopyParams_Audio CopyParams_Audio;
    TCopyParams_Advanced CopyParams_Advanced;
    TMp4Settings CopyParams_MP4; // the page's record as it was, container included
    bool AviCopied = false;
    bool Mp4Copied = false;
    bool MpgCopied = false;
    bool AudioCopied = false;
    bool AdvancedCopied = false;
};

// The frame-rate test of pasting: digits with at most one "." or ",", one "E", a minus sign only in
// front, an optional leading "+"; empty text passes.
bool LooksLikeNumber(const QString &text);

// Copy: the group's current values into its buffer (and the paste enabled).
void CopyVideoSettings_Avi(TCopyBuffers &b, const TAviSettings &avi, const TAppStrings &strings);
void CopyVideoSettings_Mpg(TCopyBuffers &b, const TMpgSettings &mpg, const TAppStrings &strings);
void CopyVideoSettings_Mp4(TCopyBuffers &b, const TMp4Settings &mp4);
void CopyAudioSettings(TCopyBuffers &b, const TAudioSettings &audio, const TAppStrings &strings);
// audioTrackIndex: the selected entry of the audio-track list (not part of the settings record).
void CopyAdvancedSettings(TCopyBuffers &b, const TAdvancedSettings &adv, int audioTrackIndex);

// Paste: the buffer back into the settings with the checks; texts that fail them become the current
// language's "Auto". The AVI and MPG pastes also make their page the active one.
void PasteVideoSettings_Avi(const TCopyBuffers &b, TConversionSettings &s, const TAppStrings &strings);
void PasteVideoSettings_Mpg(const TCopyBuffers &b, TConversionSettings &s, const TAppStrings &strings);
// Texts holding another language's "Auto" become the current one.
void PasteVideoSettings_Mp4(const TCopyBuffers &b, TConversionSettings &s, const TAppStrings &strings);
void PasteAudioSettings(const TCopyBuffers &b, TAudioSettings &audio, const TAppStrings &strings);
// audioTrackCount: the entries of the current audio-track list; an index outside it selects entry 0.
void PasteAdvancedSettings(const TCopyBuffers &b, TAdvancedSettings &adv, int &audioTrackIndex, int audioTrackCount);

// Default: the group's defaults (and, for AVI and MPG, their page).
void DefaultVideoSettings_Avi(TConversionSettings &s, const TAppStrings &strings, int defaultVideoCodec);
void DefaultVideoSettings_Mpg(TConversionSettings &s, const TAppStrings &strings);
void DefaultVideoSettings_Mp4(TConversionSettings &s, const TAppStrings &strings);
void DefaultAudioSettings(TAudioSettings &audio, const TAppStrings &strings);
void DefaultAdvancedSettings(TAdvancedSettings &adv, int &audioTrackIndex);
