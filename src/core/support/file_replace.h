// Replacing a file whole, so that a crash or a power cut leaves the old contents or the new ones, never a mix.
#pragma once

#include <QByteArray>
#include <QString>

// Writes `data` to a new file beside `path`, syncs it to disk, renames it over `path` and syncs the
// folder. A symbolic link is followed (its target is replaced); an existing file keeps its permission
// bits, a new one gets the usual ones. False on failure, with the old file untouched and no temporary
// file left; `error` then says why.
bool ReplaceFileContents(const QString &path, const QByteArray &data, QString *error = nullptr);

// Whether `fileName` (a name without folder) is a temporary name that ReplaceFileContents uses for a
// file called `targetName`: the target's name, a dot, six letters or digits and ".tmp".
bool IsReplaceTempName(const QString &fileName, const QString &targetName);

// Removes the temporary files that a killed ReplaceFileContents left beside `path`: regular files of
// this user with such a name that no running save holds. The number removed.
int RemoveStrayReplaceTemps(const QString &path);
