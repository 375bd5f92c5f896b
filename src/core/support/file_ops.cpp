/*
 * File helpers for the conversion batch. pathTaken counts a dangling symbolic link as an occupied
 * name, and both DeleteFileForced and GetUniqueFileName rely on it. GetUniqueFileNameUnless splits
 * the name into folder, stem and extension once, then tries numbered candidates, trimming the stem
 * to the file-name limit. The date functions read times through QFileInfo and write them with
 * utimensat, skipping invalid ones.
 */
#include "core/support/file_ops.h"

#include "core/support/output_file.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

bool pathTaken(const QString &path)
{
    const QFileInfo fi(path);
    // A dangling link still occupies the name.
    return fi.exists() || fi.isSymLink();
}

} // namespace

bool ExistsNonEmpty(const QString &fileName)
{
    const QFileInfo fi(fileName);
    return fi.exists() && fi.size() > 0;
}

bool DeleteFileForced(const QString &fileName)
{
    // An empty name counts as already gone.
    if (fileName.isEmpty())
        return true;
    if (!pathTaken(fileName))
        return true;
    // A folder is never removed here, and false tells the caller the name is still taken.
    if (QFileInfo(fileName).isDir())
        return false;
    if (QFile::remove(fileName))
        return !pathTaken(fileName);
    // Only the owner's write bit is added before the second attempt.
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::WriteOwner);
    QFile::remove(fileName);
    return !pathTaken(fileName);
}

QString GetUniqueFileName(const QString &fileName, const QString &separator, int digits)
{
    return GetUniqueFileNameUnless(fileName, pathTaken, separator, digits);
}

QString GetUniqueFileNameUnless(const QString &fileName, const std::function<bool(const QString &)> &taken,
                                const QString &separator, int digits)
{
    if (!taken(fileName))
        return fileName;
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The extension starts at the last dot of the name part, not at a leading dot of that name.
    const bool hasExt = dot > slash + 1;
    const QString base = hasExt ? fileName.left(dot) : fileName;
    const QString ext = hasExt ? fileName.mid(dot) : QString();
    // Digits are clamped to 0..20; rightJustified pads but never truncates, so counter 1000 at
    // width 3 stays "1000".
    const int width = qBound(0, digits, 20);
    const QString folder = base.left(slash + 1);
    const QString stem = base.mid(slash + 1);
    for (int counter = 1; counter <= 100000; ++counter) {
        // For "clip.mp4" with "_" and 3 digits, the first candidate is "clip_001.mp4".
        const QString tail = separator + QString::number(counter).rightJustified(width, u'0') + ext;
        // A name at the limit gives up the end of its stem, never its counter or its extension.
        const int room = MaxFileNameBytes - int(tail.toUtf8().size());
        // qMax passes a byte budget of at least 1 even when the tail alone reaches the limit.
        const QString candidate = folder + FitToUtf8Bytes(stem, qMax(1, room)) + tail;
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

bool GetFileDates(const QString &fileName, TFileDates &dates)
{
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return false;
    // birthTime is invalid where the file system keeps no creation time, and only the two settable
    // times decide the result.
    dates.Creation = fi.birthTime().toLocalTime();
    dates.LastAccess = fi.lastRead().toLocalTime();
    dates.LastWrite = fi.lastModified().toLocalTime();
    return dates.LastAccess.isValid() && dates.LastWrite.isValid();
}

bool SetFileDates(const QString &fileName, const TFileDates &dates)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    // utimensat sets the times by name, so read-only files work and nothing is opened or created.
    auto toSpec = [](const QDateTime &t) {
        timespec ts{};
        if (!t.isValid()) {
            // UTIME_OMIT leaves that time of the file unchanged.
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        const qint64 ms = t.toMSecsSinceEpoch();
        ts.tv_sec = time_t(ms / 1000);
        // Division truncates toward zero, so a time before the epoch gives a negative remainder;
        // e.g. -1500 ms gives -1 s and -500000000 ns, corrected to -2 s and 500000000 ns.
        ts.tv_nsec = long(ms % 1000) * 1000000L;
        if (ts.tv_nsec < 0) {
            ts.tv_nsec += 1000000000L;
            ts.tv_sec -= 1;
        }
        return ts;
    };
    const timespec times[2] = {toSpec(dates.LastAccess), toSpec(dates.LastWrite)};
    // Flags 0 follow symbolic links, and AT_FDCWD resolves a relative name against the current
    // folder.
    return ::utimensat(AT_FDCWD, QFile::encodeName(fileName).constData(), times, 0) == 0;
}
