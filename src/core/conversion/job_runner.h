// Where one file's encoder runs are carried out: the seam between a batch job and the tool. The local
// runner starts the tool as a child of this program; another runner may run the same argument vectors
// elsewhere, as long as it reports the tool's console text and its end the same way.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class ConsoleRunner;

class TJobRunner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts one run of `program` with `arguments` (an argument vector) in `workDir` (empty: the program's
    // folder). False when a run is going on. Ends with finished() or failedToStart().
    virtual bool start(const QString &program, const QStringList &arguments, const QString &workDir) = 0;
    virtual bool isRunning() const = 0;
    // Asks the running tool to stop ("q"); when it has not ended `killDelayMs` later it is killed, whether
    // it prints anything or not. False when nothing runs or a stop was already asked for.
    virtual bool requestStop(int killDelayMs) = 0;

Q_SIGNALS:
    void consoleText(const QString &text, bool newEntry);
    void finished(quint32 exitCode);
    void failedToStart(const QString &message);
    // The tool ignored the stop request: it is being killed.
    void forceTerminating();
};

// The tool as a child process through the console runner.
class TLocalJobRunner final : public TJobRunner
{
    Q_OBJECT
public:
    explicit TLocalJobRunner(QObject *parent = nullptr);

    bool start(const QString &program, const QStringList &arguments, const QString &workDir) override;
    bool isRunning() const override;
    bool requestStop(int killDelayMs) override;
    qint64 processId() const;

private:
    ConsoleRunner *m_runner;
};

// Makes the runner of each job; the batch owns what it returns (parented to `parent`).
using TJobRunnerFactory = std::function<TJobRunner *(QObject *parent)>;
