#include "core/remote/machine_check.h"
#include "core/remote/ssh_login.h"

#include <QTemporaryDir>
#include <QTest>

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
        QVERIFY(!ReadSshLoginFile(path, logins, &errors));
        QCOMPARE(SshLoginTexts(logins), (QStringList{u"8/alpha"_s, u"me@beta"_s, u"ssh -p 2222 gamma"_s, u"16/:"_s}));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(u"line 6: "_s), qPrintable(errors.first()));

        logins.clear();
        errors.clear();
        QVERIFY(!ReadSshLoginFile(dir.filePath(u"missing"_s), logins, &errors));
        QCOMPARE(errors.size(), 1);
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
