// The one table of each terminal command's options: it drives the parsing and the help, and a test holds
// the manual page and the bash completion against it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TCliOption {
    QString Name;  // "--jobs"
    QString Value; // "N"; empty for an option without a value
    QString Help;
};

struct TCliArg {
    QString Name;
    QString Value;
};

// The options of `command`, in the order the help lists them; empty for a command without options.
const QList<TCliOption> &CliOptions(const QString &command);
// The commands that have a table.
QStringList CliOptionCommands();

// Splits `args` by the table of `command`: "--opt value" and "--opt=value" alike, "--" ends the options,
// everything else is a file. False, with the reason in `error`, for an option the command does not know,
// a value missing, or a value given to an option without one.
bool SplitCliArgs(const QString &command, const QStringList &args, QList<TCliArg> &options, QStringList &files,
                  QString &error);

// The options part of the help of `command`, wrapped to `width` columns.
QString CliOptionsHelp(const QString &command, int width);
// `text` wrapped to `width` columns at blanks; a wrapped line keeps the indentation of its first part's text.
QString WrapText(const QString &text, int width);
