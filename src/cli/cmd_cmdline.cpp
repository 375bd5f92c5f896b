// "halvex-cli cmdline": the encoder's command-line parameters for a file, or with placeholders.
#include "cli/cli_command.h"
#include "cli/conversion_options.h"

#include "core/conversion/command_pieces.h"
#include "core/media/file_analysis.h"
#include "core/settings/enabling.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Parses the options, analyses the first file if one is given, builds the encoder's command pieces
// from the settings, and prints them as one text on standard output.
int runCmdline(const QStringList &args)
{
    TAppParams params;
    InitAppParams(params, QCoreApplication::applicationDirPath());
    const TAppStrings strings;
    CliConversionArgs parsed;
    int exitCode = 0;
    // When parsing fails, the exit code ParseConversionArgs set is returned as it is.
    if (!ParseConversionArgs(u"cmdline"_s, args, params, strings, parsed, exitCode))
        return exitCode;

    TVideoFileInfo info;
    InitVideoFileInfo(info);
    // Only the first file is used. Without one, the text is built from the freshly initialised
    // file information and an empty input name.
    const QString input = parsed.Files.isEmpty() ? QString() : parsed.Files.first();
    if (!input.isEmpty())
        AnalyzeWithFFmpeg(input, info, params);

    const TConversionSettings &s = parsed.Options.Settings;
    const TEnabling en = ComputeEnabling(s);
    const QString ffmpeg = GetFFmpegExe(params);
    // Queries this ffmpeg's encoder list; the builder is told whether libfdk_aac is among them.
    const QStringList encoders = FFmpegEncoders(ffmpeg);
    const TBuildContext ctx{s,
                            en,
                            info,
                            strings,
                            parsed.Options.ResolutionPresets,
                            parsed.Options.AudioTrackNo,
                            encoders.contains(u"libfdk_aac"_s),
                            GetCpuCount(),
                            encoders};
    const TPiecesOutcome built = BuildCommandPieces(ctx, false);
    for (const QString &m : built.Messages)
        QTextStream(stderr) << "halvex-cli: " << m << '\n';
    // A builder that refuses a value leaves no command line that a conversion would run.
    if (built.Rejected)
        return 1;
    // As many passes as a conversion runs.
    QTextStream(stdout) << CommandLineText(built.Pieces, input, UsesSpeedPreset(s), RunsTwoPasses(s, en)) << '\n';
    return 0;
}

// Registers the command when the program's static objects are initialised.
CliCommand reg("cmdline",
               "cmdline [OPTIONS] [FILE]     print the encoder's parameters for the file (or with placeholders)",
               [](const QStringList &args) { return runCmdline(args); });

} // namespace
