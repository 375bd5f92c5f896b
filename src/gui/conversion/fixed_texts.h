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

} // namespace FixedTexts
