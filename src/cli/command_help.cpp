#include "cli/command_help.h"

using namespace Qt::StringLiterals;

namespace {
struct HelpText {
    const char16_t *command;
    const char16_t *text;
};

// Kept in step with the manual page (doc/halvex-cli.1) and the completion (dist/bash-completion/halvex-cli).
const HelpText kHelp[] = {
    {u"tools", u"Usage: halvex-cli tools\n"
               u"\n"
               u"Reports where ffmpeg and the MediaInfo library were found, with their sizes, CRC-32 and\n"
               u"versions, as the program's tools information window does.\n"},
    {u"info", u"Usage: halvex-cli info [--quick] [--json] [--jobs N] FILE...\n"
              u"\n"
              u"Prints the file information report of each file: FFmpeg's analysis completed by MediaInfo.\n"
              u"\n"
              u"  --quick   analyse with the MediaInfo library only (no ffmpeg run)\n"
              u"  --json    one JSON array with one object per file instead of the text reports\n"
              u"            (the keys are listed in the README); a file that could not be analysed\n"
              u"            gives an object with \"file\", \"readable\": false and \"error\"\n"
              u"  --jobs N  analyse N files at once (1 to 8); the output keeps the order given\n"
              u"\n"
              u"Exit status: 0 when every file was analysed, 1 when one was not (an empty file, or one\n"
              u"that neither MediaInfo nor FFmpeg reads as media), 2 on a usage error.\n"},
    {u"cmdline", u"Usage: halvex-cli cmdline [--profile NAME|FILE] [--format FORMAT] [FILE]\n"
                 u"\n"
                 u"Prints the ffmpeg parameters that a conversion of FILE would use (without FILE, with\n"
                 u"placeholders for the file names).\n"
                 u"\n"
                 u"  --profile NAME|FILE\n"
                 u"                   a built-in preset or a saved profile by name (halvex-cli profiles),\n"
                 u"                   else a profile file (default: the default settings)\n"
                 u"  --format FORMAT  the output format (avi, mpg, mp4, mkv or webm), overriding the profile's\n"
                 u"  --analysis-seconds N   the longest the analysis of FILE may take (default 60)\n"
                 u"\n"
                 u"Exit status: 0 with the command line printed; 1 when a setting is refused (the reason on\n"
                 u"standard error, no command line).\n"},
    {u"convert", u"Usage: halvex-cli convert [OPTIONS] FILE...\n"
                 u"\n"
                 u"Converts each file with ffmpeg and prints one status line per file; the error log goes\n"
                 u"to standard error. Ctrl+C aborts the running file.\n"
                 u"\n"
                 u"  --profile NAME|FILE\n"
                 u"                   a built-in preset or a saved profile by name (halvex-cli profiles),\n"
                 u"                   else a profile file (default: the default settings)\n"
                 u"  --format FORMAT  the output format (avi, mpg, mp4, mkv or webm), overriding the profile's\n"
                 u"  --out DIR        the output folder (default: beside each input)\n"
                 u"  --exists rename|overwrite|skip\n"
                 u"                   what to do with an output file that exists already (default: rename)\n"
                 u"  --keep-dates     give each output the dates of its input\n"
                 u"  --jobs N         convert N files at once (1 to 8; default: the settings file's, else 1)\n"
                 u"  --stall-seconds N\n"
                 u"                   stop a file whose ffmpeg prints nothing for N seconds (0: never;\n"
                 u"                   default: the settings file's, else 120); an analysis that prints\n"
                 u"                   nothing for as long is stopped too\n"
                 u"  --analysis-seconds N\n"
                 u"                   refuse a file whose analysis takes longer (1 to 86400; default: the\n"
                 u"                   settings file's, else 60)\n"
                 u"  --sshlogin LOGIN convert on this machine of GNU parallel's form (4/user@host, : for\n"
                 u"                   this one); repeatable\n"
                 u"  --sshloginfile FILE\n"
                 u"                   the logins of FILE, one a line\n"
                 u"  --progress text|json\n"
                 u"                   json: one JSON object a line on standard output for each event (see\n"
                 u"                   the manual page) in place of the status lines\n"
                 u"  --quiet          print only the files that did not convert\n"
                 u"  --verbose        print the encoder's own lines too, on standard error\n"
                 u"\n"
                 u"Exit status: 0 when every file converted or was skipped by --exists skip; 1 when one\n"
                 u"failed; 2 on a usage error; 128+N after signal N (130 for Ctrl+C).\n"},
    {u"bat", u"Usage: halvex-cli bat --out FILE.bat|FILE.sh [OPTIONS] FILE...\n"
             u"\n"
             u"Writes the conversion of each file as a batch file (.bat) or a shell script (.sh) instead\n"
             u"of running it.\n"
             u"\n"
             u"  --out FILE       the script to write; its extension chooses the kind\n"
             u"  --out-dir DIR    the output folder of the conversions\n"
             u"  --profile NAME|FILE, --format FORMAT, --exists POLICY, --keep-dates,\n"
             u"  --stall-seconds N, --analysis-seconds N   as for convert\n"},
    {u"profiles", u"Usage: halvex-cli profiles [--json]\n"
                  u"\n"
                  u"Lists the built-in presets, then the profiles saved in the program's profiles folder, one\n"
                  u"name a line; each name can be given to --profile.\n"
                  u"\n"
                  u"  --json   one JSON array with name, description, builtIn, format and file of each\n"},
    {u"help", u"Usage: halvex-cli help [COMMAND]\n"
              u"\n"
              u"Lists the commands, or explains one.\n"},
};
} // namespace

QString CommandHelp(const QString &command)
{
    for (const HelpText &h : kHelp) {
        if (command == QStringView(h.command))
            return QString::fromUtf16(h.text);
    }
    return {};
}
