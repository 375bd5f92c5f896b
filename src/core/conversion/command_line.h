// The encoder's command line for one file: the text that is shown, logged and exported, the argument
// vector that is executed, the batch-file lines and a POSIX shell script, all from the same pieces.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The six pieces of the builders, each trimmed.
struct TCommandPieces {
    QString VCodec;
    QString VParams;
    QString ACodec;
    QString AParams;
    QString AdvParams;
    QString AddParams;
};

// The speed preset that one AVI codec receives, with a blank on each side.
inline const QString PresetText = QStringLiteral(" -preset:v faster ");

struct TCommandRun {
    QString Params;   // the parameter string as the user sees it, file names in double quotes
    QStringList Args; // what the tool receives: file names whole, the pieces split at blanks
};

// passNo 0 is a one-pass run; 1 and 2 are the passes of a two-pass run.
TCommandRun BuildConversionCommand(const TCommandPieces &pieces, const QString &input, const QString &output,
                                   bool preset, int passNo);

// A file name as the tool's argument: the tool reads a leading "-" as an option and "name:" as a
// protocol, so a path that does not start at the root goes through the file protocol.
QString ToolFileArg(const QString &name);

// A piece split at blanks, with double quotes grouping (the quotes themselves are dropped).
QStringList SplitParams(const QString &piece);

// --- Batch file -----------------------------------------------------------------------------------
// "@echo off" and "set ffmpeg=..." start the list; the rows add their lines; the end adds "" and "pause".
QStringList BatHeaderLines(const QString &ffmpegPath);
// The "set" lines of the four pieces known before the file number line (they come first, in this order).
QStringList BatPieceLines(const TCommandPieces &pieces);
// The empty line, the "rem ... file N ..." line and the "set VParams=" / "set AParams=" lines.
QStringList BatFileHeaderLines(const TCommandPieces &pieces, int fileNo);
// One command line ("%ffmpeg% -y -i ..."); passNo as for BuildConversionCommand.
QString BatCommandLine(const QString &input, const QString &output, bool preset, int passNo);
QStringList BatFooterLines();
// The lines with CR LF ends, as UTF-8.
QByteArray BatFileBytes(const QStringList &lines);

// --- POSIX shell script ---------------------------------------------------------------------------
// One argument in single quotes, safe for any text ("it's" -> 'it'\''s').
QString ShellQuote(const QString &arg);
// The script runs every file and ends with a non-zero code when any of them failed.
QStringList ShellHeaderLines(const QString &ffmpegPath);
QString ShellCommandLine(const QStringList &args);
// The lines of one file, one argument vector per pass: a later pass runs only after the one before it
// succeeded, and a failure is remembered for the script's exit code.
QStringList ShellFileLines(const QList<QStringList> &passArgs);
QStringList ShellFooterLines();
QByteArray ShellScriptBytes(const QStringList &lines);

// --- The command-line window's text ---------------------------------------------------------------
// `input` empty keeps the "<input_file>" placeholder; the output stays "<output_file>".
QString CommandLineText(const TCommandPieces &pieces, const QString &input, bool preset, bool twoPass);
