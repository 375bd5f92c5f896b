// Values that messages echo (a login line, a profile value, an argument): a long one is cut, so that an
// error stays readable whatever the user gave.
#pragma once

#include <QString>

inline constexpr int MessageValueMaxChars = 120;

// The value itself when it has at most maxChars characters; else its first maxChars characters and "…"
// (never half of a surrogate pair).
QString CutForMessage(const QString &value, int maxChars = MessageValueMaxChars);
