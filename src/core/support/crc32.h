// The standard CRC-32 (zlib's) of a whole file, for the file and tools reports.
#pragma once

#include <QString>
#include <optional>

// Read from the start in blocks of 102400 bytes; others may go on reading and writing the file meanwhile.
// Empty when the file cannot be opened or a read fails (for example when it vanishes).
std::optional<quint32> GetFileCrc32(const QString &fileName);

// The way reports show it: "$" and eight upper-case hexadecimal digits.
QString Crc32ToStr(quint32 crc);
