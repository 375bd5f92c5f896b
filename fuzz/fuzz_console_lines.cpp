// The console line splitter: any bytes fed in pieces of any size, in both line-feed modes; the lines it
// gives must not depend on where the pieces were cut.
#include "core/process/console_line_splitter.h"

#include <cstdlib>

namespace {

QStringList splitInPieces(QByteArrayView bytes, bool lineFeedEndsLine, qsizetype pieceSize)
{
    ConsoleLineSplitter splitter(lineFeedEndsLine);
    QStringList lines;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        const QList<ConsoleLineSplitter::Piece> pieces =
            splitter.feed(bytes.sliced(at, qMin(pieceSize, bytes.size() - at)));
        for (const ConsoleLineSplitter::Piece &piece : pieces)
            ConsoleLineSplitter::apply(lines, piece);
    }
    ConsoleLineSplitter::apply(lines, splitter.finish());
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the mode and the piece size; the rest is the child's output.
    const bool lineFeedEndsLine = data[0] & 1;
    const qsizetype pieceSize = qsizetype(data[0] >> 1) + 1;
    const QByteArrayView bytes(data + 1, qsizetype(size - 1));
    const QStringList whole = splitInPieces(bytes, lineFeedEndsLine, qMax<qsizetype>(bytes.size(), 1));
    const QStringList pieces = splitInPieces(bytes, lineFeedEndsLine, pieceSize);
    if (whole != pieces)
        std::abort();
    return 0;
}
