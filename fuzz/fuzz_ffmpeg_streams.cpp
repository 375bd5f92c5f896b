// The parser of the container and stream lines that "ffmpeg -i" prints: any text, split as the console does.
#include "core/media/ffmpeg_stream_parser.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    for (const QString &line : lines) {
        ParseFFmpegTime(line);
        ParseFFmpegStreamIndex(line);
    }
    TVideoFileInfo vfi;
    vfi.FileSize = qint64(size) * 1000;
    ParseFFmpegOutput(lines, vfi);
    ApplyVideoStreamSizeFallback(vfi);
    return 0;
}
