// The conversion batch as one GNU parallel run: the jobs' argument files, parallel's argument vector,
// and the readers of what parallel reports (its job log, its tagged output lines, ffmpeg's -progress).
#pragma once

#include "core/remote/ssh_login.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The encoder's arguments name the input and the output through these; each machine puts its own
// names in their place (the transferred copy there, the absolute paths on this machine).
inline const QString RemoteInputMarker = QStringLiteral("/@@HALVEX_IN@@");
inline const QString RemoteOutputMarker = QStringLiteral("/@@HALVEX_OUT@@");

struct TRemoteJob {
    QString Input;               // absolute path on this machine
    QList<QStringList> Commands; // ffmpeg's arguments per run (two for two passes), without the program
    QString ReturnDir;           // absolute folder on this machine where the output arrives
    QString ReturnName;          // the output's name there while it is incomplete: plain, no "/"
    QString Output;              // the final name, for a script, which moves the output there itself
    double DurationSec = 0;      // for the percentage; 0: unknown
};

struct TParallelArgFiles {
    QByteArray Inputs;   // "dir/./name": parallel transfers the part after "/./" into the job's folder
    QByteArray Returns;  // "returndir/./name", likewise
    QByteArray Commands; // the runs of each job: arguments joined by 0x1F, runs by 0x1E
};

// False with a message when a job cannot be expressed (a relative input, an argument holding a
// separator or NUL, a return name that is not plain).
bool BuildParallelArgFiles(const QList<TRemoteJob> &jobs, TParallelArgFiles &files, QString *error = nullptr);

struct TParallelSetup {
    QList<TSshLogin> Logins;
    QString LocalFFmpeg; // the program's own ffmpeg, for jobs that run on this machine
    QString JobLog;
    int Retries = 1;
    // Seconds an encoder may print no progress before it is stopped on its machine; 0: never.
    int StallSeconds = 0;
    // Each job's folder, relative to the login's home (on this machine: to parallel's working folder);
    // {#} makes it the job's own. "..." is parallel's own choice under ~/.parallel/tmp.
    QString WorkDir = QStringLiteral("...");
};

// The job folders of a run named by `token`, and the command that removes what an abort left of them
// on a machine (parallel cleans up only after jobs that end), the run's lease file with them.
QString RemoteJobFolder(const QString &token);
QString RemoteCleanupCommand(const QString &token);

// The command that a run keeps running on each machine while it lasts, its lease: it first removes the
// job folders of runs that no longer exist there, then records its own process (id and start time) in
// ".halvex-jobs/<token>.run" and reads a line: "end" (the run is over and cleaned up) removes the lease
// file; the end of its input without it (the program or the connection died) leaves the file naming a
// process that has ended. A run is dead when its lease file names a process that no longer runs (or
// another one under a reused id); folders of a run without a lease file are never removed. Fixed text
// around the token, which holds only letters, digits and "-".
QString RemoteLeaseCommand(const QString &token);

// parallel's arguments after the program; the three argument files are read as linked input sources.
// File names reach the remote shell only through parallel's own quoting, and each job runs in a fresh
// folder of its own (--workdir), so that no clean-up can reach a source.
QStringList BuildParallelArgs(const TParallelSetup &setup, const QString &inputsFile, const QString &returnsFile,
                              const QString &commandsFile);

// The same batch as a shell script that runs parallel with the jobs written inline and then moves each
// complete output to its final name (parallel brings back only names of plain characters whole).
QByteArray BuildParallelScript(const TParallelSetup &setup, const QList<TRemoteJob> &jobs, QString *error = nullptr);

// The POSIX shell script that each run executes: picks the names for the machine it runs on and starts
// ffmpeg with them, never re-reading a name as code.
QString RemoteRunScript(int stallSeconds = 0);

// The exit code of a job whose encoder printed no progress for the stall time and was stopped.
inline constexpr int RemoteStalledExitCode = 124;

struct TJobLogEntry {
    int Seq = 0;
    QString Host;
    double StartTime = 0;
    double Runtime = 0;
    qint64 Sent = 0;
    qint64 Received = 0;
    int ExitValue = 0; // -1: killed by parallel (abort, timeout)
    int Signal = 0;
};

// parallel's --joblog text: the header and torn or foreign lines are skipped. A job that was retried has
// one entry per try, in the order they ended.
QList<TJobLogEntry> ParseJobLog(const QByteArray &text);

// A line of parallel's output tagged with the job's sequence number ("3\tframe=10"); false otherwise.
bool SplitTaggedLine(const QByteArray &line, int &seq, QByteArray &rest);

// ffmpeg's "-progress" key=value lines: the encoded time in seconds from "out_time_us" (or the misnamed
// "out_time_ms"), -1 for other lines; `ended` is set by "progress=end".
double ProgressSeconds(const QByteArray &line, bool *ended = nullptr);
