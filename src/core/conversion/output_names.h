// The output names of one batch: while several files convert at once, a name that a running file will
// write is held, so that two inputs (a.mp4 and a.mkv) never end in the same a.avi; and a name that this
// batch has written is never taken again by a later file of it.
#pragma once

#include <QSet>
#include <QString>

class TOutputNames
{
public:
    void clear();

    // A running file will write `name`.
    void hold(const QString &name);
    // The file that held `name` is through; `written`: the name now holds its output.
    void release(const QString &name, bool written);

    bool isHeld(const QString &name) const { return m_held.contains(name); }
    bool isWritten(const QString &name) const { return m_written.contains(name); }
    // Held, written by this batch, or present on disk (a dangling link counts).
    bool isTaken(const QString &name) const;

    // The name itself when it is not taken; else Base_001.Ext, Base_002.Ext, ... (at least three digits,
    // up to 100000), the first that is not taken; empty when all are. A name at the 255-byte limit gives
    // up the end of its stem for the counter.
    QString uniqueName(const QString &name) const;

private:
    QSet<QString> m_held;
    QSet<QString> m_written;
};
