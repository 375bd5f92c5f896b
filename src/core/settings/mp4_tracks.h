// Which tracks of the source the MP4 page keeps (audio and subtitles by choice or language) and
// the subtitle burned into the picture.
#pragma once

#include "core/settings/param_builders.h"

struct TMp4TrackPlan {
    bool Custom = false;      // the choices differ from the chosen audio track with every subtitle
    QStringList Maps;         // "-map" pieces: the video (or the burned picture), audio, subtitles
    QString SubtitleCodec;    // "-c:s ..." for the kept subtitles; empty when none is kept
    bool KeepChapters = true; // the source's chapters (its metadata stays either way)
    QString BurnGraph;        // the front of the picture's filter graph: the input and the burning filter
    QStringList Notes;        // what was left out or could not be had, for the log
    QString Error;            // a formatted message when the choice cannot be built
};

// The label of the picture that leaves the burning filter graph.
inline const QString Mp4BurnedVideoLabel = QStringLiteral("[vout]");

// True when the MP4 page's track choices need a plan of their own (anything but the chosen audio
// track, with every subtitle or none, and nothing burned in).
bool Mp4UsesTrackChoice(const TBuildContext &ctx);
TMp4TrackPlan Mp4TrackPlan(const TBuildContext &ctx);

// A file name as an option value inside a filter graph: escaped for the option, then for the graph.
QString FilterGraphFileName(const QString &fileName);
// "-filter_complex" with the burning front, the other filters of the picture and the output label,
// in double quotes so that blanks of a file name stay in one argument.
QString Mp4BurnFilterArgs(const QString &burnGraph, const QStringList &filters);
