// What a batch is given (its rows and the user's choices) and what it gives back as a summary.
#pragma once

#include "core/app/app_params.h"
#include "core/settings/conversion_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class TOutputExistsPolicy { oeRename = 0, oeOverwrite = 1, oeSkip = 2 };
enum class TAfterConversion { acDoNothing = 0, acCloseApplication = 1, acPowerOff = 2 };
enum class TScriptMode { smNone, smBat, smShell };

struct TBatchRow {
    QString FileName; // full path
    bool Checked = true;
    qint64 DurationMs = -1; // the playing time as the list knows it, for the batch's figures; -1: unknown
};

// Everything the batch reads from the main window at its start.
struct TBatchOptions {
    TConversionSettings Settings;
    int AudioTrackNo = 0;
    QStringList ResolutionPresets; // the presets behind resolution indexes 2..
    bool OutDirIsInDir = true;
    QString OutDir;
    TOutputExistsPolicy OutputExists = TOutputExistsPolicy::oeRename;
    TAfterConversion AfterConversion = TAfterConversion::acDoNothing;
    bool KeepDates = false;
    bool HideEncoderOutput = false; // chHideEncoderOutput of the progress window
    // Batch-file mode: the command lines go into ScriptFile; nothing is converted.
    TScriptMode ScriptMode = TScriptMode::smNone;
    QString ScriptFile;
    // Files converted at the same time (1..8); batch files are always written one file after the other.
    int Jobs = 1;
    // Seconds an encoder may print nothing before it is stopped and its file fails; 0: never.
    int StallTimeoutSec = DefaultStallTimeoutSec;
};

// A summary for hosts that only need the outcome.
struct TBatchResult {
    int CheckedCount = 0;
    int Converted = 0; // rows whose outputs were checked and placed
    int Skipped = 0;
    int Errors = 0;
    int Stalled = 0;  // rows whose encoder went silent (counted in Errors too)
    int Unusable = 0; // rows whose encoder succeeded with an output that does not hold what it should
    bool Aborted = false;
    bool Stopped = false;         // a warning or a failure ended the batch early
    bool ForceTerminated = false; // an abort had to kill a tool
    bool Finished = false;        // the batch went through its rows (aborted or not), rather than being stopped
};

// The output name that `options` give `input`, before any clash with a file or another output: in the
// input's folder or the output folder (absolute and cleaned), with the output format's extension, the
// stem shortened when the longer extension would pass the file-name limit.
QString PlannedOutputName(const TBatchOptions &options, const QString &input);
