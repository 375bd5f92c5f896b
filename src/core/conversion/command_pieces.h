// The six pieces of a command line from the builders, in the order the batch asks for them.
#pragma once

#include "core/conversion/command_line.h"
#include "core/settings/param_builders.h"

struct TPiecesOutcome {
    TCommandPieces Pieces;
    QStringList Messages;  // the builders' warnings, in order, for the caller to show
    QStringList Notes;     // what the builders left out, for the file's log
    bool Rejected = false; // a builder answered "ERROR"
};

// With stopAtError (the batch) nothing is asked after the first "ERROR"; without it (the command-line
// text) a rejected piece is left empty and the rest is built.
TPiecesOutcome BuildCommandPieces(const TBuildContext &ctx, bool stopAtError);

// The speed preset applies to H.264 on the AVI page while the video is kept (the MP4 page sets its own).
bool UsesSpeedPreset(const TConversionSettings &s);
// Two passes as the batch runs them (and the command-line window and the batch file show): the box, when it
// can take effect.
bool RunsTwoPasses(const TConversionSettings &s, const TEnabling &en);
