/*
 * Decides whether an output name is free from two in-memory sets plus the disk. A name is held
 * while its file runs. On release it moves to the written set only when output was produced.
 */
#include "core/conversion/output_names.h"

#include "core/support/file_ops.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

void TOutputNames::clear()
{
    m_held.clear();
    m_written.clear();
}

void TOutputNames::hold(const QString &name)
{
    // An empty name is never recorded, so a job whose output is not decided holds nothing.
    if (!name.isEmpty())
        m_held.insert(name);
}

void TOutputNames::release(const QString &name, bool written)
{
    // The hold ends even after a failed run; only a written name stays taken for the rest of the
    // batch.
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
    return GetUniqueFileNameUnless(name, [this](const QString &candidate) { return isTaken(candidate); });
}
