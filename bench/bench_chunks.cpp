// One long clip encoded whole against the same clip in chunks on two jobs, with VP9 and with AV1 at the
// MP4 page's default settings, all in one run: wall time, pictures out, and the likeness to the source.
// Usage: bench_chunks [SECONDS [SIZE [CHUNK_SECONDS [vp9,av1]]]]   (default: 120 s, 1280x720, 10 s chunks, both)
#include "core/app/app_params.h"
#include "core/conversion/batch_engine.h"
#include "core/media/analysis_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Batch host that prints warnings and errors to stderr, always agrees to delete partial files and
// does nothing after a conversion, so the engine never waits for an answer.
class QuietHost final : public IBatchHost
{
public:
    void ShowWarning(const QString &text) override { QTextStream(stderr) << "warning: " << text << '\n'; }
    void ShowError(const QString &text) override { QTextStream(stderr) << "error: " << text << '\n'; }
    bool AskDeletePartialFile(const QString &) override { return true; }
    void AfterConversion(TAfterConversion) override {}
};

// Waits for the program without a time limit. On a failed start, abnormal exit or non-zero code it
// prints the program's stderr and returns an empty string. Otherwise it returns trimmed stdout, or
// stderr when `errorChannel` is set.
QString runTool(const QString &program, const QStringList &args, bool errorChannel = false)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTextStream(stderr) << program << " failed: " << p.readAllStandardError() << '\n';
        return {};
    }
    return QString::fromUtf8(errorChannel ? p.readAllStandardError() : p.readAllStandardOutput()).trimmed();
}

// Runs one batch of one file; returns the milliseconds it took, -1 on failure.
qint64 runBatch(const QString &file, const TBatchOptions &o)
{
    // Parameters, host and engine are made fresh for each run, so no state carries over between
    // runs.
    TAppParams params;
    InitAppParams(params, QCoreApplication::applicationDirPath());
    const TAppStrings strings;
    QuietHost host;
    TBatchEngine engine(params, strings, host);
    // The shared analysis cache is cleared so every run analyses the source itself.
    TAnalysisCache::shared().clear();
    QEventLoop loop;
    QObject::connect(&engine, &TBatchEngine::finished, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    // A single row, with the file marked true.
    engine.start({{file, true}}, o);
    loop.exec();
    // The time counts only when exactly one file was converted; anything else gives -1.
    return engine.Result().Converted == 1 ? t.elapsed() : -1;
}

// Returns the overall SSIM of `file` against `source`, or -1 if none was printed. Both video
// streams are shifted to start at time zero so frames pair from the first one. The ssim filter
// writes its "All:" summary on stderr, which is why the error channel is read.
double ssim(const QString &file, const QString &source)
{
    const QString text =
        runTool(u"ffmpeg"_s,
                {u"-hide_banner"_s, u"-i"_s, file, u"-i"_s, source, u"-lavfi"_s,
                 u"[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];[a][b]ssim"_s, u"-f"_s, u"null"_s, u"-"_s},
                true);
    // A summary containing "All:0.987654" yields 0.987654. An empty or failed run has no match.
    const QRegularExpressionMatch m = QRegularExpression(u"All:([0-9.]+)"_s).match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Counts the packets of the first video stream, printed as a bare number. Returns an empty string
// if ffprobe fails, for example when no output file was found.
QString frames(const QString &file)
{
    return runTool(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-count_packets"_s,
                                  u"-show_entries"_s, u"stream=nb_read_packets"_s, u"-of"_s, u"csv=p=0"_s, file});
}

// The first field of /proc/loadavg is the one-minute load average. Where that file cannot be
// opened, the result is -1.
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
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 120;
    const QString size = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"1280x720"_s;
    const int chunkSeconds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10;
    // Codec names are lowercased here and compared below with each case's lowercased name, so
    // "VP9" and "vp9" both select VP9.
    const QStringList codecs = (argc > 4 ? QString::fromLocal8Bit(argv[4]) : u"vp9,av1"_s).toLower().split(u',');
    QTextStream out(stdout);
    QTemporaryDir dir;
    const double loadBefore = loadAverage();

    // Four scenes of moving pictures, keyframes every 5 s, H.264 and AAC as a camera or a download has them.
    out << "Making a clip of " << seconds << " s (" << size << ", H.264 + AAC, four scenes)...\n";
    out.flush();
    const QString source = dir.filePath(u"clip.mp4"_s);
    // The four scenes split the length evenly: 120 s gives 30 s each, so the concatenated video is
    // as long as the sine audio.
    const double scene = seconds / 4.0;
    // %1 is the picture size and %2 the scene length. Each generator is cut to the scene length
    // before the four are joined and converted to yuv420p.
    const QString graph = u"testsrc2=s=%1:r=25:d=%2[a];mandelbrot=s=%1:r=25,trim=duration=%2[b];"
                          u"cellauto=s=%1:r=25:rule=110,trim=duration=%2[c];life=s=%1:r=25:mold=10:ratio=0.1,"
                          u"trim=duration=%2[d];[a][b][c][d]concat=n=4:v=1,format=yuv420p[v]"_s.arg(size)
                              .arg(scene);
    // The clip counts as failed only when ffmpeg reported failure and no clip file exists.
    if (runTool(u"ffmpeg"_s, {u"-v"_s,
                              u"error"_s,
                              u"-y"_s,
                              u"-filter_complex"_s,
                              graph,
                              u"-f"_s,
                              u"lavfi"_s,
                              u"-i"_s,
                              u"sine=d=%1"_s.arg(seconds),
                              u"-map"_s,
                              u"[v]"_s,
                              u"-map"_s,
                              u"0:a"_s,
                              u"-c:v"_s,
                              u"libx264"_s,
                              u"-preset"_s,
                              u"veryfast"_s,
                              u"-g"_s,
                              u"125"_s,
                              u"-c:a"_s,
                              u"aac"_s,
                              source})
            .isNull() &&
        !QFileInfo::exists(source)) {
        out << "ffmpeg failed\n";
        return 1;
    }

    const TAppStrings strings;
    struct TCase {
        QString Name;
        int Codec;
        int Container;
    };
    // VP9 is written to WebM and AV1 to Matroska.
    const QList<TCase> cases{{u"VP9"_s, mvcVp9, mcWebm}, {u"AV1"_s, mvcAv1, mcMkv}};
    out << "\ncodec  run                 seconds  frames   SSIM    against whole (1 job)\n";
    for (const TCase &c : cases) {
        if (!codecs.contains(c.Name.toLower()))
            continue;
        // `base` takes the first run's time, the whole file on one job, for the last column.
        qint64 base = -1;
        struct TRun {
            QString Name;
            int Jobs;
            int Chunk;
        };
        // Two whole-file runs with one and two jobs, then the chunked run on two jobs. The
        // whole-file runs have a chunk length of 0.
        for (const TRun &r : {TRun{u"whole, 1 job"_s, 1, 0}, TRun{u"whole, 2 jobs"_s, 2, 0},
                              TRun{u"chunks, 2 jobs"_s, 2, chunkSeconds}}) {
            TBatchOptions o;
            o.Settings = DefaultConversionSettings(strings);
            o.Settings.OutputFormat = TOutputFormat::ofMp4;
            o.Settings.Mp4.Container = c.Container;
            o.Settings.Mp4.VideoCodec = c.Codec;
            o.Settings.Audio.AudioCodec = acAuto;
            o.Settings.Mp4.ChunkSeconds = r.Chunk;
            o.OutputExists = TOutputExistsPolicy::oeOverwrite;
            o.OutDirIsInDir = false;
            // Each run writes to its own folder, for example "VP9-2-10" for chunks of 10 s on two
            // jobs, so the first file listed there is that run's output.
            o.OutDir = dir.filePath(c.Name + u'-' + QString::number(r.Jobs) + u'-' + QString::number(r.Chunk));
            QDir().mkpath(o.OutDir);
            o.Jobs = r.Jobs;
            const qint64 ms = runBatch(source, o);
            const QStringList made = QDir(o.OutDir).entryList(QDir::Files);
            // With no output file the path is empty; frames and SSIM then print as empty and -1.
            const QString file = made.isEmpty() ? QString() : QDir(o.OutDir).filePath(made.first());
            // If the first run failed, `base` stays -1 and the ratio column prints "-" for that
            // codec.
            if (base < 0)
                base = ms;
            // The ratio is base time over this run's time: 60000 ms against 30000 ms prints
            // "2.00x".
            out << c.Name.leftJustified(7) << r.Name.leftJustified(20)
                << QString::number(ms / 1000.0, 'f', 1).rightJustified(7) << "  " << frames(file).rightJustified(6)
                << "  " << QString::number(ssim(file, source), 'f', 4) << "  "
                << (base > 0 && ms > 0 ? QString::number(double(base) / double(ms), 'f', 2) + u'x' : u"-"_s) << '\n';
            out.flush();
        }
    }
    out << "\nsource frames: " << frames(source) << "; load average before " << loadBefore << ", after "
        << loadAverage() << '\n';
    return 0;
}
