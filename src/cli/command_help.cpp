/*
 * Stores the long help text of each terminal command and builds it for printing. Each command's
 * text is split around its option list. The part before and the part after are wrapped to the
 * terminal width, and CliOptionsHelp supplies the options between them, so the option descriptions
 * come only from that table. A name that is not in the table gives an empty string.
 */
#include "cli/command_help.h"

#include "cli/cli_options.h"

#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// One row of the help table: the command name and its two text blocks. An empty after block adds
// nothing once the options are printed.
struct HelpText {
    const char16_t *command;
    const char16_t *before; // the usage line and what the command does
    const char16_t *after;  // after the options (cli_options.cpp): the exit status
};

// Lookup goes through this array in order, and the first row whose name matches is used. Rows
// whose after block is "" print no exit-status paragraph.
const HelpText kHelp[] = {
    {u"tools",
     u"Usage: halvex-cli tools\n"
     u"\n"
     u"Reports where ffmpeg and the MediaInfo library were found, with their sizes, CRC-32 and versions, as the "
     u"program's tools information window does.\n",
     u""},
    {u"info",
     u"Usage: halvex-cli info [--quick] [--json] [--jobs N] FILE...\n"
     u"\n"
     u"Prints the file information report of each file: FFmpeg's analysis completed by MediaInfo.\n"
     u"\n",
     u"\n"
     u"Exit status: 0 when every file was analysed, 1 when one was not (an empty file, or one that neither "
     u"MediaInfo nor FFmpeg reads as media), 2 on a usage error.\n"},
    {u"cmdline",
     u"Usage: halvex-cli cmdline [--profile NAME|FILE] [--format FORMAT] [FILE]\n"
     u"\n"
     u"Prints the ffmpeg parameters that a conversion of FILE would use (without FILE, with placeholders for "
     u"the file names).\n"
     u"\n",
     u"\n"
     u"Exit status: 0 with the command line printed; 1 when a setting is refused (the reason on standard "
     u"error, no command line).\n"},
    {u"convert",
     u"Usage: halvex-cli convert [OPTIONS] FILE...\n"
     u"\n"
     u"Converts each file with ffmpeg and prints one status line per file; the error log goes to standard "
     u"error. Ctrl+C aborts the running file.\n"
     u"\n",
     u"\n"
     u"Exit status: 0 when every file converted or was skipped by --exists skip; 1 when one failed; 2 on a "
     u"usage error; 128+N after signal N (130 for Ctrl+C).\n"},
    {u"bat",
     u"Usage: halvex-cli bat --out FILE.bat|FILE.sh [OPTIONS] FILE...\n"
     u"\n"
     u"Writes the conversion of each file as a batch file (.bat) or a shell script (.sh) instead of running "
     u"it.\n"
     u"\n",
     u""},
    {u"profiles",
     u"Usage: halvex-cli profiles [--json]\n"
     u"\n"
     u"Lists the built-in presets, then the profiles saved in the program's profiles folder, one name a line; "
     u"each name can be given to convert, bat and cmdline as their profile.\n"
     u"\n",
     u""},
    {u"help",
     u"Usage: halvex-cli help [COMMAND]\n"
     u"\n"
     u"Lists the commands, or explains one.\n",
     u""},
};
} // namespace

int HelpWidth()
{
    // The struct is zero-initialised so that ws_col is read only when the ioctl call has
    // succeeded.
    winsize size{};
    // If output is not a terminal, the ioctl call fails, or the terminal is narrower than 40
    // columns, the width falls back to 80. For example, a 120-column terminal gives 120 and a
    // 30-column one gives 80.
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40)
        return size.ws_col;
    return 80;
}

QString CommandHelp(const QString &command)
{
    const int width = HelpWidth();
    for (const HelpText &h : kHelp) {
        // The comparison is exact and case-sensitive, so "Tools" matches no row and yields the
        // empty result.
        if (command == QStringView(h.command))
            return WrapText(QString::fromUtf16(h.before), width) + CliOptionsHelp(command, width) +
                   WrapText(QString::fromUtf16(h.after), width);
    }
    return {};
}
