// The whole batch's figures: how much of its playing time is converted, the time it has taken and the
// time it will still take. Pure functions, so that the estimate is tested without a clock.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One checked row as the estimate sees it.
struct TRowShare {
    qint64 DurationMs = -1; // the file's playing time; -1 when not known (yet)
    double Done = 0.0;      // 0..1 of the file's conversion (both passes together)
    bool Finished = false;  // converted, failed or aborted: it counts as done whole
    bool Skipped = false;   // it converts nothing and leaves the batch's total
};

struct TBatchFigures {
    qint64 TotalMs = 0; // the batch's playing time (unknown durations estimated from the known ones)
    qint64 DoneMs = 0;
    int Percent = 0;    // DoneMs of TotalMs, 0..100
    qint64 LeftMs = -1; // the estimated time left; -1 while too little is done to tell
};

// Too little done to extrapolate from: the first seconds of a run are mostly the encoder starting up.
inline constexpr qint64 MinElapsedForEstimateMs = 2000;
inline constexpr double MinDoneForEstimate = 0.01;

// Unknown durations count as the average of the known ones (or one second when none is known); the
// time left is elapsed * (total - done) / done, once enough is done.
TBatchFigures ComputeBatchFigures(const QList<TRowShare> &rows, qint64 elapsedMs);

// "0:07", "12:34", "1:02:03": minutes and seconds, hours only when there are some.
QString FormatClock(qint64 ms);

// The words of the batch's figures (English by default; the windows pass the string table's).
struct TBatchWords {
    QString Elapsed = QStringLiteral("Elapsed:");
    QString Left = QStringLiteral("Left:");
    QString Unknown = QStringLiteral("--:--");
};

// "Elapsed: 1:23    Left: 0:42" (the time left as Unknown while it cannot be told).
QString BatchTimesText(qint64 elapsedMs, qint64 leftMs, const TBatchWords &words = {});

// The progress window's caption while several files convert at once: "Progress: 42% - 0:42", the batch's
// percentage and the time left when known.
QString BatchProgressCaption(const QString &progressWord, int percent, qint64 leftMs);
