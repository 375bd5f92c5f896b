/*
 * Looks at processes through Linux /proc. readStat parses /proc/PID/stat, which childProcessOf and
 * processEnded use, and processesWith scans each command line. NonUtf8File creates a file whose
 * name is not valid UTF-8 with POSIX calls on the raw bytes, and unlinks it when destroyed.
 */
#include "support/test_system.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {
// The name and the fields after it of /proc/PID/stat.
bool readStat(qint64 pid, QByteArray *name, QList<QByteArray> *fields)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The name may hold blanks and parentheses: it ends at the last ')'.
    const qsizetype open = text.indexOf('(');
    // Searching from the end keeps a name such as "a) b" whole.
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    *name = text.mid(open + 1, close - open - 1);
    *fields = text.mid(close + 2).split(' ');
    return true;
}
} // namespace

qint64 childProcessOf(qint64 parent, const QByteArray &name)
{
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QByteArray comm;
        QList<QByteArray> fields;
        // Zombies are skipped; the first match in /proc's order wins.
        if (readStat(entry.toLongLong(), &comm, &fields) && comm == name && fields.value(0) != "Z" &&
            fields.value(1).toLongLong() == parent)
            return entry.toLongLong();
    }
    return 0;
}

QStringList processesWith(const QByteArray &token)
{
    QStringList found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile f(u"/proc/"_s + entry + u"/cmdline"_s);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray cmd = f.readAll();
        // cmdline separates arguments with NUL bytes, turned into blanks for display.
        if (cmd.contains(token) && !cmd.startsWith("sshd"))
            found << QString::fromUtf8(cmd.replace('\0', ' '));
    }
    return found;
}

bool processEnded(qint64 pid)
{
    QByteArray comm;
    QList<QByteArray> fields;
    // A pid whose stat cannot be read counts as ended.
    return !readStat(pid, &comm, &fields) || fields.value(0) == "Z";
}

NonUtf8File::NonUtf8File(const QString &folder, const QString &source)
    : m_folder(folder)
    , m_raw(QFile::encodeName(folder) + "/b\xE4"
                                        "d.mp4")
{
    QByteArray bytes;
    if (!source.isEmpty()) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return;
        bytes = in.readAll();
    }
    // O_EXCL makes this fail if the name already exists, leaving the object invalid.
    const int fd = ::open(m_raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Valid only when every byte was written; an empty source gives a valid empty file.
    m_valid = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
}

// Unlinks by the raw name, which a QString path could not reach.
NonUtf8File::~NonUtf8File()
{
    ::unlink(m_raw.constData());
}

QString NonUtf8File::asQt() const
{
    return QFile::decodeName(m_raw);
}

QString NonUtf8File::shown() const
{
    // The escaped byte is shown as the text "\xE4", matching messages.
    return m_folder + u"/b\\xE4d.mp4"_s;
}

} // namespace testsupport
