// The check of each machine before a batch: it answers over SSH without asking for a password, has
// ffmpeg, rsync and perl (which parallel needs there), and its ffmpeg offers the encoders the batch uses.
#pragma once

#include "core/remote/ssh_login.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

struct TMachineStatus {
    TSshLogin Login;
    bool Usable = false;
    QString Reason; // why not, for the user
};

// The command that the check runs on a remote machine (fixed text, no names of ours in it).
QString MachineCheckCommand();

// Judges one machine from what its check printed. `exitCode` -1: no answer in time or no start.
TMachineStatus EvaluateMachineCheck(const TSshLogin &login, int exitCode, const QByteArray &out, const QByteArray &err,
                                    const QStringList &requiredEncoders);

// Encoders that a batch needs, read from ffmpeg arguments ("-c:v libx264", "-acodec mp2", ...);
// "copy" needs none.
QStringList RequiredEncoders(const QList<QStringList> &ffmpegArgs);

// How many machines may be reached at once (checked, or converting in one run) so that their connections
// stay well below the open-file limit: (limit - 64) / 8, at least 1; MachineChecksAtOnce is at most 64.
int MachinesAtOnceLimit(qint64 openFileLimit);
int MachinesAtOnceLimit(); // this process's soft RLIMIT_NOFILE
inline constexpr int MaxMachineChecksAtOnce = 64;

// Checks the machines, each in its own process, at most MaxMachineChecksAtOnce (and the open-file limit's
// share) at a time; finished() brings every status in the order of the logins.
class TMachineCheck final : public QObject
{
    Q_OBJECT
public:
    explicit TMachineCheck(QObject *parent = nullptr);
    ~TMachineCheck() override;

    void setTimeout(int ms) { m_timeoutMs = ms; }
    void start(const QList<TSshLogin> &logins, const QStringList &requiredEncoders, const QString &localFFmpeg);
    void cancel();
    bool isRunning() const { return m_pending > 0; }

Q_SIGNALS:
    void machineChecked(int index, const TMachineStatus &status);
    void finished(const QList<TMachineStatus> &statuses);

private:
    void done(int index, int exitCode, const QByteArray &out, const QByteArray &err);
    void startNext(); // the next waiting check, if any

    QList<TSshLogin> m_logins;
    QStringList m_required;
    QList<TMachineStatus> m_statuses;
    QList<QProcess *> m_processes;
    int m_pending = 0;
    int m_next = 0; // the first login whose check has not started
    QString m_localFFmpeg;
    quint64 m_generation = 0; // a new start or a cancel ends what the earlier one scheduled
    int m_timeoutMs = 60000;
};
