// File operations of the conversion batch: deleting for sure, free output names, copying file dates.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Deletes the file; when that fails, gives the owner write permission and tries once more.
// True when the file is gone afterwards (also when it did not exist).
bool DeleteFileForced(const QString &fileName);

// True for a file that exists and holds at least one byte: what an encoder leaves when it wrote anything.
bool ExistsNonEmpty(const QString &fileName);

// The name itself when it does not exist; else Base + separator + counter (at least `digits` digits) + Ext
// for the counter 1 to 100000, the first that does not exist; empty when all are taken.
// A leading dot of the file name belongs to the base (".hidden" -> ".hidden_001"). A base too long for the
// name limit is shortened (counting UTF-8 bytes) so that the candidate fits.
QString GetUniqueFileName(const QString &fileName, const QString &separator = QStringLiteral("_"), int digits = 3);
// The same with the caller's test of a taken name (a batch also counts the names its running files hold).
QString GetUniqueFileNameUnless(const QString &fileName, const std::function<bool(const QString &)> &taken,
                                const QString &separator = QStringLiteral("_"), int digits = 3);

// Local date-times of a file. The creation time is read when the file system records it
// (invalid otherwise) and cannot be set on Linux.
struct TFileDates {
    QDateTime Creation;
    QDateTime LastAccess;
    QDateTime LastWrite;
};

bool GetFileDates(const QString &fileName, TFileDates &dates);
// Sets the last-access and last-write times that are valid (symbolic links are followed);
// false when the file is missing or cannot take them.
bool SetFileDates(const QString &fileName, const TFileDates &dates);
