#include "core/conversion/output_names.h"

#include "core/support/output_file.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

void TOutputNames::clear()
{
    m_held.clear();
    m_written.clear();
}

void TOutputNames::hold(const QString &name)
{
    if (!name.isEmpty())
        m_held.insert(name);
}

void TOutputNames::release(const QString &name, bool written)
{
    m_held.remove(name);
    if (written && !name.isEmpty())
        m_written.insert(name);
}

bool TOutputNames::isTaken(const QString &name) const
{
    if (m_held.contains(name) || m_written.contains(name))
        return true;
    const QFileInfo fi(name);
    return fi.exists() || fi.isSymLink();
}

QString TOutputNames::uniqueName(const QString &name) const
{
    if (!isTaken(name))
        return name;
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension starts at the last dot of the name part, not at a leading dot of that name.
    const bool hasExt = dot > slash + 1;
    const QString base = hasExt ? name.left(dot) : name;
    const QString ext = hasExt ? name.mid(dot) : QString();
    const QString folder = base.left(slash + 1);
    const QString stem = base.mid(slash + 1);
    for (int counter = 1; counter <= 100000; ++counter) {
        const QString tail = u'_' + QString::number(counter).rightJustified(3, u'0') + ext;
        // A name at the limit gives up the end of its stem, never its counter or its extension.
        const int room = MaxFileNameBytes - int(tail.toUtf8().size());
        const QString candidate = folder + FitToUtf8Bytes(stem, qMax(1, room)) + tail;
        if (!isTaken(candidate))
            return candidate;
    }
    return {};
}
