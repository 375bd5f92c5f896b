/*
 * Judges whether a path can be handed to the tools as an input, and rebuilds the on-disk bytes of
 * names that Qt decoded with losses, for use in messages. Qt turns bytes that are not UTF-8 into
 * U+FFFD. rawPath therefore walks the path part by part; where a part holds U+FFFD and does not
 * exist as encoded, rawEntry scans its folder for the entry that decodes to it. ShownFileName
 * escapes the recovered bytes, and problemOf refuses such a name before it ever stats the file.
 */
#include "core/support/input_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An empty array counts as valid. The stateless decoder reports an error for any bad or unfinished
// sequence anywhere in the array.
bool validUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The bytes of the entry of `folder` that Qt decodes to `name`; empty when there is none.
QByteArray rawEntry(const QByteArray &folder, const QString &name)
{
    // An empty folder means the path's first part was relative, so the current folder is searched.
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return {};
    QByteArray found;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray bytes(e->d_name);
        // Only entries that are not UTF-8 can stand behind a U+FFFD in the name. When two such
        // entries decode alike, readdir order decides, because the first match is kept.
        if (!validUtf8(bytes) && QFile::decodeName(bytes) == name) {
            found = bytes;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The path as bytes on disk: each part that holds U+FFFD is looked up in its folder.
QByteArray rawPath(const QString &fileName, bool *lost)
{
    *lost = false;
    const QStringList parts = fileName.split(u'/');
    QByteArray raw;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        QByteArray bytes = QFile::encodeName(part);
        const QByteArray asIs = i == 0 ? bytes : raw + '/' + bytes;
        // A part is looked up only when it holds U+FFFD and the path so far plus this part, as
        // encoded, does not exist. A name that truly contains U+FFFD therefore stays as it is.
        if (part.contains(QChar::ReplacementCharacter) && ::access(asIs.constData(), F_OK) != 0) {
            // The folder searched is the bytes built so far. For the first part it is the current
            // folder. When raw is still empty, as at the second part of an absolute path, it is
            // the root.
            const QByteArray found = rawEntry(i == 0 ? QByteArray() : (raw.isEmpty() ? "/"_ba : raw), part);
            if (!found.isEmpty()) {
                bytes = found;
                *lost = true;
            }
        }
        // An unmatched part keeps its encoded form, so lost stays false unless some part was
        // actually found on disk.
        raw += i == 0 ? bytes : '/' + bytes;
    }
    return raw;
}

} // namespace

QString EscapedFileNameBytes(const QByteArray &raw)
{
    if (validUtf8(raw))
        return QString::fromUtf8(raw);
    QString out;
    for (qsizetype i = 0; i < raw.size();) {
        // The longest valid UTF-8 sequence at i (1 to 4 bytes), else one escaped byte.
        qsizetype len = 0;
        // The loop stops at the first length whose bytes decode cleanly, so each step takes one
        // whole character; e.g. C3 A9 fails at length 1 and passes at 2.
        for (qsizetype n = 1; n <= 4 && i + n <= raw.size(); ++n) {
            if (validUtf8(raw.mid(i, n))) {
                len = n;
                break;
            }
        }
        const uchar c = uchar(raw.at(i));
        if (len == 0) {
            // A byte that starts no valid sequence, such as 0xFF, becomes \xFF with two upper-case
            // digits; a byte below 0x10 gets a leading zero.
            out += u"\\x"_s + QString::number(c, 16).rightJustified(2, u'0').toUpper();
            ++i;
        } else if (len == 1 && c == '\\') {
            out += u"\\\\"_s;
            ++i;
        } else {
            out += QString::fromUtf8(raw.mid(i, len));
            i += len;
        }
    }
    return out;
}

QString ShownFileName(const QString &fileName)
{
    // Without U+FFFD nothing was lost in decoding, so no folder is read.
    if (!fileName.contains(QChar::ReplacementCharacter))
        return fileName;
    bool lost = false;
    const QByteArray raw = rawPath(fileName, &lost);
    // When no part was found on disk, the name is shown as Qt decoded it.
    return lost ? EscapedFileNameBytes(raw) : fileName;
}

namespace {
// The kind checks, and with `full` a missing or unreadable file as well.
QString problemOf(const QString &fileName, bool full)
{
    if (fileName.contains(QChar::ReplacementCharacter)) {
        bool lost = false;
        // Only the flag matters here; the rebuilt bytes are discarded.
        rawPath(fileName, &lost);
        if (lost)
            return u"The name is not valid UTF-8 and cannot be handed to the encoder"_s;
    }
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {
    };
    // An empty encoded name is reported as ENOENT. stat follows symbolic links, so a link to a
    // regular file passes.
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return full ? systemError(name.isEmpty() ? ENOENT : errno) : QString();
    // Kinds are checked before any open, so a FIFO or device is never opened here.
    if (S_ISDIR(st.st_mode))
        return systemError(EISDIR);
    if (S_ISFIFO(st.st_mode))
        return u"Is a FIFO (named pipe), not a regular file"_s;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return u"Is a device, not a regular file"_s;
    // Sockets and any other kind not caught above end up here.
    if (!S_ISREG(st.st_mode))
        return u"Is not a regular file"_s;
    if (!full)
        return {};
    // The open only tests that this user can read the file; the descriptor is closed at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return systemError(errno);
    ::close(fd);
    return {};
}
} // namespace

QString InputFileProblem(const QString &fileName)
{
    return problemOf(fileName, true);
}

QString InputKindProblem(const QString &fileName)
{
    return problemOf(fileName, false);
}
