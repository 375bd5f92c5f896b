#include "core/support/file_ops.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool pathTaken(const QString &path)
{
    const QFileInfo fi(path);
    // A dangling link still occupies the name.
    return fi.exists() || fi.isSymLink();
}

} // namespace

bool DeleteFileForced(const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    if (!pathTaken(fileName))
        return true;
    if (QFileInfo(fileName).isDir())
        return false;
    if (QFile::remove(fileName))
        return !pathTaken(fileName);
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::WriteOwner);
    QFile::remove(fileName);
    return !pathTaken(fileName);
}

QString GetUniqueFileName(const QString &fileName, const QString &separator, int digits)
{
    if (!pathTaken(fileName))
        return fileName;
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The extension starts at the last dot of the name part, not at a leading dot of that name.
    const bool hasExt = dot > slash + 1;
    const QString base = hasExt ? fileName.left(dot) : fileName;
    const QString ext = hasExt ? fileName.mid(dot) : QString();
    const int width = qBound(0, digits, 20);
    for (int counter = 1; counter <= 100000; ++counter) {
        const QString candidate = base + separator + QString::number(counter).rightJustified(width, u'0') + ext;
        if (!pathTaken(candidate))
            return candidate;
    }
    return {};
}

bool GetFileDates(const QString &fileName, TFileDates &dates)
{
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return false;
    dates.Creation = fi.birthTime().toLocalTime();
    dates.LastAccess = fi.lastRead().toLocalTime();
    dates.LastWrite = fi.lastModified().toLocalTime();
    return dates.LastAccess.isValid() && dates.LastWrite.isValid();
}

bool SetFileDates(const QString &fileName, const TFileDates &dates)
{
    QFile file(fileName);
    // setFileTime needs an open file; appending opens it for writing without touching its content.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    bool ok = true;
    if (dates.LastAccess.isValid())
        ok = file.setFileTime(dates.LastAccess, QFileDevice::FileAccessTime) && ok;
    if (dates.LastWrite.isValid())
        ok = file.setFileTime(dates.LastWrite, QFileDevice::FileModificationTime) && ok;
    file.close();
    return ok;
}
