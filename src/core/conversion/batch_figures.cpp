/*
 * Turns the batch's rows into its figures: the share of the known or estimated playing time
 * converted, a whole percentage, and a time left projected from the elapsed time. It also formats
 * those figures as clock texts for the window's line and caption. The functions share no state.
 */
#include "core/conversion/batch_figures.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

TBatchFigures ComputeBatchFigures(const QList<TRowShare> &rows, qint64 elapsedMs)
{
    qint64 known = 0;
    int knownCount = 0;
    for (const TRowShare &r : rows) {
        if (!r.Skipped && r.DurationMs > 0) {
            known += r.DurationMs;
            ++knownCount;
        }
    }
    // Every counted row needs a length, so a row of unknown length takes the known rows' average.
    // For example, 60000 ms and an unknown one give a fallback of 60000 and a total of 120000;
    // with no length known, each row weighs 1000 ms.
    const double fallback = knownCount > 0 ? double(known) / knownCount : 1000.0;

    double total = 0.0;
    double done = 0.0;
    for (const TRowShare &r : rows) {
        if (r.Skipped)
            continue;
        const double d = r.DurationMs > 0 ? double(r.DurationMs) : fallback;
        total += d;
        // A finished row counts whole whatever its Done says, and a Done outside 0..1 is clamped,
        // so done never exceeds total.
        done += r.Finished ? d : d * std::clamp(r.Done, 0.0, 1.0);
    }

    TBatchFigures f;
    f.TotalMs = qint64(std::llround(total));
    f.DoneMs = qint64(std::llround(done));
    if (total <= 0.0)
        return f;
    const double fraction = std::clamp(done / total, 0.0, 1.0);
    f.Percent = int(std::floor(fraction * 100.0));
    // The time left scales the elapsed time by what remains per part done. For example, a fraction
    // of 0.25 after 10000 ms gives 10000 * 0.75 / 0.25 = 30000 ms; below the thresholds LeftMs
    // keeps -1.
    if (fraction >= 1.0)
        f.LeftMs = 0;
    else if (fraction >= MinDoneForEstimate && elapsedMs >= MinElapsedForEstimateMs)
        f.LeftMs = qint64(std::llround(double(elapsedMs) * (1.0 - fraction) / fraction));
    return f;
}

QString FormatClock(qint64 ms)
{
    // The time is rounded to the nearest second, and negatives show as 0:00: 1499 ms gives "0:01",
    // and 3723000 ms gives "1:02:03".
    const qint64 seconds = std::max<qint64>(0, (ms + 500) / 1000);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    if (h > 0)
        return u"%1:%2:%3"_s.arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return u"%1:%2"_s.arg(m).arg(s, 2, 10, QChar(u'0'));
}

QString BatchTimesText(qint64 elapsedMs, qint64 leftMs, const TBatchWords &words)
{
    return words.Elapsed + u' ' + FormatClock(elapsedMs) + u"    "_s + words.Left + u' ' +
           (leftMs < 0 ? words.Unknown : FormatClock(leftMs));
}

QString BatchProgressCaption(const QString &progressWord, int percent, qint64 leftMs)
{
    QString caption = progressWord + u' ' + QString::number(percent) + u'%';
    if (leftMs >= 0)
        caption += u" - "_s + FormatClock(leftMs);
    return caption;
}
