/*
 * Turns the conversion's pieces into tool command lines in several forms: an argument list for a
 * process together with its display text, batch file lines that hold the pieces in variables, and
 * POSIX shell lines with each argument single-quoted. The display text and the argument list are
 * built from the same pieces in the same order, so the log shows what runs. A short display text
 * with placeholders is made for the settings.
 */
#include "core/conversion/command_line.h"

using namespace Qt::StringLiterals;

namespace {

// No escaping: a double quote inside the text is kept as it is.
QString Quoted(const QString &s)
{
    return u'"' + s + u'"';
}

// The text between AdvParams and AddParams.
QString MiddleText(bool preset, int passNo)
{
    // Without a preset this gives " -pass 1 " for pass 1 and a single space for no pass, so
    // AdvParams and AddParams never run together.
    const QString pass = passNo > 0 ? u"-pass "_s + QString::number(passNo) + u' ' : QString();
    if (preset)
        return PresetText + pass;
    return passNo > 0 ? u' ' + pass : u" "_s;
}

// The argument form of the same middle part, with "-pass" and its number as two arguments.
QStringList MiddleArgs(bool preset, int passNo)
{
    QStringList a;
    if (preset)
        a << u"-preset:v"_s << u"faster"_s;
    if (passNo > 0)
        a << u"-pass"_s << QString::number(passNo);
    return a;
}

} // namespace

// Names not starting with "/" get the "file:" prefix so the tool reads them as a local file, e.g.
// "a:b.mkv" becomes "file:a:b.mkv".
QString ToolFileArg(const QString &name)
{
    return name.startsWith(u'/') ? name : u"file:"_s + name;
}

// Splits on spaces and tabs outside double quotes and drops the quotes; runs of blanks give no
// empty argument, but a quoted empty string does: a "" b gives a, an empty argument and b. An
// unclosed quote takes the rest.
QStringList SplitParams(const QString &piece)
{
    QStringList out;
    QString cur;
    bool inQuote = false;
    bool hasArg = false;
    for (const QChar c : piece) {
        if (c == u'"') {
            inQuote = !inQuote;
            hasArg = true;
        } else if (!inQuote && (c == u' ' || c == u'\t')) {
            if (hasArg)
                out << cur;
            cur.clear();
            hasArg = false;
        } else {
            cur += c;
            hasArg = true;
        }
    }
    if (hasArg)
        out << cur;
    return out;
}

TCommandRun BuildConversionCommand(const TCommandPieces &p, const QString &input, const QString &output, bool preset,
                                   int passNo)
{
    TCommandRun r;
    // Empty pieces leave doubled spaces in the display text; in the argument list SplitParams
    // drops them.
    r.Params = u"-y -i "_s + Quoted(input) + u' ' + p.VCodec + u' ' + p.VParams + u' ' + p.ACodec + u' ' + p.AParams +
               u' ' + p.AdvParams + MiddleText(preset, passNo) + p.AddParams + u' ' + Quoted(output);
    r.Args << u"-y"_s << u"-i"_s << ToolFileArg(input);
    r.Args += SplitParams(p.VCodec);
    r.Args += SplitParams(p.VParams);
    r.Args += SplitParams(p.ACodec);
    r.Args += SplitParams(p.AParams);
    r.Args += SplitParams(p.AdvParams);
    r.Args += MiddleArgs(preset, passNo);
    r.Args += SplitParams(p.AddParams);
    r.Args << ToolFileArg(output);
    return r;
}

QStringList BatHeaderLines(const QString &ffmpegPath)
{
    return {u"@echo off"_s, u"set ffmpeg="_s + Quoted(ffmpegPath)};
}

QStringList BatPieceLines(const TCommandPieces &p)
{
    return {u"set VCodec="_s + p.VCodec, u"set ACodec="_s + p.ACodec, u"set AdvParams="_s + p.AdvParams,
            u"set AddParams="_s + p.AddParams};
}

QStringList BatFileHeaderLines(const TCommandPieces &p, int fileNo)
{
    // 33 slashes on each side of the file number.
    const QString slashes(33, u'/');
    return {QString(), u"rem "_s + slashes + u" file "_s + QString::number(fileNo) + u' ' + slashes,
            u"set VParams="_s + p.VParams, u"set AParams="_s + p.AParams};
}

QString BatCommandLine(const QString &input, const QString &output, bool preset, int passNo)
{
    return u"%ffmpeg% -y -i "_s + Quoted(input) + u" %VCodec% %VParams% %ACodec% %AParams% %AdvParams%"_s +
           MiddleText(preset, passNo) + u"%AddParams% "_s + Quoted(output);
}

QStringList BatFooterLines()
{
    return {QString(), u"pause"_s};
}

QByteArray BatFileBytes(const QStringList &lines)
{
    // Lines are joined with CRLF, and the last one ends with CRLF as well.
    QString text = lines.join("\r\n"_L1);
    text += "\r\n"_L1;
    return text.toUtf8();
}

QString ShellQuote(const QString &arg)
{
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    QString s = arg;
    s.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + s + u'\'';
}

QStringList ShellHeaderLines(const QString &ffmpegPath)
{
    return {u"#!/bin/sh"_s, u"ffmpeg="_s + ShellQuote(ffmpegPath), u"status=0"_s};
}

QString ShellCommandLine(const QStringList &args)
{
    QString line = u"\"$ffmpeg\""_s;
    for (const QString &a : args)
        line += u' ' + ShellQuote(a);
    return line;
}

// Passes are chained with "&&" at each line end, so a failing pass skips the later ones, and the
// last line's "|| status=1" then sets the status.
QStringList ShellFileLines(const QList<QStringList> &passArgs)
{
    QStringList lines;
    for (qsizetype i = 0; i < passArgs.size(); ++i) {
        const bool last = i + 1 == passArgs.size();
        lines << (i > 0 ? u"  "_s : QString()) + ShellCommandLine(passArgs.at(i)) +
                     (last ? u" || status=1"_s : u" &&"_s);
    }
    return lines;
}

QStringList ShellFooterLines()
{
    return {QString(), u"exit $status"_s};
}

QByteArray ShellScriptBytes(const QStringList &lines)
{
    return (lines.join(u'\n') + u'\n').toUtf8();
}

QString CommandLineText(const TCommandPieces &p, const QString &input, bool preset, bool twoPass)
{
    const QString head = u"-y -i <input_file> "_s + p.VCodec + u' ' + p.VParams + u' ' + p.ACodec + u' ' + p.AParams +
                         u' ' + p.AdvParams;
    QString text;
    if (!twoPass) {
        text = preset ? QString(head + PresetText + p.AddParams + u"  <output_file>"_s)
                      : QString(head + u' ' + p.AddParams + u" <output_file>"_s);
    } else {
        auto passLine = [&](int n) {
            const QString pass = u" -pass "_s + QString::number(n) + u' ';
            return QString(head + pass + (preset ? PresetText : QString()) + p.AddParams + u" <output_file>"_s);
        };
        text = passLine(1) + u"\n\n"_s + passLine(2);
    }
    // Collapses the triple spaces left by empty pieces into one.
    text.replace(u"   "_s, u" "_s);
    text.replace(u"<input_file>"_s, input.isEmpty() ? u"<input_file>"_s : Quoted(input));
    return text;
}
