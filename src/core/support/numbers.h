// Reading numbers from text, rounding, and the "Auto" comparison used across the program.
#pragma once

#include <QString>
#include <optional>

// Whole-text integers: decimal with an optional sign, or hexadecimal written "$FF" / "0xFF".
// Surrounding blanks are ignored; anything else in the text makes the reading fail.
// Hexadecimal texts cover the full unsigned range of the type and wrap into it ("$FFFFFFFF" is -1).
std::optional<qint32> TryStrToInt(const QString &text);
std::optional<qint64> TryStrToInt64(const QString &text);
qint32 StrToIntDef(const QString &text, qint32 def);
qint64 StrToInt64Def(const QString &text, qint64 def);

// Whole-text decimals with "." or "," as the decimal separator; no thousands separators.
std::optional<double> TryStrToFloat(const QString &text);
double StrToFloatDef(const QString &text, double def);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
qint64 RoundHalfEven(double value);

// The comparison used for the word "Auto" in edits and lists: blanks around are ignored, and so is case.
bool SameTextTrimmed(const QString &a, const QString &b);
bool IsAutoText(const QString &text, const QString &autoWord = QStringLiteral("Auto"));
