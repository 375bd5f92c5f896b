// Texts for sizes, grouped numbers and durations, shared by the file list, the reports and the progress window.
#pragma once

#include <QChar>
#include <QString>

// "  5 bytes", "1.50 KB", "2.00 MB", "3.25 GB": binary units, always "." as the decimal separator.
QString FileSizeToStr(qint64 size, const QString &suffix = QStringLiteral(" bytes"));

// 1920 -> "1 920" with the blank separator; groups of three digits counted from the right.
QString IntToStrSep(qint32 value, QChar separator = u' ');
QString IntToStrSep(qint64 value, QChar separator = u' ');

// "HH:MM:SS.mmm" or, rounded to whole seconds (halves up), "HH:MM:SS"; hours may take more digits.
QString MsToTimeStr(qint64 ms, bool withMs);
