// "halvex-cli info": the file report of each given file, analysed with FFmpeg (or quickly with MediaInfo),
// on one or more workers; the reports come out in the order of the files given.
#include "cli/cli_command.h"
#include "cli/conversion_options.h"
#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/media/file_analysis.h"
#include "core/media/file_info_json.h"
#include "core/media/file_info_report.h"
#include "core/support/crc32.h"
#include "core/support/input_file.h"

#include <QCoreApplication>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct TInfoOutcome {
    QString Problem;      // why the file cannot be read; empty when it was
    bool Analysed = true; // false: nothing that either analyser recognised (checked for --json)
    QString Report;
    QJsonObject Json;
};

bool nothingFound(const TVideoFileInfo &vfi)
{
    return vfi.Format.isEmpty() && vfi.NumberOfVideoStreams == 0 && vfi.NumberOfAudioStreams == 0 &&
           std::none_of(vfi.StreamsStr.begin(), vfi.StreamsStr.end(),
                        [](const TSTreamInfoStr &s) { return s.StreamExists; });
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
    const bool analysed = quick ? AnalyzeFile(file, TFileAnalysis::faQuick, vfi, p) : AnalyzeWithFFmpeg(file, vfi, p);
    if (json) {
        o.Analysed = analysed && !nothingFound(vfi);
        if (!o.Analysed) {
            o.Json = FileInfoErrorJson(file, u"not a media file"_s);
            return o;
        }
        // As in the text report: large files are not read again for a checksum.
        const std::optional<quint32> crc =
            vfi.FileSize <= ReportCrcSizeLimit ? GetFileCrc32(vfi.FileName) : std::nullopt;
        o.Json = FileInfoToJson(vfi, quick ? u"mediainfo"_s : u"ffmpeg"_s, crc);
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
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!optionsEnded && arg == "--quick"_L1) {
            quick = true;
        } else if (!optionsEnded && arg == "--json"_L1) {
            json = true;
        } else if (!optionsEnded && arg == "--jobs"_L1) {
            QString error;
            if (i + 1 >= args.size() || !ParseJobs(args.at(++i), jobs, error)) {
                err << "halvex-cli info: " << (error.isEmpty() ? u"--jobs needs a value"_s : error) << '\n';
                return 2;
            }
        } else if (!optionsEnded && arg == "--"_L1) {
            optionsEnded = true;
        } else if (!optionsEnded && arg.startsWith(u'-') && arg.size() > 1) {
            err << "halvex-cli info: unknown option \"" << arg << "\"\n";
            return 2;
        } else {
            files << arg;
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
            if (!o.Problem.isEmpty() || !o.Analysed) {
                err << "halvex-cli info: " << ShownFileName(files.at(i)) << ": "
                    << (o.Problem.isEmpty() ? u"not a media file"_s : o.Problem) << '\n';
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

CliCommand reg("info", "info [--quick] [--json] [--jobs N] FILE... print the file information report of each file",
               runInfo);

} // namespace
