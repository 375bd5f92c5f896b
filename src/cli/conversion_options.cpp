/*
 * Turns the command line of convert, bat or cmdline into batch options and a list of files.
 * ParseConversionArgs starts from the default settings and the settings file's BATCH section, and
 * lets SplitCliArgs separate options from files. It then applies each option in turn and loads the
 * named preset or profile. After that it puts --format and --chunk-seconds on top of the loaded
 * settings, adds any files from a list file, and checks the combinations each command requires.
 * Every usage error is printed with the command's name and gives exit status 2.
 */
#include "cli/conversion_options.h"

#include "cli/cli_options.h"
#include "core/persistence/presets.h"
#include "core/persistence/profiles.h"
#include "core/persistence/settings_file.h"
#include "core/support/text_cut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {
// Prints "halvex-cli COMMAND: text" on standard error and returns 2, so each caller can set
// exitCode in one statement.
int usageError(const QString &command, const QString &text)
{
    QTextStream(stderr) << "halvex-cli " << command << ": " << text << '\n';
    return 2;
}
} // namespace

bool ParseConversionArgs(const QString &command, const QStringList &args, TAppParams &params,
                         const TAppStrings &strings, CliConversionArgs &out, int &exitCode)
{
    // These three flags decide which options apply to the command. An option that no branch below
    // accepts for this command is passed over without any message.
    const bool isBat = command == "bat"_L1;
    const bool isCmdline = command == "cmdline"_L1;
    const bool isConvert = command == "convert"_L1;
    TBatchOptions &o = out.Options;
    // The defaults are set first, so a profile loaded later replaces them. The format and chunk
    // options are applied after that profile.
    o.Settings = DefaultConversionSettings(strings);
    // The settings file's BATCH section, as the window reads it; the options below override it.
    LoadBatchSettings(params);
    // Jobs and the stall time start from the settings file's values, unless --jobs or
    // --stall-seconds replace them below.
    o.Jobs = params.ConversionJobs;
    o.StallTimeoutSec = params.StallTimeoutSec;
    QString profile;
    QString format;
    QString filesFrom;
    bool nulSeparated = false;
    int chunkSeconds = -1; // -1: the profile's
    QList<TCliArg> options;
    QString splitError;
    // Positional arguments go straight into out.Files; names read with --files-from are appended
    // after them.
    if (!SplitCliArgs(command, args, options, out.Files, splitError)) {
        exitCode = usageError(command, CutForMessage(splitError));
        return false;
    }
    for (const TCliArg &option : std::as_const(options)) {
        const QString &a = option.Name;
        // The table has told which options take a value; this only hands it over.
        auto value = [&option](QString &target) {
            target = option.Value;
            return true;
        };
        if (a == "--profile"_L1) {
            if (!value(profile))
                return false;
        } else if (a == "--format"_L1) {
            if (!value(format))
                return false;
            // The check ignores case, so "MKV" is accepted. The value is then handed to
            // SetOutputFormatByName exactly as it was typed.
            static const QStringList formats{u"avi"_s, u"mpg"_s, u"mp4"_s, u"mkv"_s, u"webm"_s};
            if (!formats.contains(format, Qt::CaseInsensitive)) {
                exitCode = usageError(command, u"--format takes avi, mpg, mp4, mkv or webm"_s);
                return false;
            }
        } else if (!isCmdline && (a == "--out-dir"_L1 || (a == "--out"_L1 && !isBat))) {
            QString dir;
            if (!value(dir))
                return false;
            o.OutDirIsInDir = false;
            o.OutDir = QDir(dir).absolutePath();
        } else if (isBat && a == "--out"_L1) {
            if (!value(out.ScriptFile))
                return false;
        } else if (!isCmdline && a == "--exists"_L1) {
            QString policy;
            if (!value(policy))
                return false;
            // Only the exact lower-case words are accepted, so "Skip" is a usage error.
            if (policy == "rename"_L1)
                o.OutputExists = TOutputExistsPolicy::oeRename;
            else if (policy == "overwrite"_L1)
                o.OutputExists = TOutputExistsPolicy::oeOverwrite;
            else if (policy == "skip"_L1)
                o.OutputExists = TOutputExistsPolicy::oeSkip;
            else {
                exitCode = usageError(command, u"--exists takes rename, overwrite or skip"_s);
                return false;
            }
        } else if (!isCmdline && !isBat && a == "--jobs"_L1) {
            QString jobs;
            if (!value(jobs))
                return false;
            QString error;
            if (!ParseJobs(jobs, o.Jobs, error)) {
                exitCode = usageError(command, error);
                return false;
            }
        } else if ((isConvert || isBat) && a == "--chunk-seconds"_L1) {
            QString text;
            if (!value(text))
                return false;
            bool ok = false;
            const int n = text.trimmed().toInt(&ok);
            // Only 0 (the whole file) or a value from 2 to MaxChunkSeconds is accepted. For
            // example, "0" and "2" pass, while "1", "-5" and "2s" fail.
            if (!ok || n < 0 || n == 1 || n > MaxChunkSeconds) {
                exitCode = usageError(
                    command, u"--chunk-seconds takes 0 (whole) or a number from 2 to %1"_s.arg(MaxChunkSeconds));
                return false;
            }
            // The value is kept aside and applied only after the profile has loaded, so it
            // overrides the profile's chunk length.
            chunkSeconds = n;
        } else if ((!isCmdline && a == "--stall-seconds"_L1) || a == "--analysis-seconds"_L1) {
            QString text;
            if (!value(text))
                return false;
            const bool stall = a == "--stall-seconds"_L1;
            bool ok = false;
            const int n = text.trimmed().toInt(&ok);
            // The two options have different bounds: the stall time runs from 0 to
            // MaxStallTimeoutSec, and the analysis time from MinAnalysisTimeoutSec to
            // MaxAnalysisTimeoutSec.
            if (!ok || n < (stall ? 0 : MinAnalysisTimeoutSec) ||
                n > (stall ? MaxStallTimeoutSec : MaxAnalysisTimeoutSec)) {
                exitCode = usageError(
                    command, stall ? u"--stall-seconds takes a number from 0 (never) to %1"_s.arg(MaxStallTimeoutSec)
                                   : u"--analysis-seconds takes a number from %1 to %2"_s.arg(MinAnalysisTimeoutSec)
                                         .arg(MaxAnalysisTimeoutSec));
                return false;
            }
            // The stall time also ends an analysis that prints nothing for as long.
            (stall ? params.StallTimeoutSec : params.AnalysisTimeoutSec) = n;
            // The stall value is also written into the batch options, replacing the value copied
            // from params at the start.
            if (stall)
                o.StallTimeoutSec = n;
        } else if (!isCmdline && a == "--sshlogin"_L1) {
            QString text;
            if (!value(text))
                return false;
            TSshLogin login;
            QString error;
            if (!ParseSshLogin(text, login, &error)) {
                exitCode = usageError(command, u"--sshlogin: "_s + error);
                return false;
            }
            // Each --sshlogin adds one machine, so repeating the option builds up a list;
            // duplicate logins are kept.
            out.Machines << login;
        } else if (!isCmdline && a == "--sshloginfile"_L1) {
            QString file;
            if (!value(file))
                return false;
            QStringList errors;
            const qsizetype before = out.Machines.size();
            // A file that can be read but adds no login is an error too. The message lists the
            // reader's errors, or says "no logins" when it reported none.
            if (!ReadSshLoginFile(file, out.Machines, &errors) || out.Machines.size() == before) {
                exitCode = usageError(
                    command, u"--sshloginfile \"%1\": %2"_s.arg(
                                 CutForMessage(file), errors.isEmpty() ? u"no logins"_s : errors.join(u"; "_s)));
                return false;
            }
        } else if (isConvert && a == "--progress"_L1) {
            QString kind;
            if (!value(kind))
                return false;
            if (kind != "json"_L1 && kind != "text"_L1) {
                exitCode = usageError(command, u"--progress takes text or json"_s);
                return false;
            }
            out.JsonProgress = kind == "json"_L1;
        } else if (isConvert && (a == "--quiet"_L1 || a == "--verbose"_L1)) {
            const TCliProgress wanted = a == "--quiet"_L1 ? TCliProgress::Quiet : TCliProgress::Verbose;
            // Giving the same option twice is accepted; only combining --quiet with --verbose is
            // refused.
            if (out.Progress != TCliProgress::Normal && out.Progress != wanted) {
                exitCode = usageError(command, u"--quiet and --verbose exclude each other"_s);
                return false;
            }
            out.Progress = wanted;
        } else if (a == "--files-from"_L1) {
            if (!value(filesFrom))
                return false;
        } else if (a == "--null"_L1) {
            nulSeparated = true;
        } else if (!isCmdline && a == "--keep-dates"_L1) {
            o.KeepDates = true;
        }
    }
    // A name of a preset or of a profile in the profiles folder, else a path.
    const TProfileLookup named =
        profile.isEmpty()
            ? TProfileLookup{}
            : FindProfileByName(profile, GetBuiltInPresets(params.DataDir, strings),
                                GetProfiles(params.ProfilesDir, params.LastProfileFile), params.ProfilesDir);
    // A preset is loaded here and never goes through LoadProfile. A saved profile found by name
    // has its full path put in place of the name, and an unmatched text stays as typed.
    if (named.IsBuiltInPreset)
        LoadBuiltInPreset(named.FilePath, o.Settings, strings, vcXvid);
    else if (!named.FilePath.isEmpty())
        profile = named.FilePath;
    // Only a non-preset profile reaches LoadProfile. If it cannot be read, the exit status is 2,
    // the same as a usage error.
    if (!profile.isEmpty() && !named.IsBuiltInPreset && !LoadProfile(profile, o.Settings, strings, vcXvid)) {
        QTextStream(stderr) << "halvex-cli " << command << ": cannot read the profile \"" << CutForMessage(profile)
                            << "\"\n";
        exitCode = 2;
        return false;
    }
    // The format is applied after the profile so that --format overrides the profile's container.
    // Codecs the new container cannot carry are then replaced: an MP4 video codec its container
    // refuses becomes mvcVp9, and an unsuitable audio codec becomes acAuto.
    if (!format.isEmpty()) {
        SetOutputFormatByName(o.Settings, format);
        // As the window does when the container changes: WebM's codecs in place of the others.
        TConversionSettings &cs = o.Settings;
        if (cs.OutputFormat == TOutputFormat::ofMp4 && !Mp4ContainerTakesVideo(cs.Mp4.Container, cs.Mp4.VideoCodec))
            cs.Mp4.VideoCodec = mvcVp9;
        if (!ContainerTakesAudio(cs, cs.Audio.AudioCodec))
            cs.Audio.AudioCodec = acAuto;
    }
    // -1 means the option was not given, so the profile's ChunkSeconds stays; 0 sets whole-file
    // conversion.
    if (chunkSeconds >= 0)
        o.Settings.Mp4.ChunkSeconds = chunkSeconds;
    // This check runs after the loop, so the order of --null and --files-from on the command line
    // does not matter.
    if (nulSeparated && filesFrom.isEmpty()) {
        exitCode = usageError(command, u"--null goes with --files-from"_s);
        return false;
    }
    if (!filesFrom.isEmpty()) {
        QString error;
        if (!ReadFileList(filesFrom, nulSeparated, out.Files, error)) {
            exitCode = usageError(command, u"--files-from \"%1\": %2"_s.arg(CutForMessage(filesFrom), error));
            return false;
        }
    }
    // bat requires --out. The script mode follows the extension, ignoring case: "JOB.SH" gives a
    // shell script, and any other name, even one without an extension, gives a batch file.
    if (isBat) {
        if (out.ScriptFile.isEmpty()) {
            exitCode = usageError(command, u"--out FILE.bat is required"_s);
            return false;
        }
        o.ScriptFile = QFileInfo(out.ScriptFile).absoluteFilePath();
        o.ScriptMode =
            out.ScriptFile.endsWith(".sh"_L1, Qt::CaseInsensitive) ? TScriptMode::smShell : TScriptMode::smBat;
    }
    // With remote machines, the job file must be a shell script, so --out FILE.bat is refused.
    if (isBat && !out.Machines.isEmpty() && o.ScriptMode != TScriptMode::smShell) {
        exitCode = usageError(command, u"with --sshlogin the job file is a shell script: --out FILE.sh"_s);
        return false;
    }
    // cmdline takes zero or one file, and the other commands need at least one. Both counts
    // include the names read from --files-from.
    if (isCmdline && out.Files.size() > 1) {
        exitCode = usageError(command, u"at most one file"_s);
        return false;
    }
    if (!isCmdline && out.Files.isEmpty()) {
        exitCode = usageError(command, u"no files given"_s);
        return false;
    }
    // Every name is made absolute against the current directory, whether it came from the
    // arguments or from the list.
    for (QString &f : out.Files)
        f = QFileInfo(f).absoluteFilePath();
    // The resolution presets are read from ResolutionTxt, and the chosen resolution is then
    // normalised against how many presets there are.
    o.ResolutionPresets = ReadResolutionPresets(params.ResolutionTxt);
    NormalizeResolutionChoice(o.Settings.Advanced, int(o.ResolutionPresets.size()));
    return true;
}

bool ReadFileList(const QString &listFile, bool nulSeparated, QStringList &files, QString &error)
{
    QFile f;
    // "-" opens standard input; any other name is set with the comma operator and then opened.
    const bool opened = listFile == "-"_L1 ? f.open(stdin, QIODevice::ReadOnly)
                                           : (f.setFileName(listFile), f.open(QIODevice::ReadOnly));
    if (!opened) {
        error = f.errorString();
        return false;
    }
    const QByteArray all = f.readAll();
    // Names are taken as they stand: a name may begin or end with blanks; only empty entries are left out.
    for (const QByteArray &name : all.split(nulSeparated ? '\0' : '\n')) {
        if (!name.isEmpty())
            files << QFile::decodeName(name);
    }
    return true;
}

bool ParseJobs(const QString &value, int &jobs, QString &error)
{
    bool ok = false;
    // Blanks around the number are allowed: " 4 " gives 4, while "4x" fails.
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < MinConversionJobs || n > MaxConversionJobs) {
        error = u"--jobs takes a number from %1 to %2"_s.arg(MinConversionJobs).arg(MaxConversionJobs);
        return false;
    }
    jobs = n;
    return true;
}
