/*
 * Checks the batch progress figures. ComputeBatchFigures takes one share per row (duration in ms,
 * progress fraction, finished, skipped) plus the elapsed time, and gives the total, done, percent
 * and time left. FormatClock and the two text builders turn such figures into display text. The
 * data rows carry whole row lists, so the list type is declared as a metatype for use as a QTest
 * column. A left time of -1 means no estimate.
 */
#include "core/conversion/batch_figures.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<TRowShare>)

namespace {
// The defaults describe a row not yet started, neither finished nor skipped; the rows use a
// duration of -1 for an unknown length.
TRowShare row(qint64 duration, double done = 0.0, bool finished = false, bool skipped = false)
{
    return TRowShare{duration, done, finished, skipped};
}
} // namespace

class TstBatchFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<QList<TRowShare>>("rows");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<int>("percent");
        QTest::addColumn<qint64>("left");

        QTest::newRow("nothing checked") << QList<TRowShare>{} << qint64(5000) << qint64(0) << qint64(0) << 0
                                         << qint64(-1);
        QTest::newRow("just started: no estimate")
            << QList<TRowShare>{row(10000), row(10000)} << qint64(500) << qint64(20000) << qint64(0) << 0 << qint64(-1);
        // Files of unequal length: the bar follows the playing time, not the file count.
        QTest::newRow("long file half done") << QList<TRowShare>{row(30000, 0.5), row(10000)} << qint64(15000)
                                             << qint64(40000) << qint64(15000) << 37 << qint64(25000);
        // In the row above, 30000 × 0.5 = 15000 of 40000 ms is 37.5%, shown as 37, and 15000 ms
        // done in 15000 ms leaves 25000 ms at the same pace; here two half-done rows give 5000 +
        // 5000 = 10000 of 40000 ms, 25%, and 30000 ms left.
        QTest::newRow("two running at once") << QList<TRowShare>{row(10000, 0.5), row(10000, 0.5), row(20000)}
                                             << qint64(10000) << qint64(40000) << qint64(10000) << 25 << qint64(30000);
        // A failed or aborted file is through: what it did not convert will not take time any more.
        QTest::newRow("finished counts whole") << QList<TRowShare>{row(10000, 0.2, true), row(10000)} << qint64(4000)
                                               << qint64(20000) << qint64(10000) << 50 << qint64(4000);
        // In the row above, the finished row counts its full 10000 ms despite 0.2 progress, 50%
        // after 4000 ms, so 4000 ms are left; here the skipped 50000 ms row drops out of the
        // total, leaving 10000 of 10000 ms done, 100% and 0 ms left.
        QTest::newRow("skipped leaves the total")
            << QList<TRowShare>{row(10000, 1.0, true), row(50000, 0.0, false, true)} << qint64(8000) << qint64(10000)
            << qint64(10000) << 100 << qint64(0);
        // The known lengths 20000 and 40000 average 30000, which the unknown row takes: total
        // 90000, done 20000 is 22%, and 20000 ms done in 10000 ms means the other 70000 ms take
        // 35000 ms.
        QTest::newRow("unknown durations take the known average")
            << QList<TRowShare>{row(20000, 1.0, true), row(-1), row(40000)} << qint64(10000) << qint64(90000)
            << qint64(20000) << 22 << qint64(35000);
        // With no length known, each row counts as 1000 ms: total 2000, done 500 is 25%, and 500
        // ms done in 3000 ms means the other 1500 ms take 9000 ms.
        QTest::newRow("no duration known at all") << QList<TRowShare>{row(-1, 0.5), row(0)} << qint64(3000)
                                                  << qint64(2000) << qint64(500) << 25 << qint64(9000);
        // Progress is held between 0 and 1: 1.7 counts as 1.0 and -0.5 as 0, so 10000 of 20000 ms
        // are done, and that took 3000 ms.
        QTest::newRow("progress beyond the file is capped")
            << QList<TRowShare>{row(10000, 1.7), row(10000, -0.5)} << qint64(3000) << qint64(20000) << qint64(10000)
            << 50 << qint64(3000);
        // 500 of 100000 ms is 0.5%, too little for an estimate, so left is -1 even after a minute.
        QTest::newRow("below one percent: no estimate") << QList<TRowShare>{row(100000, 0.005)} << qint64(60000)
                                                        << qint64(100000) << qint64(500) << 0 << qint64(-1);
    }
    void figures()
    {
        QFETCH(QList<TRowShare>, rows);
        QFETCH(qint64, elapsed);
        const TBatchFigures f = ComputeBatchFigures(rows, elapsed);
        QTEST(f.TotalMs, "total");
        QTEST(f.DoneMs, "done");
        QTEST(f.Percent, "percent");
        QTEST(f.LeftMs, "left");
    }

    void clock_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0:00"_s;
        // Milliseconds round to the nearest second, 7499 giving 7 s and 7500 giving 8 s; hours
        // appear only from 3600 s on, 3723000 ms being 1:02:03.
        QTest::newRow("rounded to the second") << qint64(7499) << u"0:07"_s;
        QTest::newRow("half up") << qint64(7500) << u"0:08"_s;
        QTest::newRow("minutes") << qint64(754000) << u"12:34"_s;
        QTest::newRow("hours") << qint64(3723000) << u"1:02:03"_s;
        QTest::newRow("negative is zero") << qint64(-5000) << u"0:00"_s;
    }
    void clock()
    {
        QFETCH(qint64, ms);
        QTEST(FormatClock(ms), "text");
    }

    void texts()
    {
        // 83000 ms shows as 1:23 and an unknown left time as --:--; the caption appends the left
        // time after a dash and leaves it out when it is -1.
        QCOMPARE(BatchTimesText(83000, 42000), u"Elapsed: 1:23    Left: 0:42"_s);
        QCOMPARE(BatchTimesText(1000, -1), u"Elapsed: 0:01    Left: --:--"_s);
        QCOMPARE(BatchProgressCaption(u"Progress:"_s, 42, 42000), u"Progress: 42% - 0:42"_s);
        QCOMPARE(BatchProgressCaption(u"Progress:"_s, 3, -1), u"Progress: 3%"_s);
    }
};

QTEST_GUILESS_MAIN(TstBatchFigures)
#include "tst_batch_figures.moc"
