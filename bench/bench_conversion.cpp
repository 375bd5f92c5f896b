// The batch engine, one file at a time and two at once, against the same encoder command lines run by a
// plain shell loop and by the same loop two at a time (xargs -P2), all in one run on the same clips.
// Usage: bench_conversion [FILES [SECONDS [SIZE [avi|mp4]]]]
//        (default: 6 files of 20 s, 640x360, H.264 + AAC, converted to AVI at the default settings)
#include "core/app/app_params.h"
#include "core/conversion/batch_engine.h"
#include "core/media/analysis_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Batch host that prints warnings and errors to stderr, always agrees to delete partial files and
// ignores after-conversion actions, so no run stops for an answer.
class QuietHost final : public IBatchHost
{
public:
    void ShowWarning(const QString &text) override { QTextStream(stderr) << "warning: " << text << '\n'; }
    void ShowError(const QString &text) override { QTextStream(stderr) << "error: " << text << '\n'; }
    bool AskDeletePartialFile(const QString &) override { return true; }
    void AfterConversion(TAfterConversion) override {}
};

// Runs a program in `workDir` with merged output and no time limit. The output is shown on stderr
// only when the program fails; it returns true only for a normal exit with code 0.
bool runQuiet(const QString &program, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForFinished(-1))
        return false;
    const QByteArray output = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTextStream(stderr) << output;
        return false;
    }
    return true;
}

// Runs one batch; returns the milliseconds it took, -1 on failure.
qint64 runBatch(const QList<TBatchRow> &rows, const TBatchOptions &o)
{
    TAppParams params;
    InitAppParams(params, QCoreApplication::applicationDirPath());
    const TAppStrings strings;
    QuietHost host;
    TBatchEngine engine(params, strings, host);
    // Each run analyses its files itself, as a batch of files the list has not analysed does.
    TAnalysisCache::shared().clear();
    QEventLoop loop;
    QObject::connect(&engine, &TBatchEngine::finished, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    engine.start(rows, o);
    loop.exec();
    const qint64 ms = t.elapsed();
    const TBatchResult &r = engine.Result();
    // A run fails if it stopped or had any error. Without script mode it also fails unless every
    // row was converted; in script mode the converted count is not checked.
    if (r.Stopped || r.Errors > 0 || (o.ScriptMode == TScriptMode::smNone && r.Converted != rows.size()))
        return -1;
    return ms;
}

// The script's lines split into its header and one group of lines per file ("# file N" starts a group).
struct TScriptParts {
    // Every line before the first "# file " marker, blank lines included.
    QStringList Header;
    // One list per marker, holding the non-blank lines that follow it; the marker line itself is
    // not kept.
    QList<QStringList> Files;
};

// Lines "a", "b", "# file 1", "c", "", "# file 2", "d" give Header [a, b] and Files [[c], [d]]. A
// file that cannot be opened gives empty parts.
TScriptParts splitScript(const QString &fileName)
{
    QFile f(fileName);
    TScriptParts parts;
    if (!f.open(QIODevice::ReadOnly))
        return parts;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(u"# file "_s))
            parts.Files.append(QStringList());
        else if (parts.Files.isEmpty())
            parts.Header << line;
        else if (!line.trimmed().isEmpty())
            parts.Files.last() << line;
    }
    return parts;
}

double loadAverage()
{
    QFile f(u"/proc/loadavg"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 0).toDouble();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 6;
    const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20;
    const QString size = argc > 3 ? QString::fromLocal8Bit(argv[3]) : u"640x360"_s;
    // MP4 is chosen only when the fourth argument is "mp4" in any case; anything else keeps the
    // default output.
    const bool mp4 = argc > 4 && QString::fromLocal8Bit(argv[4]).compare(u"mp4"_s, Qt::CaseInsensitive) == 0;
    QTextStream out(stdout);
    QTemporaryDir dir;
    // ffmpeg comes from PATH. If it is missing, making the first clip fails and the program exits.
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    const double loadBefore = loadAverage();

    out << "Making " << count << " files of " << seconds << " s (" << size << ", H.264 + AAC)...\n";
    out.flush();
    const QString first = dir.filePath(u"clip_00.mp4"_s);
    if (!runQuiet(ffmpeg, {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                           u"testsrc=size=%1:rate=25:duration=%2"_s.arg(size).arg(seconds), u"-f"_s, u"lavfi"_s,
                           u"-i"_s, u"sine=duration=%1"_s.arg(seconds), u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s,
                           u"yuv420p"_s, u"-c:a"_s, u"aac"_s, first})) {
        out << "ffmpeg failed\n";
        return 1;
    }
    // The other clips are byte copies of the first, named clip_01.mp4, clip_02.mp4 and so on, so
    // every file costs the same to convert.
    QList<TBatchRow> rows{{first, true}};
    for (int i = 1; i < count; ++i) {
        const QString name = dir.filePath(u"clip_%1.mp4"_s.arg(i, 2, 10, QChar(u'0')));
        QFile::copy(first, name);
        rows.append({name, true});
    }

    TBatchOptions o;
    const TAppStrings strings;
    o.Settings = DefaultConversionSettings(strings);
    if (mp4)
        o.Settings.OutputFormat = TOutputFormat::ofMp4;
    o.OutputExists = TOutputExistsPolicy::oeOverwrite;
    // Creates a subfolder of the temporary folder, if it is not already there, and returns its
    // path.
    auto outDir = [&](const QString &name) {
        QDir(dir.path()).mkdir(name);
        return dir.filePath(name);
    };

    // The same command lines, from the same builder, as a shell script; the loop run whole, and each
    // file's lines as a script of its own for xargs.
    auto writeScript = [&](const QString &name) {
        // The script run works on a copy, so `o` stays in normal mode for the engine runs later
        // on.
        TBatchOptions script = o;
        script.OutDirIsInDir = false;
        script.OutDir = outDir(name);
        script.ScriptMode = TScriptMode::smShell;
        script.ScriptFile = dir.filePath(name + u".sh"_s);
        // Returns the script's path if the batch succeeded, or an empty string if it failed.
        return runBatch(rows, script) < 0 ? QString() : script.ScriptFile;
    };
    // Both scripts are written the same way, each with its own output folder, so the two timed
    // loops do not write over each other's outputs.
    const QString loopScript = writeScript(u"loop"_s);
    const QString xargsScript = writeScript(u"xargs"_s);
    if (loopScript.isEmpty() || xargsScript.isEmpty()) {
        out << "writing the scripts failed\n";
        return 1;
    }
    const TScriptParts parts = splitScript(xargsScript);
    QStringList perFile;
    for (qsizetype i = 0; i < parts.Files.size(); ++i) {
        const QString name = dir.filePath(u"xargs_%1.sh"_s.arg(i, 2, 10, QChar(u'0')));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // Each per-file script is the shared header followed by that file's lines, so it runs on
        // its own.
        f.write(((parts.Header + parts.Files.at(i)).join(u'\n') + u'\n').toUtf8());
        perFile << name;
    }
    {
        QFile list(dir.filePath(u"xargs.list"_s));
        if (!list.open(QIODevice::WriteOnly))
            return 1;
        // The list holds one script path per line for xargs to read.
        list.write((perFile.join(u'\n') + u'\n').toUtf8());
    }

    QElapsedTimer t;
    t.start();
    // The script runs with the temporary folder as its working directory, the same folder the
    // xargs list is read from below.
    if (!runQuiet(u"/bin/sh"_s, {loopScript}, dir.path())) {
        out << "the shell loop failed\n";
        return 1;
    }
    const qint64 loopMs = t.elapsed();

    t.restart();
    // `-n1` gives each /bin/sh one script path and `-P2` keeps two of them running at once.
    if (!runQuiet(u"/bin/sh"_s, {u"-c"_s, u"xargs -P2 -n1 /bin/sh < xargs.list"_s}, dir.path())) {
        out << "the two-at-a-time loop failed\n";
        return 1;
    }
    const qint64 xargsMs = t.elapsed();

    // The engine runs write to their own folders, apart from the two script loops.
    o.OutDirIsInDir = false;
    o.OutDir = outDir(u"jobs1"_s);
    o.Jobs = 1;
    const qint64 jobs1 = runBatch(rows, o);
    o.OutDir = outDir(u"jobs2"_s);
    o.Jobs = 2;
    const qint64 jobs2 = runBatch(rows, o);
    if (jobs1 < 0 || jobs2 < 0) {
        out << "the engine failed\n";
        return 1;
    }
    const double loadAfter = loadAverage();

    // Each time is also shown over both loop times: 12000 ms against a 10000 ms loop prints "1.20
    // x loop".
    auto line = [&](const char *what, qint64 ms) {
        out << QString::fromLatin1(what).leftJustified(40) << QString::number(ms).rightJustified(8) << " ms   "
            << QString::number(double(ms) / double(loopMs), 'f', 2) << " x loop   "
            << QString::number(double(ms) / double(xargsMs), 'f', 2) << " x loop -P2\n";
    };
    out << "\n"
        << count << " files of " << seconds << " s, " << size << " to " << (mp4 ? "MP4" : "AVI") << ", "
        << QThread::idealThreadCount() << " processors; load average " << loadBefore << " before, " << loadAfter
        << " after\n";
    line("plain shell loop", loopMs);
    line("the loop two at a time (xargs -P2)", xargsMs);
    line("engine --jobs 1", jobs1);
    line("engine --jobs 2", jobs2);
    // A value under 1 means the engine finished sooner than the loop it is compared with.
    const double vsXargs = double(jobs2) / double(xargsMs);
    const double vsLoop = double(jobs2) / double(loopMs);
    const double oneVsLoop = double(jobs1) / double(loopMs);
    out << "--jobs 1 / loop:     " << QString::number(oneVsLoop, 'f', 2) << "\n";
    out << "--jobs 2 / loop -P2: " << QString::number(vsXargs, 'f', 2) << "\n";
    out << "--jobs 2 / loop:     " << QString::number(vsLoop, 'f', 2) << "\n";
    return 0;
}
