// The encoder's long help text as a file to open: the one beside the tool when there is one, else one
// written once per tool into the program's cache folder.
#pragma once

#include <QString>

// "ffmpeg_HELP_long.txt" in the tool's folder, as tool packages ship it.
QString FFmpegHelpFileBesideTool(const QString &ffmpegExe);

// The cached help of this tool in `cacheDir`: one file per tool path (and size and date, so that a
// replaced tool gets its own).
QString FFmpegHelpCacheFile(const QString &ffmpegExe, const QString &cacheDir);

// The file to open for this tool: the one beside it, else the cached one, written from "ffmpeg -h long"
// when missing. Empty when the tool cannot be run or the file cannot be written. Blocking: it runs the
// tool; call it from a worker thread.
QString EnsureFFmpegHelpFile(const QString &ffmpegExe, const QString &cacheDir, int timeoutMs = 30000);
