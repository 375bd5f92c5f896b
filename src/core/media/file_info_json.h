// The file report as JSON for scripts: one object per analysed file, with stable keys (see README).
#pragma once

#include "core/media/video_file_info.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

// Every field of the report: numbers as numbers (durations in seconds, sizes in bytes, bitrates in
// kbit/s), one object per video and audio stream, FFmpeg's stream lines; a value the analysis did not
// find is null. `analysis` names the analyser ("ffmpeg" or "mediainfo"); `crc32` is left out by a
// caller that did not compute it (the report skips it for large files) and is then null.
QJsonObject FileInfoToJson(const TVideoFileInfo &vfi, const QString &analysis, std::optional<quint32> crc32);

// The object of a file that could not be analysed: its name, "readable": false and why.
QJsonObject FileInfoErrorJson(const QString &fileName, const QString &error);
