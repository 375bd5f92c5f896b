// The error log of a conversion batch: numbered entries for failed runs, saved as text or as coloured HTML.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class TErrorLog
{
public:
    // The batch's error counter; clearing the text leaves it alone, so numbers go on counting.
    int ErrorCount() const { return m_errorCount; }
    int NextErrorNo() { return ++m_errorCount; }
    // Start of a batch: counter 0 and no text.
    void ResetForBatch();
    // "Clear log": the text only.
    void ClearLog() { m_lines.clear(); }

    // Appends one entry; `Details` holds "ExitCode: ..." and the filtered tool output (lines split at "\n").
    void AddErrorLogEntry(const QString &Details, const QString &InputFile, const QString &OutputFile,
                          const QString &Parameters, int ErrorNo, const QDateTime &when = QDateTime::currentDateTime());

    const QStringList &Lines() const { return m_lines; }
    QString Text() const { return m_lines.join(u'\n'); }
    bool IsEmpty() const { return m_lines.isEmpty(); }

    // UTF-8 with CR LF line ends.
    QByteArray ToLogText() const;
    // A standalone page with the view's colouring; every text is escaped.
    QString ToHtml() const;

    // Writes the file whole or not at all; `errorText` receives the reason of a failure.
    bool SaveLog(const QString &fileName, bool asHtml, QString *errorText = nullptr) const;

private:
    QStringList m_lines;
    int m_errorCount = 0;
};

// The chosen name with its extension changed to ".log" or ".html" (report.txt -> report.log).
QString ErrorLogFileName(const QString &chosen, bool asHtml);

// "Errors" or "Errors (3)"
QString ErrorLogCaption(const QString &errorsWord, int errorCount);

// One line of the log as HTML spans with the highlighting groups of the log view.
QString HighlightLogLineHtml(const QString &line);
