/*
 * Cuts raw console bytes into pieces: bytes gather in a buffer until a CR, a bare line feed (when
 * enabled), a full buffer or finish() hands it over, and m_newLine, set by a line feed, an
 * overflow or reset(), tells apply() to append that piece or replace the last line.
 */
#include "core/process/console_line_splitter.h"

QList<ConsoleLineSplitter::Piece> ConsoleLineSplitter::feed(QByteArrayView bytes)
{
    QList<Piece> pieces;
    for (const char c : bytes) {
        if (c == '\n') {
            // For "a\r\n" the CR already handed "a" over, so this line feed only marks the next
            // piece as a new entry.
            if (m_lineFeedEndsLine && !m_lastWasCarriageReturn)
                pieces.append(handOver());
            m_newLine = true;
        } else if (c == '\r') {
            pieces.append(handOver());
        } else {
            m_buffer.append(c);
            if (m_buffer.size() >= LineBufferSize) {
                m_newLine = true;
                pieces.append(handOver());
            }
        }
        m_lastWasCarriageReturn = c == '\r';
    }
    return pieces;
}

ConsoleLineSplitter::Piece ConsoleLineSplitter::finish()
{
    return handOver();
}

void ConsoleLineSplitter::reset()
{
    m_buffer.clear();
    m_newLine = true;
    m_lastWasCarriageReturn = false;
}

void ConsoleLineSplitter::apply(QStringList &lines, const Piece &piece)
{
    if (piece.newEntry || lines.isEmpty())
        lines.append(piece.text);
    else
        lines.last() = piece.text;
}

ConsoleLineSplitter::Piece ConsoleLineSplitter::handOver()
{
    Piece piece{QString::fromUtf8(m_buffer), m_newLine};
    m_newLine = false;
    m_buffer.clear();
    return piece;
}
