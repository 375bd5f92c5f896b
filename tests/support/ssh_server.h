// An SSH server on 127.0.0.1 for tests: "machines" that are logins to it, each starting in a temporary
// home of its own, reached with a key made by the test.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class SshServer
{
public:
    // The machines that start() offers, each on a port of its own.
    enum Machine {
        First = 0,
        Second = 1,
        NoFFmpeg = 2, // ffmpeg is not on its PATH
        MachineCount = 3
    };

    SshServer();
    ~SshServer();

    // Makes the keys, the configuration and the homes and starts sshd. False with the reason when sshd
    // cannot run here (not installed, no user shell, ...); tests then skip.
    bool start(QString *reason);

    // A whole SSH command for the machine, as a login of GNU parallel ("ssh -p PORT -i KEY ... user@127.0.0.1").
    QString login(Machine m) const;
    // The same with a key that the server does not know: the server answers, but only a password would do.
    QString loginWithUnknownKey() const;
    // A port on which nothing listens.
    QString loginToClosedPort() const;
    QString home(Machine m) const;
    // The job folders that runs left in the machine's home.
    QStringList jobFolders(Machine m) const;
    QString root() const { return m_dir.path(); }

private:
    QString sshCommand(int port, const QString &key) const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_sshd;
    int m_ports[MachineCount] = {};
    int m_closedPort = 0;
    QString m_user;
};

} // namespace testsupport
