// Headers of Portable Executable files: bit width, type text and version strings, for the tools report.
#pragma once

#include <QString>

// The description of a PE file's Machine value; empty when the value is not known.
QString PeMachineText(quint16 machine);

class TPeFile
{
public:
    QString FFileName;
    bool FIsValidPeFile = false;
    int FBits = 0;    // 32 (PE32), 64 (PE32+), 16 for a Win16 NE file, 0 when the magic is unknown
    QString FInfoStr; // e.g. "Executable / Win PE32 / Intel 386 or later processors and compatible processors"

    // From the file's version resource (first language entry); FHasVersionInfo tells whether there was one.
    bool FHasVersionInfo = false;
    QString FProductVersion;
    QString FFileVersion;
    QString FFileDescription;

    // Resets every result and reads FFileName. Malformed files only leave FIsValidPeFile false; the
    // return value is false only when the file exists but cannot be opened (FErrorStr says why).
    bool ReadFileInfo();
    QString FErrorStr;

    // Files above this size are read through the open file instead of being loaded whole.
    qint64 FWholeFileLimit = 104857600;
};
