// The plain-text report on the external tools: name, size, CRC-32, binary type and version of each file.
#pragma once

#include <QString>

struct TAppParams;

// Resolves FFmpeg and MediaInfo again (storing them in the parameters) and returns the whole report.
// Blocking: it reads both files whole and runs "ffmpeg -version"; call it from a worker thread or a terminal.
QString GetToolsInfoText(TAppParams &p, int colWidth = 18);

// The report for tools already resolved; an empty path gives an empty block. `mediaInfoVersion`: what the
// loaded library says of itself (a Linux library has no version resource), shown when not empty.
QString ToolsInfoTextFor(const QString &ffmpegExe, const QString &mediaInfoLib, int colWidth = 18,
                         const QString &mediaInfoVersion = {});

// One tool's block, lines joined by CR LF without a final one; empty when the file does not exist.
QString GetToolFileInfo(const QString &file, int colWidth = 18);

// The first line that "ffmpeg -version" prints, without its leading "ffmpeg version "; empty when the
// program cannot be run or prints nothing within the time limit.
QString GetFFmpegVersionLine(const QString &ffmpegExe, int timeoutMs = 5000);
