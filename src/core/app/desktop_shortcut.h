// The desktop shortcut: a freedesktop desktop entry that starts the program.
#pragma once

#include <QString>

// Name of the shortcut file on the desktop.
inline constexpr auto DesktopShortcutName = u"Halvex.desktop";

// One argument of an Exec key, quoted by the desktop-entry rules and escaped for a string value:
// always in double quotes; '"', '`', '$' and '\' get a backslash; '%' is doubled; then the value's
// own escapes (backslash doubled, line breaks and tabs as \n, \r, \t).
QString DesktopExecArgument(const QString &arg);
// A plain string value (Path, Comment): backslash, line breaks and tabs escaped.
QString DesktopStringValue(const QString &value);

// The desktop entry's text for the program (Exec the executable, Path its folder, Comment the caption).
QString DesktopEntryText(const QString &executable, const QString &workingDir, const QString &comment);

enum class TShortcutResult { Created, AlreadyExists, Failed };

// Creates desktopDir/Halvex.desktop unless it exists; the folder is created first when missing. The
// file is written whole and marked executable, as file managers want for launchers.
TShortcutResult CreateDesktopShortcut(const QString &desktopDir, const QString &executable, const QString &workingDir,
                                      const QString &comment);
