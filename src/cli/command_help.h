// The long help of each terminal command, for "halvex-cli help COMMAND" and "COMMAND --help".
#pragma once

#include <QString>

// Empty for a name that is no command.
QString CommandHelp(const QString &command);
