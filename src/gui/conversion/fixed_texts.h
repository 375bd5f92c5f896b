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

// Asked before a removal would empty the list.
inline QString RemoveAllFilesQuestion(int count)
{
    return QStringLiteral("Remove all %1 files from the list?").arg(count);
}

// Shown when no web browser could be started; the address can be copied from the box.
inline QString NoWebBrowser(const QString &address)
{
    return QStringLiteral("No web browser could be started to open this page:\n\n%1").arg(address);
}

} // namespace FixedTexts
