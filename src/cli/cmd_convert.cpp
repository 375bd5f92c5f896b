// "halvex-cli convert" and "halvex-cli bat": the conversion batch from a terminal.
#include "cli/cli_command.h"
#include "cli/conversion_options.h"
#include "core/process/quit_signals.h"
#include "core/remote/remote_batch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QTextStream>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class CliHost final : public IBatchHost
{
public:
    void ShowWarning(const QString &text) override { QTextStream(stderr) << "halvex-cli: " << text << '\n'; }
    void ShowError(const QString &text) override { QTextStream(stderr) << "halvex-cli: error: " << text << '\n'; }
    // A terminal has no one to ask: an aborted conversion leaves no partial file behind.
    bool AskDeletePartialFile(const QString &) override { return true; }
    void AfterConversion(TAfterConversion) override {}
};

// The batch on the machines of --sshlogin: one GNU parallel run, the same lines and exit code as here.
int runRemoteBatch(TAppParams &params, const TAppStrings &strings, const CliConversionArgs &parsed,
                   const QList<TBatchRow> &rows)
{
    TRemoteBatch batch(params, strings);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool script = parsed.Options.ScriptMode != TScriptMode::smNone;
    const auto print = [&err](const QString &text) { err << "halvex-cli: " << text << Qt::endl; };
    QObject::connect(&batch, &TRemoteBatch::warning, &batch, print);
    QObject::connect(&batch, &TRemoteBatch::note, &batch, print);
    QObject::connect(&batch, &TRemoteBatch::rowDone, &batch,
                     [&](int, const QString &input, const QString &output, const QString &status, bool) {
                         if (!script)
                             out << status << ": " << input << " -> " << output << Qt::endl;
                     });
    QEventLoop loop;
    QObject::connect(&batch, &TRemoteBatch::finished, &loop, &QEventLoop::quit);
    // Ctrl+C, SIGTERM and SIGHUP abort the batch, which then cleans up as usual.
    TQuitSignals quitSignals(TQuitSignals::TRepeat::Again);
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, &batch, [&batch] { batch.abort(); });
    batch.start(rows, parsed.Options, parsed.Machines);
    if (batch.isRunning())
        loop.exec();

    const TBatchResult &r = batch.Result();
    if (!batch.ErrorLog().IsEmpty())
        err << batch.ErrorLog().Text() << '\n';
    if (script) {
        if (r.Stopped || r.Aborted)
            return 1;
        out << "Written: " << parsed.Options.ScriptFile << '\n';
        return 0;
    }
    return !r.Stopped && !r.Aborted && r.Errors == 0 && r.Converted == r.CheckedCount ? 0 : 1;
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

    if (!parsed.Machines.isEmpty())
        return runRemoteBatch(params, strings, parsed, rows);

    CliHost host;
    TBatchEngine engine(params, strings, host);
    const bool tty = ::isatty(STDOUT_FILENO) == 1;
    QTextStream out(stdout);
    bool progressShown = false;
    auto clearProgress = [&] {
        if (progressShown) {
            out << "\r\033[K";
            progressShown = false;
        }
    };
    if (tty && parsed.Options.ScriptMode == TScriptMode::smNone) {
        QObject::connect(&engine, &TBatchEngine::statusLabel, &engine, [&](const QString &html) {
            QString line = PlainText(html).simplified();
            out << "\r\033[K" << line.left(200);
            out.flush();
            progressShown = true;
        });
    }
    // Files that convert at once end in any order; their lines come out in the order of the files given.
    QMap<int, QString> doneLines;
    int nextLine = 0;
    QObject::connect(&engine, &TBatchEngine::rowDone, &engine,
                     [&](int row, const QString &input, const QString &output, const QString &status, bool) {
                         clearProgress();
                         if (parsed.Options.ScriptMode == TScriptMode::smNone)
                             doneLines.insert(row, status + u": "_s + input + u" -> "_s + output);
                         while (doneLines.contains(nextLine))
                             out << doneLines.take(nextLine++) << '\n';
                         out.flush();
                     });
    QEventLoop loop;
    QObject::connect(&engine, &TBatchEngine::finished, &loop, &QEventLoop::quit);
    // Rows never reached (an abort, a stop) leave gaps; what did end is still printed.
    QObject::connect(&engine, &TBatchEngine::finished, &engine, [&] {
        for (const QString &line : std::as_const(doneLines))
            out << line << '\n';
        doneLines.clear();
    });
    TQuitSignals quitSignals(TQuitSignals::TRepeat::Again);
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, &engine, [&engine] { engine.abort(); });
    engine.start(rows, parsed.Options);
    loop.exec();
    clearProgress();
    out.flush();

    const TBatchResult &r = engine.Result();
    if (!engine.ErrorLog().IsEmpty()) {
        QString log = engine.ErrorLog().Text();
        QTextStream(stderr) << log << '\n';
    }
    if (parsed.Options.ScriptMode != TScriptMode::smNone) {
        if (r.Stopped || r.Aborted)
            return 1;
        QTextStream(stdout) << "Written: " << parsed.Options.ScriptFile << '\n';
        return 0;
    }
    const bool allConverted = !r.Stopped && !r.Aborted && r.Errors == 0 && r.Converted == r.CheckedCount;
    return allConverted ? 0 : 1;
}

CliCommand
    regConvert("convert",
               "convert [--profile FILE] [--format avi|mpg|mp4|mkv|webm] [--out DIR] [--exists rename|overwrite|skip] "
               "[--keep-dates] [--jobs N] [--sshlogin LOGIN]... [--sshloginfile FILE] FILE...\n"
               "                       convert the files, N (1-8, default 1) at the same time (with --sshlogin:\n"
               "                       on those machines through GNU parallel); Ctrl+C aborts",
               [](const QStringList &args) { return runBatch(u"convert"_s, args); });

CliCommand regBat("bat",
                  "bat --out FILE.bat [--profile FILE] [--format avi|mpg|mp4|mkv|webm] [--out-dir DIR] "
                  "[--exists rename|overwrite|skip] [--sshlogin LOGIN]... FILE...\n"
                  "                       write the command lines as a batch file (FILE.sh: a shell script;\n"
                  "                       with --sshlogin: a script that runs GNU parallel on the logins)",
                  [](const QStringList &args) { return runBatch(u"bat"_s, args); });

} // namespace
