// The window's presenter of a batch: turns the batch's values (batch.h) into exactly what the progress
// window, the list and the main window show (the labels' markup, ColorOK and ColorError, the captions, the
// title). One presenter serves the local and the remote batch; it also decides which running file the
// labels follow when several convert at once.
#pragma once

#include "core/app/app_params.h"
#include "core/conversion/batch.h"
#include "core/localization/app_strings.h"

#include <QHash>
#include <QObject>

class TBatchPresenter final : public QObject
{
    Q_OBJECT
public:
    TBatchPresenter(const TAppParams &params, const TAppStrings &strings, QObject *parent = nullptr);

    // Follows `batch`'s events (several batches may be attached; one runs at a time).
    void attach(TBatch *batch);

    // "Don't show encoder output": the memo says "Please wait..." until the run is through.
    void setHideEncoderOutput(bool hide) { m_hide = hide; }
    // The running file whose output, status and names the labels and the memo show (several at once only).
    void setFocusedRow(int row);
    int focusedRow() const { return m_focusedRow; }

Q_SIGNALS:
    void busyChanged(bool busy);                    // DisableAll / EnableAll
    void showProgressWindow();                      // the batch begins converting
    void progressBarVisible(bool visible);          // hidden for audio-only output
    void progressChanged(int percent);              // the bar
    void rowStatus(int row, const QString &status); // the list's status cell
    // A row is through (converted, failed, skipped or aborted); also in batch-file mode.
    void rowDone(int row, const QString &input, const QString &output, const QString &status, bool ok);
    void inputLabel(const QString &text);         // plain text
    void outputLabel(const QString &html);        // with markup
    void statusLabel(const QString &html);        // with markup
    void memoText(const QString &text);           // the encoder output
    void progressCaption(const QString &caption); // "Progress: 42%" / "Conversion"
    void applicationTitle(const QString &title);  // "(3/10) 42 % - Halvex" / the program's caption
    void abortCaption(const QString &caption);    // "Abort" / "Close"
    void errorEntryAdded(int errorNo);            // the error log has a new entry
    void errorLogCaption(const QString &caption); // "Errors" / "Errors (2)"
    void showErrorLog();                          // after a batch with errors
    void finished(const TBatchResult &result);    // the batch has ended, after clean-up
    // Several files at once: each running file's line, and the whole batch's figures (also with one).
    void jobProgress(int row, const QString &input, int percent, const QString &speed);
    void jobEnded(int row);
    void focusedRowChanged(int row);
    void batchProgress(int percent, qint64 elapsedMs, qint64 leftMs);

private:
    void onBusyChanged(bool busy);
    void onStarted(const TBatchState &state);
    void onJobChanged(const TJobState &job);
    void onBatchChanged(const TBatchState &state);
    void onPhase(TBatchPhase phase, int files, int machines);
    void onNote(const QString &text, bool announce);
    void onFinished(const TBatchResult &result, const TBatchState &state);
    void jobStarted(const TJobState &job, bool shown);
    void jobProgressed(const TJobState &job, const TJobState &before, bool shown);
    void jobFinished(const TJobState &job, const TJobState &before, bool shown);
    void showJob(const TJobState &job);
    void showPercent(const TJobState &job, int percent);
    QString statusLine(const TJobState &job) const;
    QString memo(const TJobState &job) const;
    bool isShown(int row) const { return m_batch.Slots == 1 || row == m_focusedRow; }

    const TAppParams &m_params;
    const TAppStrings &m_strings;
    bool m_hide = false;
    bool m_running = false;
    TBatchState m_batch;
    QHash<int, TJobState> m_jobs; // by row, as last told
    QList<int> m_runningRows;     // in the order they started
    int m_focusedRow = -1;
    int m_lastBatchPercent = -1;
    QStringList m_shownConsole; // the shown file's lines (the last one's once it is through)
    QStringList m_notes;        // the batch's own log (machines, parallel)
};
