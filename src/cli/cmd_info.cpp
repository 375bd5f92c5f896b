// "halvex-cli info": the file report of each given file, analysed with FFmpeg (or quickly with MediaInfo),
// on one or more workers; the reports come out in the order of the files given.
#include "cli/cli_command.h"
#include "cli/cli_options.h"
#include "cli/conversion_options.h"
#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/media/file_analysis.h"
#include "core/media/file_info_json.h"
#include "core/media/file_info_report.h"
#include "core/process/console_runner.h"
#include "core/support/crc32.h"
#include "core/support/input_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct TInfoOutcome {
    QString Problem; // why the file cannot be read as media; empty when it was
    QString Report;
    QJsonObject Json;
};

// A stream that one of the analysers truly read: FFmpeg listed it, or MediaInfo named its codec. A header
// alone (an flv's metadata, an mp4 cut before its index) gives MediaInfo sizes and rates, but no codec, and
// FFmpeg lists nothing.
bool readAsMedia(const TVideoFileInfo &vfi)
{
    if (std::any_of(vfi.StreamsStr.begin(), vfi.StreamsStr.end(),
                    [](const TSTreamInfoStr &s) { return s.StreamExists; }))
        return true;
    for (int i = 0; i < qMin<int>(vfi.NumberOfVideoStreams, MaxVideoStreams); ++i) {
        if (!vfi.VideoStreams[i].Codec.isEmpty())
            return true;
    }
    for (int i = 0; i < qMin<int>(vfi.NumberOfAudioStreams, MaxAudioStreams); ++i) {
        if (!vfi.AudioStreams[i].Codec.isEmpty())
            return true;
    }
    return false;
}

// FFmpeg's own words on a file it cannot open: its demuxer's complaints ("moov atom not found") and its
// verdict ("Invalid data found when processing input").
QString ffmpegComplaint(const QString &file, const QString &ffmpeg, const TAnalysisDeadline &deadline)
{
    if (ffmpeg.isEmpty())
        return {};
    const QString path = QFileInfo(file).absoluteFilePath();
    const ConsoleRunResult run =
        runConsoleAndWait(ffmpeg, {u"-hide_banner"_s, u"-i"_s, path}, {}, {}, {deadline.TotalMs, deadline.SilenceMs});
    static const QRegularExpression demuxer(u"^\\[[^\\]]* @ 0x[0-9a-f]+\\] (.+)$"_s);
    QStringList words;
    for (const QString &raw : run.output) {
        const QString line = raw.trimmed();
        QString said;
        if (const QRegularExpressionMatch m = demuxer.match(line); m.hasMatch())
            said = m.captured(1).trimmed();
        else if (line.startsWith(path + u": "_s))
            said = line.mid(path.size() + 2).trimmed();
        if (!said.isEmpty() && !words.contains(said))
            words << said;
    }
    return words.join(u"; "_s);
}

QString unreadableReason(const QString &file, const TVideoFileInfo &vfi, const QString &ffmpeg,
                         const TAnalysisDeadline &deadline)
{
    if (QFileInfo(file).size() == 0)
        return u"empty file"_s;
    if (!vfi.AnalysisProblem.isEmpty())
        return vfi.AnalysisProblem;
    const QString complaint = ffmpegComplaint(file, ffmpeg, deadline);
    return complaint.isEmpty() ? u"not a media file"_s : u"not a media file (FFmpeg: %1)"_s.arg(complaint);
}

TInfoOutcome analyse(const QString &file, bool quick, bool json, TAppParams p, const TAppStrings &strings)
{
    TInfoOutcome o;
    // A FIFO or a device would hold the analysis up; the message names the cause.
    o.Problem = InputFileProblem(file);
    if (!o.Problem.isEmpty()) {
        o.Json = FileInfoErrorJson(file, o.Problem);
        return o;
    }
    TVideoFileInfo vfi;
    bool analysed = quick ? AnalyzeFile(file, TFileAnalysis::faQuick, vfi, p) : AnalyzeWithFFmpeg(file, vfi, p);
    const QString ffmpeg = GetFFmpegExe(p);
    // What MediaInfo alone cannot read, FFmpeg may: the file counts as unreadable only when neither can.
    if (quick && !(analysed && readAsMedia(vfi)) && !ffmpeg.isEmpty()) {
        quick = false;
        analysed = AnalyzeWithFFmpeg(file, vfi, p);
    }
    if (!analysed || !readAsMedia(vfi)) {
        o.Problem = unreadableReason(file, vfi, ffmpeg, AnalysisDeadline(p));
        o.Json = FileInfoErrorJson(file, o.Problem);
        return o;
    }
    if (json) {
        // As in the text report: large files are not read again for a checksum.
        const std::optional<quint32> crc =
            vfi.FileSize <= ReportCrcSizeLimit ? GetFileCrc32(vfi.FileName) : std::nullopt;
        o.Json = FileInfoToJson(vfi, quick ? u"mediainfo"_s : u"ffmpeg"_s, crc);
        o.Json.insert(u"readable"_s, true);
        return o;
    }
    o.Report = GetInfoAsText(vfi, strings, AppCaption());
    // The report's own line breaks are CR LF; a terminal wants plain line feeds.
    o.Report.replace(u"\r\n"_s, u"\n"_s);
    return o;
}

int runInfo(const QStringList &args)
{
    QTextStream err(stderr);
    bool quick = false;
    bool json = false;
    int jobs = 1;
    QStringList files;
    QList<TCliArg> options;
    QString error;
    if (!SplitCliArgs(u"info"_s, args, options, files, error)) {
        err << "halvex-cli info: " << error << '\n';
        return 2;
    }
    for (const TCliArg &option : std::as_const(options)) {
        if (option.Name == "--quick"_L1) {
            quick = true;
        } else if (option.Name == "--json"_L1) {
            json = true;
        } else if (option.Name == "--jobs"_L1 && !ParseJobs(option.Value, jobs, error)) {
            err << "halvex-cli info: " << error << '\n';
            return 2;
        }
    }
    if (files.isEmpty()) {
        err << "Usage: halvex-cli info [--quick] [--json] [--jobs N] FILE...\n";
        return 2;
    }

    TAppParams p;
    InitAppParams(p, QCoreApplication::applicationDirPath());
    const TAppStrings strings;
    if (!quick && GetFFmpegExe(p).isEmpty()) {
        QString text = FFmpegNotFoundText(strings);
        text.replace(u"\r\n"_s, u"\n"_s);
        err << text << '\n';
        return 1;
    }
    GetMediaInfoDll(p);

    // Every file is queued at once; the pool runs `jobs` of them at a time, and each report is printed as
    // soon as it and all before it are done.
    QThreadPool pool;
    pool.setMaxThreadCount(jobs);
    QList<QFuture<TInfoOutcome>> outcomes;
    outcomes.reserve(files.size());
    for (const QString &file : std::as_const(files))
        outcomes << QtConcurrent::run(&pool, analyse, file, quick, json, p, std::cref(strings));

    QTextStream out(stdout);
    QJsonArray documents;
    int result = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TInfoOutcome o = outcomes[i].result();
        if (json) {
            // One document at the end; the messages on standard error still name each failure.
            documents.append(o.Json);
            if (!o.Problem.isEmpty()) {
                err << "halvex-cli info: " << ShownFileName(files.at(i)) << ": " << o.Problem << '\n';
                result = 1;
            }
            continue;
        }
        if (!o.Problem.isEmpty()) {
            out.flush();
            err << "halvex-cli info: " << ShownFileName(files.at(i)) << ": " << o.Problem << '\n';
            err.flush();
            result = 1;
            continue;
        }
        out << o.Report;
        out.flush();
    }
    if (json)
        out << QJsonDocument(documents).toJson(QJsonDocument::Indented);
    return result;
}

CliCommand reg("info", "info [OPTIONS] FILE...       print the file information report of each file", runInfo);

} // namespace
