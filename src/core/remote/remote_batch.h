// The conversion batch on several machines: every checked file is analysed and its command lines built
// as for a conversion here, the machines are checked, and one GNU parallel run converts the files;
// each output is put under its final name only once it is complete. It reports through the batch
// engine's signals of the same names, so that a window shows either batch the same way.
#pragma once

#include "core/conversion/batch_engine.h"
#include "core/remote/machine_check.h"
#include "core/remote/remote_runner.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

class TRemoteBatch final : public QObject
{
    Q_OBJECT
public:
    TRemoteBatch(TAppParams &params, const TAppStrings &strings, QObject *parent = nullptr);
    ~TRemoteBatch() override;

    TRemoteRunner &runner() { return m_runner; }
    TMachineCheck &machineCheck() { return m_check; }
    // The failures go into `log` (a window's error log shared with the local batch); nullptr: its own.
    void setErrorLog(TErrorLog *log) { m_errorLog = log ? log : &m_ownErrorLog; }

    // False when a batch is running. The end is announced by finished(), always after start() has
    // returned. In shell-script mode the batch is written as a script that runs GNU parallel on the
    // logins, and nothing is converted.
    bool start(const QList<TBatchRow> &rows, const TBatchOptions &options, const QList<TSshLogin> &logins);
    void abort();
    bool isRunning() const { return m_running; }

    const TErrorLog &ErrorLog() const { return *m_errorLog; }
    const TBatchResult &Result() const { return m_result; }

Q_SIGNALS:
    // Something that ends the batch or needs the user's eye (a builder's message, no usable machine).
    void warning(const QString &text);
    // A line for the batch's log: a machine's check result, parallel's own words.
    void note(const QString &text);
    void machineChecked(const TMachineStatus &status);
    void rowStatus(int row, const QString &status);
    void rowProgress(int row, int percent);
    void rowDone(int row, const QString &input, const QString &output, const QString &status, bool ok);
    void finished(const TBatchResult &result);
    // As the batch engine's signals of these names.
    void busyChanged(bool busy);
    void showProgressWindow();
    void progressChanged(int percent);
    void statusLabel(const QString &html);
    void memoText(const QString &text);
    void progressCaption(const QString &caption);
    void applicationTitle(const QString &title);
    void abortCaption(const QString &caption);
    void errorEntryAdded(int errorNo);
    void errorLogCaption(const QString &caption);
    void showErrorLog();
    void jobProgress(int row, const QString &input, int percent, const QString &speed);
    void jobEnded(int row);
    void batchProgress(int percent, qint64 elapsedMs, qint64 leftMs);

private:
    struct TPlanned {
        int Row = -1;
        QString Input;
        QString Output; // the name planned; the final one may differ (rename policy)
        bool Overwrite = false;
        QString Params; // as the error log shows them
        TFileDates Dates;
        bool DatesRead = false;
    };
    struct TAnalysed {
        QList<TVideoFileInfo> Infos;
        bool HasLibFdkAac = false;
    };

    void begin();
    void analysed();
    void writeScript();
    void checked(const QList<TMachineStatus> &statuses);
    void onJobFinished(int job, const TRemoteJobResult &r);
    void onRunFinished(bool aborted);
    void stopWith(const QString &text);
    // A line of the memo; `announce`: also as note() (what the terminal prints).
    void addNote(const QString &text, bool announce);
    void setStatus(const QString &text);
    void emitFigures();
    void end();

    TAppParams &m_params;
    const TAppStrings &m_strings;
    TMachineCheck m_check;
    TRemoteRunner m_runner;
    QFutureWatcher<TAnalysed> m_analysis;
    QList<TBatchRow> m_rows;
    QList<int> m_checkedRows;
    TBatchOptions m_options;
    QList<TSshLogin> m_logins;
    QList<TPlanned> m_planned;
    QList<TRemoteJob> m_jobs;
    TErrorLog m_ownErrorLog;
    TErrorLog *m_errorLog = &m_ownErrorLog;
    TBatchResult m_result;
    QList<TRowShare> m_shares; // by row
    QSet<int> m_rowsThrough;   // rows that had their rowDone()
    QStringList m_notes;       // the memo
    QElapsedTimer m_clock;
    QTimer m_figuresTimer; // the elapsed time moves on while no job reports
    int m_lastPercent = -1;
    bool m_runStarted = false;
    QString m_ffmpeg;
    bool m_running = false;
    bool m_aborted = false;
};
