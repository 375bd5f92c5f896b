// Turns a child's raw console bytes into the pieces of text that become or replace output lines.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class ConsoleLineSplitter
{
public:
    // One piece handed over: a new output entry (newEntry) or the replacement of the last one.
    struct Piece {
        QString text;
        bool newEntry = false;
        bool operator==(const Piece &) const = default;
    };

    static constexpr qsizetype LineBufferSize = 20480;

    // Console programs on this platform end their lines with a line feed alone, where the runtime of a
    // Windows console program writes CR LF for the same "\n". With lineFeedEndsLine a bare line feed
    // first hands the buffer over as a CR would, so that both give the same lines; CR LF is unchanged.
    explicit ConsoleLineSplitter(bool lineFeedEndsLine = true)
        : m_lineFeedEndsLine(lineFeedEndsLine)
    {}

    // Line feed only marks that the next piece starts a new entry; carriage return hands the buffer
    // over, so that a progress line ended by CR alone replaces its predecessor.
    QList<Piece> feed(QByteArrayView bytes);
    // The closing hand-over after the output ended: whatever the buffer holds, even nothing.
    Piece finish();
    void reset();

    // Applies a piece to a list of lines; a replacement of an empty list appends.
    static void apply(QStringList &lines, const Piece &piece);

private:
    Piece handOver();

    QByteArray m_buffer;
    bool m_newLine = true;
    bool m_lineFeedEndsLine = true;
    bool m_lastWasCarriageReturn = false;
};
