/*
 * Turns numbers into display text: byte counts scaled to binary units, integers with digit groups,
 * and millisecond durations as clock times. Both IntToStrSep overloads widen to qint64 and hand a
 * non-negative magnitude and a separate sign to the shared grouping helper, so even the smallest
 * qint64 formats without overflow.
 */
#include "core/support/procs.h"

using namespace Qt::StringLiterals;

namespace {

// A separator goes before each digit whose count of remaining digits is a multiple of three: for
// "1234567" that is before index 1 and index 4, giving "1 234 567". The sign is added only after
// grouping, so no separator can follow it.
QString groupDigits(quint64 magnitude, bool negative, QChar separator)
{
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    if (negative)
        out.prepend(u'-');
    return out.trimmed();
}

quint64 magnitudeOf(qint64 v)
{
    // Negating the smallest value would overflow; the unsigned route does not.
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

} // namespace

QString FileSizeToStr(qint64 size, const QString &suffix)
{
    const quint64 n = magnitudeOf(size);
    constexpr quint64 KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    QString text;
    // The scale is picked from the magnitude and the sign from the original size: 5 gives " 5
    // bytes" (padded to two characters), 1536 gives "1.50 KB", -2097152 gives "-2.00 MB".
    if (n < KiB)
        text = QString::number(n).rightJustified(2, u' ') + suffix;
    else if (n < MiB)
        text = QString::number(double(n) / KiB, 'f', 2) + u" KB"_s;
    else if (n < GiB)
        text = QString::number(double(n) / MiB, 'f', 2) + u" MB"_s;
    else
        text = QString::number(double(n) / GiB, 'f', 2) + u" GB"_s;
    if (size < 0)
        text.prepend(u'-');
    return text;
}

QString IntToStrSep(qint32 value, QChar separator)
{
    return IntToStrSep(qint64(value), separator);
}

QString IntToStrSep(qint64 value, QChar separator)
{
    return groupDigits(magnitudeOf(value), value < 0, separator);
}

QString MsToTimeStr(qint64 ms, bool withMs)
{
    // Zero and negative durations both show as zero.
    if (ms <= 0)
        return withMs ? u"00:00:00.000"_s : u"00:00:00"_s;
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    if (withMs) {
        const qint64 h = ms / 3600000;
        qint64 rest = ms % 3600000;
        const qint64 m = rest / 60000;
        rest %= 60000;
        const qint64 s = rest / 1000;
        const qint64 milli = rest % 1000;
        return two(h) + u':' + two(m) + u':' + two(s) + u'.' + QString::number(milli).rightJustified(3, u'0');
    }
    // Only the short form rounds: 1500 ms gives "00:00:02" and 3599500 ms gives "01:00:00", while
    // the long form truncates to whole milliseconds.
    const qint64 total = ms / 1000 + (ms % 1000 >= 500 ? 1 : 0);
    return two(total / 3600) + u':' + two(total % 3600 / 60) + u':' + two(total % 60);
}
