/*
 * Table-driven QtTest checks of the text and number helpers: byte sizes as text, digit grouping,
 * durations, integer and float parsing, half-to-even rounding and the Auto keyword. Each _data
 * slot declares the columns and rows, and the slot of the same name fetches them, so a new case
 * needs only one more newRow line. Two tests make German the default QLocale to show that the
 * helpers ignore it, and they put the old locale back before comparing.
 */
#include "core/support/numbers.h"
#include "core/support/procs.h"

#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

class TestProcs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileSizeToStr_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        // Sizes under 1024 are written in bytes, with the number padded to two characters; this
        // gives the blank before 0 and 7 but none before 1023.
        QTest::newRow("zero") << qint64(0) << u" 0 bytes"_s;
        QTest::newRow("one digit padded") << qint64(7) << u" 7 bytes"_s;
        QTest::newRow("just below KiB") << qint64(1023) << u"1023 bytes"_s;
        // From 1024 up, the size is divided by 1024 for each unit and written with two decimals:
        // 1536 / 1024 = 1.50 KB.
        QTest::newRow("one KiB") << qint64(1024) << u"1.00 KB"_s;
        QTest::newRow("one and a half KiB") << qint64(1536) << u"1.50 KB"_s;
        QTest::newRow("one MiB") << qint64(1048576) << u"1.00 MB"_s;
        QTest::newRow("one GiB") << qint64(1073741824) << u"1.00 GB"_s;
        // GB is the largest unit: 5 TiB is 5 × 1024 GB = 5120.00 GB.
        QTest::newRow("terabytes stay in GB") << qint64(5) * 1024 * 1024 * 1024 * 1024 << u"5120.00 GB"_s;
        // The sign goes in front of the padded number, giving "- 5" for -5.
        QTest::newRow("negative bytes") << qint64(-5) << u"- 5 bytes"_s;
        QTest::newRow("negative KiB") << qint64(-2048) << u"-2.00 KB"_s;
        // -2^63 bytes divided by 2^30 is exactly -2^33, that is -8589934592 GB, so even the most
        // negative value converts without overflow.
        QTest::newRow("smallest int64") << std::numeric_limits<qint64>::min() << u"-8589934592.00 GB"_s;
    }
    void fileSizeToStr()
    {
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        QCOMPARE(FileSizeToStr(size, u" bytes"_s), expected);
    }

    void fileSizeToStrIgnoresLocale()
    {
        const QLocale old;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = FileSizeToStr(1536, u" bytes"_s);
        // The locale is restored before QCOMPARE because a failing QCOMPARE returns from the slot,
        // and a German default would then leak into later tests.
        QLocale::setDefault(old);
        // Under German rules the decimal separator would be a comma.
        QCOMPARE(text, u"1.50 KB"_s);
    }

    void intToStrSep_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << u"0"_s;
        QTest::newRow("three digits") << qint64(999) << u"999"_s;
        // Digits are grouped in threes from the right and joined by a blank.
        QTest::newRow("four digits") << qint64(1920) << u"1 920"_s;
        QTest::newRow("seven digits") << qint64(1234567) << u"1 234 567"_s;
        // The sign is not a digit, so no blank follows it, even when the first group has three
        // digits.
        QTest::newRow("negative, no blank after sign") << qint64(-123456) << u"-123 456"_s;
        QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << u"9 223 372 036 854 775 807"_s;
        // The most negative value has no positive counterpart in qint64, yet it must still come
        // out with all 19 digits.
        QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << u"-9 223 372 036 854 775 808"_s;
    }
    void intToStrSep()
    {
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        QCOMPARE(IntToStrSep(value), expected);
        // The qint32 overload must agree on every row whose value fits in 32 bits; the two int64
        // limit rows are skipped.
        if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
            QCOMPARE(IntToStrSep(qint32(value)), expected);
    }

    void intToStrSepOtherTypes()
    {
        // The second argument replaces the blank separator.
        QCOMPARE(IntToStrSep(qint32(1234567), u'.'), u"1.234.567"_s);
        QCOMPARE(IntToStrSep(qsizetype(12345)), u"12 345"_s);
        QCOMPARE(IntToStrSep(quint16(65535)), u"65 535"_s);
    }

    void msToTimeStr_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("withMs");
        QTest::addColumn<QString>("withoutMs");
        QTest::newRow("zero") << qint64(0) << u"00:00:00.000"_s << u"00:00:00"_s;
        // Negative durations are shown as zero.
        QTest::newRow("negative") << qint64(-5000) << u"00:00:00.000"_s << u"00:00:00"_s;
        QTest::newRow("one ms") << qint64(1) << u"00:00:00.001"_s << u"00:00:00"_s;
        // Without milliseconds the value is rounded to whole seconds, with halves going up: 1500
        // gives 2 s and 1499 gives 1 s.
        QTest::newRow("half second rounds up") << qint64(1500) << u"00:00:01.500"_s << u"00:00:02"_s;
        QTest::newRow("just below half") << qint64(1499) << u"00:00:01.499"_s << u"00:00:01"_s;
        // 3599500 ms is 59 min 59.5 s; rounding gives 3600 s, so the carry reaches the hour field.
        QTest::newRow("rounding carries into the hour") << qint64(3599500) << u"00:59:59.500"_s << u"01:00:00"_s;
        // 3723004 = 3600000 + 120000 + 3000 + 4, which is 1 h 2 min 3 s 4 ms.
        QTest::newRow("mixed") << qint64(3723004) << u"01:02:03.004"_s << u"01:02:03"_s;
        // 360000000 ms is 100 h: the hour field grows past two digits instead of wrapping.
        QTest::newRow("hundred hours") << qint64(360000000) << u"100:00:00.000"_s << u"100:00:00"_s;
    }
    void msToTimeStr()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, withMs);
        QFETCH(QString, withoutMs);
        QCOMPARE(MsToTimeStr(ms, true), withMs);
        QCOMPARE(MsToTimeStr(ms, false), withoutMs);
    }

    void readIntegers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        // Decimal text may have a sign and blanks around it; hex needs a $ or 0x/0X prefix.
        QTest::newRow("decimal") << u"1920"_s << true << qint64(1920);
        QTest::newRow("blanks around") << u" 42 "_s << true << qint64(42);
        QTest::newRow("signed") << u"-17"_s << true << qint64(-17);
        QTest::newRow("plus") << u"+17"_s << true << qint64(17);
        QTest::newRow("dollar hex") << u"$FF"_s << true << qint64(255);
        QTest::newRow("0x hex lower") << u"0xff"_s << true << qint64(255);
        QTest::newRow("0X hex") << u"0X1A"_s << true << qint64(26);
        // Hex is read as a 32-bit pattern, so eight F's give -1 rather than an overflow.
        QTest::newRow("hex full width wraps") << u"$FFFFFFFF"_s << true << qint64(-1);
        QTest::newRow("int max") << u"2147483647"_s << true << qint64(2147483647);
        QTest::newRow("int min") << u"-2147483648"_s << true << qint64(-2147483648LL);
        // Decimal text must fit in qint32, and 2147483648 is one above its maximum.
        QTest::newRow("overflow") << u"2147483648"_s << false << qint64(0);
        // Nine hex digits need 33 bits.
        QTest::newRow("hex overflow") << u"$100000000"_s << false << qint64(0);
        QTest::newRow("trailing text") << u"12abc"_s << false << qint64(0);
        QTest::newRow("inner blank") << u"1 920"_s << false << qint64(0);
        QTest::newRow("decimal point") << u"1.5"_s << false << qint64(0);
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("sign only") << u"-"_s << false << qint64(0);
        QTest::newRow("prefix only") << u"$"_s << false << qint64(0);
        QTest::newRow("0x only") << u"0x"_s << false << qint64(0);
        // Hex letters count only after a hex prefix.
        QTest::newRow("hex digit in decimal") << u"1F"_s << false << qint64(0);
        // Only ASCII digits count; other Unicode digits are refused.
        QTest::newRow("arabic-indic digits") << u"\u0661\u0662"_s << false << qint64(0);
    }
    void readIntegers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto v = TryStrToInt(text);
        QCOMPARE(v.has_value(), ok);
        // The value is widened to the qint64 of the column for the comparison.
        if (ok)
            QCOMPARE(qint64(*v), value);
        // StrToIntDef must give the same value on success and the default, here -99, on every
        // rejected row.
        QCOMPARE(StrToIntDef(text, -99), ok ? qint32(value) : -99);
    }

    void readInt64()
    {
        // The 64-bit reader takes the full qint64 range and refuses one above the maximum.
        QCOMPARE(TryStrToInt64(u"9223372036854775807"_s), std::optional<qint64>(9223372036854775807LL));
        QCOMPARE(TryStrToInt64(u"-9223372036854775808"_s), std::optional<qint64>(std::numeric_limits<qint64>::min()));
        QVERIFY(!TryStrToInt64(u"9223372036854775808"_s));
        // Sixteen hex F's form the 64-bit pattern of -1, just as eight do for the 32-bit reader.
        QCOMPARE(TryStrToInt64(u"0xFFFFFFFFFFFFFFFF"_s), std::optional<qint64>(-1));
        QCOMPARE(TryStrToInt64(u"5000000000"_s), std::optional<qint64>(5000000000LL));
    }

    void readFloats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // Either a point or a comma works as the decimal separator.
        QTest::newRow("point") << u"29.97"_s << true << 29.97;
        QTest::newRow("comma") << u"29,97"_s << true << 29.97;
        QTest::newRow("integer") << u"25"_s << true << 25.0;
        QTest::newRow("negative") << u"-0.5"_s << true << -0.5;
        // A point and a comma together are refused, so thousands separators are never read.
        QTest::newRow("two separators") << u"1,234.5"_s << false << 0.0;
        QTest::newRow("trailing text") << u"1.5x"_s << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        // Only finite numbers are accepted; inf and nan are refused.
        QTest::newRow("inf") << u"inf"_s << false << 0.0;
        QTest::newRow("nan") << u"nan"_s << false << 0.0;
    }
    void readFloats()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto v = TryStrToFloat(text);
        QCOMPARE(v.has_value(), ok);
        if (ok)
            QCOMPARE(*v, value);
    }

    void readFloatsUnderAnyLocale()
    {
        const QLocale old;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Under a German default both forms must still read as 1.5.
        const auto a = TryStrToFloat(u"1.5"_s);
        const auto b = TryStrToFloat(u"1,5"_s);
        QLocale::setDefault(old);
        QCOMPARE(a, std::optional<double>(1.5));
        QCOMPARE(b, std::optional<double>(1.5));
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        // Exact halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2, and the
        // same holds for negatives.
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("-3.5") << -3.5 << qint64(-4);
        // Values a little off the half round to the nearest integer as usual.
        QTest::newRow("2.4999") << 2.4999 << qint64(2);
        QTest::newRow("2.5001") << 2.5001 << qint64(3);
        // -0.4 rounds to 0, since qint64 has no negative zero.
        QTest::newRow("-0.4") << -0.4 << qint64(0);
        // NaN gives 0, and values beyond the qint64 range are clamped to its limits.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("huge") << 1e300 << std::numeric_limits<qint64>::max();
        QTest::newRow("minus huge") << -1e300 << std::numeric_limits<qint64>::min();
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(RoundHalfEven(value), expected);
    }

    void autoComparison()
    {
        // Case and outer blanks are ignored, but the whole trimmed text must be the word.
        QVERIFY(IsAutoText(u"Auto"_s));
        QVERIFY(IsAutoText(u"  aUTO "_s));
        QVERIFY(!IsAutoText(u"Automatic"_s));
        QVERIFY(!IsAutoText(QString()));
        // The second argument names another accepted word, which is compared by the same rules.
        QVERIFY(IsAutoText(u" automatisch"_s, u"Automatisch"_s));
    }
};

QTEST_GUILESS_MAIN(TestProcs)
#include "tst_procs.moc"
