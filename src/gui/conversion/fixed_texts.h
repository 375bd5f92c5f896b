// Texts that the language files have no entries for: they read the same in every language. Kept here
// together, so that they can move into the string table in one step when the files gain such entries.
#pragma once

#include <QString>
#include <QStringList>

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

inline QString MachinesGroup()
{
    return QStringLiteral("Machines");
}

inline QString MachinesHint()
{
    return QStringLiteral("Convert on these machines through GNU parallel: SSH logins, one a line (none: on this "
                          "machine alone).");
}

// Examples in the empty list.
inline QString MachinesExamples()
{
    return QStringLiteral("4/user@host\n:\n2/ssh -p 2222 -i KEY user@host");
}

// The logins in the edit that could not be taken; the machines in use stay as they were.
inline QString MachinesRefused(const QStringList &reasons)
{
    return QStringLiteral("Not taken, the machines stay as they were:\n%1").arg(reasons.join(u'\n'));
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
