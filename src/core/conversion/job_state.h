// What a batch tells about its jobs and itself: values only. The window and the terminal each turn them into
// their own texts; nothing here is markup, a colour, a caption or a title.
#pragma once

#include "core/localization/app_strings.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

enum class TJobStatus {
    Waiting,    // not started yet
    Analysing,  // the input is analysed, the output decided
    Converting, // a pass of the encoder runs (Pass of Passes)
    Checking,   // the encoder is through; its output is opened and measured before it counts
    Placing,    // the checked output takes its final name
    Done,
    Renamed,     // done, under another name than planned (a file of that name existed)
    Overwritten, // done, in place of an older file
    Skipped,     // the output existed and the policy says skip
    Refused,     // the row could not be converted at all (its input, its output folder)
    Failed,      // the encoder failed (ExitCode), or the output could not be placed (ExitCode -1)
    Stalled,     // the encoder printed nothing for the stall time and was stopped
    Unusable,    // the encoder said it succeeded, but its output does not hold what it should
    Aborted,
};

// True for the statuses a job ends in.
bool IsFinalStatus(TJobStatus s);
// True for the final statuses that leave a converted output (or a skipped row's existing one).
bool IsOkStatus(TJobStatus s);

// One job's figures as the encoder reports them; -1 (or empty) where it has not told.
struct TJobFigures {
    int Percent = 0;     // of this file, all passes together 0..100 (the bar shows the running pass)
    int PassPercent = 0; // of the running pass
    qint64 Frame = 0;
    qint64 FrameCount = 0; // of the first video stream, as analysed; 0: unknown
    QString FpsText;       // as the tool wrote it
    double Fps = -1;
    QString SpeedText; // "2.50x" as the tool wrote it; empty: none yet
    double Speed = -1;
    qint64 SizeBytes = -1;
    QString SizeText;       // as the tool wrote it, for a size too large to count in bytes
    qint64 TimeDoneMs = -1; // of the output's playing time
    qint64 TimeLeftMs = -1; // estimated from the speed and what is left of this file
    QString Machine;        // where the job runs; empty: here
};

// One chunk of a file whose video is encoded in chunks.
enum class TChunkStatus { Waiting, Running, Done, Failed };

struct TChunkState {
    TChunkStatus Status = TChunkStatus::Waiting;
    int Percent = 0;
    int Tries = 0;   // runs begun; a failed chunk runs once more
    QString Machine; // where it runs or ran; empty: here
};

// Everything known of one job at one moment.
struct TJobState {
    int Row = -1;
    int FileNo = 0; // N of "file N / M"
    QString Input;
    QString Output; // empty until decided
    TJobStatus Status = TJobStatus::Waiting;
    int Pass = 0;   // 1-based while converting
    int Passes = 1; // 1 or 2
    bool AudioOnly = false;
    bool Started = false; // an encoder run has begun (its console lines are the job's own)
    quint32 ExitCode = 0; // the last run's, for Failed
    int StallSeconds = 0; // for Stalled
    QString Reason;       // why it failed (Refused, Failed without exit code, Unusable), plain text
    TJobFigures Figures;
    QStringList Console;       // the encoder's lines of the current run (filtered unless the output is hidden)
    QList<TChunkState> Chunks; // the video's chunks, in order; empty: the file is encoded whole
    bool Joining = false;      // the chunks are through and are being joined with the audio
};

// "Done", "OK - Renamed", "Error (1)", "Error = 1" (two passes), "Error - stalled (no output for 120 s)",
// "Error - unusable output", "Converting" ...: the words of the list's status column, from the string table.
QString JobStatusText(const TJobState &job, const TMainModuleStrings &words);

// How far a file in chunks is: "Chunks: 2 of 6 done; #3 41 %, #4 12 % @host", or the joining words; empty
// for a file encoded whole.
QString ChunksText(const TJobState &job, const TMainModuleStrings &words);

// The batch as a whole at one moment.
struct TBatchState {
    int CheckedCount = 0;
    int FileNo = 0;      // the highest file number started
    int Slots = 1;       // files converted at the same time
    bool Script = false; // a batch file is written; nothing converts
    bool AudioOnly = false;
    bool Remote = false; // the files convert on other machines
    int Percent = 0;     // of the batch's playing time
    qint64 ElapsedMs = 0;
    qint64 LeftMs = -1; // -1: not known yet
    int Converted = 0;
    int Failed = 0;
    int Skipped = 0;
};

Q_DECLARE_METATYPE(TJobState)
Q_DECLARE_METATYPE(TBatchState)
