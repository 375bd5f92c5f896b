// The pieces of the MP4 page (MP4, MKV, WebM): video and audio codecs with their parameters and what
// the container keeps of the source (subtitles, chapters, metadata).
#pragma once

#include "core/settings/param_builders.h"

// One stream of the source as FFmpeg listed it ("Stream #0:2(eng): Subtitle: subrip").
struct TSourceStream {
    int Index = -1;
    QString Kind;       // "Video", "Audio", "Subtitle", "Data", "Attachment"
    QString Codec;      // FFmpeg's short name, lower case
    QString Language{}; // as the line names it ("eng"), lower case; empty when it names none
    bool operator==(const TSourceStream &) const = default;
};
QList<TSourceStream> SourceStreams(const TVideoFileInfo &info);
// Subtitles FFmpeg can turn into mov_text or WebVTT; the others are pictures (DVD, Blu-ray, DVB).
bool IsTextSubtitleCodec(const QString &codec);

// Bits per pixel and frame that the codec needs for a good picture at an average bitrate.
double Mp4BitsPerPixel(int codecIndex);
// "Auto" average bitrate in kbit/s: the output's pixels per second times the codec's bits per pixel,
// never above the source's video bitrate (when known). fps <= 0 counts as 25.
int Mp4AutoVideoBitrate(int codecIndex, int width, int height, double fps, int sourceKbits);

TBuildResult GetMp4VideoCodecStr(const TBuildContext &ctx);
TBuildResult GetMp4VideoParamsStr(const TBuildContext &ctx);
TBuildResult GetMp4AudioCodecStr(const TBuildContext &ctx);
TBuildResult GetMp4AudioParamsStr(const TBuildContext &ctx);
// Maps, subtitle codec, chapters, metadata and the container's own flags; Note names picture
// subtitles that MP4 and WebM cannot hold.
TBuildResult GetMp4ContainerParamsStr(const TBuildContext &ctx);
// The encoder of the audio codec on the MP4 page ("Auto" resolved for the container); "" for none.
QString Mp4AudioEncoderName(const TConversionSettings &s);
