/*
 * Builds the six command pieces by asking the builders in a fixed order, passing on their warnings
 * and notes, and decides from the settings whether a run uses the speed preset and two passes. A
 * builder's error sentinel marks the outcome rejected. With stopAtError the rejecting piece is the
 * last one asked.
 */
#include "core/conversion/command_pieces.h"

TPiecesOutcome BuildCommandPieces(const TBuildContext &ctx, bool stopAtError)
{
    TPiecesOutcome o;
    // Each piece is trimmed before it is compared, so a sentinel with blanks around it still
    // rejects; a rejected piece is stored as an empty string, which lets the command-line text be
    // built with that slot blank.
    auto take = [&](const TBuildResult &r, bool canReject) {
        if (!r.Message.isEmpty())
            o.Messages << r.Message;
        if (!r.Note.isEmpty())
            o.Notes << r.Note;
        const QString piece = r.Piece.trimmed();
        if (canReject && piece == BuildErrorSentinel) {
            o.Rejected = true;
            return QString();
        }
        return piece;
    };
    o.Pieces.VCodec = take(GetVideoCodecStr(ctx), true);
    if (o.Rejected && stopAtError)
        return o;
    o.Pieces.ACodec = take(GetAudioCodecStr(ctx), true);
    if (o.Rejected && stopAtError)
        return o;
    o.Pieces.AdvParams = take(GetAdvancedParamsStr(ctx), true);
    if (o.Rejected && stopAtError)
        return o;
    // The additional parameters come straight from the settings: they add no message or note and
    // cannot reject.
    o.Pieces.AddParams = GetAdditionalParamsStr(ctx.Settings).trimmed();
    o.Pieces.VParams = take(GetVideoParamsStr(ctx), true);
    if (o.Rejected && stopAtError)
        return o;
    // The last piece needs no stop check: the outcome is returned either way, with Rejected set if
    // this piece failed.
    o.Pieces.AParams = take(GetAudioParamsStr(ctx), true);
    return o;
}

bool UsesSpeedPreset(const TConversionSettings &s)
{
    return s.OutputFormat == TOutputFormat::ofAvi && s.Avi.VideoCodec == vcH264 && !s.Avi.DoNotCopyVideo;
}

bool RunsTwoPasses(const TConversionSettings &s, const TEnabling &en)
{
    if (s.OutputFormat == TOutputFormat::ofMpg)
        return s.Mpg.Video2Pass && en.chMpgVideo2Pass;
    if (s.OutputFormat == TOutputFormat::ofMp4)
        return s.Mp4.Video2Pass && en.chMp4Video2Pass;
    // Every format other than MPG and MP4 is decided by the AVI page's settings.
    return s.Avi.Video2Pass && en.chAviVideo2Pass && s.Avi.VideoCodec != vcWmv1 && !s.Avi.DoNotCopyVideo;
}
