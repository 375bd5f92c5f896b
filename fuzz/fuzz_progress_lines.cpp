// The encoder-output filter and the progress scan: any console lines, with the status texts built from them.
#include "core/conversion/encoder_output.h"
#include "gui/conversion/progress_texts.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the display choices; the rest is the console text.
    const quint8 choice = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);

    const TProgressScan scan = ScanProgress(lines);
    TStatusContext ctx;
    ctx.FileNo = 1 + (choice & 3);
    ctx.CheckedCount = 4;
    ctx.AudioOnly = choice & 4;
    ctx.TwoPass = choice & 8;
    ctx.PassNo = 1 + ((choice >> 4) & 1);
    ctx.FrameCount = (choice & 32) ? 0u : quint32(size * 7);
    StatusLineText(ctx, FiguresFromScan(scan, ctx.FrameCount));
    ProgressTitleText(ctx.FileNo, ctx.CheckedCount, ProgressPercent(scan.Frame, ctx.FrameCount));
    QStringList filtered = lines;
    FilterEncoderOutput(filtered);
    ConsoleProgressUpdate(lines, ctx, choice & 64);
    return 0;
}
