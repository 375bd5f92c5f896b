// The one interface of a conversion batch, whether its files convert on this machine or on others: start,
// abort, the result, and the same events, all of them values. A host (the window's presenter, the terminal's)
// turns the events into what it shows; it answers questions through IBatchHost.
#pragma once

#include "core/conversion/batch_options.h"
#include "core/conversion/error_log.h"
#include "core/conversion/job_state.h"

#include <QObject>

class IBatchHost
{
public:
    virtual ~IBatchHost() = default;
    // A warning for the user (missing tool, a folder that cannot be made, a builder's message).
    virtual void ShowWarning(const QString &text) = 0;
    // A failure of the system (the tool could not be started, the batch file could not be written).
    virtual void ShowError(const QString &text) = 0;
    // After an abort: true deletes the partly written files (one question names them all).
    virtual bool AskDeletePartialFile(const QString &question) = 0;
    virtual void AfterConversion(TAfterConversion choice) = 0;
};

enum class TBatchPhase {
    Preparing,        // the tool is looked up, the inputs analysed
    CheckingMachines, // the other machines are checked
    Converting,       // `files` files on `machines` machines
};

class TBatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the batch; false when one is already running. Every event, finished() included, comes after
    // start() has returned.
    virtual bool start(const QList<TBatchRow> &rows, const TBatchOptions &options) = 0;
    // Stops every running file (asked first, killed later); repeated calls do nothing more.
    virtual void abort() = 0;
    virtual bool isRunning() const = 0;
    virtual const TBatchResult &Result() const = 0;
    virtual const TErrorLog &ErrorLog() const = 0;
    // "Don't show encoder output" may change while a file converts: the lines are then filtered or not.
    virtual void setHideEncoderOutput(bool hide) { Q_UNUSED(hide) }

Q_SIGNALS:
    void busyChanged(bool busy);
    // The batch has its tool and its rows; `state` says how many and how.
    void started(const TBatchState &state);
    // A job's status, figures, output name or console lines changed.
    void jobChanged(const TJobState &job);
    // The whole batch's figures (also every second while nothing else happens).
    void batchChanged(const TBatchState &state);
    // A line of the batch's own log (a machine's check, GNU parallel's words), plain text; `announce`: one
    // that a terminal prints too.
    void note(const QString &text, bool announce);
    // Conveniences for hosts that want no more: the row's status words as the list shows them one file at a
    // time ("Converting", "Done", "Error (1)"), and the percentage of the running file's pass.
    void rowStatus(int row, const QString &status);
    void progressChanged(int percent);
    // What the batch is busy with before its files convert.
    void phaseChanged(TBatchPhase phase, int files, int machines);
    void errorEntryAdded(int errorNo);
    // The batch has ended, after clean-up; `state` holds its last figures.
    void finished(const TBatchResult &result, const TBatchState &state);
};
