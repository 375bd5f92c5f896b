// Texts for sizes, grouped numbers and durations, shared by the file list, the reports and the progress window.
#pragma once

#include <QChar>
#include <QString>
#include <type_traits>

// "  5 bytes", "1.50 KB", "2.00 MB", "3.25 GB": binary units, always "." as the decimal separator.
QString FileSizeToStr(qint64 size, const QString &suffix = QStringLiteral(" bytes"));

// 1920 -> "1 920" with the blank separator; groups of three digits counted from the right.
QString IntToStrSep(qint32 value, QChar separator = u' ');
QString IntToStrSep(qint64 value, QChar separator = u' ');
// Other integer types (qsizetype, long, ...) would make the two overloads above ambiguous.
template <typename T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, qint32>)&&(!std::is_same_v<T, qint64>)QString
    IntToStrSep(T value, QChar separator = u' ')
{
    return IntToStrSep(qint64(value), separator);
}

// "HH:MM:SS.mmm" or, rounded to whole seconds (halves up), "HH:MM:SS"; hours may take more digits.
QString MsToTimeStr(qint64 ms, bool withMs);
