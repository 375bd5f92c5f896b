#include "core/support/output_file.h"

#include "core/support/file_ops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int utf8Bytes(const QString &text)
{
    return int(text.toUtf8().size());
}

struct TNameParts {
    QString Folder; // with its trailing "/", or empty
    QString Stem;
    QString Ext; // with its dot, or empty
};

TNameParts splitName(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    TNameParts p;
    p.Folder = fileName.left(slash + 1);
    // A leading dot of the name belongs to the stem (".hidden").
    if (dot > slash + 1) {
        p.Stem = fileName.mid(slash + 1, dot - slash - 1);
        p.Ext = fileName.mid(dot);
    } else {
        p.Stem = fileName.mid(slash + 1);
    }
    return p;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString randomTag()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString tag;
    for (int i = 0; i < 8; ++i)
        tag += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return tag;
}

// One attempt to move without replacing: 0, or the errno of the failure.
int moveNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that flag: a hard link refuses an existing name just the same.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Neither (FAT, some network shares): the best left is to look first.
    if (::access(to.constData(), F_OK) == 0)
        return EEXIST;
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

QString FitToUtf8Bytes(const QString &text, int maxBytes)
{
    if (utf8Bytes(text) <= maxBytes)
        return text;
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character: never cut between its halves.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int n = utf8Bytes(ch);
        if (bytes + n > maxBytes)
            break;
        out += ch;
        bytes += n;
        i += len;
    }
    return out;
}

QString FitFileNameToLimit(const QString &fileName)
{
    const TNameParts p = splitName(fileName);
    if (utf8Bytes(p.Stem + p.Ext) <= MaxFileNameBytes)
        return fileName;
    return p.Folder + FitToUtf8Bytes(p.Stem, qMax(1, MaxFileNameBytes - utf8Bytes(p.Ext))) + p.Ext;
}

bool IsTempOutputName(const QString &fileName)
{
    return fileName.mid(fileName.lastIndexOf(u'/') + 1).contains(QLatin1StringView(TempOutputMarker));
}

TOutputLock::~TOutputLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString CreateTempOutput(const QString &finalName, QString *error, std::unique_ptr<TOutputLock> *lock)
{
    const TNameParts p = splitName(finalName);
    // A short piece of the stem keeps the file recognisable; the rest would only risk the name limit.
    const int room = MaxFileNameBytes - int(std::strlen(TempOutputMarker)) - 8 - utf8Bytes(p.Ext);
    const QString stem = FitToUtf8Bytes(p.Stem, qBound(0, room, 40));
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = p.Folder + stem + QLatin1StringView(TempOutputMarker) + randomTag() + p.Ext;
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Locked at once, so that a batch cleaning this folder never sees the new file unheld for long.
            if (lock && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                *lock = std::make_unique<TOutputLock>(fd);
            } else {
                ::close(fd);
            }
            return name;
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    if (error)
        *error = systemError(lastError);
    return {};
}

QStringList RemoveStaleTempOutputs(const QString &folder)
{
    QStringList removed;
    const QDir dir(folder);
    const QStringList names = dir.entryList({u"*"_s + QLatin1StringView(TempOutputMarker) + u"*"_s},
                                            QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held {
        };
        struct stat there {
        };
        // Unlocked means that no living process writes it; the age covers the moment between another
        // batch's creating the file and locking it.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && now - held.st_mtime >= 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(native.constData(), &there) == 0 &&
            there.st_ino == held.st_ino && there.st_dev == held.st_dev && ::unlink(native.constData()) == 0) {
            removed << path;
            QDir(path + ChunkFolderSuffix).removeRecursively();
        }
        ::close(fd);
    }
    return removed;
}

TPlaceResult PlaceOutput(const QString &tempName, const QString &finalName, bool replace)
{
    TPlaceResult r;
    const QByteArray from = QFile::encodeName(tempName);
    if (replace) {
        // rename(2) replaces the old file in one step: there is always a whole file under the name.
        if (std::rename(from.constData(), QFile::encodeName(finalName).constData()) == 0) {
            r.Ok = true;
            r.FinalName = finalName;
        } else {
            r.Error = systemError(errno);
        }
        return r;
    }
    QString target = finalName;
    for (int attempt = 0; attempt < 1000 && !target.isEmpty(); ++attempt) {
        const int error = moveNoReplace(from, QFile::encodeName(target));
        if (error == 0) {
            r.Ok = true;
            r.FinalName = target;
            return r;
        }
        if (error != EEXIST) {
            r.Error = systemError(error);
            return r;
        }
        r.Renamed = true;
        target = GetUniqueFileName(finalName, u"_"_s, 3);
    }
    r.Error = systemError(EEXIST);
    return r;
}

QString WriteFileWhole(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    // The reason of a failed write is taken at once: what the file does afterwards may hide it.
    errno = 0;
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const int error = errno;
        const QString reason = error != 0 ? systemError(error) : f.errorString();
        f.cancelWriting();
        return reason;
    }
    errno = 0;
    if (!f.commit()) {
        const int error = errno;
        return error != 0 ? systemError(error) : f.errorString();
    }
    return {};
}
