/*
 * Builds the JSON object that describes one analysed file for scripts, and a short error object
 * for a file that could not be read. Video and audio arrays follow the record's counts, capped at
 * the array sizes, while subtitles, chapters and the kept FFmpeg stream lines come from their
 * lists. Each value passes through the helpers below, which turn the record's 0 and empty values
 * into null.
 */
#include "core/media/file_info_json.h"

#include "core/media/file_info_report.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

// The record holds 0 or "" where the analysis found nothing; a script should see that as null.
QJsonValue text(const QString &s)
{
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// The two overloads differ only in the number they hold. Callers cast integer fields to qint64 to
// pick the integer overload, and negative values also become null.
QJsonValue positive(double value)
{
    return value > 0 ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonValue positive(qint64 value)
{
    return value > 0 ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// Milliseconds become seconds: 90400 gives 90.4, and 0 or less gives null.
QJsonValue seconds(double ms)
{
    return ms > 0 ? QJsonValue(ms / 1000.0) : QJsonValue(QJsonValue::Null);
}

// A size of 0 or less gives null even when a percentage is set.
QJsonValue streamSize(qint64 bytes, quint8 percent)
{
    return bytes > 0 ? QJsonValue(QJsonObject{{u"bytes"_s, bytes}, {u"percent"_s, int(percent)}})
                     : QJsonValue(QJsonValue::Null);
}

QJsonObject videoStream(const TVideoStreamInfo &v)
{
    // The stream index is always written as a number, so 0 appears as 0, not as null.
    return QJsonObject{
        {u"index"_s, int(v.StreamIndex)},
        {u"codec"_s, text(v.Codec)},
        {u"codec_id"_s, text(v.CodecID)},
        {u"profile"_s, text(v.Profile)},
        {u"width"_s, positive(qint64(v.Width))},
        {u"height"_s, positive(qint64(v.Height))},
        {u"display_aspect_ratio"_s, positive(v.DAR)},
        {u"display_aspect_ratio_text"_s, text(v.DARStr)},
        {u"frame_rate"_s, positive(v.FPS)},
        {u"scan_type"_s, text(v.ScanType)},
        {u"pixel_format"_s, text(v.PixelFormat)},
        {u"bits_per_pixel"_s, positive(v.BitsPerPixel)},
        {u"frames"_s, positive(qint64(v.Frames))},
        {u"bitrate_kbps"_s, positive(qint64(v.Bitrate))},
        {u"stream_size"_s, streamSize(v.StreamSize, v.StreamSizeInPercent)},
        {u"encoded_library"_s, text(v.EncodedLibrary)},
    };
}

QJsonObject audioStream(const TAudioStreamInfo &a)
{
    return QJsonObject{
        {u"index"_s, int(a.StreamIndex)},
        {u"codec"_s, text(a.Codec)},
        {u"codec_id"_s, text(a.CodecID)},
        {u"codec_ffmpeg"_s, text(a.CodecFF)},
        {u"profile"_s, text(a.Profile)},
        {u"bitrate_kbps"_s, positive(qint64(a.Bitrate))},
        {u"bitrate_mode"_s, text(a.BitrateMode)},
        {u"channels"_s, positive(qint64(a.Channels))},
        {u"channel_layout"_s, text(a.ChannelsStr)},
        {u"channel_order"_s, text(a.ChannelOrder)},
        {u"channel_positions"_s, text(a.ChannelPositions)},
        {u"sampling_rate"_s, positive(qint64(a.SamplingRate))},
        {u"bits_per_sample"_s, positive(qint64(a.BitsPerSample))},
        {u"samples"_s, positive(qint64(a.Frames))},
        {u"duration"_s, seconds(a.DurationMs)},
        // A delay of 0 is a value, not a gap.
        {u"video_delay"_s, a.VideoDelay / 1000.0},
        {u"language"_s, text(a.Language)},
        {u"language_code"_s, text(a.LanguageCode)},
        {u"language_code_3"_s, text(a.LanguageCode3)},
        {u"stream_size"_s, streamSize(a.StreamSize, a.StreamSizeInPercent)},
        {u"encoded_library"_s, text(a.EncodedLibrary)},
    };
}

QJsonObject subtitleStream(const TSubtitleStreamInfo &t)
{
    // A negative StreamIndex becomes null; default and forced are always booleans.
    return QJsonObject{
        {u"index"_s, t.StreamIndex >= 0 ? QJsonValue(t.StreamIndex) : QJsonValue(QJsonValue::Null)},
        {u"codec"_s, text(t.Codec)},
        {u"codec_id"_s, text(t.CodecID)},
        {u"language"_s, text(t.Language)},
        {u"language_code"_s, text(t.LanguageCode)},
        {u"language_code_3"_s, text(t.LanguageCode3)},
        {u"title"_s, text(t.Title)},
        {u"default"_s, t.Default},
        {u"forced"_s, t.Forced},
    };
}

} // namespace

QJsonObject FileInfoToJson(const TVideoFileInfo &vfi, const QString &analysis, std::optional<quint32> crc32)
{
    QJsonArray videos;
    // Only filled records are written: at most MaxVideoStreams and MaxAudioStreams, even when the
    // counts are higher.
    for (int i = 0; i < qMin<int>(vfi.NumberOfVideoStreams, MaxVideoStreams); ++i)
        videos.append(videoStream(vfi.VideoStreams[i]));
    QJsonArray audios;
    for (int i = 0; i < qMin<int>(vfi.NumberOfAudioStreams, MaxAudioStreams); ++i)
        audios.append(audioStream(vfi.AudioStreams[i]));
    QJsonArray subtitles;
    for (const TSubtitleStreamInfo &t : vfi.SubtitleStreams)
        subtitles.append(subtitleStream(t));
    QJsonArray chapters;
    for (const TChapterInfo &c : vfi.Chapters)
        chapters.append(QJsonObject{{u"start"_s, double(c.StartMs) / 1000.0}, {u"title"_s, text(c.Title)}});
    QJsonArray lines;
    for (const TSTreamInfoStr &slot : vfi.StreamsStr) {
        if (!slot.StreamExists)
            continue;
        // SplitStreamLine splits each kept FFmpeg line into its stream part and its description.
        const auto [stream, details] = SplitStreamLine(slot.Str1);
        lines.append(QJsonObject{{u"stream"_s, stream}, {u"description"_s, details}});
    }
    // The checksum is eight uppercase hex digits with leading zeros (0x1A2B gives "00001A2B"), or
    // null when there is none. The start and data_streams are always numbers.
    return QJsonObject{
        {u"file"_s, vfi.FileName},
        {u"analysis"_s, analysis},
        {u"size"_s, vfi.FileSize},
        {u"crc32"_s, crc32 ? QJsonValue(QString::number(*crc32, 16).toUpper().rightJustified(8, u'0'))
                           : QJsonValue(QJsonValue::Null)},
        {u"duration"_s, seconds(vfi.Duration)},
        {u"start"_s, qint64(vfi.Start)},
        {u"format"_s, text(vfi.Format)},
        {u"format_info"_s, text(vfi.FormatInfo)},
        {u"overall_bitrate_kbps"_s, positive(qint64(vfi.OverallBitrate))},
        {u"encoded_application"_s, text(vfi.EncodedApplication)},
        {u"data_streams"_s, int(vfi.NumberOfDataStreams)},
        {u"video"_s, videos},
        {u"audio"_s, audios},
        {u"subtitles"_s, subtitles},
        {u"chapters"_s, chapters},
        {u"ffmpeg_streams"_s, lines},
    };
}

// The error object carries readable false, a key that the full object does not have.
QJsonObject FileInfoErrorJson(const QString &fileName, const QString &error)
{
    return QJsonObject{{u"file"_s, fileName}, {u"readable"_s, false}, {u"error"_s, error}};
}
