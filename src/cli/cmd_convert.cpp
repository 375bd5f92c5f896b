// "halvex-cli convert" and "halvex-cli bat": the conversion batch from a terminal.
#include "cli/cli_command.h"
#include "cli/conversion_options.h"
#include "cli/json_presenter.h"
#include "cli/terminal_presenter.h"
#include "core/conversion/batch_engine.h"
#include "core/process/quit_signals.h"
#include "core/remote/remote_batch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QTextStream>

#include <algorithm>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class CliHost final : public IBatchHost
{
public:
    explicit CliHost(std::function<void(const QString &)> say)
        : m_say(std::move(say))
    {}
    void ShowWarning(const QString &text) override { m_say(text); }
    void ShowError(const QString &text) override { m_say(u"error: "_s + text); }
    // A terminal has no one to ask: an aborted conversion leaves no partial file behind.
    bool AskDeletePartialFile(const QString &) override { return true; }
    void AfterConversion(TAfterConversion) override {}

private:
    std::function<void(const QString &)> m_say;
};

// 0 when every file converted or was skipped by the policy, 128 + N when signal N cut the batch short,
// 1 otherwise. What happened to the files decides: a signal that arrives once every file has ended changes
// nothing.
int batchExitCode(const QMap<int, TJobStatus> &ended, qsizetype rows, const TBatchResult &r, int signalNumber)
{
    const bool allOk =
        !r.Stopped && r.Errors == 0 && ended.size() == rows && std::all_of(ended.begin(), ended.end(), IsOkStatus);
    if (allOk)
        return 0;
    const bool cutShort = ended.size() < rows || std::any_of(ended.begin(), ended.end(),
                                                             [](TJobStatus s) { return s == TJobStatus::Aborted; });
    return signalNumber > 0 && cutShort ? 128 + signalNumber : 1;
}

int runBatch(const QString &command, const QStringList &args)
{
    TAppParams params;
    InitAppParams(params, QCoreApplication::applicationDirPath());
    const TAppStrings strings;
    CliConversionArgs parsed;
    int exitCode = 0;
    if (!ParseConversionArgs(command, args, params, strings, parsed, exitCode))
        return exitCode;

    QList<TBatchRow> rows;
    for (const QString &f : std::as_const(parsed.Files))
        rows.append({f, true});

    const bool script = parsed.Options.ScriptMode != TScriptMode::smNone;
    TTerminalPresenter presenter(strings, ::isatty(STDERR_FILENO) == 1 && !script,
                                 parsed.Progress == TCliProgress::Quiet, parsed.Progress == TCliProgress::Verbose);
    TJsonLinesPresenter json(strings, parsed.Progress == TCliProgress::Verbose);
    const auto say = [&](const QString &text) {
        if (parsed.JsonProgress)
            json.message(text);
        else
            presenter.message(text);
    };
    CliHost host(say);
    // The machines of --sshlogin convert through one GNU parallel run; without them, this machine does. Both
    // tell the same values, and the terminal shows them the same way.
    std::unique_ptr<TBatch> batch;
    if (parsed.Machines.isEmpty()) {
        batch = std::make_unique<TBatchEngine>(params, strings, host);
    } else {
        auto remote = std::make_unique<TRemoteBatch>(params, strings);
        remote->setLogins(parsed.Machines);
        QObject::connect(remote.get(), &TRemoteBatch::warning, &presenter, say);
        batch = std::move(remote);
    }
    // Standard output holds JSON lines alone then; the error log still goes to standard error.
    if (parsed.JsonProgress)
        json.attach(batch.get(), parsed.Files);
    else
        presenter.attach(batch.get(), parsed.Files);
    QMap<int, TJobStatus> ended;
    QObject::connect(batch.get(), &TBatch::jobChanged, batch.get(), [&ended](const TJobState &job) {
        if (IsFinalStatus(job.Status))
            ended.insert(job.Row, job.Status);
    });
    QEventLoop loop;
    QObject::connect(batch.get(), &TBatch::finished, &loop, &QEventLoop::quit);
    // Ctrl+C, SIGTERM and SIGHUP abort the batch, which then cleans up as usual.
    TQuitSignals quitSignals(TQuitSignals::TRepeat::Again);
    int signalNumber = 0;
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, batch.get(), [&batch, &signalNumber](int sig) {
        if (signalNumber == 0)
            signalNumber = sig;
        batch->abort();
    });
    batch->start(rows, parsed.Options);
    if (batch->isRunning())
        loop.exec();

    const TBatchResult &r = batch->Result();
    if (!batch->ErrorLog().IsEmpty())
        QTextStream(stderr) << batch->ErrorLog().Text() << '\n';
    if (script) {
        if (r.Stopped || r.Aborted)
            return r.Aborted && signalNumber > 0 ? 128 + signalNumber : 1;
        QTextStream(stdout) << "Written: " << parsed.Options.ScriptFile << '\n';
        return 0;
    }
    return batchExitCode(ended, rows.size(), r, signalNumber);
}

CliCommand
    regConvert("convert",
               "convert [OPTIONS] FILE...    convert the files, several at the same time or on other machines through "
               "GNU parallel; Ctrl+C aborts",
               [](const QStringList &args) { return runBatch(u"convert"_s, args); });

CliCommand
    regBat("bat",
           "bat --out FILE [OPTIONS] FILE...\n"
           "                               write the command lines as a batch file (.bat) or a shell script (.sh)",
           [](const QStringList &args) { return runBatch(u"bat"_s, args); });

} // namespace
