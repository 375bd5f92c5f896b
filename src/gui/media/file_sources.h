// Where rows of the file list come from: accepted extensions, folder scans and list files.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// The accepted input extensions, upper case, without the dot, in their fixed order.
const QStringList &SupportedFileExts();
// True when the extension of `path` (any case, with or without the dot) is an accepted input.
bool IsSupportedFileExt(const QString &path);
// "*.webm;*.avi;..." for the add-files dialog.
QString SupportedFilesPattern();

// A file dialog's filter for one extension: the translated text with its own pattern group, if any,
// replaced, so that "File list (*.LST)" shows once and finds "lst" files in either case.
QString DialogFilter(const QString &text, const QString &extension);

// The local files and folders of a drop from the desktop (other addresses are not ours to add).
QStringList DroppedLocalPaths(const QMimeData *data);

// Sorts paths without regard to case, by the user's locale.
void SortPathsNoCase(QStringList &paths);

// Every file below `dir`: the folder itself and its subfolders down to `maxDepth` levels, hidden and
// system entries included, linked folders followed (each real folder once, so a link loop ends).
// Folders are visited in case-insensitive order of their paths; the files of one folder come in the
// order the file system lists them. Blocking: call it from a worker thread for big folders.
QStringList ScanFolder(const QString &dir, int maxDepth = 20);

// The paths named by a list file, one per line, a byte-order mark honoured (UTF-8 without one).
// A line's folder loses a trailing "." and separator; empty lines are skipped. `ok` is false when
// the file cannot be read.
QStringList ReadListFile(const QString &lstFile, bool *ok = nullptr);
// One path per line, lines ended by CR LF, UTF-8 without a byte-order mark. False on failure.
bool WriteListFile(const QString &lstFile, const QStringList &paths);
