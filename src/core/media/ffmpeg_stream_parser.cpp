/*
 * Turns the text lines printed by "ffmpeg -i" into a TVideoFileInfo record. ParseFFmpegOutput
 * reads the container line (playing time, start, overall bitrate) as soon as it meets it, and
 * keeps up to 63 stream lines in StreamsStr. A second pass over those slots splits each line at
 * commas and hands the pieces to the video or audio reader, which fills the next free stream
 * record in the order the lines appear. Every narrowing store goes through setIfFits, so a value
 * outside a field's range leaves that field unchanged. ApplyVideoStreamSizeFallback acts only once
 * audio stream sizes are in the record, and this parser does not set them.
 */
#include "core/media/ffmpeg_stream_parser.h"

#include "core/support/numbers.h"
#include "core/support/procs.h"

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// The number of StreamsStr slots filled; stream lines after these are still counted but dropped.
constexpr int MaxKeptStreamLines = 63;

// Decimal text with "." or "," as the separator.
std::optional<double> decimalText(const QString &text)
{
    return TryStrToFloat(text);
}

// Text up to the first token, or the whole text when the token is absent, so a missing unit such
// as "kb/s" leaves the number as it is.
QString before(const QString &text, QStringView token)
{
    const qsizetype at = text.indexOf(token);
    return at < 0 ? text : text.left(at);
}

// Text after the first token, or empty when the token is absent; every number parse then fails on
// it.
QString after(const QString &text, QStringView token)
{
    const qsizetype at = text.indexOf(token);
    return at < 0 ? QString() : text.mid(at + token.size());
}

// Negative values and values above T's maximum are dropped, and the field keeps its old value.
template <typename T> void setIfFits(T &field, qint64 value)
{
    if (value >= 0 && value <= qint64(std::numeric_limits<T>::max()))
        field = T(value);
}

// From "Duration: 00:01:30.40, start: 2.000000, bitrate: 1200 kb/s" this gives DurationStr
// "00:01:30.40", Duration 90400 ms, Start 2, Seconds 88 (90.4 less 2, rounded) and a first video
// bitrate of 1140.
void readContainerLine(const QString &line, TVideoFileInfo &vfi)
{
    const QString text = after(line, u"Duration:");
    const qsizetype comma = text.indexOf(u',');
    // Without a comma after the time nothing is read, not even the start or the bitrate.
    if (comma < 0)
        return;
    vfi.DurationStr = text.left(comma).trimmed();
    double s = ParseFFmpegTime(vfi.DurationStr);
    vfi.Duration = s * 1000.0;
    setIfFits(vfi.Seconds, RoundHalfEven(s));

    const QString rest = text.mid(comma + 1);
    if (rest.contains(u"start:")) {
        const QString piece = before(after(rest, u"start:").trimmed(), u",");
        if (const auto value = decimalText(piece)) {
            setIfFits(vfi.Start, RoundHalfEven(*value));
            // Seconds becomes the time past the start, and it does not go below 0.
            s -= *value;
            if (s < 0)
                s = 0;
            setIfFits(vfi.Seconds, RoundHalfEven(s));
        }
    }
    if (rest.contains(u"bitrate:")) {
        const QString piece = before(after(rest, u"bitrate:"), u"kb/s").trimmed();
        if (auto n = TryStrToInt(piece)) {
            // The container bitrate less a typical audio share stands in for the video bitrate.
            if (*n > 100)
                *n -= 60;
            if (*n < 0)
                *n = 0;
            // This is written to the first video record before any video line has been read; a
            // video line that states its own kb/s replaces it.
            vfi.VideoStreams[0].Bitrate = *n;
        }
    }
}

// Pieces are trimmed, and only one trailing empty piece (from a line that ends in a comma) is
// dropped. Empty pieces inside the line stay, so each position keeps its meaning.
QStringList splitPieces(const QString &line)
{
    QStringList pieces = line.split(u',');
    for (QString &piece : pieces)
        piece = piece.trimmed();
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

// Takes the number before "fps" or "tbr" ("29.97 fps" gives 29.97). A piece with neither is parsed
// whole, and a piece that is no number leaves FPS as it was.
void frameRateRule(const QString &piece, TVideoStreamInfo &v)
{
    QString text = piece;
    if (text.contains(u"fps"))
        text = before(text, u"fps").trimmed();
    if (text.contains(u"tbr"))
        text = before(text, u"tbr").trimmed();
    if (const auto value = decimalText(text))
        v.FPS = *value;
}

void readVideoPieces(const QStringList &pieces, const TVideoFileInfo &vfi, TVideoStreamInfo &v)
{
    // Pieces are read by position: codec, pixel format, size, bitrate, then up to two frame rate
    // pieces, and later pieces are ignored. For "h264 (High), yuv420p, 1920x1080 [SAR 1:1 DAR
    // 16:9], 4500 kb/s, 25 fps, 25 tbr" this gives 1920 by 1080, 4500 kb/s and 25 fps.
    for (qsizetype j = 0; j < pieces.size() && j <= 5; ++j) {
        QString piece = pieces.at(j);
        switch (j) {
        case 0:
            if (piece.contains(u"Video:")) {
                v.Exists = true;
                // mid(1) drops the space that follows "Video:".
                v.Codec = after(piece, u"Video:").mid(1).trimmed();
            }
            break;
        case 1:
            v.PixelFormat = piece;
            break;
        case 2:
            // Width is the text before the first 'x'; height is the text after it, up to any "["
            // aspect note.
            if (piece.contains(u'x')) {
                const qsizetype x = piece.indexOf(u'x');
                if (const auto w = TryStrToInt(piece.left(x)))
                    setIfFits(v.Width, *w);
                if (const auto h = TryStrToInt(before(piece.mid(x + 1), u"[").trimmed()))
                    setIfFits(v.Height, *h);
            }
            break;
        case 3:
            if (piece.contains(u"kb/s")) {
                if (const auto n = TryStrToInt(before(piece, u"kb/s").trimmed())) {
                    // MPEG-1 streams may state a nominal maximum; the container's figure is nearer.
                    if (*n > 0 && !(*n >= 10000 && v.Codec == "mpeg1video"_L1))
                        v.Bitrate = *n;
                }
            }
            if (piece.contains(u"tbr") || piece.contains(u"fps"))
                frameRateRule(piece, v);
            break;
        case 4:
            // The fifth piece always replaces a rate found in the fourth.
            frameRateRule(piece, v);
            break;
        case 5:
            // A sixth piece (often "tbr") is used only when no rate has been read so far.
            if (v.FPS == 0)
                frameRateRule(piece, v);
            break;
        }
    }
    // 4500 kb/s at 25 fps and 1920x1080 gives 4,500,000 / 51,840,000, about 0.087.
    if (v.Bitrate > 0 && v.Width > 0 && v.Height > 0 && v.FPS > 0)
        v.BitsPerPixel = v.Bitrate * 1000.0 / (v.FPS * v.Width * v.Height);
    // FFmpeg's "Duration" is already the length: a start time is not taken off it again.
    setIfFits(v.Frames, RoundHalfEven(vfi.Duration / 1000.0 * v.FPS));
}

void readAudioPieces(const QStringList &pieces, TAudioStreamInfo &a)
{
    for (qsizetype j = 0; j < pieces.size(); ++j) {
        QString piece = pieces.at(j);
        // Only the first piece names the codec. CodecFF is its first word, so "aac (LC)" gives
        // "aac".
        if (j == 0 && piece.contains(u"Audio:")) {
            piece = after(piece, u"Audio:").mid(1).trimmed();
            a.Exists = true;
            a.Codec = piece;
            a.CodecFF = before(piece, u" ").trimmed();
        }
        // Any piece that holds "kb/s" sets the bitrate, so the last such piece wins.
        if (piece.contains(u"kb/s")) {
            piece = before(piece, u"kb/s").trimmed();
            if (const auto n = TryStrToInt(piece))
                a.Bitrate = *n;
        }
        // The fourth piece is the sample format: "s16" gives 16, "s32 (24 bit)" gives 32, and
        // "fltp" is no number, so it leaves the depth as it was.
        if (j == 3) {
            QString bits = before(piece, u"(").trimmed();
            if (bits.startsWith(u's'))
                bits.remove(0, 1);
            if (const auto n = TryStrToInt(bits))
                setIfFits(a.BitsPerSample, *n);
        }
        // Only the first "stereo" or "mono" piece counts, and only while nothing has set the
        // channels.
        if (a.Channels == 0) {
            if (piece == "stereo"_L1)
                a.Channels = 2;
            else if (piece == "mono"_L1)
                a.Channels = 1;
        }
    }
}
} // namespace

// "01:02:03.5" gives 3600 + 120 + 3.5 = 3723.5. Spaces are removed first, a text with only one
// colon gives just its hours, and unreadable parts count as 0.
double ParseFFmpegTime(const QString &text)
{
    QString t = text;
    t.remove(u' ');
    const qsizetype colon = t.indexOf(u':');
    if (colon < 0)
        return 0;
    const double hours = TryStrToInt(t.left(colon)).value_or(0);
    const QString rest = t.mid(colon + 1);
    const qsizetype second = rest.indexOf(u':');
    if (second < 0)
        return hours * 3600;
    const double minutes = TryStrToInt(rest.left(second)).value_or(0);
    const double seconds = decimalText(rest.mid(second + 1)).value_or(0);
    return hours * 3600 + minutes * 60 + seconds;
}

int ParseFFmpegStreamIndex(const QString &line)
{
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0)
        return -1;
    const qsizetype colon = line.indexOf(u':', hash + 1);
    if (colon < 0)
        return -1;
    // The whole number: stream 12 must not be taken for stream 1.
    qsizetype end = colon + 1;
    // Only ASCII digits are taken; the number ends at the first other character, such as "(" in
    // "0:12(eng)".
    while (end < line.size() && line.at(end).isDigit() && line.at(end).unicode() < 128)
        ++end;
    // No digits, or more than nine, gives -1; nine digits always fit an int.
    if (end == colon + 1 || end - colon > 10)
        return -1;
    return line.mid(colon + 1, end - colon - 1).toInt();
}

void ParseFFmpegOutput(const QStringList &lines, TVideoFileInfo &vfi)
{
    int counter = 0;
    for (const QString &line : lines) {
        if (line.contains(u"Duration:"))
            readContainerLine(line, vfi);
        // Lines that start with "Guess" are skipped even when they contain "Stream #".
        if (line.contains(u"Stream #") && !line.startsWith(u"Guess")) {
            ++counter;
            if (counter <= MaxKeptStreamLines)
                vfi.StreamsStr[counter - 1] = {true, line.trimmed()};
        }
    }

    // Slots are read in order, so video and audio records follow the order of the stream lines.
    for (const TSTreamInfoStr &slot : vfi.StreamsStr) {
        if (!slot.StreamExists)
            continue;
        const QString &line = slot.Str1;
        const int index = ParseFFmpegStreamIndex(line);
        const QStringList pieces = splitPieces(line);

        if (line.contains(u"Video:")) {
            // The count stops at 255 but keeps rising past MaxVideoStreams. It gives the stream
            // total, while only the first MaxVideoStreams records are filled.
            if (vfi.NumberOfVideoStreams < std::numeric_limits<quint8>::max())
                ++vfi.NumberOfVideoStreams;
            if (vfi.NumberOfVideoStreams > MaxVideoStreams)
                continue;
            TVideoStreamInfo &v = vfi.VideoStreams[vfi.NumberOfVideoStreams - 1];
            setIfFits(v.StreamIndex, index);
            readVideoPieces(pieces, vfi, v);
        }
        if (line.contains(u"Audio:")) {
            if (vfi.NumberOfAudioStreams < std::numeric_limits<quint8>::max())
                ++vfi.NumberOfAudioStreams;
            if (vfi.NumberOfAudioStreams > MaxAudioStreams)
                continue;
            TAudioStreamInfo &a = vfi.AudioStreams[vfi.NumberOfAudioStreams - 1];
            setIfFits(a.StreamIndex, index);
            readAudioPieces(pieces, a);
        }
    }
}

// With a 100,000,000-byte file and audio streams of 6,000,000 and 4,000,000 bytes, the video gets
// 90,000,000 bytes and 90 percent. Nothing happens when there are several video streams or none,
// when the video size is known, or when no audio size is known.
void ApplyVideoStreamSizeFallback(TVideoFileInfo &vfi)
{
    TVideoStreamInfo &v = vfi.VideoStreams[0];
    if (vfi.NumberOfVideoStreams != 1 || v.StreamSize > 0)
        return;
    qint64 sum = 0;
    for (int i = 0; i < qMin<int>(vfi.NumberOfAudioStreams, MaxAudioStreams); ++i)
        sum += vfi.AudioStreams[i].StreamSize;
    if (sum <= 0)
        return;
    v.StreamSize = vfi.FileSize - sum;
    v.StreamSizeStr = FileSizeToStr(v.StreamSize, u" bytes"_s);
    if (vfi.FileSize == 0) {
        v.StreamSizeInPercent = 0;
        return;
    }
    const qint64 percent = RoundHalfEven(double(vfi.FileSize - sum) * 100.0 / double(vfi.FileSize));
    // Audio sizes above the file size make the difference negative, so the percentage is held
    // between 0 and 100.
    v.StreamSizeInPercent = quint8(std::clamp<qint64>(percent, 0, 100));
}
