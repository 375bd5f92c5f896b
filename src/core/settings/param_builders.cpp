/*
 * Builds the FFmpeg argument pieces for the AVI and MPG pages' video, audio and advanced settings,
 * and hands MP4-page requests to the Mp4 builders. Every builder reads one TBuildContext: the
 * settings, the analysed file info, the enabling flags and the localized strings. Each returns a
 * TBuildResult that holds either a text piece or the error sentinel with a formatted message. Two
 * codec tables link the stored codec indices to encoder and ini names, and a rate-by-codec table
 * supplies the bitrate limits for the Auto audio bitrate and the info file. The encoder list of an
 * FFmpeg binary is read once per path and kept in a cache guarded by a mutex.
 */
#include "core/settings/param_builders.h"

#include "core/settings/mp4_params.h"
#include "core/settings/mp4_tracks.h"

#include "core/localization/app_strings.h"
#include "core/media/ffmpeg_stream_parser.h"
#include "core/media/video_file_info.h"
#include "core/support/child_process.h"
#include "core/support/numbers.h"
#include "core/support/text_cut.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

// An error is recognised only when the whole piece, with surrounding blanks ignored, equals the
// sentinel; a piece that merely contains it counts as text.
bool TBuildResult::IsError() const
{
    return Piece.trimmed() == BuildErrorSentinel;
}

namespace {

// A piece with an empty message, which is the success case.
TBuildResult ok(const QString &piece)
{
    return {piece, {}};
}

// The piece becomes the sentinel so that IsError recognises it, and the message fills the template
// with the value.
TBuildResult fail(const QString &tmpl, const QString &value)
{
    // A profile may hold any text: a long value is cut in the message.
    return {BuildErrorSentinel, FormatLangStr(tmpl, CutForMessage(value))};
}

// Reads the first record without checking how many video streams were analysed.
const TVideoStreamInfo &firstVideo(const TVideoFileInfo &info)
{
    return info.VideoStreams[0];
}

// Reads the first record without checking how many audio streams were analysed.
const TAudioStreamInfo &firstAudio(const TVideoFileInfo &info)
{
    return info.AudioStreams[0];
}

// An odd size goes up by one and an even size stays: 719 becomes 720, and 720 stays 720.
int evenUp(int v)
{
    return (v % 2 != 0) ? v + 1 : v;
}

// Negative values become 0 and values past the int range become its maximum; for example,
// 3,000,000,000 gives 2147483647.
int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

bool isMpgPage(const TConversionSettings &s)
{
    return s.OutputFormat == TOutputFormat::ofMpg;
}

bool isMp4Page(const TConversionSettings &s)
{
    return s.OutputFormat == TOutputFormat::ofMp4;
}

// Names are compared in upper case without blanks, dots and dashes; the copy entry's own text counts.
QString normaliseCodecName(const QString &name, const QString &copyText)
{
    QString n = name.toUpper();
    // The copy entry's text is compared as a whole, in upper case, before blanks and dots are
    // removed. Any other name is only stripped, so "h.264" becomes "H264".
    if (!copyText.isEmpty() && n == copyText.toUpper())
        n = u"COPY"_s;
    n.remove(u' ');
    n.remove(u'.');
    n.remove(u'-');
    return n;
}

// A row's position in its table is the codec index that the settings store. Encoder is the name
// given to FFmpeg, and IniName is the text that the ini-name functions return.
struct TCodecRow {
    const char16_t *Encoder;
    const char16_t *IniName;
    QStringList Accepted; // normalised names that select the row
};

// An index outside the table gives the caller's default instead of a name.
QString iniNameOf(const QList<TCodecRow> &table, int index, const QString &def)
{
    if (index < 0 || index >= table.size())
        return def;
    return QString::fromUtf16(table.at(index).IniName);
}

// The first row whose accepted list holds the normalised name wins, and an unknown name gives def.
// For example, "Divx 3" becomes "DIVX3" and selects the msmpeg4 row.
int indexByName(const QList<TCodecRow> &table, const QString &name, int def, const QString &copyText)
{
    const QString n = normaliseCodecName(name, copyText);
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).Accepted.contains(n))
            return i;
    }
    return def;
}

// Positions follow the AVI page's video codec indices; VideoEncoderName and the ini functions look
// rows up by position.
const QList<TCodecRow> &videoCodecTable()
{
    // As a function-local static, the table is built once, on first use.
    static const QList<TCodecRow> table{
        {u"libxvid", u"Xvid", {u"XVID"_s}},
        {u"msmpeg4", u"DX3", {u"DIVX3"_s, u"DX3"_s, u"MSMPEG4"_s}},
        {u"libx264", u"H.264", {u"H264"_s, u"X264"_s}},
        {u"mpeg4", u"FFMPEG4", {u"FFMPEG4"_s, u"MPEG4"_s}},
        {u"msmpeg4v2", u"MSMPEG4V2", {u"MSMPEG4V2"_s, u"MP42"_s}},
        {u"wmv1", u"WMV1", {u"WMV1"_s, u"WMVV1"_s}},
        {u"wmv2", u"WMV2", {u"WMV2"_s, u"WMVV2"_s, u"WMV"_s}},
        {u"mjpeg", u"Motion JPEG", {u"MOTIONJPEG"_s, u"MJPEG"_s, u"JPG"_s, u"JPEG"_s}},
        {u"huffyuv", u"HuffYUV", {u"HUFFYUV"_s}},
        {u"copy", u"COPY", {u"COPY"_s}},
    };
    return table;
}

// Positions follow the audio codec indices; the libfdk_aac row falls back to FFmpeg's aac in
// GetSelectedAudioCodecStr.
const QList<TCodecRow> &audioCodecTable()
{
    static const QList<TCodecRow> table{
        {u"auto", u"AUTO", {u"AUTO"_s}},
        {u"libmp3lame", u"MP3", {u"MP3"_s}},
        {u"mp2", u"MP2", {u"MP2"_s}},
        {u"ac3", u"AC3", {u"AC3"_s}},
        {u"libfdk_aac", u"AAC", {u"AAC"_s}},
        {u"wmav1", u"WMA1", {u"WMA1"_s, u"WMAV1"_s}},
        {u"wmav2", u"WMA2", {u"WMA2"_s, u"WMAV2"_s, u"WMA"_s}},
        {u"pcm_s16le", u"PCM", {u"PCM"_s, u"WAV"_s}},
        {u"copy", u"COPY", {u"COPY"_s}},
        {u"libopus", u"OPUS", {u"OPUS"_s, u"LIBOPUS"_s}},
        {u"flac", u"FLAC", {u"FLAC"_s}},
    };
    return table;
}

// Lowest and highest kbit/s per sampling rate (rows) and encoder (columns MP3 MP2 AC3 AAC WMA1 WMA2 Opus).
// Opus resamples every input to one of its own rates; up to 256 kbit/s is transparent for stereo.
constexpr TAudioBitrateRange kAudioRanges[6][AudioBitrateTableCodecs] = {
    {{8, 160}, {8, 160}, {16, 320}, {8, 96}, {24, 640}, {24, 640}, {8, 128}},
    {{8, 160}, {8, 160}, {16, 320}, {8, 128}, {24, 640}, {24, 640}, {8, 128}},
    {{8, 160}, {8, 160}, {16, 320}, {8, 128}, {24, 640}, {24, 640}, {8, 128}},
    {{32, 320}, {32, 384}, {32, 640}, {8, 192}, {24, 640}, {24, 640}, {8, 256}},
    {{32, 320}, {32, 384}, {32, 640}, {8, 256}, {24, 640}, {24, 640}, {8, 256}},
    {{32, 320}, {32, 384}, {32, 640}, {8, 256}, {24, 640}, {24, 640}, {8, 256}},
};

// Gives the kAudioRanges column for an encoder name, ignoring case. Encoders without limits (PCM,
// FLAC, copy, auto) give -1, so GetAudioBitrateMax falls back to its default.
int audioColumnOf(const QString &encoder)
{
    const QString e = encoder.toLower();
    if (e == "libmp3lame"_L1)
        return 0;
    if (e == "mp2"_L1)
        return 1;
    if (e == "ac3"_L1)
        return 2;
    // FFmpeg's own AAC encoder stands in for libfdk_aac where that is missing, with the same limits.
    if (e == "libfdk_aac"_L1 || e == "aac"_L1)
        return 3;
    if (e == "wmav1"_L1)
        return 4;
    if (e == "wmav2"_L1)
        return 5;
    if (e == "libopus"_L1)
        return 6;
    return -1;
}

// The output size as the options set it; it feeds only the bitrate estimate.
QSize outputSize(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TVideoStreamInfo &src = firstVideo(ctx.FileInfo);
    // Resolution 1 takes the custom width and height as typed, with no rounding here. Resolution 2
    // and up parses a preset against the source size, and 0 keeps the source size made even.
    if (s.Advanced.Resolution == 1)
        return {s.Advanced.ResWidth, s.Advanced.ResHeight};
    if (s.Advanced.Resolution >= 2)
        return ParseResolution(ResolutionEntry(ctx.ResolutionPresets, s.Advanced.Resolution), src.Width, src.Height);
    return {evenUp(src.Width), evenUp(src.Height)};
}

// Appends " -b:v <n>k" for the bitrate text, or fails on a text that is neither Auto nor an integer.
bool appendVideoBitrate(const TBuildContext &ctx, const QString &text, double factor, int outW, int outH, QString &p,
                        TBuildResult &error)
{
    const TVideoStreamInfo &v = firstVideo(ctx.FileInfo);
    // A typed number is written as it stands, trimmed, in kbit/s; only the Auto text leads to an
    // estimate.
    if (!IsAutoText(text, ctx.Strings)) {
        if (!TryStrToInt(text)) {
            error = fail(ctx.Strings.Main.VideoBitrateMustBeInteger, text);
            return false;
        }
        p += " -b:v "_L1 + text.trimmed() + u'k';
        return true;
    }
    int kbits;
    // With a resolution chosen, the estimate uses the output size, with the source bitrate as the
    // fallback. For example, 1280x720 at 25 fps with factor 0.3 gives 25*1280*720*0.3/1000 = 6912
    // kbit/s. Without a chosen resolution, the estimate uses the source size.
    if (ctx.Settings.Advanced.Resolution > 0)
        kbits = GetScaledVideoBitrate(outW, outH, v.Bitrate, factor, v.FPS, v.BitsPerPixel);
    else
        kbits = GetAutoVideoBitrate(ctx.FileInfo, factor);
    p += " -b:v "_L1 + QString::number(kbits) + u'k';
    return true;
}

bool appendVideoFps(const TBuildContext &ctx, const QString &text, QString &p, TBuildResult &error)
{
    if (!TryStrToFloat(text)) {
        error = fail(ctx.Strings.Main.FPSMustBeFloat, text);
        return false;
    }
    QString written = text.trimmed();
    // Only the first comma becomes a dot, so "29,97" is written as "-r 29.97".
    const qsizetype comma = written.indexOf(u',');
    if (comma >= 0)
        written[comma] = u'.';
    p += " -r "_L1 + written;
    return true;
}

} // namespace

// ---- video ---------------------------------------------------------------------------------------

QSize OutputVideoSize(const TBuildContext &ctx)
{
    return outputSize(ctx);
}

bool AppendVideoBitrate(const TBuildContext &ctx, const QString &text, double factor, QString &p, TBuildResult &error)
{
    // The output size feeds only the Auto estimate, so a typed bitrate does not depend on it.
    const QSize size = outputSize(ctx);
    return appendVideoBitrate(ctx, text, factor, size.width(), size.height(), p, error);
}

QString VideoEncoderName(int aviCodecIndex)
{
    const auto &table = videoCodecTable();
    // An index outside the table falls back to Xvid's encoder.
    if (aviCodecIndex < 0 || aviCodecIndex >= table.size())
        return u"libxvid"_s;
    return QString::fromUtf16(table.at(aviCodecIndex).Encoder);
}

TBuildResult GetVideoCodecStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    if (isMp4Page(s))
        return GetMp4VideoCodecStr(ctx);
    // Any format other than MP4 and MPG takes the AVI page's settings.
    if (!isMpgPage(s)) {
        if (s.Avi.DoNotCopyVideo)
            return ok(u"-vn"_s);
        return ok("-c:v "_L1 + VideoEncoderName(s.Avi.VideoCodec));
    }
    if (s.Mpg.DoNotCopyVideo)
        return ok(u"-vn"_s);
    // The DVD targets get "-target", which sets the codec, size and rate by itself, so those pages
    // add no video parameters.
    switch (s.Mpg.VideoFormat) {
    case mvPalDvd:
        return ok(u"-target pal-dvd"_s);
    case mvNtscDvd:
        return ok(u"-target ntsc-dvd"_s);
    default:
        return ok(s.Mpg.MPEGVersion == 1 ? u"-c:v mpeg2video"_s : u"-c:v mpeg1video"_s);
    }
}

TBuildResult GetVideoParamsStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    if (isMp4Page(s))
        return GetMp4VideoParamsStr(ctx);
    const TVideoStreamInfo &src = firstVideo(ctx.FileInfo);
    TBuildResult error;
    QString p;

    // The output size feeds only the bitrate estimate.
    const QSize outSize = outputSize(ctx);
    const int outW = outSize.width();
    const int outH = outSize.height();

    if (!isMpgPage(s)) {
        const TAviSettings &avi = s.Avi;
        // Dropped video needs no parameters, so the piece is empty rather than an error.
        if (avi.DoNotCopyVideo)
            return ok({});
        // H.264 takes a typed thread count, or else half of CpuCount; for example, 8 CPUs give
        // "-threads 4".
        if (avi.VideoCodec == vcH264) {
            const QString threads = avi.EncoderThreads.trimmed();
            if (TryStrToInt(threads))
                p += " -threads "_L1 + threads;
            else
                p += " -threads "_L1 + QString::number(ctx.CpuCount / 2);
        }
        // Two-pass Xvid also gets a fixed quantiser of 9.
        if (avi.VideoCodec == vcXvid && avi.Video2Pass)
            p += " -q:v 9"_L1;
        // Only the codecs whose indices lie from Xvid to Motion JPEG take a bitrate, estimated
        // here at 0.3 bits per pixel.
        if (avi.VideoCodec >= vcXvid && avi.VideoCodec <= vcMJpeg) {
            if (!appendVideoBitrate(ctx, avi.VideoBitrate, 0.3, outW, outH, p, error))
                return error;
        }
        if (!IsAutoText(avi.VideoFPS, ctx.Strings)) {
            if (!appendVideoFps(ctx, avi.VideoFPS, p, error))
                return error;
        } else if (avi.VideoCodec != vcCopy && src.FPS > 0) {
            // Without an analysed frame rate the encoder keeps the source rate; "-r 0.000" would fail.
            p += " -r "_L1 + QString::number(src.FPS, 'f', 3);
        }
    } else {
        const TMpgSettings &mpg = s.Mpg;
        // Only the custom MPG format takes these parameters; the DVD targets set their own.
        if (mpg.DoNotCopyVideo || mpg.VideoFormat != mvCustom)
            return ok({});
        // MPG estimates at 0.5 bits per pixel, against 0.3 for AVI.
        if (!appendVideoBitrate(ctx, mpg.VideoBitrate, 0.5, outW, outH, p, error))
            return error;
        if (!IsAutoText(mpg.VideoFPS, ctx.Strings)) {
            if (!appendVideoFps(ctx, mpg.VideoFPS, p, error))
                return error;
        } else if (const QString rate = MpegFrameRateFor(src.FPS); !rate.isEmpty()) {
            p += " -r "_L1 + rate;
        }
    }

    // Most encoders refuse odd frame sizes.
    if (s.Advanced.Resolution == 0 &&
        ((src.Width > 0 && src.Width % 2 != 0) || (src.Height > 0 && src.Height % 2 != 0)))
        p += " -s "_L1 + QString::number(evenUp(src.Width)) + u'x' + QString::number(evenUp(src.Height));

    // Double quotes from typed values are stripped, so the piece never carries a quote into the
    // command line.
    p.remove(u'"');
    return ok(p);
}

QString MpegFrameRateFor(double sourceFps)
{
    struct Rate {
        double Fps;
        const char16_t *Text;
    };
    // Written as fractions: "29.970" would be 2997/100, which the encoder refuses.
    static constexpr Rate rates[] = {{24000.0 / 1001, u"24000/1001"}, {24, u"24"}, {25, u"25"},
                                     {30000.0 / 1001, u"30000/1001"}, {30, u"30"}, {50, u"50"},
                                     {60000.0 / 1001, u"60000/1001"}, {60, u"60"}};
    // Zero, negative and NaN rates all give an empty text, because !(x > 0) is true for NaN.
    if (!(sourceFps > 0))
        return {};
    // The nearest rate starts at the first entry; the strict comparison below keeps the earlier
    // entry on a tie.
    const Rate *nearest = &rates[0];
    for (const Rate &r : rates) {
        // Analysers print rates rounded ("29.970", "23.98"): those are the standard's own.
        if (qAbs(sourceFps - r.Fps) < 0.01)
            return {};
        // For example, 20 fps is 3.976 from 24000/1001 and 4 from 24, so the result is
        // "24000/1001".
        if (qAbs(sourceFps - r.Fps) < qAbs(sourceFps - nearest->Fps))
            nearest = &r;
    }
    return QString::fromUtf16(nearest->Text);
}

int GetAutoVideoBitrate(const TVideoFileInfo &info, double factor)
{
    const TVideoStreamInfo &v = firstVideo(info);
    qint64 b = v.Bitrate;
    // The estimate replaces the source bitrate only when that bitrate is known and the source
    // spends more bits per pixel than factor. For example, 640x480 at 30 fps with factor 0.3 gives
    // 2764.8, rounded to 2765.
    if (b > 0 && v.Width != 0 && v.Height != 0 && v.FPS > 0 && v.BitsPerPixel > factor)
        b = RoundHalfEven(v.FPS * factor * v.Width * v.Height / 1000.0);
    // An unknown source bitrate becomes 800 kbit/s, and a negative one is clamped to 0 below.
    if (b == 0)
        b = 800;
    return clampToInt(b);
}

// The rate uses the smaller of the source's bits per pixel and factor. Any non-positive input
// returns fallback, which is not clamped.
int GetScaledVideoBitrate(int width, int height, int fallback, double factor, double fps, double bpp)
{
    const double m = std::min(bpp, factor);
    if (m <= 0 || width <= 0 || height <= 0 || fps <= 0)
        return fallback;
    return clampToInt(RoundHalfEven(fps * width * height * m / 1000.0));
}

// Zero or negative counts give 2, and more than 32 gives 4; for example, 64 reported cores give 4.
int GetCpuCount(int reportedCount)
{
    if (reportedCount <= 0)
        return 2;
    if (reportedCount > 32)
        return 4;
    return reportedCount;
}

int GetCpuCount()
{
    return GetCpuCount(QThread::idealThreadCount());
}

QString GetVideoCodecIniName(int index, const QString &def)
{
    return iniNameOf(videoCodecTable(), index, def);
}

int GetVideoCodecIndexByName(const QString &name, int def, const QString &copyText)
{
    return indexByName(videoCodecTable(), name, def, copyText);
}

// ---- audio ---------------------------------------------------------------------------------------

QString GetSelectedAudioCodecStr(int audioCodecIndex, bool hasLibFdkAac)
{
    const auto &table = audioCodecTable();
    if (audioCodecIndex < 0 || audioCodecIndex >= table.size())
        return {};
    // When libfdk_aac is not available, the AAC choice uses FFmpeg's own aac encoder.
    if (audioCodecIndex == acAac && !hasLibFdkAac)
        return u"aac"_s;
    return QString::fromUtf16(table.at(audioCodecIndex).Encoder);
}

TBuildResult GetAudioCodecStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TAudioSettings &a = s.Audio;
    if (isMp4Page(s))
        return GetMp4AudioCodecStr(ctx);
    if (isMpgPage(s)) {
        // The DVD targets take their audio from "-target", so the piece is empty.
        if (s.Mpg.VideoFormat != mvCustom)
            return ok({});
        // Auto on a custom MPG means MP2, or "-an" when audio is dropped.
        if (a.AudioCodec == acAuto)
            return ok(a.DoNotCopyAudio ? u"-an"_s : u" -c:a mp2"_s);
    }
    if (a.DoNotCopyAudio)
        return ok(u"-an"_s);
    // Opus and FLAC belong to the MP4 page's containers.
    if (a.AudioCodec >= acOpus && a.AudioCodec < AudioCodecCount)
        return fail(ctx.Strings.Main.AudioCodecNeedsMp4Page, {});
    // Auto picks AC3 when the first analysed track has more than two channels or six channels are
    // chosen (setting 3 gives "-ac 6"); otherwise it picks MP3.
    if (a.AudioCodec == acAuto) {
        const bool multichannel = firstAudio(ctx.FileInfo).Channels > 2 || a.AudioChannels == 3;
        return ok(multichannel ? u"-c:a ac3"_s : u"-c:a libmp3lame"_s);
    }
    // An index outside the table falls back to MP3.
    if (a.AudioCodec < 0 || a.AudioCodec >= AudioCodecCount)
        return ok(u"-c:a libmp3lame"_s);
    return ok("-c:a "_L1 + GetSelectedAudioCodecStr(a.AudioCodec, ctx.HasLibFdkAac));
}

TBuildResult GetAudioParamsStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TAudioSettings &a = s.Audio;
    if (isMp4Page(s))
        return GetMp4AudioParamsStr(ctx);
    const TAudioStreamInfo &src = firstAudio(ctx.FileInfo);
    if (a.DoNotCopyAudio)
        return ok({});
    QString p;

    // Only codecs whose index is below acWma2 take a bitrate; the rest get none.
    if (a.AudioCodec < acWma2) {
        if (!IsAutoText(a.AudioBitrate, ctx.Strings)) {
            if (!TryStrToInt(a.AudioBitrate))
                return fail(ctx.Strings.Main.AudioBitrateMustBeInteger, a.AudioBitrate);
            p += " -b:a "_L1 + a.AudioBitrate.trimmed() + u'k';
        } else {
            // The encoder is worked out again here only to choose the bitrate ceiling for the Auto
            // estimate.
            QString encoder = GetSelectedAudioCodecStr(a.AudioCodec, ctx.HasLibFdkAac);
            if (a.AudioCodec == acAuto && (src.Channels > 2 || a.AudioChannels == 3))
                encoder = u"ac3"_s;
            if (isMpgPage(s))
                encoder = u"mp2"_s;
            // The ceiling comes from the table for the source's sampling rate, or 320 kbit/s when
            // the rate or encoder is not in it.
            const int maximum = GetAudioBitrateMax(encoder, src.SamplingRate, 320);
            // A 150 kbit/s source rounds up to the 160 step, which stays inside the floor of 96
            // and the ceiling.
            int r = GetAutoAudioBitrate(src.Bitrate, 128, 96, maximum);
            if (r == 0)
                r = 128;
            p += " -b:a "_L1 + QString::number(r) + u'k';
        }
    }

    // A typed rate must be an integer even when copied audio leaves it unwritten.
    if (!IsAutoText(a.AudioSampling, ctx.Strings)) {
        if (!TryStrToInt(a.AudioSampling))
            return fail(ctx.Strings.Main.AudioSamplingMustBeInteger, a.AudioSampling);
        // Only codecs with an index before acCopy get "-ar".
        if (a.AudioCodec < acCopy)
            p += " -ar "_L1 + a.AudioSampling.trimmed();
    }

    p += GetAudioChannelsParam(a.AudioChannels);
    // Channels on Auto (0): MPG is always stereo, and the stereo-only encoders get a mixdown when
    // needed.
    if (a.AudioChannels == 0) {
        if (isMpgPage(s)) {
            p += " -ac 2"_L1;
        } else if (AudioCodecIsStereoOnly(a.AudioCodec)) {
            // These encoders take at most two channels: mix the chosen track down when it has more.
            // The count may run past the records kept; a track without a record is read as the first.
            const int count = qMin<int>(ctx.FileInfo.NumberOfAudioStreams, MaxAudioStreams);
            // An unset or out-of-range track number means the first track.
            int k = ctx.AudioTrackNo;
            if (k <= 0 || k > count)
                k = 1;
            if (count > 0 && ctx.FileInfo.AudioStreams[k - 1].Channels > 2)
                p += " -ac 2"_L1;
        }
    }

    // A copied stream cannot pass through a filter; FFmpeg would refuse the whole run.
    if (a.Volume != 100 && a.AudioCodec != acCopy)
        p += " -af volume="_L1 + FormatVolume(a.Volume);
    // "-async 1" ends every audio piece that is not dropped, whatever the codec.
    p += " -async 1"_L1;
    p.remove(u'"');
    return ok(p);
}

int GetAudioBitrateMax(const QString &encoder, int samplingRate, int def)
{
    // An encoder without a column, or a rate outside the six table rates, gives def.
    const int column = audioColumnOf(encoder);
    if (column < 0)
        return def;
    // Rows follow AudioBitrateTableRates, and the rate must match exactly.
    for (int row = 0; row < 6; ++row) {
        if (AudioBitrateTableRates[row] == samplingRate)
            return kAudioRanges[row][column].Highest;
    }
    return def;
}

QString GetAudioChannelsParam(int audioChannels)
{
    // Setting 3 stands for six channels; 0 and other values add nothing, so the source count is
    // kept.
    switch (audioChannels) {
    case 1:
        return u" -ac 1"_s;
    case 2:
        return u" -ac 2"_s;
    case 3:
        return u" -ac 6"_s;
    default:
        return {};
    }
}

// MP3, MP2, WMA1 and WMA2 take at most two channels.
bool AudioCodecIsStereoOnly(int audioCodecIndex)
{
    return audioCodecIndex == acMp3 || audioCodecIndex == acMp2 || audioCodecIndex == acWma1 ||
           audioCodecIndex == acWma2;
}

int GetAutoAudioBitrate(int sourceBitrate, int fallback, int minimum, int maximum)
{
    static const int steps[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    // A source above every step keeps fallback until the limits below are applied.
    int result = fallback;
    for (const int step : steps) {
        // The source rounds up to the first step that is not below it: 100 gives 112, and 0 gives
        // 32.
        if (sourceBitrate <= step) {
            result = step;
            break;
        }
    }
    // The floor is applied first: a 50 kbit/s source with minimum 96 gives 96.
    if (sourceBitrate < minimum)
        result = minimum;
    // The ceiling is applied last, so it wins over the floor when both hold; a 700 kbit/s source
    // with maximum 320 gives 320.
    if (maximum < sourceBitrate)
        result = maximum;
    return result;
}

QString GetAudioCodecIniName(int index, const QString &def)
{
    return iniNameOf(audioCodecTable(), index, def);
}

int GetAudioCodecIndexByName(const QString &name, int def, const QString &copyText)
{
    return indexByName(audioCodecTable(), name, def, copyText);
}

TAudioBitrateRange AudioBitrateRange(int rateIndex, int codecColumn)
{
    // Indices outside the table give a {0, 0} range.
    if (rateIndex < 0 || rateIndex >= 6 || codecColumn < 0 || codecColumn >= AudioBitrateTableCodecs)
        return {0, 0};
    return kAudioRanges[rateIndex][codecColumn];
}

QStringList AudioBitratesInfoLines()
{
    static const QString labels[AudioBitrateTableCodecs] = {u" MP3: "_s, u" MP2: "_s, u" AC3: "_s, u" AAC: "_s,
                                                            u"WMA1: "_s, u"WMA2: "_s, u"Opus: "_s};
    const QList<int> bitrates = StandardAudioBitrates();
    QStringList lines{u"AUDIO BITRATE INFO"_s};
    // Each rate adds a blank line and a heading, then one line per codec.
    for (int row = 0; row < 6; ++row) {
        lines << QString() << "Sampling rate: "_L1 + QString::number(AudioBitrateTableRates[row]);
        for (int col = 0; col < AudioBitrateTableCodecs; ++col) {
            const TAudioBitrateRange r = kAudioRanges[row][col];
            QString line = labels[col];
            for (const int b : bitrates) {
                // Each standard bitrate takes a four-wide column, or "-" outside the codec's
                // range; with a range of 8 to 160, 192 is shown as "   -".
                const bool sensible = b >= r.Lowest && b <= r.Highest;
                line += (sensible ? QString::number(b) : u"-"_s).rightJustified(4, u' ');
            }
            lines << line;
        }
    }
    return lines;
}

bool WriteAudioBitratesInfoFile(const QString &path)
{
    QFile file(path);
    // An existing file is truncated. The lines are written as UTF-8 with CRLF endings, and the
    // result is true only when every byte is written and flushed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = (AudioBitratesInfoLines().join("\r\n"_L1) + "\r\n"_L1).toUtf8();
    return file.write(data) == data.size() && file.flush();
}

// ---- advanced ------------------------------------------------------------------------------------

QString GetMapParams(const TBuildContext &ctx)
{
    // The track number below must index FFmpeg's own stream list when that exists.
    const TVideoFileInfo &info = ctx.FileInfo;
    // FFmpeg's own list of the streams: a cover picture is no video to convert.
    QList<int> video;
    QList<int> audio;
    // Only lines with a parseable stream index count; cover pictures are not taken as video.
    for (const TSTreamInfoStr &slot : info.StreamsStr) {
        if (!slot.StreamExists)
            continue;
        const int index = ParseFFmpegStreamIndex(slot.Str1);
        if (index < 0)
            continue;
        if (slot.Str1.contains(": Video: "_L1) && !slot.Str1.contains("(attached pic)"_L1))
            video << index;
        else if (slot.Str1.contains(": Audio: "_L1))
            audio << index;
    }
    // When FFmpeg listed no video or audio, the analyser's count and FFmpeg's optional stream
    // specifiers stand in.
    const bool listed = !video.isEmpty() || !audio.isEmpty();
    const int audioCount = listed ? int(audio.size()) : qMin<int>(info.NumberOfAudioStreams, MaxAudioStreams);
    // The chosen track is used only when its box is enabled and it is in range. For example, track
    // 3 of two audio streams gives track 1, which also keeps audio.at(k - 1) within the list.
    const int k =
        ctx.Enabling.cbAudioTrackNo && ctx.AudioTrackNo > 0 && ctx.AudioTrackNo <= audioCount ? ctx.AudioTrackNo : 1;
    QStringList maps;
    // Only the first listed video stream is mapped.
    if (!OutputDropsVideo(ctx.Settings)) {
        if (!video.isEmpty())
            maps << "-map 0:"_L1 + QString::number(video.first());
        else if (!listed)
            maps << u"-map 0:v:0?"_s; // not analysed by FFmpeg: its first video stream, if any
    }
    // A DVD target keeps its sound whatever the audio box says (the audio builder gives it no "-an").
    const bool dvdTarget = isMpgPage(ctx.Settings) && ctx.Settings.Mpg.VideoFormat != mvCustom;
    if (!ctx.Settings.Audio.DoNotCopyAudio || dvdTarget) {
        if (!audio.isEmpty())
            maps << "-map 0:"_L1 + QString::number(audio.at(k - 1));
        else if (!listed)
            maps << "-map 0:a:"_L1 + QString::number(k - 1) + u'?';
    }
    // Both maps may be missing, which gives an empty string, and then the caller adds nothing.
    return maps.join(u' ');
}

TBuildResult GetAdvancedParamsStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TAdvancedSettings &adv = s.Advanced;
    const TEnabling &en = ctx.Enabling;
    const TVideoStreamInfo &src = firstVideo(ctx.FileInfo);

    QString tag;
    // The tag is written only when forced, enabled and not empty.
    if (en.chVideoFourcc && adv.ForceVideoTag && !adv.VideoTag.isEmpty())
        tag = "-vtag "_L1 + adv.VideoTag;

    // The streams are always named: left to itself FFmpeg takes the largest picture, not the analysed one.
    // The MP4 page's track choices name every stream themselves.
    const bool trackPlan = isMp4Page(s) && Mp4UsesTrackChoice(ctx);
    // With a track plan, the MP4 builders map every stream, so no maps are added here.
    const QString map = trackPlan ? QString() : GetMapParams(ctx);

    QString scale;
    // Custom and preset sizes are both made even here, because the scale filter gets them as
    // written.
    if (en.cbResolution && adv.Resolution > 0) {
        QSize size(adv.ResWidth, adv.ResHeight);
        if (adv.Resolution >= 2)
            size = ParseResolution(ResolutionEntry(ctx.ResolutionPresets, adv.Resolution), src.Width, src.Height);
        scale = "scale="_L1 + QString::number(evenUp(size.width())) + u':' + QString::number(evenUp(size.height()));
    }

    QString crop;
    // For example, 1920x1080 with 10 pixels off the left and right and 20 off the top and bottom
    // gives crop=1900:1040:10:20.
    if (en.spedCropTop && adv.CropTop + adv.CropBottom + adv.CropLeft + adv.CropRight > 0) {
        const int w = src.Width - adv.CropLeft - adv.CropRight;
        const int h = src.Height - adv.CropTop - adv.CropBottom;
        // Without an analysed source size the numbers would be negative; FFmpeg would refuse them.
        if (w > 0 && h > 0) {
            crop = "crop="_L1 + QString::number(w) + u':' + QString::number(h) + u':' + QString::number(adv.CropLeft) +
                   u':' + QString::number(adv.CropTop);
        }
    }

    QString deinterlace;
    if (en.cbInterlacing) {
        // Setting 1 always deinterlaces, and 0 deinterlaces only when the analysed scan type says
        // interlaced.
        if (adv.Interlacing == 1 || (adv.Interlacing == 0 && src.ScanType.trimmed().toLower() == "interlaced"_L1))
            deinterlace = u"yadif"_s;
    }

    QString hue;
    // The values are tenths, so 15 gives s=1.5. Brightness alone would start with ":", which is
    // removed below.
    if (en.chSaturation && adv.Saturation && adv.SaturationValue != 0)
        hue = "s="_L1 + QString::number(adv.SaturationValue / 10.0, 'f', 1);
    if (en.chBrightness && adv.Brightness && adv.BrightnessValue != 0)
        hue += ":b="_L1 + QString::number(adv.BrightnessValue / 10.0, 'f', 1);
    if (hue.startsWith(u':'))
        hue.remove(0, 1);

    QString colours;
    if (en.chConvertColors && adv.ConvertColors) {
        // Value 1 picks the first mixing matrix, and any other value picks the second.
        colours = adv.ConvertColorsValue == 1 ? u"colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131"_s
                                              : u"colorchannelmixer=.3:.4:.3:0:.3:.4:.3:0:.3:.4:.3"_s;
    }

    QString rotate;
    if (en.chRotate && adv.Rotate) {
        // Degrees become radians, so 90 gives rotate=1.5708; a value that is not a number, or is
        // 0, adds no filter.
        const int degrees = TryStrToInt(adv.RotateValue.trimmed()).value_or(0);
        if (degrees != 0)
            rotate = "rotate="_L1 + QString::number(degrees * std::numbers::pi / 180.0, 'f', 4);
    }

    QString aspect;
    // AVI takes an aspect only for the codecs from Xvid to Motion JPEG, and MP4 whenever its box
    // is enabled.
    const bool aviAspect =
        s.OutputFormat == TOutputFormat::ofAvi && s.Avi.VideoCodec >= vcXvid && s.Avi.VideoCodec <= vcMJpeg;
    const bool mp4Aspect = isMp4Page(s) && en.cbMp4VideoAspect;
    if ((aviAspect && en.cbAviVideoAspect) || mp4Aspect) {
        QString a = (mp4Aspect ? s.Mp4.VideoAspect : s.Avi.VideoAspect).trimmed().toUpper();
        a.remove(u' ');
        // A decimal comma would split the filter chain; FFmpeg numbers take ".".
        a.replace(u',', u'.');
        // A backslash separates a valid ratio as "/" does, but FFmpeg would read it as an escape.
        a.replace(u'\\', u'/');
        // Only the first colon becomes a slash, so "16:9" gives setdar=16/9.
        const qsizetype colon = a.indexOf(u':');
        if (colon >= 0)
            a[colon] = u'/';
        // The localized Auto text, in any case, means no aspect is set.
        if (!a.isEmpty() && a != ctx.Strings.Main.Auto.trimmed().toUpper())
            aspect = "setdar="_L1 + a;
    }

    // Deinterlacing comes before cropping and cropping before scaling, because the crop numbers
    // are in source pixels.
    QStringList chain;
    const auto add = [&chain](const QString &element) {
        if (!element.isEmpty())
            chain << element;
    };
    add(deinterlace);
    add(crop);
    add(scale);
    if (!hue.isEmpty())
        chain << "hue="_L1 + hue;
    if (en.chFlipHorizontal && adv.FlipHorizontal)
        chain << u"hflip"_s;
    if (en.chFlipVertical && adv.FlipVertical)
        chain << u"vflip"_s;
    add(colours);
    if (en.chNegative && adv.Negative)
        chain << u"negate"_s;
    add(rotate);
    add(aspect);

    // The filters go first, the tag after them and the maps last.
    QString result;
    if (!tag.isEmpty())
        result = u' ' + tag;
    // A burned subtitle replaces "-vf" with a filter graph that carries the same chain after the
    // burning filter.
    const QString burnGraph = trackPlan ? Mp4TrackPlan(ctx).BurnGraph : QString();
    if (!burnGraph.isEmpty())
        result = Mp4BurnFilterArgs(burnGraph, chain) + u' ' + result;
    else if (!chain.isEmpty())
        result = "-vf "_L1 + chain.join(u',') + u' ' + result;
    if (!map.isEmpty())
        result += u' ' + map;
    // On the MP4 page, the container options follow, and an error from them replaces the whole
    // piece.
    if (isMp4Page(s)) {
        TBuildResult container = GetMp4ContainerParamsStr(ctx);
        if (container.IsError())
            return container;
        if (!container.Piece.isEmpty())
            container.Piece = QString(result.trimmed() + u' ' + container.Piece).trimmed();
        else
            container.Piece = result;
        return container;
    }
    return ok(result);
}

// Each saved line is appended after a blank, as typed and unchecked.
QString GetAdditionalParamsStr(const TConversionSettings &s)
{
    QString text;
    for (const QString &line : s.Advanced.AdditionalParams)
        text += u' ' + line;
    return text;
}

// ---- what the installed encoder offers -----------------------------------------------------------

QStringList ParseFFmpegEncoders(const QString &encodersOutput)
{
    // Lines such as " A....D aac                  AAC (Advanced Audio Coding)"; the legend lines
    // (" V..... = Video") have "=" where the name stands.
    static const QRegularExpression line(u"^\\s*[VAS][F.][S.][X.][B.][D.]\\s+(\\S+)"_s);
    // Lines that do not match, such as headings, are skipped.
    QStringList names;
    const QStringList lines = encodersOutput.split(u'\n');
    for (const QString &l : lines) {
        const QRegularExpressionMatch m = line.match(l);
        // Legend lines have "=" in the name column and are not taken as encoders.
        if (m.hasMatch() && m.captured(1) != "="_L1)
            names << m.captured(1);
    }
    return names;
}

bool FFmpegHasEncoder(const QString &ffmpegPath, const QString &encoder)
{
    // The first call for a path runs the binary, and later calls read the cache.
    return FFmpegEncoders(ffmpegPath).contains(encoder);
}

QStringList FFmpegEncoders(const QString &ffmpegPath)
{
    // An empty path gives no encoders and runs nothing.
    if (ffmpegPath.isEmpty())
        return {};
    // The lock is held while the process runs, so concurrent callers wait and each path is probed
    // only once.
    static QMutex mutex;
    static QHash<QString, QStringList> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(ffmpegPath);
    if (it == cache.constEnd()) {
        QProcess process;
        process.setProgram(ffmpegPath);
        process.setArguments({u"-hide_banner"_s, u"-encoders"_s});
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList names;
        // The run has a 30 s limit. A failed run caches an empty list, and that path is not probed
        // again.
        if (RunToEnd(process, 30000))
            names = ParseFFmpegEncoders(QString::fromUtf8(process.readAll()));
        it = cache.insert(ffmpegPath, names);
    }
    return *it;
}
