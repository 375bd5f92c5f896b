/*
 * Colours the error-log view by reusing the log's own HTML highlighting of each line.
 * LogLineRanges walks that HTML, reads each span's class as a group name and counts only the
 * characters of the plain line, so every range's start and length index the unescaped text that
 * the view holds. highlightBlock then applies groupFormat's format for each range of the block it
 * is given.
 */
#include "gui/conversion/error_log_highlighter.h"

#include "core/conversion/error_log.h"

using namespace Qt::StringLiterals;

namespace {

// Steps over one character of escaped text (an entity of toHtmlEscaped counts as one character).
void SkipEscapedChar(const QString &html, qsizetype &i)
{
    // Each of these entities counts as one plain character; an '&' that begins none of them counts
    // as itself.
    static const QLatin1StringView kEntities[] = {"&lt;"_L1, "&gt;"_L1, "&amp;"_L1, "&quot;"_L1, "&#39;"_L1};
    if (html.at(i) == u'&') {
        for (const QLatin1StringView entity : kEntities) {
            if (QStringView(html).mid(i).startsWith(entity)) {
                i += entity.size();
                return;
            }
        }
    }
    ++i;
}

} // namespace

// Example: if the HTML were `<span class="x">a&lt;b</span>`, the opening tag sets group "x" and
// start 0, "a", "&lt;" and "b" advance pos to 3, and the closing tag yields the range (0, 3, "x").
QList<THighlightRange> LogLineRanges(const QString &line)
{
    const QString html = HighlightLogLineHtml(line);
    QList<THighlightRange> ranges;
    const auto open = "<span class=\""_L1;
    const auto close = "</span>"_L1;
    int pos = 0; // position in the plain line
    qsizetype i = 0;
    QString group;
    int groupStart = -1;
    while (i < html.size()) {
        if (QStringView(html).mid(i).startsWith(open)) {
            const qsizetype end = html.indexOf(u'"', i + open.size());
            // An opening tag whose class value is never closed ends the walk; the ranges found up
            // to there are still returned.
            if (end < 0)
                break;
            group = html.mid(i + open.size(), end - i - open.size());
            groupStart = pos;
            // The class value must be followed directly by '">'. Spans are not nested: a second
            // opening tag replaces the pending group and start.
            i = end + 2; // past '">'
            continue;
        }
        if (QStringView(html).mid(i).startsWith(close)) {
            // An empty span, or a closing tag with no pending opening tag, adds no range.
            if (groupStart >= 0 && pos > groupStart)
                ranges.append({groupStart, pos - groupStart, group});
            groupStart = -1;
            i += close.size();
            continue;
        }
        SkipEscapedChar(html, i);
        ++pos;
    }
    return ranges;
}

TErrorLogHighlighter::TErrorLogHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{}

QTextCharFormat TErrorLogHighlighter::groupFormat(const QString &group)
{
    QTextCharFormat f;
    // Background and bold are set only when given, so a group without them keeps the view's
    // background and weight.
    auto set = [&f](const QColor &fg, const QColor &bg = {}, bool bold = false) {
        f.setForeground(fg);
        if (bg.isValid())
            f.setBackground(bg);
        if (bold)
            f.setFontWeight(QFont::Bold);
    };
    if (group == "cm"_L1)
        set(QColor(0x8F, 0x8F, 0x8F), QColor(0x35, 0x35, 0x35));
    else if (group == "st"_L1)
        set(QColor(0x25, 0x6D, 0x49), QColor(0xCF, 0xEF, 0xE2));
    else if (group == "vi"_L1)
        set(Qt::white, QColor(0x8C, 0x46, 0x79));
    else if (group == "au"_L1)
        set(Qt::white, QColor(0x21, 0xAC, 0xB4));
    else if (group == "qu"_L1)
        set(QColor(0x05, 0x3E, 0x67), QColor(0xD8, 0xEE, 0xFE));
    else if (group == "sy"_L1)
        set(QColor(0xB4, 0x96, 0xB4));
    else if (group == "er"_L1)
        set(Qt::red, QColor(0xFF, 0xE1, 0xE1), true);
    else if (group == "op"_L1)
        set(Qt::black, QColor(0xFF, 0xF4, 0xAA), true);
    else if (group == "ln"_L1)
        set(QColor(0x02, 0xA3, 0xF0));
    // A group not named above returns a default format.
    return f;
}

void TErrorLogHighlighter::highlightBlock(const QString &text)
{
    // QSyntaxHighlighter calls this once per block; in this plain-text view each block is one line
    // of the log.
    const QList<THighlightRange> ranges = LogLineRanges(text);
    for (const THighlightRange &r : ranges)
        setFormat(r.Start, r.Length, groupFormat(r.Group));
}
