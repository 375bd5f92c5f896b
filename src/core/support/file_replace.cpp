#include "core/support/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kRandomChars = 6;
const QByteArray kTempSuffix = ".tmp";
constexpr qsizetype kNameMax = 255; // bytes of one file name

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The part of the temporary name before its random characters: the target's name, cut (at a character
// boundary) so that the whole temporary name stays within the file-name limit.
QByteArray tempStem(const QByteArray &targetName)
{
    const qsizetype room = kNameMax - 1 - kRandomChars - kTempSuffix.size();
    if (targetName.size() <= room)
        return targetName + '.';
    qsizetype cut = room;
    while (cut > 0 && (uchar(targetName[cut]) & 0xC0) == 0x80)
        --cut;
    return targetName.left(cut) + '.';
}

QString systemError(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The file that is actually replaced: a symbolic link's final target (also when that target does not
// exist yet), as a file saved through the link is expected to change where it points.
QString resolvedTarget(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo fi(target);
        if (!fi.isSymLink())
            break;
        target = fi.symLinkTarget();
    }
    return target;
}

void syncFolder(const QByteArray &folder)
{
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    // The new name is already in place; a folder that cannot be synced (some file systems refuse it)
    // does not undo the save.
    ::fsync(dfd);
    ::close(dfd);
}

} // namespace

bool ReplaceFileContents(const QString &path, const QByteArray &data, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(u"No file name"_s);
    const QString target = resolvedTarget(path);
    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    const QByteArray targetBytes = QFile::encodeName(target);
    const QByteArray stem = folder + '/' + tempStem(QFile::encodeName(targetInfo.fileName()));

    struct stat old {
    };
    const bool hadOld = ::stat(targetBytes.constData(), &old) == 0;
    if (hadOld && S_ISDIR(old.st_mode))
        return fail(systemError(EISDIR));

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = stem;
        for (qsizetype i = 0; i < kRandomChars; ++i) {
            static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            temp += chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))];
        }
        temp += kTempSuffix;
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(systemError(errno));
    }
    if (fd < 0)
        return fail(systemError(EEXIST));
    // The lock tells a clean-up at another start that this file is being written, not left over.
    ::flock(fd, LOCK_EX);

    bool ok = writeAll(fd, data);
    if (ok && hadOld)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    // The contents must be on the disk before the new name points at them; otherwise a power cut
    // soon after the rename can leave an empty or partial settings file.
    if (ok)
        ok = ::fsync(fd) == 0;
    if (ok)
        ok = ::rename(temp.constData(), targetBytes.constData()) == 0;
    const int savedErrno = errno;
    if (!ok)
        ::unlink(temp.constData());
    ::close(fd);
    if (!ok)
        return fail(systemError(savedErrno));
    syncFolder(folder);
    return true;
}

bool IsReplaceTempName(const QString &fileName, const QString &targetName)
{
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray stem = tempStem(QFile::encodeName(targetName));
    if (name.size() != stem.size() + kRandomChars + kTempSuffix.size() || !name.startsWith(stem) ||
        !name.endsWith(kTempSuffix))
        return false;
    for (qsizetype i = stem.size(); i < stem.size() + kRandomChars; ++i) {
        if (!isAlnum(name[i]))
            return false;
    }
    return true;
}

int RemoveStrayReplaceTemps(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QString target = resolvedTarget(path);
    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    const QString targetName = targetInfo.fileName();
    int removed = 0;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (!IsReplaceTempName(entry, targetName))
            continue;
        const QByteArray file = QFile::encodeName(folder.filePath(entry));
        const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {
        };
        // Only what this user's save can have made; a save in progress holds the lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(file.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
