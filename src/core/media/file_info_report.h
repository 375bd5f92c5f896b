// The value texts of the file information window and the plain-text file report built from them.
#pragma once

#include "core/media/video_file_info.h"

#include <QPair>
#include <QString>

class TAppStrings;

// Texts of the "General info" values, as the window shows them.
struct TGeneralValueTexts {
    QString FileSize; // "1.50 MB (1 572 864 bytes)"
    QString Duration;
    QString OverallBitrate;
    QString Format;
    QString EncodedApplication;
    QString NumberOfDataStreams;
    QString NumberOfVideoStreams;
    QString NumberOfAudioStreams;
};

struct TVideoValueTexts {
    QString Codec; // with " (ID: ...)"; the report uses the stream's Codec alone
    QString Profile;
    QString Bitrate;
    QString Resolution;
    QString DisplayAspect;
    QString FPS;
    QString ScanType;
    QString PixelFormat;
    QString BitsPerPixel;
    QString Frames; // "~ 1 234"
    QString StreamSize;
    QString EncodedLibrary;
    QString StreamIndex;
};

struct TAudioValueTexts {
    QString Codec;
    QString Profile;
    QString Bitrate;
    QString Channels;
    QString SamplingRate;
    QString BitsPerSample;
    QString Samples; // "~ 44 100"
    QString VideoDelay;
    QString Language;
    QString StreamSize;
    QString EncodedLibrary;
    QString StreamIndex;
};

// Numbers shown to the user follow the user's locale (decimal separator), without grouping.
TGeneralValueTexts GeneralValueTexts(const TVideoFileInfo &vfi);
TVideoValueTexts VideoValueTexts(const TVideoStreamInfo &v, const TAppStrings &strings);
TAudioValueTexts AudioValueTexts(const TAudioStreamInfo &a);

// "Stream #0:0(und): Video: h264 ..." gives "Stream #0:0(und)" and "Video: h264 ..."; a line without a
// second colon gives an empty stream text and the whole line.
QPair<QString, QString> SplitStreamLine(const QString &line);

// Files up to this size get a CRC-32 line in the report.
inline constexpr qint64 ReportCrcSizeLimit = 314572800;

// The report of one analysed file: lines joined by CR LF, with a final CR LF. `caption` is the program
// caption of the first line.
QString GetInfoAsText(const TVideoFileInfo &vfi, const TAppStrings &strings, const QString &caption);
