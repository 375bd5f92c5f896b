/*
 * Shortens a message value to a limit of at least one character, ending it with an ellipsis.
 */
#include "core/support/text_cut.h"

QString CutForMessage(const QString &value, int maxChars)
{
    const qsizetype limit = qMax(1, maxChars);
    if (value.size() <= limit)
        return value;
    qsizetype end = limit;
    if (value.at(end - 1).isHighSurrogate())
        --end;
    return value.left(end) + QChar(0x2026);
}
