#include "core/remote/machine_check.h"
#include "core/remote/ssh_login.h"
#include "core/support/text_cut.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestSshLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("slots");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("parallelArg");
        QTest::addColumn<QString>("display");

        QTest::newRow("host") << u"host"_s << true << 0 << u"host"_s << u"1/host"_s << u"host"_s;
        QTest::newRow("slots") << u"4/user@host"_s << true << 4 << u"user@host"_s << u"4/user@host"_s << u"user@host"_s;
        QTest::newRow("this machine") << u":"_s << true << 0 << u":"_s << u"1/:"_s << u":"_s;
        QTest::newRow("this machine, 2 at once") << u" 2/: "_s << true << 2 << u":"_s << u"2/:"_s << u":"_s;
        QTest::newRow("ssh command") << u"2/ssh -p 2222 -i KEY user@host"_s << true << 2
                                     << u"ssh -p 2222 -i KEY user@host"_s
                                     << u"2/ssh -o BatchMode=yes -p 2222 -i KEY user@host"_s << u"user@host"_s;
        QTest::newRow("program path") << u"/usr/bin/ssh -p 22 h"_s << true << 0 << u"/usr/bin/ssh -p 22 h"_s
                                      << u"1//usr/bin/ssh -o BatchMode=yes -p 22 h"_s << u"h"_s;
        QTest::newRow("slots and program path")
            << u"6//usr/local/bin/myssh -l me h"_s << true << 6 << u"/usr/local/bin/myssh -l me h"_s
            << u"6//usr/local/bin/myssh -l me h"_s << u"h"_s;
        QTest::newRow("comma doubled for parallel")
            << u"ssh -o Ciphers=a,b h"_s << true << 0 << u"ssh -o Ciphers=a,b h"_s
            << u"1/ssh -o BatchMode=yes -o Ciphers=a,,b h"_s << u"h"_s;
        QTest::newRow("empty") << u"  "_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("no machine") << u"3/"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("zero slots") << u"0/host"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("password") << u"user:secret@host"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("password in command")
            << u"ssh -p 2 user:secret@host"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("option as host") << u"-oProxyCommand=x"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("option as last word") << u"ssh host -v"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("shell code") << u"ssh host; rm -rf ~"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("substitution") << u"ssh $(id) host"_s << false << 0 << QString() << QString() << QString();
        QTest::newRow("host group") << u"@grp/host"_s << false << 0 << QString() << QString() << QString();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        TSshLogin login;
        QString error;
        QCOMPARE(ParseSshLogin(text, login, &error), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QFETCH(int, slots);
        QCOMPARE(login.Slots, slots);
        QTEST(login.Login, "login");
        QTEST(login.ParallelArg(), "parallelArg");
        QTEST(login.DisplayName(), "display");
        // What is stored reads back as the same login.
        TSshLogin again;
        QVERIFY(ParseSshLogin(login.Text(), again));
        QCOMPARE(again.Login, login.Login);
        QCOMPARE(again.Slots, login.Slots);
    }

    void sshArgvIsAVector()
    {
        TSshLogin plain;
        QVERIFY(ParseSshLogin(u"4/me@box"_s, plain));
        QCOMPARE(plain.SshArgv(u"true"_s),
                 (QStringList{u"ssh"_s, u"-oBatchMode=yes"_s, u"--"_s, u"me@box"_s, u"true"_s}));
        TSshLogin command;
        QVERIFY(ParseSshLogin(u"ssh -p 2222 -i \"/k/my key\" me@box"_s, command));
        QCOMPARE(command.SshArgv(u"true"_s), (QStringList{u"ssh"_s, u"-oBatchMode=yes"_s, u"-p"_s, u"2222"_s, u"-i"_s,
                                                          u"/k/my key"_s, u"me@box"_s, u"true"_s}));
        TSshLogin local;
        QVERIFY(ParseSshLogin(u":"_s, local));
        QVERIFY(local.SshArgv(u"true"_s).isEmpty());
    }

    void loginFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"machines"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# the render farm\n\n8/alpha\n  me@beta  \nssh -p 2222 gamma\nbad;host\n16/:\n");
        f.close();
        QList<TSshLogin> logins;
        QStringList errors;
        // A bad line refuses the whole list and is the one named.
        QVERIFY(!ReadSshLoginFile(path, logins, &errors));
        QCOMPARE(SshLoginTexts(logins), QStringList());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(u"line 6: "_s), qPrintable(errors.first()));

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xef\xbb\xbf# the render farm\n\n8/alpha\n  me@beta  \nssh -p 2222 gamma\n16/:\n");
        f.close();
        errors.clear();
        QVERIFY(ReadSshLoginFile(path, logins, &errors));
        QCOMPARE(SshLoginTexts(logins), (QStringList{u"8/alpha"_s, u"me@beta"_s, u"ssh -p 2222 gamma"_s, u"16/:"_s}));
        QCOMPARE(errors, QStringList());

        logins.clear();
        errors.clear();
        QVERIFY(!ReadSshLoginFile(dir.filePath(u"missing"_s), logins, &errors));
        QCOMPARE(errors.size(), 1);
    }

    // Lists that are no short UTF-8 text are refused at once with the reason, never read whole.
    void loginFileRefused_data()
    {
        QTest::addColumn<QString>("path"); // empty: the file that the row writes
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("/dev/zero") << u"/dev/zero"_s << QByteArray() << u"not a regular file"_s;
        QTest::newRow("/dev/urandom") << u"/dev/urandom"_s << QByteArray() << u"not a regular file"_s;
        QTest::newRow("a folder") << u"/"_s << QByteArray() << u"not a regular file"_s;
        QTest::newRow("too large") << QString() << QByteArray(MaxSshLoginFileBytes + 1, 'a')
                                   << u"larger than 1048576 bytes"_s;
        QTest::newRow("NUL bytes") << QString() << QByteArray("alpha\nbe\0ta\n", 12) << u"line 2: a NUL byte"_s;
        QTest::newRow("UTF-16 with its mark") << QString()
                                              << QByteArray("\xff\xfe"
                                                            "a\0l\0p\0h\0a\0",
                                                            12)
                                              << u"UTF-16 text"_s;
        QTest::newRow("UTF-16 without a mark")
            << QString() << QByteArray("a\0l\0p\0h\0a\0", 10) << u"line 1: a NUL byte"_s;
        QTest::newRow("Latin-1") << QString() << QByteArray("alpha\nb\xe9ta\n") << u"line 2: not UTF-8 text"_s;
    }
    void loginFileRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        if (path.isEmpty()) {
            path = dir.filePath(u"machines"_s);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QElapsedTimer clock;
        clock.start();
        QList<TSshLogin> logins;
        QStringList errors;
        QVERIFY(!ReadSshLoginFile(path, logins, &errors));
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(logins.isEmpty());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(reason), qPrintable(errors.first()));
    }

    void loginFileFifoDoesNotBlock()
    {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath(u"fifo"_s));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        QList<TSshLogin> logins;
        QStringList errors;
        QVERIFY(!ReadSshLoginFile(QFile::decodeName(fifo), logins, &errors));
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(errors, QStringList{u"not a regular file"_s});
    }

    // A long line is named cut, with an ellipsis; the list text of the options window likewise.
    void longValuesAreCut()
    {
        const QString longLine = u"a;"_s + QString(100000, u'x');
        QList<TSshLogin> logins;
        QStringList errors;
        QVERIFY(!ParseSshLoginList(u"alpha\n"_s + longLine, logins, &errors));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().size() < 300, qPrintable(errors.first().left(300)));
        QVERIFY(errors.first().startsWith(u"line 2: "_s));
        QVERIFY(errors.first().contains(QChar(0x2026)));
        QVERIFY(logins.isEmpty());
        QCOMPARE(CutForMessage(u"short"_s), u"short"_s);
        QCOMPARE(CutForMessage(u"abcdef"_s, 3), u"abc\u2026"_s);
        // Never half of a surrogate pair.
        QCOMPARE(CutForMessage(u"ab\U0001F600cd"_s, 3), u"ab\u2026"_s);

        errors.clear();
        QVERIFY(!ParseSshLoginList(u"al"_s + QChar(0) + u"pha"_s, logins, &errors));
        QVERIFY(!ParseSshLoginList(QString(MaxSshLoginFileBytes + 1, u'a'), logins, &errors));
    }

    void machinesAtOnce()
    {
        QCOMPARE(MachinesAtOnceLimit(1024), 120);
        QCOMPARE(MachinesAtOnceLimit(64), 1);
        QCOMPARE(MachinesAtOnceLimit(0), 1);
        QVERIFY(MachinesAtOnceLimit() >= 1);
    }

    void machineCheck_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("reasonStart");

        const QByteArray encoders = "Encoders:\n V..... = Video\n ------\n V....D mpeg4                MPEG-4 part 2\n"
                                    " A....D libmp3lame           libmp3lame MP3\n";
        QTest::newRow("fine") << u"h"_s << 0 << encoders << QByteArray() << true << QString();
        QTest::newRow("password wanted")
            << u"h"_s << 255 << QByteArray()
            << QByteArray("Warning: Permanently added 'h'\nme@h: Permission denied (publickey,password).\n") << false
            << u"cannot log in without a password: me@h: Permission denied"_s;
        QTest::newRow("unreachable") << u"h"_s << 255 << QByteArray()
                                     << QByteArray("ssh: connect to host h port 22: Connection refused\n") << false
                                     << u"not reachable: ssh: connect"_s;
        QTest::newRow("no ffmpeg") << u"h"_s << 127 << QByteArray("halvex-missing ffmpeg\n")
                                   << QByteArray("sh: 1: ffmpeg: not found\n") << false
                                   << u"not installed there: ffmpeg"_s;
        QTest::newRow("no rsync") << u"h"_s << 0 << QByteArray("halvex-missing rsync\n" + encoders) << QByteArray()
                                  << false << u"not installed there: rsync"_s;
        QTest::newRow("encoder lacking") << u"h"_s << 0 << QByteArray(encoders).replace("libmp3lame", "libshine")
                                         << QByteArray() << false << u"its ffmpeg lacks the encoder libmp3lame"_s;
        QTest::newRow("timeout") << u"h"_s << -1 << QByteArray() << QByteArray() << false << u"no answer"_s;
    }
    void machineCheck()
    {
        QFETCH(QString, login);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(QString, reasonStart);
        TSshLogin l;
        QVERIFY(ParseSshLogin(login, l));
        const TMachineStatus s = EvaluateMachineCheck(l, exitCode, out, err, {u"mpeg4"_s, u"libmp3lame"_s});
        QTEST(s.Usable, "usable");
        QVERIFY2(s.Reason.startsWith(reasonStart), qPrintable(s.Reason));
    }

    void requiredEncoders()
    {
        const QList<QStringList> args{
            {u"-y"_s, u"-i"_s, u"in"_s, u"-c:v"_s, u"libx264"_s, u"-acodec"_s, u"copy"_s, u"out"_s},
            {u"-vcodec"_s, u"libx264"_s, u"-c:a"_s, u"libmp3lame"_s, u"-c:v"_s}};
        QCOMPARE(RequiredEncoders(args), (QStringList{u"libx264"_s, u"libmp3lame"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSshLogin)
#include "tst_ssh_login.moc"
