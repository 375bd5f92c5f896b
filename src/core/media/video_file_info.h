// The analysis result of one media file: container facts, stream records and the raw FFmpeg stream lines.
#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// One raw "Stream #" line as FFmpeg printed it.
struct TSTreamInfoStr {
    bool StreamExists = false;
    QString Str1; // the whole line, trimmed
};

struct TVideoStreamInfo {
    bool Exists = false;
    QString Codec;
    QString CodecID;
    QString Profile;
    QString PixelFormat;
    double DAR = 0.0;
    QString DARStr;
    QString ScanType;
    quint16 Width = 0;
    quint16 Height = 0;
    qint32 Bitrate = 0; // kbit/s
    double FPS = 0.0;
    double BitsPerPixel = 0.0;
    quint32 Frames = 0;
    qint64 StreamSize = 0; // bytes
    QString StreamSizeStr;
    quint8 StreamSizeInPercent = 0;
    QString EncodedLibrary;
    quint8 StreamIndex = 0; // FFmpeg's stream index within the input
};

struct TAudioStreamInfo {
    bool Exists = false;
    QString Codec;
    QString CodecID;
    QString CodecFF; // FFmpeg's short codec name, for example aac
    QString Profile;
    qint32 SamplingRate = 0; // Hz
    quint8 Channels = 0;
    QString ChannelsStr;
    quint8 BitsPerSample = 0;
    quint32 Frames = 0; // samples
    qint32 Bitrate = 0; // kbit/s
    QString BitrateMode;
    QString Language;
    qint32 VideoDelay = 0; // ms
    qint64 StreamSize = 0;
    QString StreamSizeStr;
    quint8 StreamSizeInPercent = 0;
    QString EncodedLibrary;
    quint8 StreamIndex = 0;
    qint32 DurationMs = 0;
};

inline constexpr int MaxStreamLines = 64; // slots of StreamsStr (the parser keeps at most 63 lines)
inline constexpr int MaxVideoStreams = 10;
inline constexpr int MaxAudioStreams = 48;

struct TVideoFileInfo {
    QString FileName; // full path; not limited to 511 characters
    qint64 FileSize = 0;
    quint32 Seconds = 0;   // whole seconds, start time subtracted
    double Duration = 0.0; // ms
    QString DurationStr;
    quint32 Start = 0; // whole seconds
    QString Format;
    QString FormatInfo;
    qint32 OverallBitrate = 0; // kbit/s
    std::array<TSTreamInfoStr, MaxStreamLines> StreamsStr{};
    std::array<TVideoStreamInfo, MaxVideoStreams> VideoStreams{};
    std::array<TAudioStreamInfo, MaxAudioStreams> AudioStreams{};
    quint8 NumberOfAudioStreams = 0;
    quint8 NumberOfVideoStreams = 0;
    quint16 NumberOfDataStreams = 0; // every stream except MediaInfo's general one
    QString EncodedApplication;
    QString MediaInfoFull; // MediaInfo's text report
    // Why the FFmpeg analysis gave no answer (it passed its deadline, stopped); empty when it answered.
    // A conversion refuses a file with a problem here: its streams are not known.
    QString AnalysisProblem;
};

inline void InitVideoFileInfo(TVideoFileInfo &vfi)
{
    vfi = TVideoFileInfo{};
}
