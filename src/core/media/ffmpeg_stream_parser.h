// Reads the container and stream lines that "ffmpeg -i" prints into a file information record.
#pragma once

#include "core/media/video_file_info.h"

#include <QStringList>

// FFmpeg's "hours:minutes:seconds.fraction" as seconds; 0 for a text without a colon (such as N/A).
double ParseFFmpegTime(const QString &text);

// The whole number after the first ":" that follows "#" in a stream line ("Stream #0:12(eng)" gives 12);
// -1 when there is none.
int ParseFFmpegStreamIndex(const QString &line);

// The container line, up to 63 stream lines and the video and audio records built from them.
void ParseFFmpegOutput(const QStringList &lines, TVideoFileInfo &vfi);

// A single video stream without a known size gets the file size minus the known audio stream sizes.
void ApplyVideoStreamSizeFallback(TVideoFileInfo &vfi);
