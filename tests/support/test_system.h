// What tests need of the system beyond media: looking at processes, names that a QString cannot hold.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// A running child of `parent` whose program is `name`; 0 when there is none.
qint64 childProcessOf(qint64 parent, const QByteArray &name);

// The command lines of this machine's processes that hold `token` (an SSH server's own excepted: the
// "other machines" of the tests run here too).
QStringList processesWith(const QByteArray &token);

// Gone, or dead and waiting for whoever adopted it to collect it.
bool processEnded(qint64 pid);

// A file in `folder` whose name is not UTF-8 ("b", the byte 0xE4, "d.mp4"): a copy of `source`, or
// empty. QTemporaryDir cannot remove such a name, so the file goes with this object.
class NonUtf8File
{
public:
    NonUtf8File(const QString &folder, const QString &source = {});
    ~NonUtf8File();
    NonUtf8File(const NonUtf8File &) = delete;
    NonUtf8File &operator=(const NonUtf8File &) = delete;

    bool isValid() const { return m_valid; }
    QString asQt() const;  // as Qt decodes it: the bad byte is U+FFFD
    QString shown() const; // as messages show it: the bad byte is \xE4

private:
    QString m_folder;
    QByteArray m_raw;
    bool m_valid = false;
};

} // namespace testsupport
