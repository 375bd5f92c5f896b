/*
 * Checks how outputs are written under temporary names and then put in place, how names are cut to
 * the file system's byte limit, how input paths are judged before a conversion, and how whole
 * files are written. CreateTempOutput creates temporary outputs beside the final name and can give
 * them a lock that marks a living writer. RemoveStaleTempOutputs sweeps such files, and
 * PlaceOutput moves them to their final name. Each test works in its own temporary folder and
 * checks the folder's content as well as the return values.
 */
#include "core/support/file_ops.h"
#include "core/support/input_file.h"
#include "core/support/output_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the UTF-8 bytes of the last path component only, since the limit applies per name.
int nameBytes(const QString &path)
{
    return int(QFile::encodeName(path.mid(path.lastIndexOf(u'/') + 1)).size());
}

// A stem of `bytes` UTF-8 bytes made of two-byte letters (and one "a" for an odd count).
QString stemOfBytes(int bytes)
{
    // Letters U+017C take two bytes each, so 237 gives 118 of them plus "a".
    return QString(bytes / 2, QChar(0x17C)) + (bytes % 2 ? u"a"_s : QString());
}

} // namespace

class TestOutputFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What a killed run left is removed; what a living batch writes, a young file and anything else stay.
    void staleTempOutputsAreRemoved()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString final = dir.filePath(u"clip.avi"_s);
        std::unique_ptr<TOutputLock> lock;
        // Only this temporary output keeps a lock, standing for a writer that is still running.
        const QString held = CreateTempOutput(final, nullptr, &lock);
        QVERIFY(lock && lock->isHeld());
        const QString left = CreateTempOutput(final); // no lock: its writer is gone
        const QString young = CreateTempOutput(final);
        const QString other = dir.filePath(u"clip.avi"_s);
        QVERIFY(writeFile(other, "a finished output"));
        // The held, left and final files are aged by a minute, while young keeps its fresh time;
        // each file is opened so that its time can be set.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
        for (const QString &f : {held, left, other}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // Only left is stale: held is locked, young is too new, and the finished output is old but
        // does not have a temporary name.
        QCOMPARE(RemoveStaleTempOutputs(dir.path()), QStringList{left});
        QVERIFY(QFile::exists(held) && QFile::exists(young) && QFile::exists(other));
        QVERIFY(!QFile::exists(left));
        // Once the writer lets go (it ended, however it ended), the file is a leftover too.
        lock.reset();
        // young is still too new and stays.
        QCOMPARE(RemoveStaleTempOutputs(dir.path()), QStringList{held});
    }

    void fitToUtf8Bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << u"abc"_s << 3 << u"abc"_s;
        QTest::newRow("ascii cut") << u"abcdef"_s << 4 << u"abcd"_s;
        // Three two-byte letters make 6 bytes; with 5 allowed, the third is dropped whole, leaving
        // 4.
        QTest::newRow("never half a letter") << u"\u017C\u017C\u017C"_s << 5 << u"\u017C\u017C"_s;
        // The emoji takes 4 UTF-8 bytes, so together with "a" it needs 5, and only "a" fits.
        QTest::newRow("never half a surrogate pair") << u"a\U0001F600"_s << 4 << u"a"_s;
        QTest::newRow("nothing fits") << u"\u017C"_s << 1 << QString();
    }

    void fitToUtf8Bytes()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, expected);
        QCOMPARE(FitToUtf8Bytes(text, maxBytes), expected);
    }

    // Every name from 240 to 255 bytes gets a unique name and a temporary name that the file system
    // takes, with the extension kept.
    void longNamesFit()
    {
        QTemporaryDir dir;
        for (int bytes = 240; bytes <= MaxFileNameBytes; ++bytes) {
            // Four bytes of the name are ".avi", so the stem gets the rest.
            const QString name = dir.filePath(stemOfBytes(bytes - 4) + u".avi"_s);
            QCOMPARE(nameBytes(name), bytes);
            QVERIFY2(writeFile(name, "x"), qPrintable(QString::number(bytes)));

            // The numbered name must keep its "_001.avi" ending and still fit, so the stem is
            // shortened where needed. Writing the numbered file must leave the original untouched.
            const QString unique = GetUniqueFileName(name, u"_"_s, 3);
            QVERIFY(unique.endsWith(u"_001.avi"_s));
            QVERIFY(nameBytes(unique) <= MaxFileNameBytes);
            QVERIFY(writeFile(unique, "y"));
            QCOMPARE(readFile(name), "x"_ba);

            QString error;
            // The temporary name stays short however long the final one is, and it keeps the
            // extension. IsTempOutputName recognises it but not the final name.
            const QString temp = CreateTempOutput(name, &error);
            QVERIFY2(!temp.isEmpty(), qPrintable(error));
            QVERIFY(temp.endsWith(u".avi"_s));
            QVERIFY(nameBytes(temp) <= 80);
            QVERIFY(IsTempOutputName(temp));
            QVERIFY(QFile::exists(temp));
            QVERIFY(!IsTempOutputName(name));
            // Each length removes its three files before the next length runs.
            for (const QString &f : {name, unique, temp})
                QFile::remove(f);
        }
        // A longer extension than the input's pushes a name at the limit over it: the stem gives way.
        const QString over = dir.filePath(stemOfBytes(MaxFileNameBytes - 3) + u".avi"_s);
        const QString fitted = FitFileNameToLimit(over);
        QCOMPARE(nameBytes(fitted), MaxFileNameBytes - 1); // a two-byte letter is not cut in half
        QVERIFY(fitted.endsWith(u".avi"_s));
        QVERIFY(writeFile(fitted, "x"));
    }

    void tempNamesAreNew()
    {
        QTemporaryDir dir;
        const QString final = dir.filePath(u"clip.mpg"_s);
        const QString a = CreateTempOutput(final);
        const QString b = CreateTempOutput(final);
        QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
        QCOMPARE(QFileInfo(a).path(), dir.path());
        // Temporary names start with the final name's stem followed by ".halvex-part-", and they
        // are created empty.
        QVERIFY(QFileInfo(a).fileName().startsWith(u"clip.halvex-part-"_s));
        QCOMPARE(QFileInfo(a).size(), 0);

        QString error;
        // Under a missing folder, no file is created, an empty name comes back, and error holds a
        // reason.
        QVERIFY(CreateTempOutput(dir.filePath(u"missing/clip.mpg"_s), &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void placeOutput_data()
    {
        QTest::addColumn<bool>("existing"); // a file took the final name while the output was written
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("placedAs");
        QTest::addColumn<bool>("renamed");
        // When the name is taken and replacing is off, the output moves to the first numbered name
        // and Renamed is set; when replacing is on, it takes over the final name.
        QTest::newRow("free name") << false << false << u"out.avi"_s << false;
        QTest::newRow("taken name is kept") << true << false << u"out_001.avi"_s << true;
        QTest::newRow("free name, replacing") << false << true << u"out.avi"_s << false;
        QTest::newRow("taken name is replaced") << true << true << u"out.avi"_s << false;
    }

    void placeOutput()
    {
        QFETCH(bool, existing);
        QFETCH(bool, replace);
        QFETCH(QString, placedAs);
        QFETCH(bool, renamed);
        QTemporaryDir dir;
        const QString final = dir.filePath(u"out.avi"_s);
        const QString temp = CreateTempOutput(final);
        QVERIFY(writeFile(temp, "new"));
        if (existing)
            QVERIFY(writeFile(final, "other"));
        const TPlaceResult r = PlaceOutput(temp, final, replace);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.FinalName, dir.filePath(placedAs));
        QCOMPARE(r.Renamed, renamed);
        QCOMPARE(readFile(r.FinalName), "new"_ba);
        // In every row, the temporary file is gone once it has been placed.
        QVERIFY(!QFile::exists(temp));
        if (existing && !replace)
            QCOMPARE(readFile(final), "other"_ba);
    }

    void placeOutputFails()
    {
        QTemporaryDir dir;
        const TPlaceResult r = PlaceOutput(dir.filePath(u"gone.avi"_s), dir.filePath(u"out.avi"_s), false);
        QVERIFY(!r.Ok);
        // The error is the system's text for the failed move.
        QCOMPARE(r.Error, u"No such file or directory"_s);
    }

    void inputFileProblem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // empty: the file is an input
        // Each kind sets up a different thing at the path: a file, nothing, a folder, a FIFO, a
        // device, a socket, a file without permissions, or a link to a FIFO.
        QTest::newRow("regular") << u"regular"_s << QString();
        QTest::newRow("missing") << u"missing"_s << u"No such file or directory"_s;
        QTest::newRow("directory") << u"directory"_s << u"Is a directory"_s;
        QTest::newRow("fifo") << u"fifo"_s << u"Is a FIFO (named pipe), not a regular file"_s;
        QTest::newRow("device") << u"device"_s << u"Is a device, not a regular file"_s;
        QTest::newRow("socket") << u"socket"_s << u"Is not a regular file"_s;
        QTest::newRow("unreadable") << u"unreadable"_s << u"Permission denied"_s;
        QTest::newRow("link to a fifo") << u"link"_s << u"Is a FIFO (named pipe), not a regular file"_s;
    }

    void inputFileProblem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QString path = dir.filePath(u"in.mp4"_s);
        const QByteArray raw = QFile::encodeName(path);
        if (kind == u"regular"_s || kind == u"unreadable"_s) {
            QVERIFY(writeFile(path, "x"));
            if (kind == u"unreadable"_s) {
                if (::geteuid() == 0)
                    QSKIP("root reads any file");
                // Clearing every permission bit makes the file unreadable for any user but root.
                QVERIFY(QFile::setPermissions(path, {}));
            }
        } else if (kind == u"directory"_s) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"fifo"_s || kind == u"link"_s) {
            QCOMPARE(::mkfifo(raw.constData(), 0600), 0);
            if (kind == u"link"_s) {
                path = dir.filePath(u"link.mp4"_s);
                // The link points at the FIFO created just above, so the check must follow it.
                QVERIFY(QFile::link(dir.filePath(u"in.mp4"_s), path));
            }
        } else if (kind == u"device"_s) {
            // The system's /dev/zero serves as the device.
            path = u"/dev/zero"_s;
        } else if (kind == u"socket"_s) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // sun_path must hold the path and its terminating zero, which the zero-initialised
            // addr supplies.
            QVERIFY(size_t(raw.size()) < sizeof addr.sun_path);
            std::memcpy(addr.sun_path, raw.constData(), size_t(raw.size()));
            // Binding creates the socket file at the path; closing the descriptor leaves that file
            // behind.
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
            ::close(fd);
        }
        QCOMPARE(InputFileProblem(path), problem);
        // A conversion leaves a missing or unreadable file to the tool, which says why it fails.
        const bool leftToTheTool = kind == u"missing"_s || kind == u"unreadable"_s;
        // Other problems show up in both checks.
        QCOMPARE(InputKindProblem(path), leftToTheTool ? QString() : problem);
    }

    // Qt turns the bad bytes into U+FFFD; the file cannot be reached by that name, and the message
    // shows the name as it is on disk.
    void nameThatIsNotUtf8()
    {
        QTemporaryDir dir;
        // The name is built as raw bytes that include bytes which are not valid UTF-8 and a
        // backslash. It is created with open, because QFile takes only a QString.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xE9 \\ \xFF.mp4";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QString asQt = QFile::decodeName(raw);
        QVERIFY(asQt.contains(QChar::ReplacementCharacter));
        // Both checks refuse such a name with the same message.
        QCOMPARE(InputFileProblem(asQt), u"The name is not valid UTF-8 and cannot be handed to the encoder"_s);
        QCOMPARE(InputKindProblem(asQt), InputFileProblem(asQt));
        // The shown name writes each bad byte as \x and two hex digits and doubles the backslash,
        // so the name on disk can be read off exactly.
        QCOMPARE(ShownFileName(asQt), dir.path() + u"/caf\\xE9 \\\\ \\xFF.mp4"_s);
        ::unlink(raw.constData()); // QTemporaryDir cannot remove a name that a QString cannot hold

        // A name whose U+FFFD is really there is a name like any other.
        const QString real = dir.filePath(u"real \uFFFD.mp4"_s);
        // A real U+FFFD in a name is valid UTF-8, so the file can be reached and is shown as it
        // is.
        QVERIFY(writeFile(real, "x"));
        QCOMPARE(InputFileProblem(real), QString());
        QCOMPARE(ShownFileName(real), real);
    }

    // A write that fails names the system's reason, and an old file stays as it was.
    void writeFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"run.sh"_s);
        // An empty return means success.
        QCOMPARE(WriteFileWhole(path, "old"), QString());
        QCOMPARE(readFile(path), "old"_ba);

        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending
        // the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // With files capped at 1024 bytes, the 4096-byte write fails partway.
        small.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString reason = WriteFileWhole(path, QByteArray(4096, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &old);
        // The old limit and signal handler are restored before any check, so a failing check
        // cannot leave the process restricted.
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(reason, u"File too large"_s);
        QCOMPARE(readFile(path), "old"_ba);
        // The failed write leaves no partial or temporary file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"run.sh"_s});
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_output_file.moc"
