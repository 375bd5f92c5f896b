// The colouring of the error-log view, from the log's own highlighting of each line.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TErrorLogHighlighter final : public QSyntaxHighlighter
{
public:
    explicit TErrorLogHighlighter(QTextDocument *document);

    // The format of one highlighting group ("cm", "st", "vi", "au", "qu", "sy", "er", "op", "ln").
    static QTextCharFormat groupFormat(const QString &group);

protected:
    void highlightBlock(const QString &text) override;
};

// The groups of one line as (start, length, group), read from HighlightLogLineHtml.
struct THighlightRange {
    int Start = 0;
    int Length = 0;
    QString Group;
};
QList<THighlightRange> LogLineRanges(const QString &line);
