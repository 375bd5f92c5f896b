/*
 * Parses integers and decimals from whole texts, rounds doubles half to even, and compares texts
 * while ignoring case and surrounding blanks. Both integer widths go through toSigned. It gives
 * parseInt a hex limit of the full unsigned range and a decimal limit one past the signed maximum,
 * then applies the sign by unsigned wrap-around. The Def variants fall back to the given value
 * whenever the Try form yields nothing.
 */
#include "core/support/numbers.h"

#include <QLocale>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Parses the text into a magnitude and sign; hexadecimal texts may use every bit of `maxHex`.
struct ParsedInt {
    bool negative = false;
    bool hex = false;
    quint64 magnitude = 0;
};

// A sign may come first, then "$" or "0x"/"0X". So "-$FF" is read, while "+", "0x" or an empty
// text give nothing because no digit follows.
std::optional<ParsedInt> parseInt(const QString &text, quint64 maxHex, quint64 maxDecimalMagnitude)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    ParsedInt r;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        r.negative = s[i] == u'-';
        ++i;
    }
    if (i < s.size() && s[i] == u'$') {
        r.hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        r.hex = true;
        i += 2;
    }
    if (i >= s.size())
        return std::nullopt;
    const quint64 limit = r.hex ? maxHex : maxDecimalMagnitude;
    const quint64 base = r.hex ? 16 : 10;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        quint64 digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (r.hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (r.hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        // The check runs before the multiply, so the running value never passes limit. E.g. with
        // the qint32 decimal limit 2147483648, magnitude 214748364 with digit 9 gives
        // (2147483648-9)/10 = 214748363, so "2147483649" is refused. Digit 8 passes.
        if (r.magnitude > (limit - digit) / base)
            return std::nullopt;
        r.magnitude = r.magnitude * base + digit;
    }
    return r;
}

template <typename T> std::optional<T> toSigned(const QString &text)
{
    using U = std::make_unsigned_t<T>;
    const quint64 maxHex = std::numeric_limits<U>::max();
    // One more than max for the negative side, checked below per sign.
    const quint64 maxDec = quint64(std::numeric_limits<T>::max()) + 1;
    const auto p = parseInt(text, maxHex, maxDec);
    if (!p)
        return std::nullopt;
    if (p->hex) {
        const U bits = U(p->magnitude);
        // Hex wraps in the unsigned type. "$FFFFFFFF" gives bits 0xFFFFFFFF, which is -1 as
        // qint32, and "-$1" gives 0 - 1 = 0xFFFFFFFF, also -1.
        const U value = p->negative ? U(U(0) - bits) : bits;
        return T(value);
    }
    // Only the negative side may reach max + 1: "2147483648" is refused, while "-2147483648"
    // passes.
    if (!p->negative && p->magnitude > quint64(std::numeric_limits<T>::max()))
        return std::nullopt;
    if (p->negative)
        return T(U(U(0) - U(p->magnitude)));
    return T(p->magnitude);
}

} // namespace

std::optional<qint32> TryStrToInt(const QString &text)
{
    return toSigned<qint32>(text);
}

std::optional<qint64> TryStrToInt64(const QString &text)
{
    return toSigned<qint64>(text);
}

qint32 StrToIntDef(const QString &text, qint32 def)
{
    return TryStrToInt(text).value_or(def);
}

qint64 StrToInt64Def(const QString &text, qint64 def)
{
    return TryStrToInt64(text).value_or(def);
}

std::optional<double> TryStrToFloat(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // After this, "1,5" and "1.5" both read as 1.5.
    s.replace(u',', u'.');
    // Only plain digits, one separator and an optional sign or exponent: no "inf", "nan" or hex floats.
    for (const QChar c : std::as_const(s)) {
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    // The C locale fixes "." as the separator whatever the user's locale; an overflowing exponent
    // such as "1e999" is refused by the finite check.
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double StrToFloatDef(const QString &text, double def)
{
    return TryStrToFloat(text).value_or(def);
}

qint64 RoundHalfEven(double value)
{
    // Out-of-range values would make the conversion undefined; they saturate instead.
    if (std::isnan(value))
        return 0;
    // 9223372036854775807.0 is 2^63 as a double, so this catches every positive value the
    // conversion cannot hold.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // Worked cases: 2.5 has floor 2 and diff 0.5, and 2 is even, so the result is 2. -2.5 has
    // floor -3, and fmod(-3, 2) is -1, so the result is -3 + 1 = -2. 3.5 goes to 4.
    const double lower = std::floor(value);
    const double diff = value - lower;
    double r;
    if (diff < 0.5)
        r = lower;
    else if (diff > 0.5)
        r = lower + 1.0;
    else
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    return qint64(r);
}

bool SameTextTrimmed(const QString &a, const QString &b)
{
    // E.g. " auto " matches "Auto".
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool IsAutoText(const QString &text, const QString &autoWord)
{
    return SameTextTrimmed(text, autoWord);
}
