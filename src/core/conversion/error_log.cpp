/*
 * Collects a batch's failures as text lines and writes them out as a plain log or as highlighted
 * HTML. AddErrorLogEntry appends each entry's header and detail lines to one shared list, and
 * ResetForBatch empties it. ToLogText and ToHtml render those same lines, and SaveLog writes
 * either form through QSaveFile. HighlightLogLineHtml splits one line into links, comments,
 * quotes, keywords and symbols, each wrapped in a span whose class matches a style in the page
 * head. The last two helpers build the saved file's name and a caption with the error count.
 */
#include "core/conversion/error_log.h"

#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The user's long time format without the time zone, which a Windows long time never shows.
QString LongTimeText(const QTime &t)
{
    // Qt's time formats use "t" for the time zone. Removing it and trimming drops the blank left
    // behind, so "HH:mm:ss t" becomes "HH:mm:ss".
    const QLocale loc = QLocale::system();
    QString fmt = loc.timeFormat(QLocale::LongFormat);
    fmt.remove(u't');
    return loc.toString(t, fmt.trimmed());
}

bool IsWordChar(QChar c)
{
    // An underscore counts as part of a word, so a keyword inside a name such as foo_error is not
    // highlighted.
    return c.isLetterOrNumber() || c == u'_';
}

struct TKeyword {
    QLatin1StringView Word;
    QLatin1StringView Class;
};

// Longest first, so that "#0:10" wins over "#0:1" and "preset:v" over shorter words.
const std::array kKeywords = {
    TKeyword{"unrecognized"_L1, "er"_L1}, TKeyword{"preset:v"_L1, "op"_L1}, TKeyword{"threads"_L1, "op"_L1},
    TKeyword{"invalid"_L1, "er"_L1},      TKeyword{"unknown"_L1, "er"_L1},  TKeyword{"stream"_L1, "st"_L1},
    TKeyword{"video:"_L1, "vi"_L1},       TKeyword{"audio:"_L1, "au"_L1},   TKeyword{"unable"_L1, "er"_L1},
    TKeyword{"#0:10"_L1, "st"_L1},        TKeyword{"error"_L1, "er"_L1},    TKeyword{"async"_L1, "op"_L1},
    TKeyword{"#0:0"_L1, "st"_L1},         TKeyword{"#0:1"_L1, "st"_L1},     TKeyword{"#0:2"_L1, "st"_L1},
    TKeyword{"#0:3"_L1, "st"_L1},         TKeyword{"#0:4"_L1, "st"_L1},     TKeyword{"#0:5"_L1, "st"_L1},
    TKeyword{"#0:6"_L1, "st"_L1},         TKeyword{"#0:7"_L1, "st"_L1},     TKeyword{"#0:8"_L1, "st"_L1},
    TKeyword{"#0:9"_L1, "st"_L1},         TKeyword{"vtag"_L1, "op"_L1},     TKeyword{"pass"_L1, "op"_L1},
    TKeyword{"c:v"_L1, "op"_L1},          TKeyword{"c:a"_L1, "op"_L1},      TKeyword{"b:v"_L1, "op"_L1},
    TKeyword{"b:a"_L1, "op"_L1},          TKeyword{"ar"_L1, "op"_L1},       TKeyword{"ac"_L1, "op"_L1},
    TKeyword{"vf"_L1, "op"_L1},           TKeyword{"af"_L1, "op"_L1},       TKeyword{"r"_L1, "op"_L1},
};

// Each of these characters becomes its own "sy" span. Quotes and "-" are not among them and stay
// plain unless another rule takes them.
constexpr auto kSymbols = ",;.(){}[]=+*/^%<>"_L1;

bool StartsLink(const QString &line, qsizetype i)
{
    // A link must start a word, so "xwww." is not taken as one.
    if (i > 0 && IsWordChar(line.at(i - 1)))
        return false;
    const QStringView rest = QStringView(line).mid(i);
    return rest.startsWith("http://"_L1, Qt::CaseInsensitive) || rest.startsWith("https://"_L1, Qt::CaseInsensitive) ||
           rest.startsWith("ftp://"_L1, Qt::CaseInsensitive) || rest.startsWith("www."_L1, Qt::CaseInsensitive);
}

void AppendSpan(QString &out, QLatin1StringView cls, QStringView text)
{
    // Only the text is escaped. Every cls passed in comes from the constants in this file.
    out += u"<span class=\""_s + cls + u"\">"_s + text.toString().toHtmlEscaped() + u"</span>"_s;
}

} // namespace

void TErrorLog::ResetForBatch()
{
    // After this, saving gives an empty log until new entries arrive.
    m_errorCount = 0;
    m_lines.clear();
}

void TErrorLog::AddErrorLogEntry(const QString &Details, const QString &InputFile, const QString &OutputFile,
                                 const QString &Parameters, int ErrorNo, const QDateTime &when)
{
    // A positive number opens the entry with a separator block, and its "//" line is shown as a
    // comment span in the HTML. With 0 or less, the entry starts straight with its date line.
    if (ErrorNo > 0) {
        m_lines << u"//"_s + QString(60, u'-') << QString() << u"Error # "_s + QString::number(ErrorNo) << QString();
    }
    m_lines << u"Date & Time: "_s + QLocale::system().toString(when.date(), QLocale::ShortFormat) + u" / "_s +
                   LongTimeText(when.time());
    m_lines << u"Input file: \""_s + InputFile + u'"';
    m_lines << u"Output file: \""_s + OutputFile + u'"';
    if (!Parameters.isEmpty())
        m_lines << u"Parameters: "_s + Parameters;
    m_lines << QString();
    // Windows line ends are normalized first, so each detail line becomes its own log line without
    // a stray carriage return. A lone "\r" stays in place.
    QString details = Details;
    details.replace("\r\n"_L1, "\n"_L1);
    m_lines += details.split(u'\n');
}

QByteArray TErrorLog::ToLogText() const
{
    // Lines are joined with CRLF, and the last one gets a CRLF too. An empty log yields an empty
    // byte array rather than a bare line break.
    QString text = m_lines.join("\r\n"_L1);
    if (!m_lines.isEmpty())
        text += "\r\n"_L1;
    return text.toUtf8();
}

QString HighlightLogLineHtml(const QString &line)
{
    QString out;
    QString plain;
    // Plain characters gather here and are escaped in one go just before the next span, so spans
    // and text keep their order.
    auto flush = [&] {
        out += plain.toHtmlEscaped();
        plain.clear();
    };
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line.at(i);
        // Links are tested first, so the "//" of a web address is not taken for a comment.
        if (StartsLink(line, i)) {
            qsizetype j = i;
            // The link runs to the next blank or quote, so a trailing comma or bracket stays part
            // of it.
            while (j < n && !line.at(j).isSpace() && line.at(j) != u'"' && line.at(j) != u'\'')
                ++j;
            flush();
            AppendSpan(out, "ln"_L1, QStringView(line).mid(i, j - i));
            i = j;
            continue;
        }
        // Everything from "//" to the line's end becomes one comment span, and the scan stops.
        if (c == u'/' && i + 1 < n && line.at(i + 1) == u'/') {
            flush();
            AppendSpan(out, "cm"_L1, QStringView(line).mid(i));
            break;
        }
        if (c == u'"' || c == u'\'') {
            // An unmatched quote falls through to the checks below and ends up as plain text, and
            // scanning goes on from the next character.
            const qsizetype close = line.indexOf(c, i + 1);
            if (close > i) {
                flush();
                AppendSpan(out, "qu"_L1, QStringView(line).mid(i, close - i + 1));
                i = close + 1;
                continue;
            }
        }
        // Keywords match without regard to case and only as whole words: the characters before and
        // after must not be a letter, digit or underscore. Example: in "-c:v libx264" the "-"
        // stays plain and "c:v" becomes an "op" span.
        if (i == 0 || !IsWordChar(line.at(i - 1))) {
            bool matched = false;
            for (const TKeyword &k : kKeywords) {
                const qsizetype len = k.Word.size();
                if (QStringView(line).mid(i, len).compare(k.Word, Qt::CaseInsensitive) != 0)
                    continue;
                if (i + len < n && IsWordChar(line.at(i + len)))
                    continue;
                flush();
                AppendSpan(out, k.Class, QStringView(line).mid(i, len));
                i += len;
                matched = true;
                break;
            }
            if (matched)
                continue;
        }
        if (kSymbols.contains(c)) {
            flush();
            AppendSpan(out, "sy"_L1, QStringView(line).mid(i, 1));
            ++i;
            continue;
        }
        plain += c;
        ++i;
    }
    flush();
    return out;
}

QString TErrorLog::ToHtml() const
{
    QString html = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Halvex - Errors</title>\n"
                   "<style>\n"
                   "pre { font-family: monospace; white-space: pre-wrap; color: #000000; }\n"
                   ".cm { color: #8F8F8F; background-color: #353535; }\n"
                   ".st { color: #256D49; background-color: #CFEFE2; }\n"
                   ".vi { color: #FFFFFF; background-color: #8C4679; }\n"
                   ".au { color: #FFFFFF; background-color: #21ACB4; }\n"
                   ".qu { color: #053E67; background-color: #D8EEFE; }\n"
                   ".sy { color: #B496B4; }\n"
                   ".er { color: #FF0000; background-color: #FFE1E1; font-weight: bold; }\n"
                   ".op { color: #000000; background-color: #FFF4AA; font-weight: bold; }\n"
                   ".ln { color: #02A3F0; }\n"
                   "</style>\n</head>\n<body>\n<pre>"_s;
    // Lines are joined with "\n" inside one pre block. SaveLog turns these into CRLF when writing.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            html += u'\n';
        html += HighlightLogLineHtml(m_lines.at(i));
    }
    html += u"</pre>\n</body>\n</html>\n"_s;
    return html;
}

bool TErrorLog::SaveLog(const QString &fileName, bool asHtml, QString *errorText) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any earlier file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = f.errorString();
        return false;
    }
    if (asHtml) {
        QString html = ToHtml();
        // Every "\n" of the page, including those in the head, becomes CRLF, so both saved forms
        // use the same line ends.
        html.replace(u'\n', "\r\n"_L1);
        f.write(html.toUtf8());
    } else {
        f.write(ToLogText());
    }
    // A write error shows up here, since commit fails when any earlier write failed.
    if (!f.commit()) {
        if (errorText)
            *errorText = f.errorString();
        return false;
    }
    return true;
}

QString ErrorLogFileName(const QString &chosen, bool asHtml)
{
    const QFileInfo fi(chosen);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a name that only begins with a dot whole: ".errors" becomes ".errors.log",
    // while "run.old.txt" becomes "run.old.log".
    const QString base = dot > 0 ? name.left(dot) : name;
    // The folder part is everything before the file name, kept exactly as typed.
    const QString dir = chosen.left(chosen.size() - name.size());
    return dir + base + (asHtml ? u".html"_s : u".log"_s);
}

QString ErrorLogCaption(const QString &errorsWord, int errorCount)
{
    // Example: ("Errors", 3) gives "Errors (3)", and a count of 0 or less gives the word alone.
    return errorCount > 0 ? errorsWord + u" ("_s + QString::number(errorCount) + u')' : errorsWord;
}
