// Test media made on the spot by the real ffmpeg from its lavfi sources.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Runs the real ffmpeg with "-hide_banner -loglevel error -y" followed by args; returns its exit code
// (-1 when it cannot start). The output of a failed run goes to the test log.
int runFfmpeg(const QStringList &args);

// Writes `path` from a test pattern and a sine tone; `extraArgs` choose codecs and container options.
// Returns false (and logs why) when ffmpeg fails.
bool makeMedia(const QString &path, const QStringList &extraArgs = {}, double seconds = 1.0,
               const QString &size = QStringLiteral("160x120"), int fps = 25);

// The value of one ffprobe field (for example "codec_name" of stream "v:0"), or an empty text.
QString probe(const QString &path, const QString &stream, const QString &field);
QString probeFormat(const QString &path, const QString &field);

// Path of a helper program built from tests/helpers/NAME.cpp.
QString helperProgram(const QString &name);

} // namespace testsupport
