// Files per second of each analysis mode, beside the mediainfo and ffprobe programs run once per file.
// Usage: bench_analysis [N]   (N files, default 200)
#include "core/app/app_params.h"
#include "core/media/file_analysis.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs a program with stdout and stderr merged and drains the output without using it. It gives up
// after two minutes. It returns true only for a normal exit with code 0.
bool runQuiet(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return false;
    p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A few kinds of file, each copied to many names (the analysers keep nothing between files).
QStringList makeFiles(const QString &dir, int count)
{
    // ffmpeg is looked up on PATH. If it is not found, the result is empty, the first `runQuiet`
    // fails, and an empty list comes back.
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    // Shared inputs for every source: 2 s of a 320x240 test pattern at 25 fps, plus a sine tone of
    // the same length.
    const QStringList common{
        u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s,
        u"-f"_s,           u"lavfi"_s,     u"-i"_s,    u"testsrc=size=320x240:rate=25:duration=2"_s,
        u"-f"_s,           u"lavfi"_s,     u"-i"_s,    u"sine=duration=2"_s};
    // Each pair gives a container extension and the encoder arguments used for that container.
    const QList<QPair<QString, QStringList>> kinds{
        {u"mp4"_s, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s}},
        {u"mkv"_s, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"libvorbis"_s}},
        {u"avi"_s, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"libmp3lame"_s}},
        {u"mpg"_s, {u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s}},
    };
    QStringList sources;
    for (const auto &[ext, args] : kinds) {
        const QString path = dir + u"/source."_s + ext;
        // One failed source makes the whole result empty, which `main` reports as a failure.
        if (!runQuiet(ffmpeg, common + args + QStringList{path}))
            return {};
        sources << path;
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // Sources are used in turn: i = 0..3 give mp4, mkv, avi, mpg, and i = 4 starts again at
        // mp4.
        const QString &source = sources[i % sources.size()];
        // i = 7 with source.avi gives "file007.avi". Past 999 the number simply grows wider.
        const QString path = u"%1/file%2.%3"_s.arg(dir).arg(i, 3, 10, QChar(u'0')).arg(QFileInfo(source).suffix());
        QFile::copy(source, path);
        files << path;
    }
    return files;
}

// Calls `analyse` once per file, one after another, and returns files over elapsed seconds: 200
// files in 0.5 s give 400.
double filesPerSecond(const QStringList &files, const std::function<void(const QString &)> &analyse)
{
    QElapsedTimer t;
    t.start();
    for (const QString &f : files)
        analyse(f);
    return files.size() / (double(t.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric N gives 0. That makes `makeFiles` return an empty list, and `main` then stops
    // with "could not make the files".
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    QTextStream out(stdout);
    TAppParams p;
    // ffmpeg and the MediaInfo library are found through the application's own lookup. The two
    // command-line programs below come from PATH.
    InitAppParams(p, QCoreApplication::applicationDirPath());
    const QString ffmpeg = GetFFmpegExe(p);
    const QString library = GetMediaInfoDll(p);
    const QString mediainfoCli = QStandardPaths::findExecutable(u"mediainfo"_s);
    const QString ffprobe = QStandardPaths::findExecutable(u"ffprobe"_s);
    if (ffmpeg.isEmpty() || library.isEmpty() || mediainfoCli.isEmpty() || ffprobe.isEmpty()) {
        out << "needs ffmpeg, ffprobe, the MediaInfo library and the mediainfo program\n";
        return 1;
    }
    QTemporaryDir dir;
    const QStringList files = makeFiles(dir.path(), count);
    if (files.isEmpty()) {
        out << "could not make the files\n";
        return 1;
    }

    // A first pass loads the library and fills the page cache for everyone alike.
    TVideoFileInfo warm;
    AnalyzeWithFFmpeg(files.first(), ffmpeg, library, warm);

    // One info object is reused by every mode, and each call fills it for the current file.
    TVideoFileInfo vfi;
    const double none = filesPerSecond(files, [&](const QString &f) { AnalyzeFile(f, TFileAnalysis::faNone, vfi, p); });
    const double quick =
        filesPerSecond(files, [&](const QString &f) { AnalyzeFile(f, TFileAnalysis::faQuick, vfi, p); });
    int fullRanFFmpeg = 0;
    const double full = filesPerSecond(files, [&](const QString &f) {
        AnalyzeFile(f, TFileAnalysis::faFull, vfi, p);
        // Counts the files where the first `StreamsStr` entry reports a stream after `faFull`; the
        // line printed later reports this as FFmpeg having run for that file.
        fullRanFFmpeg += vfi.StreamsStr[0].StreamExists ? 1 : 0;
    });
    const double withFFmpeg =
        filesPerSecond(files, [&](const QString &f) { AnalyzeWithFFmpeg(f, ffmpeg, library, vfi); });
    // ffmpeg given only an input exits with an error. The result is ignored, so this measures only
    // starting ffmpeg and letting it read the file.
    const double ffmpegAlone = filesPerSecond(files, [&](const QString &f) { runQuiet(ffmpeg, {u"-i"_s, f}); });
    const double mediainfo = filesPerSecond(files, [&](const QString &f) { runQuiet(mediainfoCli, {f}); });
    const double probe = filesPerSecond(files, [&](const QString &f) {
        runQuiet(ffprobe, {u"-v"_s, u"error"_s, u"-show_format"_s, u"-show_streams"_s, f});
    });

    out << "Analysis of " << files.size() << " files (mp4, mkv, avi, mpg; 320x240, 2 s), files per second:\n";
    // Each row prints the name padded to 34 characters and the rate with one decimal,
    // right-aligned in 9.
    auto row = [&out](const char *name, double fps) {
        out << "  " << QString::fromLatin1(name).leftJustified(34) << QString::number(fps, 'f', 1).rightJustified(9)
            << '\n';
    };
    row("faNone (name and size)", none);
    row("faQuick (MediaInfo library)", quick);
    row("faFull (MediaInfo, FFmpeg if needed)", full);
    row("AnalyzeWithFFmpeg (ffmpeg + library)", withFFmpeg);
    row("ffmpeg -i alone (QProcess, no parse)", ffmpegAlone);
    row("mediainfo program, one per file", mediainfo);
    row("ffprobe, one per file", probe);
    out << "  faFull ran FFmpeg for " << fullRanFFmpeg << " of " << files.size() << " files\n";
    out << "Ratios:\n";
    // A ratio above 1 means the in-process path handled more files per second: 400 against 50
    // prints 8.00.
    out << "  faQuick / mediainfo program:   " << QString::number(quick / mediainfo, 'f', 2) << "\n";
    out << "  faFull / mediainfo program:    " << QString::number(full / mediainfo, 'f', 2) << "\n";
    out << "  AnalyzeWithFFmpeg / ffprobe:   " << QString::number(withFFmpeg / probe, 'f', 2) << "\n";
    out << "  faQuick / AnalyzeWithFFmpeg:   " << QString::number(quick / withFFmpeg, 'f', 2) << "\n";
    return 0;
}
