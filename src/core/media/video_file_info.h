// The analysis result of one media file: container facts, stream records and the raw FFmpeg stream lines.
#pragma once

#include <QList>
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
    QString ChannelsStr;      // "2 channels"
    QString ChannelOrder;     // the speakers in the stream's order: "C L R Ls Rs LFE"
    QString ChannelPositions; // front/surround/LFE: "3/2/0.1"
    quint8 BitsPerSample = 0;
    quint32 Frames = 0; // samples
    qint32 Bitrate = 0; // kbit/s
    QString BitrateMode;
    QString Language;      // the language's name: "German"
    QString LanguageCode;  // ISO 639-1 where the language has one ("de"), else as tagged
    QString LanguageCode3; // ISO 639-2: "deu"
    qint32 VideoDelay = 0; // ms
    qint64 StreamSize = 0;
    QString StreamSizeStr;
    quint8 StreamSizeInPercent = 0;
    QString EncodedLibrary;
    quint8 StreamIndex = 0;
    qint32 DurationMs = 0;
};

struct TSubtitleStreamInfo {
    QString Codec;   // "UTF-8", "PGS", "ASS"
    QString CodecID; // "S_TEXT/UTF8"
    QString Language;
    QString LanguageCode;
    QString LanguageCode3;
    QString Title;
    bool Default = false;
    bool Forced = false;
    int StreamIndex = -1; // within the container, as FFmpeg counts; -1: not known
};

struct TChapterInfo {
    qint64 StartMs = 0;
    QString Title;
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
    QList<TSubtitleStreamInfo> SubtitleStreams;
    QList<TChapterInfo> Chapters;
    QString MediaInfoFull; // MediaInfo's text report
    // Why the FFmpeg analysis gave no answer (it passed its deadline, stopped); empty when it answered.
    // A conversion refuses a file with a problem here: its streams are not known.
    QString AnalysisProblem;
};

inline void InitVideoFileInfo(TVideoFileInfo &vfi)
{
    vfi = TVideoFileInfo{};
}
