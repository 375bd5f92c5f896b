// The conversion batch on several machines: every checked file is analysed and its command lines built
// as for a conversion here, the machines are checked, and one GNU parallel run converts the files;
// each output is put under its final name only once it is complete.
#pragma once

#include "core/conversion/batch_engine.h"
#include "core/remote/machine_check.h"
#include "core/remote/remote_runner.h"

#include <QFutureWatcher>
#include <QObject>

class TRemoteBatch final : public QObject
{
    Q_OBJECT
public:
    TRemoteBatch(TAppParams &params, const TAppStrings &strings, QObject *parent = nullptr);
    ~TRemoteBatch() override;

    TRemoteRunner &runner() { return m_runner; }
    TMachineCheck &machineCheck() { return m_check; }

    // False when a batch is running. The end is announced by finished(). In shell-script mode the batch
    // is written as a script that runs GNU parallel on the logins, and nothing is converted.
    bool start(const QList<TBatchRow> &rows, const TBatchOptions &options, const QList<TSshLogin> &logins);
    void abort();
    bool isRunning() const { return m_running; }

    const TErrorLog &ErrorLog() const { return m_errorLog; }
    const TBatchResult &Result() const { return m_result; }

Q_SIGNALS:
    void warning(const QString &text);
    void machineChecked(const TMachineStatus &status);
    void rowStatus(int row, const QString &status);
    void rowProgress(int row, int percent);
    void rowDone(int row, const QString &input, const QString &output, const QString &status, bool ok);
    void finished(const TBatchResult &result);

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

    void analysed();
    void writeScript();
    void checked(const QList<TMachineStatus> &statuses);
    void onJobFinished(int job, const TRemoteJobResult &r);
    void onRunFinished(bool aborted);
    QString placeOutput(const TPlanned &p, const QString &arrived, QString &status);
    void stopWith(const QString &text);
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
    TErrorLog m_errorLog;
    TBatchResult m_result;
    QString m_ffmpeg;
    bool m_running = false;
    bool m_aborted = false;
};
