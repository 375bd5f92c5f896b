// The program's own icon (the hicolor PNG sizes built into the program), for its windows and the tray.
#pragma once

#include <QIcon>

QIcon AppIcon();
