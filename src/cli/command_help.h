// The long help of each terminal command, for "halvex-cli help COMMAND" and "COMMAND --help".
#pragma once

#include <QString>

// Empty for a name that is no command. Wrapped to the terminal's width (80 columns when not a terminal).
QString CommandHelp(const QString &command);
// The terminal's width in columns, 80 when standard output is not a terminal.
int HelpWidth();
