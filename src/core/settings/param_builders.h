// The pieces of an FFmpeg command line built from the conversion settings and an analysed file.
#pragma once

#include "core/settings/conversion_settings.h"
#include "core/settings/enabling.h"

#include <QString>
#include <QStringList>

// What a builder returns: the piece, or "ERROR" with the formatted message for the caller to show.
struct TBuildResult {
    QString Piece;
    QString Message; // empty unless the builder rejected a value
    QString Note{};  // a line for the conversion's log (something left out), never an error
    bool IsError() const;
};

inline const QString BuildErrorSentinel = QStringLiteral("ERROR");

struct TBuildContext {
    const TConversionSettings &Settings;
    const TEnabling &Enabling;      // ComputeEnabling(Settings)
    const TVideoFileInfo &FileInfo; // the analysed input (CurrentFileInfo)
    const TAppStrings &Strings;
    QStringList ResolutionPresets; // the presets behind resolution indexes 2..
    int AudioTrackNo = 0;          // cbAudioTrackNo index: 0 = first track
    bool HasLibFdkAac = false;     // the installed ffmpeg offers libfdk_aac
    int CpuCount = 2;              // GetCpuCount()
    QStringList Encoders{};        // what the installed ffmpeg offers (FFmpegEncoders); empty: not asked
};

// ---- video ---------------------------------------------------------------------------------------
QString VideoEncoderName(int aviCodecIndex); // "libxvid" .. "copy"; out of range: "libxvid"
TBuildResult GetVideoCodecStr(const TBuildContext &ctx);
TBuildResult GetVideoParamsStr(const TBuildContext &ctx);
// MPEG-1/2 output allows eight frame rates. For a source at another rate, the nearest allowed one
// ("24000/1001", "25", ...); empty when the source rate is allowed already or unknown.
QString MpegFrameRateFor(double sourceFps);
int GetAutoVideoBitrate(const TVideoFileInfo &info, double factor);
// Appends " -b:v <n>k" for the bitrate text ("Auto": the estimate for the output size), or sets error.
bool AppendVideoBitrate(const TBuildContext &ctx, const QString &text, double factor, QString &p, TBuildResult &error);
// The picture size the resolution choice gives (the source's, made even, for Auto).
QSize OutputVideoSize(const TBuildContext &ctx);
int GetScaledVideoBitrate(int width, int height, int fallback, double factor, double fps, double bpp);
int GetCpuCount();                  // of this machine
int GetCpuCount(int reportedCount); // <= 0 gives 2, above 32 gives 4
QString GetVideoCodecIniName(int index, const QString &def);
// copyText: the current language's text of the copy entry (strings.Main.cbAviVideoCodec_Copy).
int GetVideoCodecIndexByName(const QString &name, int def, const QString &copyText);

// ---- audio ---------------------------------------------------------------------------------------
QString GetSelectedAudioCodecStr(int audioCodecIndex, bool hasLibFdkAac); // out of range: ""
TBuildResult GetAudioCodecStr(const TBuildContext &ctx);
TBuildResult GetAudioParamsStr(const TBuildContext &ctx);
int GetAudioBitrateMax(const QString &encoder, int samplingRate, int def);
int GetAutoAudioBitrate(int sourceBitrate, int fallback, int minimum, int maximum);
// " -ac N" for a chosen channel count (1 mono, 2 stereo, 3 six channels); empty for "as the source".
QString GetAudioChannelsParam(int audioChannels);
// Encoders that take at most two channels: a source with more is mixed down.
bool AudioCodecIsStereoOnly(int audioCodecIndex);
QString GetAudioCodecIniName(int index, const QString &def);
int GetAudioCodecIndexByName(const QString &name, int def, const QString &copyText);

// The audio bitrate table: for each of the six sampling rates and six encoders the sensible range.
inline constexpr int AudioBitrateTableRates[6] = {16000, 22050, 24000, 32000, 44100, 48000};
struct TAudioBitrateRange {
    int Lowest;
    int Highest;
};
inline constexpr int AudioBitrateTableCodecs = 7;
TAudioBitrateRange AudioBitrateRange(int rateIndex, int codecColumn); // columns MP3 MP2 AC3 AAC WMA1 WMA2 Opus
QStringList AudioBitratesInfoLines();
bool WriteAudioBitratesInfoFile(const QString &path); // CR LF lines, replaces the file

// ---- advanced ------------------------------------------------------------------------------------
TBuildResult GetAdvancedParamsStr(const TBuildContext &ctx);
// The streams the output takes, never left to FFmpeg's pick: the first video stream of FFmpeg's list (a
// cover picture is none) unless the output drops video, and the chosen audio track (cbAudioTrackNo, when
// enabled and in range; else the first) unless it drops audio. A file without FFmpeg's stream list gets
// "0:v:0?" and "0:a:N?". Empty when the output drops both.
QString GetMapParams(const TBuildContext &ctx);
QString GetAdditionalParamsStr(const TConversionSettings &s);

// ---- what the installed encoder offers -----------------------------------------------------------
// Encoder names from the text of "ffmpeg -encoders".
QStringList ParseFFmpegEncoders(const QString &encodersOutput);
// Runs "ffmpeg -encoders" once per executable path and remembers the answer (blocking; thread-safe).
bool FFmpegHasEncoder(const QString &ffmpegPath, const QString &encoder);
QStringList FFmpegEncoders(const QString &ffmpegPath); // the remembered answer; empty when not known
