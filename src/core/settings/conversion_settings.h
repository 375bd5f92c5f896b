// The conversion settings record (one field per profile key), its value lists, defaults and resets.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class TAppStrings;
struct TVideoFileInfo;

// The page index of the format page control; the MP4 page writes MP4, MKV or WebM (TMp4Settings::Container).
enum class TOutputFormat { ofAvi = 0, ofMpg = 1, ofMp4 = 2 };

// Indexes of the AVI video codec list (cbAviVideoCodec).
enum TAviVideoCodecIndex : int {
    vcXvid = 0,
    vcDivX3 = 1,
    vcH264 = 2,
    vcMpeg4 = 3,
    vcMsMpeg4v2 = 4,
    vcWmv1 = 5,
    vcWmv2 = 6,
    vcMJpeg = 7,
    vcHuffYuv = 8,
    vcCopy = 9,
    AviVideoCodecCount = 10
};

// Indexes of the audio codec list (cbAudioCodec).
enum TAudioCodecIndex : int {
    acAuto = 0,
    acMp3 = 1,
    acMp2 = 2,
    acAc3 = 3,
    acAac = 4,
    acWma1 = 5,
    acWma2 = 6,
    acPcm = 7,
    acCopy = 8,
    acOpus = 9,
    acFlac = 10,
    AudioCodecCount = 11
};
// Profiles written before Opus and FLAC may name the codec by its index; those indexes end here.
inline constexpr int AudioCodecIndexedCount = acOpus;

// The containers of the MP4 page (cbMp4Container), as MAIN/OutputFormat names them.
enum TMp4Container : int { mcMp4 = 0, mcMkv = 1, mcWebm = 2, Mp4ContainerCount = 3 };

// Indexes of the MP4 page's video codec list (cbMp4VideoCodec).
enum TMp4VideoCodecIndex : int {
    mvcH264 = 0,
    mvcH265 = 1,
    mvcAv1 = 2,
    mvcVp9 = 3,
    mvcCopy = 4,
    Mp4VideoCodecCount = 5
};

enum TMp4RateControl : int { rcQuality = 0, rcBitrate = 1 };

// Indexes of the MPG preset list (cbMpgVideo).
enum TMpgVideoFormatIndex : int { mvPalDvd = 0, mvNtscDvd = 1, mvCustom = 2 };

// Text fields hold what the editable list shows or the user typed; the automatic entry holds the
// current language's word for "Auto" (TAppStrings::Main.Auto). Index fields are list positions.
struct TAviSettings {        // profile section AVI
    int VideoCodec = vcXvid; // index into the AVI codec list
    QString VideoBitrate;    // "Auto" or an integer, kbit/s
    QString VideoFPS;        // "Auto" or a decimal number ("." or ",")
    QString VideoAspect;     // "Auto" or a ratio ("16:9", "4/3", "1.85")
    bool Video2Pass = false;
    bool DoNotCopyVideo = false;
    QString EncoderThreads; // "Auto" or an integer (H.264 only)
    bool operator==(const TAviSettings &) const = default;
};

struct TMpgSettings {           // profile section MPG
    int VideoFormat = mvCustom; // 0 "PAL - DVD", 1 "NTSC - DVD", 2 Custom
    int MPEGVersion = 0;        // 0 MPEG-1, 1 MPEG-2
    QString VideoBitrate;       // "Auto" or an integer, kbit/s
    QString VideoFPS;           // "Auto" or a decimal number
    bool Video2Pass = false;
    bool DoNotCopyVideo = false;
    bool operator==(const TMpgSettings &) const = default;
};

// The longest chunk length the MP4 page takes, in seconds (an hour).
inline constexpr int MaxChunkSeconds = 3600;
// What the window offers when chunks are turned on.
inline constexpr int DefaultChunkSeconds = 60;

struct TMp4Settings {            // profile section MP4
    int Container = mcMp4;       // not a key of its own: MAIN/OutputFormat while this page is active
    int VideoCodec = mvcH264;    // index into the MP4 page's codec list
    int RateControl = rcQuality; // constant quality or average bitrate
    QString Quality;             // "Auto" (the codec's default) or an integer on the codec's scale
    QString VideoBitrate;        // "Auto" or an integer, kbit/s
    QString VideoFPS;            // "Auto" or a decimal number
    QString VideoAspect;         // "Auto" or a ratio
    QString Preset;              // "Auto" (the codec's default) or one of the codec's presets
    bool Video2Pass = false;     // with an average bitrate
    bool DoNotCopyVideo = false;
    // Which of the source's tracks the file keeps: "CHOSEN" (the audio-track choice), "ALL", "NONE"
    // (subtitles, chapters and metadata) or ISO 639 codes ("eng,deu"), as the profile keys hold them.
    QString AudioTracks = QStringLiteral("CHOSEN");
    QString SubtitleTracks = QStringLiteral("ALL");
    bool BurnSubtitles = false; // the first kept subtitle into the picture, and no subtitle stream
    int ChunkSeconds = 0;       // the video encoded in chunks of about this length at once; 0: whole
    bool operator==(const TMp4Settings &) const = default;
};

struct TAudioSettings {      // profile section AUDIO
    int AudioCodec = acAuto; // index into the audio codec list
    QString AudioBitrate;    // "Auto" or an integer, kbit/s
    QString AudioSampling;   // "Auto" or an integer, Hz
    int AudioChannels = 0;   // 0 Auto, 1 "1 - Mono", 2 "2 - Stereo", 3 "6"
    bool DoNotCopyAudio = false;
    int Volume = 100; // percent, 1..300
    bool operator==(const TAudioSettings &) const = default;
};

struct TAdvancedSettings { // profile section ADVANCED
    int Resolution = 0;    // index into the resolution list: 0 Auto, 1 Custom, 2.. presets
    int ResWidth = 854;    // 2..30000
    int ResHeight = 480;   // 2..30000
    bool ForceVideoTag = false;
    QString VideoTag = QStringLiteral("XVID");
    int CropTop = 0; // 0..5000 each
    int CropBottom = 0;
    int CropLeft = 0;
    int CropRight = 0;
    QStringList AdditionalParams; // the memo's lines (an empty memo has no lines)
    int Interlacing = 0;          // 0 Auto, 1 Deinterlace, 2 Keep original
    bool ConvertColors = false;
    int ConvertColorsValue = 0; // 0 Grayscale, 1 Sepia
    bool Brightness = false;
    int BrightnessValue = 0; // tenths, -20..20
    bool Saturation = false;
    int SaturationValue = 10; // tenths, 1..30
    bool FlipHorizontal = false;
    bool FlipVertical = false;
    bool Negative = false;
    bool Rotate = false;
    QString RotateValue = QStringLiteral("180"); // degrees, as typed
    bool operator==(const TAdvancedSettings &) const = default;
};

// The audio-track choice (cbAudioTrackNo) is not part of the record: it is rebuilt for every
// selected file and passed to the builders separately.
struct TConversionSettings {
    TOutputFormat OutputFormat = TOutputFormat::ofAvi; // profile section MAIN
    TAviSettings Avi;
    TMpgSettings Mpg;
    TMp4Settings Mp4;
    TAudioSettings Audio;
    TAdvancedSettings Advanced;
    bool operator==(const TConversionSettings &) const = default;
};

// ---- defaults and resets ----------------------------------------------------------------------
// defaultVideoCodec: the process-wide default AVI codec (0 Xvid or 2 H.264, options/settings file).
void SetDefaultVideoSettings_Avi(TAviSettings &avi, const TAppStrings &strings, int defaultVideoCodec);
void SetDefaultVideoSettings_Mpg(TMpgSettings &mpg, const TAppStrings &strings);
void SetDefaultVideoSettings_Mp4(TMp4Settings &mp4, const TAppStrings &strings);
void SetDefaultAudioSettings(TAudioSettings &audio, const TAppStrings &strings);
void SetDefaultAdvancedSettings(TAdvancedSettings &adv);
// All resets in the order AVI, MPG, MP4, audio, advanced, and the AVI page.
void SetDefaultParams(TConversionSettings &s, const TAppStrings &strings, int defaultVideoCodec);
TConversionSettings DefaultConversionSettings(const TAppStrings &strings, int defaultVideoCodec = vcXvid);

// ---- what the controls can show ------------------------------------------------------------------
// Profiles and pastes may carry any number. A value that its control cannot show becomes what the
// control shows, so that the record, the controls and the command line agree: an index outside its
// fixed list the list's default entry, a spin edit's or track bar's value its nearest end (the volume
// 1..300, brightness and saturation as the profiles read them).
void NormalizeConversionSettings(TConversionSettings &s, int defaultVideoCodec = vcXvid);
// A resolution index beyond the list (Auto, Custom and presetCount presets) becomes Auto.
void NormalizeResolutionChoice(TAdvancedSettings &adv, int presetCount);

// True when text, trimmed, equals the current "Auto" word without regard to case (the plain-word
// form is IsAutoText of core/support/numbers.h).
bool IsAutoText(const QString &text, const TAppStrings &strings);
// After a language change: every text field holding the old "Auto" word gets the new one.
void RetranslateAutoWords(TConversionSettings &s, const QString &oldAuto, const QString &newAuto);

// ---- output format --------------------------------------------------------------------------------
// "AVI", "MPG", "MP4", "MKV" or "WEBM", as MAIN/OutputFormat holds it.
QString OutputFormatName(const TConversionSettings &s);
// The name compared without case; "MPG" the MPG page, the three containers the MP4 page, anything else AVI.
void SetOutputFormatByName(TConversionSettings &s, const QString &name);
QString OutputFileExtension(const TConversionSettings &s); // ".avi", ".mpg", ".mp4", ".mkv", ".webm"
bool OutputDropsVideo(const TConversionSettings &s);       // "Do not copy video stream" of the active page

// ---- the MP4 page's codecs ---------------------------------------------------------------------------
QString Mp4VideoEncoderName(int codecIndex);  // "libx264" .. "copy"; out of range: ""
QString Mp4VideoCodecIniName(int codecIndex); // "H.264", "H.265", "AV1", "VP9", "COPY"
int Mp4VideoCodecIndexByName(const QString &name, int def);
// The codec's constant-quality scale: its default and highest value (0 is the best).
int Mp4DefaultQuality(int codecIndex);
int Mp4MaxQuality(int codecIndex);
// The codec's presets, fastest first, and the one taken for "Auto".
QStringList Mp4Presets(int codecIndex);
QString Mp4DefaultPreset(int codecIndex);
// Whether a container can hold the codec (video codec of the MP4 page, audio codec index).
bool Mp4ContainerTakesVideo(int container, int codecIndex);
bool ContainerTakesAudio(const TConversionSettings &s, int audioCodecIndex);
// The audio codec that "Auto" stands for on the MP4 page: AAC for MP4 and MKV, Opus for WebM.
int Mp4AutoAudioCodec(int container);

// ---- which tracks the MP4 page keeps ------------------------------------------------------------------
enum class TTrackMode { tmChosen, tmAll, tmNone, tmLanguages };
// "CHOSEN", "ALL" and "NONE" without regard to case; any other text names languages.
TTrackMode TrackMode(const QString &value);
// The codes of a languages value, lower case, in the order given: "ENG, deu" gives eng and deu.
QStringList TrackLanguages(const QString &value);
// Two or three letters each, at least one code.
bool ValidTrackLanguages(const QString &value);
// The list items: Audio "Chosen track", "All tracks", "Languages:"; subtitles All, None, "Languages:".
QStringList Mp4AudioTracksList(const TAppStrings &strings);
QStringList Mp4SubtitleTracksList(const TAppStrings &strings);
// The list index of a value (audio: 0 chosen, 1 all, 2 languages; subtitles: 0 all, 1 none, 2 languages).
int Mp4AudioTracksIndex(const QString &value);
int Mp4SubtitleTracksIndex(const QString &value);

// ---- value lists (item 0 of the automatic lists is strings.Main.Auto) --------------------------
QStringList Mp4ContainerList(); // "MP4", "MKV", "WebM"
QStringList Mp4VideoCodecList(const TAppStrings &strings);
QStringList Mp4RateControlList(const TAppStrings &strings);
QStringList Mp4QualityList(int codecIndex, const TAppStrings &strings); // Auto, then 0 .. the highest
QStringList Mp4PresetList(int codecIndex, const TAppStrings &strings);  // Auto, then the presets
QList<int> VideoBitrateLadder(bool mpg);                                // 54 values (AVI) or 68 values (MPG), kbit/s
QStringList AviVideoCodecList(const TAppStrings &strings);
QStringList AviVideoBitrateList(const TAppStrings &strings);
QStringList MpgVideoBitrateList(const TAppStrings &strings);
QStringList VideoFpsList(const TAppStrings &strings); // AVI and MPG frame-rate lists
QStringList VideoAspectList(const TAppStrings &strings);
QStringList VideoThreadsList(const TAppStrings &strings);
QStringList MpgVideoList(const TAppStrings &strings); // "PAL - DVD", "NTSC - DVD", Custom
QStringList MpegVersionList();
QString MpgInfoText(int videoFormat, const TAppStrings &strings); // lblMpgInfo
QStringList AudioCodecList(const TAppStrings &strings);
QStringList AudioBitrateList(const TAppStrings &strings);
QStringList AudioSamplingList(const TAppStrings &strings);
QStringList AudioChannelsList(const TAppStrings &strings);
QStringList InterlacingList(const TAppStrings &strings);
QStringList ConvertColorsList(const TAppStrings &strings);
QStringList RotateList();           // "15" .. "345"
QList<int> StandardAudioBitrates(); // the 22 values 8 .. 640

// Resolution presets: from the file when it exists, else the built-in list.
QStringList BuiltInResolutionPresets();
QStringList ReadResolutionPresets(const QString &resolutionTxt);
// The whole list: Auto, Custom, then the presets.
QStringList ResolutionList(const TAppStrings &strings, const QStringList &presets);
enum class TResolutionItemKind { rkPlain, rkPercent, rkWide, rkStandard }; // background colour class
TResolutionItemKind ResolutionItemKind(const QString &entry);

// Video tags: from the file when it exists, else the built-in list (InitFourccList).
QStringList BuiltInVideoTags();
QStringList ReadVideoTags(const QString &fourccTagsFile);

// Width and height (multiples of 8) of a resolution entry; srcWidth/srcHeight feed percentages.
QSize ParseResolution(const QString &entry, int srcWidth, int srcHeight);
QSize ParseResolution(const QString &entry, const TVideoFileInfo &info); // first video stream
// The entry of a resolution index (>= 2) in a list built by ResolutionList; empty when out of range.
QString ResolutionEntry(const QStringList &presets, int resolutionIndex);

// ---- label texts --------------------------------------------------------------------------------
QString FormatVolume(int percent);       // "1.50" ("." always)
QString VolumeLabelText(int percent);    // "1.50x"
QString TrackBarValueText(int position); // position / 10, user's separator: "-1.5"

// ---- audio-track list (cbAudioTrackNo) --------------------------------------------------------
QString AudioTrackAutoItem(const TAppStrings &strings);                              // "Auto (first audio track)"
QStringList AudioTrackItems(const TVideoFileInfo &info, const TAppStrings &strings); // item 0 + streams
int ReselectAudioTrack(int rememberedIndex, int itemCount); // the old index when still valid, else 0
