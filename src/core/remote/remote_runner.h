// Runs a batch of conversion jobs through one GNU parallel process: on SSH logins and on this machine,
// inputs sent and outputs brought back by parallel, each job's end read from its job log.
#pragma once

#include "core/remote/parallel_jobs.h"

#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

struct TRemoteJobResult {
    int ExitValue = -1; // the encoder's exit code; -1: never ended (aborted, parallel failed)
    int Signal = 0;
    QString Host;       // the login it last ran on
    QString OutputFile; // where the output arrived on this machine (ReturnDir/ReturnName)
    bool Ok = false;    // exit code 0 and a non-empty output arrived
    QStringList Output; // the encoder's messages (standard error), all tries
};

class TRemoteRunner final : public QObject
{
    Q_OBJECT
public:
    explicit TRemoteRunner(QObject *parent = nullptr);
    ~TRemoteRunner() override;

    // The parallel program (found on PATH by default).
    void setParallelProgram(const QString &program) { m_parallel = program; }
    // The delay between the abort's TERM to parallel and the KILL of what is left (10 s).
    void setAbortKillDelay(int ms) { m_killTimer.setInterval(ms); }

    // False (with a message by failed()) when nothing could start; then finished() does not follow.
    bool start(const QList<TRemoteJob> &jobs, const TParallelSetup &setup);
    // Stops parallel, which stops every running encoder, here and on the other machines; then removes the
    // job folders that the stopped jobs left there. finished() comes when that is done.
    void abort();
    bool isRunning() const { return m_process != nullptr || m_cleanups > 0 || m_releasing > 0; }

    const QList<TRemoteJobResult> &results() const { return m_results; }
    // The job log of the last run as parallel wrote it.
    QByteArray jobLogText() const { return m_jobLogText; }

Q_SIGNALS:
    void jobProgress(int job, int percent);
    // The encoder's speed as it reports it ("2.5x"), whenever it changes.
    void jobSpeed(int job, const QString &speed);
    // The name of the machine that runs the job (again for each try).
    void jobMachine(int job, const QString &machine);
    void jobMessage(int job, const QString &line); // a line of the encoder's standard error
    void jobFinished(int job, const TRemoteJobResult &result);
    void message(const QString &line); // parallel's own words (warnings, errors)
    void failed(const QString &error);
    void finished(bool aborted);

private:
    void onStdout();
    void onStderr();
    void onProcessFinished();
    void readJobLog(bool final);
    void finishJob(int job, const TJobLogEntry &entry);
    void killLeftovers();
    void removeAbortedFolders();
    // One lease per remote machine for the run's length (RemoteLeaseCommand): it also removes the job
    // folders that dead runs left there.
    void startLeases();
    void stopChildren(); // every process of ours but parallel: leases, removals
    void end();
    void released(); // the leases have ended (or were given up on): the run is over

    QString m_parallel = QStringLiteral("parallel");
    QList<TRemoteJob> m_jobs;
    QList<TRemoteJobResult> m_results;
    QList<bool> m_done;
    QList<int> m_lastPercent;
    QList<int> m_passesDone;
    QStringList m_speeds;
    QProcess *m_process = nullptr;
    std::unique_ptr<QTemporaryDir> m_workDir;
    QString m_jobLog;
    QByteArray m_jobLogText;
    QByteArray m_stdoutRest;
    QByteArray m_stderrRest;
    QTimer m_pollTimer;
    QTimer m_killTimer;
    QList<TSshLogin> m_logins;
    QString m_token;    // names this run's job folders
    int m_cleanups = 0; // removals of job folders still running after an abort
    QTimer m_cleanupTimer;
    int m_releasing = 0; // leases told that the run is over and not yet ended
    QTimer m_releaseTimer;
    bool m_aborted = false;
};
