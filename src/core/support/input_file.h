// Checks an input before anything runs on it: the encoder and the analysis read only regular files whose
// names survive the trip through a QString.
#pragma once

#include <QByteArray>
#include <QString>

// Why `fileName` cannot be read as an input, in the system's words where it has them ("No such file or
// directory", "Is a directory", "Permission denied", ...); empty when it can. Folders, FIFOs, devices and
// sockets are refused without being opened, so that nothing waits on them.
QString InputFileProblem(const QString &fileName);
// Only what no tool can be given: a name that is not UTF-8, or something there that is not a regular file.
// A missing or unreadable file is left to the tool, which fails at once and says why.
QString InputKindProblem(const QString &fileName);

// The name as it is on disk, for messages: a name that is not UTF-8 (Qt shows its bad bytes as U+FFFD)
// is looked up in its folder and its bad bytes are written as \xNN.
QString ShownFileName(const QString &fileName);

// Valid UTF-8 as it is, every other byte as \xNN (and a backslash as \\ in such a name).
QString EscapedFileNameBytes(const QByteArray &raw);
