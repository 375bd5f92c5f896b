// One checked row of a running batch: its input, the output it will write, its analysis, its runs of the
// tool with their argument vectors, and the timers that belong to it (the waits and the stall watchdog).
// The batch engine schedules these; a job knows nothing of the other jobs.
#pragma once

#include "core/conversion/command_pieces.h"
#include "core/media/video_file_info.h"
#include "core/support/file_ops.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

class TJobRunner;

// What the worker thread brings back for one input.
struct TAnalysisOutcome {
    TVideoFileInfo Info;
    bool HasLibFdkAac = false;
    QStringList Encoders;
};

enum class TRunKind { rkOnePass, rkPass1, rkPass2 };

class TConversionJob final : public QObject
{
    Q_OBJECT
public:
    TConversionJob(int row, int fileNo, const QString &input, QObject *parent = nullptr);

    const int Row;    // index in the batch's rows
    const int FileNo; // N of "file N / M", 1-based; skipped rows count
    const QString Input;

    // The output: the name the user sees, and where the tool writes until the file is complete.
    QString Output;
    QString WriteName;
    QString StatusText;
    bool OutputHeld = false;    // Output is held in the batch's names
    bool ReplaceOutput = false; // the finished file may replace one under Output
    QString WaitingForName;     // the planned name that another running file holds; the job waits for it

    // The analysis before the runs.
    QFutureWatcher<TAnalysisOutcome> Analysis;
    bool AnalysisStarted = false;
    bool AnalysisReady = false;
    bool Prepared = false; // the output is decided and the labels are shown
    TVideoFileInfo FileInfo;
    bool HasLibFdkAac = false;
    QStringList Encoders; // what the installed ffmpeg offers

    // The builders' notes on this file (what was left out), for its log.
    QStringList Notes;

    // The runs.
    TCommandPieces Pieces;
    bool Preset = false;
    bool TwoPass = false;
    int PassNo = 1;
    TRunKind RunKind = TRunKind::rkOnePass;
    QString RunParams; // the parameter string of the current run, as shown and logged
    QString WorkDir;   // where the runs of two passes leave their logs
    quint32 LastExitCode = 0;
    QStringList ConsoleOutput;
    int LastPercent = 0;
    QString SpeedText; // plain, for the list of running files
    bool DatesRead = false;
    TFileDates Dates;
    TJobRunner *Runner = nullptr;

    // Stopping: by the user's abort, because the batch stops, or because the tool went silent.
    bool Cancelled = false; // the batch stops for another reason; the file counts as aborted
    bool Stalled = false;
    bool Killed = false; // the runner had to kill the tool after a stop request
    QTimer Watchdog;     // restarted by every piece of console text while the tool runs
    QTimer Step;         // the waits before the analysis result is used and before the runs

    // The failure's entries, kept until every earlier row is through so that the log reads in list order.
    struct TEntry {
        QString Details, Output, Params;
    };
    QList<TEntry> PendingEntries;

    // The share of the file done, 0..1, both passes together.
    double DoneFraction() const;
};
