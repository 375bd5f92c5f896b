#include "core/settings/mp4_params.h"
#include "core/settings/mp4_tracks.h"

#include "core/localization/app_strings.h"
#include "core/media/ffmpeg_stream_parser.h"
#include "core/media/video_file_info.h"
#include "core/support/numbers.h"
#include "core/support/text_cut.h"

#include <QSize>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

TBuildResult ok(const QString &piece)
{
    return {piece, {}};
}

TBuildResult fail(const QString &tmpl, const QString &value = {}, const QString &second = {})
{
    return {BuildErrorSentinel, FormatLangStr(tmpl, CutForMessage(value), CutForMessage(second))};
}

int container(const TConversionSettings &s)
{
    return (s.Mp4.Container >= 0 && s.Mp4.Container < Mp4ContainerCount) ? s.Mp4.Container : mcMp4;
}

QString containerName(const TConversionSettings &s)
{
    return Mp4ContainerList().value(container(s));
}

// An encoder the installed tool lacks is refused; an empty list means the tool was not asked.
bool encoderMissing(const TBuildContext &ctx, const QString &encoder)
{
    return !ctx.Encoders.isEmpty() && encoder != "copy"_L1 && !ctx.Encoders.contains(encoder);
}

// What a container takes as a copied stream; a codec the analysis did not name is let through.
bool copyFits(int c, const QString &kind, const QString &codec)
{
    if (codec.isEmpty() || c == mcMkv)
        return true;
    static const QStringList webmVideo{u"vp8"_s, u"vp9"_s, u"av1"_s};
    static const QStringList webmAudio{u"opus"_s, u"vorbis"_s};
    static const QStringList mp4Video{u"h264"_s,       u"hevc"_s,       u"av1"_s,   u"vp9"_s, u"mpeg4"_s,
                                      u"mpeg2video"_s, u"mpeg1video"_s, u"mjpeg"_s, u"png"_s};
    static const QStringList mp4Audio{u"aac"_s,  u"mp3"_s,  u"mp2"_s,  u"ac3"_s, u"eac3"_s,
                                      u"opus"_s, u"flac"_s, u"alac"_s, u"dts"_s};
    const bool video = kind == "Video"_L1;
    if (c == mcWebm)
        return (video ? webmVideo : webmAudio).contains(codec);
    return (video ? mp4Video : mp4Audio).contains(codec);
}

QString firstVideoCodec(const TVideoFileInfo &info)
{
    const QList<TSourceStream> streams = SourceStreams(info);
    for (const TSourceStream &st : streams) {
        if (st.Kind == "Video"_L1)
            return st.Codec;
    }
    return {};
}

// The source's audio stream that the run takes: the chosen track, else the first.
const TAudioStreamInfo &chosenAudio(const TBuildContext &ctx)
{
    const int count = qMin<int>(ctx.FileInfo.NumberOfAudioStreams, MaxAudioStreams);
    int k = ctx.AudioTrackNo;
    if (k <= 0 || k > count)
        k = 1;
    return ctx.FileInfo.AudioStreams[k - 1];
}

// FFmpeg's channel layout of the source's stream ("5.1(side)"), from its stream line; empty when unknown.
QString ffmpegChannelLayout(const TVideoFileInfo &info, int streamIndex)
{
    for (const TSTreamInfoStr &slot : info.StreamsStr) {
        if (!slot.StreamExists || ParseFFmpegStreamIndex(slot.Str1) != streamIndex)
            continue;
        const qsizetype at = slot.Str1.indexOf(": Audio: "_L1);
        if (at < 0)
            return {};
        // "Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s": the layout follows the sampling rate.
        const QStringList fields = slot.Str1.mid(at + 9).split(u", "_s);
        if (fields.size() > 2 && fields.at(1).endsWith(" Hz"_L1))
            return fields.at(2).trimmed();
        return {};
    }
    return {};
}

// libopus takes three to eight channels only in the Vorbis order of mapping family 1, which FFmpeg names
// these layouts; more channels it does not take at all.
QString opusLayout(int channels)
{
    static const char16_t *const names[] = {u"3.0", u"quad", u"5.0", u"5.1", u"6.1", u"7.1"};
    return QString::fromUtf16(names[qBound(3, channels, 8) - 3]);
}

// Adds the filter that gives Opus a layout it takes (the source's, if it is one already) and returns the
// line for the log that says what became of the source's layout.
QString opusLayoutFilter(const TBuildContext &ctx, QStringList &filters)
{
    const TAudioSettings &a = ctx.Settings.Audio;
    const TAudioStreamInfo &src = chosenAudio(ctx);
    const int channels = a.AudioChannels == 1 ? 1 : a.AudioChannels == 2 ? 2 : a.AudioChannels == 3 ? 6 : src.Channels;
    if (channels <= 2)
        return {};
    const QString layout = opusLayout(channels);
    const QString sourceLayout = a.AudioChannels == 0 && ctx.FileInfo.NumberOfAudioStreams > 0
                                     ? ffmpegChannelLayout(ctx.FileInfo, src.StreamIndex)
                                     : QString();
    if (!sourceLayout.isEmpty() && sourceLayout == layout)
        return {};
    filters << "aformat=channel_layouts="_L1 + layout;
    if (channels > 8)
        return u"Opus takes at most eight channels: the source's %1 channels are mixed down to 7.1"_s.arg(channels);
    if (!sourceLayout.isEmpty())
        return u"Opus takes %1 channels in the layout %2 only: the source's %3 is converted to it"_s.arg(channels).arg(
            layout, sourceLayout);
    return {};
}

int evenUp(int v)
{
    return (v % 2 != 0) ? v + 1 : v;
}

int effectiveAudioCodec(const TConversionSettings &s)
{
    return s.Audio.AudioCodec == acAuto ? Mp4AutoAudioCodec(container(s)) : s.Audio.AudioCodec;
}

} // namespace

QList<TSourceStream> SourceStreams(const TVideoFileInfo &info)
{
    QList<TSourceStream> list;
    for (const TSTreamInfoStr &slot : info.StreamsStr) {
        if (!slot.StreamExists)
            continue;
        const QString &line = slot.Str1;
        TSourceStream st;
        st.Index = ParseFFmpegStreamIndex(line);
        // "Stream #0:1(eng): Audio: aac (LC) ...": the kind follows "): " or ": " after the number.
        for (const QString &kind : {u"Video"_s, u"Audio"_s, u"Subtitle"_s, u"Data"_s, u"Attachment"_s}) {
            const qsizetype at = line.indexOf(u": "_s + kind + u": "_s);
            if (at < 0)
                continue;
            st.Kind = kind;
            QString rest = line.mid(at + kind.size() + 4).trimmed();
            qsizetype end = 0;
            while (end < rest.size() && rest.at(end) != u' ' && rest.at(end) != u',')
                ++end;
            st.Codec = rest.left(end).toLower();
            // "#0:1(eng): " or "#0:0[0x1e0](eng): ": the language is the last bracket before the kind.
            const QString head = line.left(at);
            const qsizetype open = head.lastIndexOf(u'(');
            if (open >= 0 && head.endsWith(u')'))
                st.Language = head.mid(open + 1, head.size() - open - 2).trimmed().toLower();
            break;
        }
        if (st.Index >= 0 && !st.Kind.isEmpty())
            list << st;
    }
    return list;
}

bool IsTextSubtitleCodec(const QString &codec)
{
    static const QStringList text{u"subrip"_s, u"srt"_s,  u"ass"_s,      u"ssa"_s,      u"mov_text"_s,
                                  u"webvtt"_s, u"text"_s, u"microdvd"_s, u"subviewer"_s};
    return text.contains(codec);
}

double Mp4BitsPerPixel(int codecIndex)
{
    // What each generation saves over H.264 at about the same picture.
    switch (codecIndex) {
    case mvcH264:
        return 0.10;
    case mvcH265:
        return 0.065;
    case mvcVp9:
        return 0.06;
    case mvcAv1:
        return 0.045;
    default:
        return 0.10;
    }
}

int Mp4AutoVideoBitrate(int codecIndex, int width, int height, double fps, int sourceKbits)
{
    if (fps <= 0)
        fps = 25;
    // A picture so small that the estimate would starve it still gets this much.
    constexpr int lowest = 64;
    int kbits = lowest;
    if (width > 0 && height > 0)
        kbits = std::max(lowest, int(std::lround(double(width) * height * fps * Mp4BitsPerPixel(codecIndex) / 1000.0)));
    if (sourceKbits > 0)
        kbits = std::min(kbits, sourceKbits);
    return kbits;
}

TBuildResult GetMp4VideoCodecStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TMp4Settings &m = s.Mp4;
    const TMainModuleStrings &t = ctx.Strings.Main;
    if (m.DoNotCopyVideo)
        return ok(u"-vn"_s);
    if (m.VideoCodec < 0 || m.VideoCodec >= Mp4VideoCodecCount || !Mp4ContainerTakesVideo(container(s), m.VideoCodec))
        return fail(t.Mp4ContainerRefusesVideo, containerName(s));
    const QString encoder = Mp4VideoEncoderName(m.VideoCodec);
    if (encoderMissing(ctx, encoder))
        return fail(t.EncoderMissing, encoder);
    if (m.VideoCodec == mvcCopy) {
        const QString codec = firstVideoCodec(ctx.FileInfo);
        if (!copyFits(container(s), u"Video"_s, codec))
            return fail(t.Mp4ContainerRefusesCopy, codec, containerName(s));
    }
    return ok("-c:v "_L1 + encoder);
}

TBuildResult GetMp4VideoParamsStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TMp4Settings &m = s.Mp4;
    const TMainModuleStrings &t = ctx.Strings.Main;
    const TEnabling &en = ctx.Enabling;
    const TVideoStreamInfo &src = ctx.FileInfo.VideoStreams[0];
    if (m.DoNotCopyVideo || m.VideoCodec == mvcCopy)
        return ok({});
    QString p;

    // H.264 that plays everywhere: 8 bits, 4:2:0.
    if (m.VideoCodec == mvcH264)
        p += " -pix_fmt yuv420p"_L1;

    QString preset = m.Preset.trimmed();
    if (IsAutoText(preset, ctx.Strings) || preset.isEmpty())
        preset = Mp4DefaultPreset(m.VideoCodec);
    const QStringList presets = Mp4Presets(m.VideoCodec);
    const qsizetype presetAt = presets.indexOf(preset.toLower());
    if (presetAt < 0)
        return fail(t.Mp4PresetInvalid, preset);
    preset = presets.at(presetAt);
    if (m.VideoCodec == mvcVp9)
        p += " -deadline good -cpu-used "_L1 + preset + " -row-mt 1"_L1;
    else
        p += " -preset "_L1 + preset;

    if (en.cbMp4Quality) {
        int q = Mp4DefaultQuality(m.VideoCodec);
        if (!IsAutoText(m.Quality, ctx.Strings)) {
            const auto v = TryStrToInt(m.Quality.trimmed());
            if (!v || *v < 0 || *v > Mp4MaxQuality(m.VideoCodec))
                return fail(t.Mp4QualityOutOfRange, m.Quality.trimmed(), QString::number(Mp4MaxQuality(m.VideoCodec)));
            q = *v;
        }
        p += " -crf "_L1 + QString::number(q);
        // libvpx reads -crf as a cap under a bitrate unless the bitrate is 0.
        if (m.VideoCodec == mvcVp9)
            p += " -b:v 0"_L1;
    } else if (IsAutoText(m.VideoBitrate, ctx.Strings)) {
        const QSize size = OutputVideoSize(ctx);
        double fps = src.FPS;
        if (!IsAutoText(m.VideoFPS, ctx.Strings))
            fps = TryStrToFloat(m.VideoFPS).value_or(fps);
        // Without the stream's own figure the whole file's bounds it.
        const int sourceKbits = src.Bitrate > 0 ? src.Bitrate : ctx.FileInfo.OverallBitrate;
        p += " -b:v "_L1 +
             QString::number(Mp4AutoVideoBitrate(m.VideoCodec, size.width(), size.height(), fps, sourceKbits)) + u'k';
    } else {
        TBuildResult error;
        if (!AppendVideoBitrate(ctx, m.VideoBitrate, 0.3, p, error))
            return error;
    }

    if (!IsAutoText(m.VideoFPS, ctx.Strings)) {
        const auto fps = TryStrToFloat(m.VideoFPS);
        if (!fps)
            return fail(t.FPSMustBeFloat, m.VideoFPS);
        QString written = m.VideoFPS.trimmed();
        written.replace(u',', u'.');
        p += " -r "_L1 + written;
    }

    // H.265 in MP4 under the tag that Apple's players look for.
    if (m.VideoCodec == mvcH265 && container(s) == mcMp4)
        p += " -tag:v hvc1"_L1;

    // The 4:2:0 encoders refuse odd frame sizes.
    if (s.Advanced.Resolution == 0 &&
        ((src.Width > 0 && src.Width % 2 != 0) || (src.Height > 0 && src.Height % 2 != 0)))
        p += " -s "_L1 + QString::number(evenUp(src.Width)) + u'x' + QString::number(evenUp(src.Height));
    p.remove(u'"');
    return ok(p.trimmed());
}

QString Mp4AudioEncoderName(const TConversionSettings &s)
{
    switch (effectiveAudioCodec(s)) {
    case acMp3:
        return u"libmp3lame"_s;
    case acMp2:
        return u"mp2"_s;
    case acAc3:
        return u"ac3"_s;
    case acAac:
        return u"aac"_s; // FFmpeg's own encoder: libfdk_aac is not part of common builds
    case acWma1:
        return u"wmav1"_s;
    case acWma2:
        return u"wmav2"_s;
    case acPcm:
        return u"pcm_s16le"_s;
    case acCopy:
        return u"copy"_s;
    case acOpus:
        return u"libopus"_s;
    case acFlac:
        return u"flac"_s;
    default:
        return {};
    }
}

TBuildResult GetMp4AudioCodecStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TMainModuleStrings &t = ctx.Strings.Main;
    if (s.Audio.DoNotCopyAudio)
        return ok(u"-an"_s);
    const int codec = effectiveAudioCodec(s);
    if (!ContainerTakesAudio(s, codec))
        return fail(t.Mp4ContainerRefusesAudio, containerName(s));
    const QString encoder = Mp4AudioEncoderName(s);
    if (encoderMissing(ctx, encoder))
        return fail(t.EncoderMissing, encoder);
    if (codec == acCopy && ctx.FileInfo.NumberOfAudioStreams > 0) {
        const QString source = chosenAudio(ctx).CodecFF.trimmed().toLower();
        if (!copyFits(container(s), u"Audio"_s, source))
            return fail(t.Mp4ContainerRefusesCopy, source, containerName(s));
    }
    return ok("-c:a "_L1 + encoder);
}

TBuildResult GetMp4AudioParamsStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TAudioSettings &a = s.Audio;
    const TMainModuleStrings &t = ctx.Strings.Main;
    if (a.DoNotCopyAudio)
        return ok({});
    const int codec = effectiveAudioCodec(s);
    const TAudioStreamInfo &src = chosenAudio(ctx);
    QString p;
    QString note;

    // Lossless and copied streams take no bitrate.
    if (codec != acPcm && codec != acFlac && codec != acCopy) {
        if (!IsAutoText(a.AudioBitrate, ctx.Strings)) {
            if (!TryStrToInt(a.AudioBitrate))
                return fail(t.AudioBitrateMustBeInteger, a.AudioBitrate);
            p += " -b:a "_L1 + a.AudioBitrate.trimmed() + u'k';
        } else {
            const int maximum = GetAudioBitrateMax(Mp4AudioEncoderName(s), src.SamplingRate, 320);
            int r = GetAutoAudioBitrate(src.Bitrate, 128, 96, maximum);
            if (r == 0)
                r = 128;
            p += " -b:a "_L1 + QString::number(r) + u'k';
        }
    }

    if (!IsAutoText(a.AudioSampling, ctx.Strings)) {
        const auto rate = TryStrToInt(a.AudioSampling);
        if (!rate)
            return fail(t.AudioSamplingMustBeInteger, a.AudioSampling);
        // Opus runs at these rates only; FFmpeg would stop at any other.
        static const QList<int> opusRates{8000, 12000, 16000, 24000, 48000};
        if (codec == acOpus && !opusRates.contains(*rate))
            return fail(t.Mp4OpusSampling, a.AudioSampling.trimmed());
        if (codec != acCopy)
            p += " -ar "_L1 + a.AudioSampling.trimmed();
    }

    if (codec != acCopy) {
        const QString channels = GetAudioChannelsParam(a.AudioChannels);
        p += channels;
        if (channels.isEmpty() && AudioCodecIsStereoOnly(codec) && src.Channels > 2)
            p += " -ac 2"_L1;
        QStringList filters;
        if (a.Volume != 100)
            filters << "volume="_L1 + FormatVolume(a.Volume);
        if (codec == acOpus)
            note = opusLayoutFilter(ctx, filters);
        // FFmpeg takes one audio filter chain: the last "-af" would replace the ones before.
        if (!filters.isEmpty())
            p += " -af "_L1 + filters.join(u',');
    }
    p.remove(u'"');
    TBuildResult result = ok(p.trimmed());
    result.Note = note;
    return result;
}

TBuildResult GetMp4ContainerParamsStr(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TMp4Settings &m = s.Mp4;
    const int c = container(s);
    QStringList p;
    TBuildResult result;

    if (Mp4UsesTrackChoice(ctx)) {
        const TMp4TrackPlan plan = Mp4TrackPlan(ctx);
        if (!plan.Error.isEmpty())
            return {BuildErrorSentinel, plan.Error};
        p << plan.Maps;
        if (!plan.SubtitleCodec.isEmpty())
            p << plan.SubtitleCodec;
        p << (plan.KeepChapters ? u"-map_metadata 0 -map_chapters 0"_s : u"-map_chapters -1"_s);
        result.Note = plan.Notes.join(u"; "_s);
    } else if (TrackMode(m.SubtitleTracks) == TTrackMode::tmNone) {
        // The streams keep their languages and titles; only subtitles and chapters go.
        p << u"-sn -map_chapters -1"_s;
    } else {
        // FFmpeg takes one subtitle stream of its own accord; every one is kept by naming them all,
        // and then the video and audio must be named too.
        QStringList subtitleMaps;
        QStringList dropped;
        const QList<TSourceStream> streams = SourceStreams(ctx.FileInfo);
        for (const TSourceStream &st : streams) {
            if (st.Kind != "Subtitle"_L1)
                continue;
            if (c == mcMkv || IsTextSubtitleCodec(st.Codec))
                subtitleMaps << "-map 0:"_L1 + QString::number(st.Index);
            else
                dropped << u"0:"_s + QString::number(st.Index) + u" (" + st.Codec + u')';
        }
        if (!subtitleMaps.isEmpty()) {
            // The video and audio are named before (GetMapParams).
            p << subtitleMaps;
            p << (c == mcMkv ? u"-c:s copy"_s : (c == mcMp4 ? u"-c:s mov_text"_s : u"-c:s webvtt"_s));
        }
        if (!dropped.isEmpty())
            result.Note =
                FormatLangStr(ctx.Strings.Main.Mp4PictureSubtitlesDropped, dropped.join(u", "_s), containerName(s));
        p << u"-map_metadata 0 -map_chapters 0"_s;
    }

    if (c == mcMp4) {
        // FFmpeg 5 still calls FLAC in MP4 experimental.
        const bool flac =
            !s.Audio.DoNotCopyAudio &&
            (effectiveAudioCodec(s) == acFlac ||
             (effectiveAudioCodec(s) == acCopy && chosenAudio(ctx).CodecFF.trimmed().toLower() == "flac"_L1));
        if (flac)
            p << u"-strict -2"_s;
        // The index before the media data, so that a player can start before the whole file is there.
        p << u"-movflags +faststart"_s;
    }
    result.Piece = p.join(u' ');
    return result;
}
