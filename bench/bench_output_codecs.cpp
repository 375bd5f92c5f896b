// Encoding speed and output size of each video codec at its default settings on one clip: the MP4
// page's H.264, H.265, AV1 and VP9 beside the AVI page's Xvid at its "Auto" bitrate.
// Usage: bench_output_codecs [SECONDS] [WxH]   (default 10 s of 1280x720)
#include "core/app/app_params.h"
#include "core/conversion/command_line.h"
#include "core/conversion/command_pieces.h"
#include "core/localization/app_strings.h"
#include "core/media/file_analysis.h"
#include "core/settings/param_builders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Arguments come from the application's own list; a non-numeric SECONDS gives 0.
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 10;
    const QString size = args.size() > 2 ? args.at(2) : u"1280x720"_s;
    QTextStream out(stdout);

    TAppParams params;
    InitAppParams(params, QCoreApplication::applicationDirPath());
    // ffmpeg is found through the application's lookup, the same one the command builder's
    // settings come from.
    const QString ffmpeg = GetFFmpegExe(params);
    QTemporaryDir dir;
    const QString clip = dir.filePath(u"clip.mp4"_s);
    QProcess make;
    // The source is made at CRF 16, so every encoder below starts from a high-quality picture.
    make.start(ffmpeg, {u"-hide_banner"_s,
                        u"-loglevel"_s,
                        u"error"_s,
                        u"-y"_s,
                        u"-f"_s,
                        u"lavfi"_s,
                        u"-i"_s,
                        u"testsrc2=size=%1:rate=25:duration=%2"_s.arg(size).arg(seconds),
                        u"-f"_s,
                        u"lavfi"_s,
                        u"-i"_s,
                        u"sine=frequency=440:sample_rate=48000:duration=%1"_s.arg(seconds),
                        u"-c:v"_s,
                        u"libx264"_s,
                        u"-crf"_s,
                        u"16"_s,
                        u"-pix_fmt"_s,
                        u"yuv420p"_s,
                        u"-c:a"_s,
                        u"aac"_s,
                        clip});
    // Waits without a time limit; a failure shows up in the exit code or in the analysis just
    // below.
    make.waitForFinished(-1);
    TVideoFileInfo info;
    // The analysis result is passed into every build context below.
    if (make.exitCode() != 0 || !AnalyzeWithFFmpeg(clip, info, params)) {
        out << "cannot make or analyse the clip\n";
        return 1;
    }
    // Frames are frame rate times length: 25 fps for 10 s gives 250, used for the fps column.
    const double frames = info.VideoStreams[0].FPS * seconds;
    out << "clip: " << seconds << " s of " << size << " testsrc2, " << QFileInfo(clip).size() / 1024
        << " KiB; ffmpeg: " << ffmpeg << "\n\n";
    // Field widths apply to each item written: the first column is 26 wide and left-aligned, the
    // rest 10 wide and right-aligned. A width of 0 ends the padding before the command column.
    out << qSetFieldWidth(26) << Qt::left << "codec" << qSetFieldWidth(10) << Qt::right << "seconds"
        << "fps"
        << "x realtime"
        << "KiB"
        << "kbit/s" << qSetFieldWidth(0) << "  command\n";

    const TAppStrings strings;
    const QStringList encoders = FFmpegEncoders(ffmpeg);
    // Each row starts from the default settings and applies its own change. The first row keeps
    // the defaults unchanged.
    const struct {
        const char *name;
        std::function<void(TConversionSettings &)> change;
    } rows[] = {
        {"AVI Xvid, Auto bitrate", [](TConversionSettings &) {}},
        {"MP4 H.264 crf 23 medium", [](TConversionSettings &s) { SetOutputFormatByName(s, u"MP4"_s); }},
        {"MP4 H.265 crf 28 medium",
         [](TConversionSettings &s) {
             SetOutputFormatByName(s, u"MP4"_s);
             s.Mp4.VideoCodec = mvcH265;
         }},
        {"MP4 AV1 crf 35 preset 8",
         [](TConversionSettings &s) {
             SetOutputFormatByName(s, u"MP4"_s);
             s.Mp4.VideoCodec = mvcAv1;
         }},
        {"WebM VP9 crf 31 cpu-used 2",
         [](TConversionSettings &s) {
             SetOutputFormatByName(s, u"WEBM"_s);
             s.Mp4.VideoCodec = mvcVp9;
         }},
    };
    for (const auto &row : rows) {
        TConversionSettings s = DefaultConversionSettings(strings);
        s.Audio.DoNotCopyAudio = true; // the video encoder alone
        row.change(s);
        // The enabling state is computed after the row's change, so it matches the settings the
        // command is built from.
        const TEnabling en = ComputeEnabling(s);
        const TBuildContext ctx{s, en, info, strings, BuiltInResolutionPresets(), 0, false, GetCpuCount(), encoders};
        const TPiecesOutcome built = BuildCommandPieces(ctx, true);
        // When the builder rejects the settings, its messages are printed and that codec is
        // skipped.
        if (built.Rejected) {
            out << row.name << ": " << built.Messages.join(u' ') << '\n';
            continue;
        }
        // The extension follows the output format the row chose.
        const QString output = dir.filePath(u"out"_s + OutputFileExtension(s));
        const TCommandRun run = BuildConversionCommand(built.Pieces, clip, output, UsesSpeedPreset(s), 0);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        p.start(ffmpeg, run.Args);
        p.waitForFinished(-1);
        // The timed span includes starting the ffmpeg process as well as encoding.
        const double secs = t.elapsed() / 1000.0;
        // The merged output is drained and not used.
        p.readAll();
        if (p.exitCode() != 0) {
            out << row.name << ": ffmpeg failed\n";
            continue;
        }
        const qint64 bytes = QFileInfo(output).size();
        // With 250 frames in 5 s: fps is 50.0 and realtime is 10 / 5 = 2.00. A 1,250,000-byte
        // output over 10 s gives 1250000 × 8 / 1000 / 10 = 1000 kbit/s.
        out << qSetFieldWidth(26) << Qt::left << row.name << qSetFieldWidth(10) << Qt::right
            << QString::number(secs, 'f', 1) << QString::number(frames / secs, 'f', 1)
            << QString::number(seconds / secs, 'f', 2) << bytes / 1024
            << QString::number(bytes * 8.0 / 1000.0 / seconds, 'f', 0) << qSetFieldWidth(0) << "  "
            << built.Pieces.VCodec << ' ' << built.Pieces.VParams << '\n';
        // Removing the output keeps the temporary folder small, and each row then writes its own
        // file fresh.
        QFile::remove(output);
    }
    return 0;
}
