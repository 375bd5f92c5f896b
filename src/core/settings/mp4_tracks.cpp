/*
 * Works out which source streams an MP4, MKV or WebM run maps when the page's track choice is in
 * use: the subtitles kept by the subtitle setting, an optional burning of the first kept one into
 * the picture, the audio tracks, and whether chapters stay. Mp4TrackPlan reads the settings, the
 * enabling and FFmpeg's stream list through SourceStreams, and returns maps, a subtitle codec,
 * notes or an error. Mp4UsesTrackChoice tells the caller whether that plan is needed at all. The
 * burn graph goes through FilterGraphFileName while it is built, and later through
 * Mp4BurnFilterArgs. Because burns and audioMode consult ctx.Enabling, it must have been computed
 * from the same settings.
 */
#include "core/settings/mp4_tracks.h"

#include "core/localization/app_strings.h"
#include "core/media/ffmpeg_stream_parser.h"
#include "core/media/video_file_info.h"
#include "core/settings/mp4_params.h"

using namespace Qt::StringLiterals;

namespace {

// An out-of-range container index falls back to MP4, so a damaged setting still yields a
// container.
int container(const TConversionSettings &s)
{
    return (s.Mp4.Container >= 0 && s.Mp4.Container < Mp4ContainerCount) ? s.Mp4.Container : mcMp4;
}

// Burning counts only when the box is both ticked and enabled, so a ticked box left over from an
// encoding that was later switched to copy is ignored.
bool burns(const TBuildContext &ctx)
{
    return ctx.Settings.Mp4.BurnSubtitles && ctx.Enabling.chMp4BurnSubtitles;
}

// While the track list is disabled because audio is dropped, the mode counts as the single chosen
// track.
TTrackMode audioMode(const TBuildContext &ctx)
{
    return ctx.Enabling.cbMp4AudioTracks ? TrackMode(ctx.Settings.Mp4.AudioTracks) : TTrackMode::tmChosen;
}

QString mapOf(const TSourceStream &st)
{
    return "-map 0:"_L1 + QString::number(st.Index);
}

// The chosen audio track's map, or the first audio stream when none is chosen.
QString chosenAudioMap(const TBuildContext &ctx)
{
    const TVideoFileInfo &info = ctx.FileInfo;
    // The track number is 1-based and counts only while its list is enabled; it is checked against
    // both the stream count and the MaxAudioStreams array bound. Otherwise the trailing "?" keeps
    // a file without audio from failing.
    const int k = ctx.Enabling.cbAudioTrackNo ? ctx.AudioTrackNo : 0;
    if (k > 0 && k <= info.NumberOfAudioStreams && k <= MaxAudioStreams)
        return "-map 0:"_L1 + QString::number(info.AudioStreams[k - 1].StreamIndex);
    return u"-map 0:a:0?"_s;
}

// The picture to convert: the first video stream in FFmpeg's list that is no cover picture ("0:2"), as the
// other pages map it; "0:v:0" when FFmpeg did not list the streams.
QString videoInput(const TVideoFileInfo &info)
{
    for (const TSTreamInfoStr &slot : info.StreamsStr) {
        // Cover pictures are listed as video streams too; skipping them keeps a thumbnail from
        // becoming the converted picture.
        if (slot.StreamExists && slot.Str1.contains(": Video: "_L1) && !slot.Str1.contains("(attached pic)"_L1)) {
            const int index = ParseFFmpegStreamIndex(slot.Str1);
            if (index >= 0)
                return "0:"_L1 + QString::number(index);
        }
    }
    return u"0:v:0"_s;
}

} // namespace

bool Mp4UsesTrackChoice(const TBuildContext &ctx)
{
    // Keeping all subtitles without burning needs no plan; any language choice, any audio choice
    // other than the chosen track, or burning does.
    return audioMode(ctx) != TTrackMode::tmChosen ||
           TrackMode(ctx.Settings.Mp4.SubtitleTracks) == TTrackMode::tmLanguages || burns(ctx);
}

QString FilterGraphFileName(const QString &fileName)
{
    // Each pass puts a backslash before every special character, for example "a:b" becomes "a\:b"
    // after the first pass and "a\\:b" after the second.
    const auto escape = [](const QString &text, const QString &special) {
        QString out;
        for (const QChar c : text) {
            if (special.contains(c))
                out += u'\\';
            out += c;
        }
        return out;
    };
    // The option parser takes "\", "'" and ":" as its own; the graph parser then "\", "'", "[", "]", "," and ";".
    return escape(escape(fileName, u"\\':"_s), u"\\'[],;"_s);
}

QString Mp4BurnFilterArgs(const QString &burnGraph, const QStringList &filters)
{
    // The page's filters follow the burn with commas, so scaling and the like act on the burned
    // picture, and the label closes the graph for "-map" to pick.
    QString graph = burnGraph;
    for (const QString &f : filters)
        graph += u',' + f;
    return "-filter_complex \""_L1 + graph + Mp4BurnedVideoLabel + u'"';
}

TMp4TrackPlan Mp4TrackPlan(const TBuildContext &ctx)
{
    const TConversionSettings &s = ctx.Settings;
    const TMp4Settings &m = s.Mp4;
    const TMainModuleStrings &t = ctx.Strings.Main;
    const int c = container(s);
    TMp4TrackPlan plan;
    plan.Custom = Mp4UsesTrackChoice(ctx);
    const QList<TSourceStream> streams = SourceStreams(ctx.FileInfo);

    // Subtitles kept by the choice, in the source's order, with each one's place among the subtitles.
    const TTrackMode subtitleMode = TrackMode(m.SubtitleTracks);
    // A malformed language list stops the plan before anything is mapped.
    if (subtitleMode == TTrackMode::tmLanguages && !ValidTrackLanguages(m.SubtitleTracks)) {
        plan.Error = FormatLangStr(t.Mp4LanguagesInvalid, m.SubtitleTracks.trimmed());
        return plan;
    }
    const QStringList subtitleLanguages = TrackLanguages(m.SubtitleTracks);
    QList<QPair<TSourceStream, int>> subtitles;
    // The ordinal counts every subtitle, kept or not, because si= indexes among all subtitle
    // streams: with 0:2 (eng) and 0:3 (ger) and the choice "ger", 0:3 is kept at position 1.
    int ordinal = 0;
    for (const TSourceStream &st : streams) {
        if (st.Kind != "Subtitle"_L1)
            continue;
        const bool kept = subtitleMode == TTrackMode::tmAll ||
                          (subtitleMode == TTrackMode::tmLanguages && subtitleLanguages.contains(st.Language));
        if (kept)
            subtitles.append({st, ordinal});
        ++ordinal;
    }

    // The picture: through the burning graph, or the first video stream.
    const bool video = !OutputDropsVideo(s);
    const QString picture = videoInput(ctx.FileInfo);
    if (video && burns(ctx)) {
        if (subtitles.isEmpty()) {
            plan.Notes << t.Mp4NoSubtitleToBurn;
        } else {
            const auto &[st, position] = subtitles.first();
            // Text subtitles are drawn by the subtitles filter rereading the file; picture
            // subtitles are laid over the frame.
            if (IsTextSubtitleCodec(st.Codec)) {
                // A double quote would end the quoted -filter_complex argument, so such a name is
                // refused.
                if (ctx.FileInfo.FileName.contains(u'"')) {
                    plan.Error = FormatLangStr(t.Mp4BurnNameRefused, ctx.FileInfo.FileName);
                    return plan;
                }
                plan.BurnGraph = u'[' + picture + "]subtitles=filename="_L1 +
                                 FilterGraphFileName(ctx.FileInfo.FileName) + ":si="_L1 + QString::number(position);
            } else {
                plan.BurnGraph = u'[' + picture + "][0:"_L1 + QString::number(st.Index) + "]overlay"_L1;
            }
        }
        subtitles.clear(); // the burned picture carries them; no stream is kept beside it
    }
    // The burned label, an optional first video stream when FFmpeg listed none, or the stream
    // found.
    if (video)
        plan.Maps << (!plan.BurnGraph.isEmpty() ? "-map "_L1 + Mp4BurnedVideoLabel
                      : picture == u"0:v:0"_s   ? u"-map 0:v:0?"_s
                                                : "-map "_L1 + picture);

    // Audio: every kept track gets the page's codec and bitrate (or is copied).
    if (!s.Audio.DoNotCopyAudio) {
        switch (audioMode(ctx)) {
        case TTrackMode::tmAll:
            plan.Maps << u"-map 0:a?"_s;
            break;
        case TTrackMode::tmLanguages: {
            if (!ValidTrackLanguages(m.AudioTracks)) {
                plan.Error = FormatLangStr(t.Mp4LanguagesInvalid, m.AudioTracks.trimmed());
                return plan;
            }
            const QStringList languages = TrackLanguages(m.AudioTracks);
            QStringList maps;
            for (const TSourceStream &st : streams) {
                if (st.Kind == "Audio"_L1 && languages.contains(st.Language))
                    maps << mapOf(st);
            }
            if (maps.isEmpty()) {
                // A file without those languages still gets its sound.
                plan.Notes << FormatLangStr(t.Mp4NoAudioOfLanguages, languages.join(u','));
                maps << u"-map 0:a:0?"_s;
            }
            plan.Maps << maps;
            break;
        }
        default:
            plan.Maps << chosenAudioMap(ctx);
            break;
        }
    }

    QStringList dropped;
    // MKV keeps any subtitle; MP4 and WebM keep only text ones, which the codec below converts.
    for (const auto &[st, position] : std::as_const(subtitles)) {
        Q_UNUSED(position);
        if (c == mcMkv || IsTextSubtitleCodec(st.Codec))
            plan.Maps << mapOf(st);
        else
            dropped << u"0:"_s + QString::number(st.Index) + u" (" + st.Codec + u')';
    }
    // A subtitle codec is set only when at least one subtitle was mapped; after burning the list
    // is empty, so none is set.
    if (plan.Maps.size() > 0 && subtitles.size() > dropped.size())
        plan.SubtitleCodec = c == mcMkv ? u"-c:s copy"_s : (c == mcMp4 ? u"-c:s mov_text"_s : u"-c:s webvtt"_s);
    if (!dropped.isEmpty())
        plan.Notes << FormatLangStr(t.Mp4PictureSubtitlesDropped, dropped.join(u", "_s), Mp4ContainerList().value(c));
    // Chapters go only when subtitles are set to none, as on the path without a plan.
    plan.KeepChapters = subtitleMode != TTrackMode::tmNone;
    return plan;
}
