// Texts that the language files have no entries for: they read the same in every language. Kept here
// together, so that they can move into the string table in one step when the files gain such entries.
#pragma once

#include <QString>

namespace FixedTexts {

inline QString SaveShellScript()
{
    return QStringLiteral("Save shell script...");
}

inline QString ShellScriptsFilter()
{
    return QStringLiteral("Shell scripts (*.sh)");
}

inline QString HtmlFileFilter()
{
    return QStringLiteral("HTML file (*.html)");
}

inline QString BatchGroup()
{
    return QStringLiteral("Conversion");
}

inline QString SimultaneousConversions()
{
    return QStringLiteral("Simultaneous conversions:");
}

inline QString StallTimeout()
{
    return QStringLiteral("Stop a silent encoder after:");
}

inline QString StallTimeoutOff()
{
    return QStringLiteral("never");
}

inline QString SecondsSuffix()
{
    return QStringLiteral(" s");
}

inline QString BatchProgress()
{
    return QStringLiteral("Batch:");
}

} // namespace FixedTexts
