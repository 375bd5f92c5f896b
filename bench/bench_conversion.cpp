// The batch engine against the same encoder command lines run by a plain shell loop.
// Usage: bench_conversion [N]   (N files of 5 seconds, default 20)
#include "core/app/app_params.h"
#include "core/conversion/batch_engine.h"
#include "core/media/file_analysis.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

class QuietHost final : public IBatchHost
{
public:
    void ShowWarning(const QString &text) override { QTextStream(stderr) << "warning: " << text << '\n'; }
    void ShowError(const QString &text) override { QTextStream(stderr) << "error: " << text << '\n'; }
    bool AskDeletePartialFile(const QString &) override { return true; }
    void AfterConversion(TAfterConversion) override {}
};

bool runQuiet(const QString &program, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForFinished(-1))
        return false;
    p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs one batch; returns the milliseconds it took, -1 on failure.
qint64 runBatch(const QList<TBatchRow> &rows, const TBatchOptions &o, int stepDelay)
{
    TAppParams params;
    InitAppParams(params, QCoreApplication::applicationDirPath());
    const TAppStrings strings;
    QuietHost host;
    TBatchEngine engine(params, strings, host);
    engine.setStepDelay(stepDelay);
    QEventLoop loop;
    QObject::connect(&engine, &TBatchEngine::finished, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    engine.start(rows, o);
    loop.exec();
    const qint64 ms = t.elapsed();
    const TBatchResult &r = engine.Result();
    if (r.Stopped || r.Errors > 0 || (o.ScriptMode == TScriptMode::smNone && r.Converted != rows.size()))
        return -1;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);

    out << "Making " << count << " files of 5 s (320x240, H.264 + AAC)...\n";
    out.flush();
    const QString first = dir.filePath(u"clip_00.mp4"_s);
    if (!runQuiet(ffmpeg,
                  {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                   u"testsrc=size=320x240:rate=25:duration=5"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=5"_s,
                   u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, first})) {
        out << "ffmpeg failed\n";
        return 1;
    }
    QList<TBatchRow> rows{{first, true}};
    for (int i = 1; i < count; ++i) {
        const QString name = dir.filePath(u"clip_%1.mp4"_s.arg(i, 2, 10, QChar(u'0')));
        QFile::copy(first, name);
        rows.append({name, true});
    }

    TBatchOptions o;
    const TAppStrings strings;
    o.Settings = DefaultConversionSettings(strings);
    o.OutputExists = TOutputExistsPolicy::oeOverwrite;
    auto outDir = [&](const QString &name) {
        QDir(dir.path()).mkdir(name);
        return dir.filePath(name);
    };

    // The same command lines, from the same builder, as a shell script.
    TBatchOptions script = o;
    script.OutDirIsInDir = false;
    script.OutDir = outDir(u"shell"_s);
    script.ScriptMode = TScriptMode::smShell;
    script.ScriptFile = dir.filePath(u"run.sh"_s);
    if (runBatch(rows, script, 0) < 0) {
        out << "writing the script failed\n";
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!runQuiet(u"/bin/sh"_s, {script.ScriptFile}, dir.path())) {
        out << "the shell loop failed\n";
        return 1;
    }
    const qint64 shellMs = t.elapsed();

    o.OutDirIsInDir = false;
    o.OutDir = outDir(u"engine0"_s);
    const qint64 engine0 = runBatch(rows, o, 0);
    o.OutDir = outDir(u"engine150"_s);
    const qint64 engine150 = runBatch(rows, o, 150);
    if (engine0 < 0 || engine150 < 0) {
        out << "the engine failed\n";
        return 1;
    }

    // The analysis the engine runs before each file, alone.
    TAppParams params;
    InitAppParams(params, QCoreApplication::applicationDirPath());
    t.restart();
    for (const TBatchRow &r : std::as_const(rows)) {
        TVideoFileInfo vfi;
        AnalyzeWithFFmpeg(r.FileName, vfi, params);
    }
    const qint64 analysisMs = t.elapsed();

    auto line = [&](const char *what, qint64 ms) {
        out << QString::fromLatin1(what).leftJustified(44) << QString::number(ms).rightJustified(7) << " ms   "
            << QString::number(double(ms) / double(shellMs), 'f', 3) << " x shell   "
            << QString::number(double(ms - shellMs) / count, 'f', 1) << " ms/file over shell\n";
    };
    out << "\n" << count << " files\n";
    line("plain shell loop (same argv)", shellMs);
    line("engine, no waits (analysis, parsing)", engine0);
    line("engine, with the 2 x 150 ms waits per file", engine150);
    out << "analysis alone: " << QString::number(double(analysisMs) / count, 'f', 1) << " ms/file\n";
    // The two waits are part of the batch's behaviour; what the engine costs on top of them is its own.
    out << "engine's own cost beyond the waits: "
        << QString::number(double(engine150 - shellMs) / count - 300.0, 'f', 1) << " ms/file\n";
    return 0;
}
