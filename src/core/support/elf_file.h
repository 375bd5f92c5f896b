// Headers of ELF files (Linux executables and libraries): bit width and type text, for the tools report.
#pragma once

#include <QString>

// The description of an ELF e_machine value; empty when the value is not known.
QString ElfMachineText(quint16 machine, int bits);

class TElfFile
{
public:
    QString FFileName;
    bool FIsValidElfFile = false;
    int FBits = 0;    // 32 or 64 for a valid file
    QString FInfoStr; // e.g. "Executable / ELF64 / AMD64 (x64)"

    // Resets every result and reads FFileName. Malformed files only leave FIsValidElfFile false; the
    // return value is false only when the file exists but cannot be opened (FErrorStr says why).
    bool ReadFileInfo();
    QString FErrorStr;
};
