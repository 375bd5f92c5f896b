#include "support/ssh_server.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {

// Binding port 0 lets the system pick an unused port, which is freed again when `s` is destroyed;
// sshd may then find it taken, which start() answers with a new attempt. 0 when listening fails.
int FreePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

// Permissions are set after close; false when opening, a short write or the permission change
// fails.
bool WriteFile(const QString &path, const QByteArray &data, QFile::Permissions perms)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return false;
    f.close();
    return f.setPermissions(perms);
}

bool MakeKey(const QString &path, QString *reason)
{
    QProcess p;
    // "-N" with an empty text gives the key no passphrase, so ssh never prompts; ssh-keygen writes
    // both `path` and `path`.pub.
    p.start(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, QString(), u"-f"_s, path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *reason = u"ssh-keygen failed: "_s + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // trimmed() drops the final newline of a key file; empty when it cannot be read.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Single quotes for sshd's ForceCommand, which the user's shell runs.
QString Sq(const QString &s)
{
    QString q = s;
    // For example it's becomes 'it'\''s': close the quote, an escaped quote, open again.
    q.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + q + u'\'';
}

} // namespace

SshServer::SshServer() = default;

// Terminate first, and kill only when sshd has not stopped within 10 seconds.
SshServer::~SshServer()
{
    if (m_sshd && m_sshd->state() != QProcess::NotRunning) {
        m_sshd->terminate();
        if (!m_sshd->waitForFinished(10000)) {
            m_sshd->kill();
            m_sshd->waitForFinished(5000);
        }
    }
}

bool SshServer::start(QString *reason)
{
    const QString sshd =
        QFileInfo::exists(u"/usr/sbin/sshd"_s) ? u"/usr/sbin/sshd"_s : QStandardPaths::findExecutable(u"sshd"_s);
    if (sshd.isEmpty() || QStandardPaths::findExecutable(u"ssh"_s).isEmpty()) {
        *reason = u"sshd or ssh is not installed (Debian: openssh-server)"_s;
        return false;
    }
    // sshd runs ForceCommand through the user's shell, so an account whose shell is nologin or
    // false could not run any command.
    const struct passwd *pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_shell || QByteArray(pw->pw_shell).endsWith("nologin") ||
        QByteArray(pw->pw_shell).endsWith("false")) {
        *reason = u"the user has no login shell for sshd"_s;
        return false;
    }
    m_user = QString::fromLocal8Bit(pw->pw_name);
    // sshd run as root insists on its privilege separation folder.
    if (::getuid() == 0 && !QFileInfo::exists(u"/run/sshd"_s))
        ::mkdir("/run/sshd", 0755);

    // Everything lives in m_dir, which goes away with this object.
    const QString d = m_dir.path();
    if (!m_dir.isValid() || !QDir().mkpath(d + u"/etc"_s)) {
        *reason = u"no temporary folder"_s;
        return false;
    }
    // user_key is the one accepted; other_key is made but never listed, so loginWithUnknownKey()
    // is refused.
    if (!MakeKey(d + u"/etc/host_key"_s, reason) || !MakeKey(d + u"/etc/user_key"_s, reason) ||
        !MakeKey(d + u"/etc/other_key"_s, reason))
        return false;
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
    WriteFile(d + u"/etc/authorized_keys"_s, ReadFile(d + u"/etc/user_key.pub"_s) + '\n', rw);

    // Each attempt takes new ports and rewrites the configuration and known_hosts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // StrictModes no lets sshd accept the temporary folder and key files whatever their
        // owners' permissions.
        QByteArray config = "HostKey " + (d + u"/etc/host_key"_s).toUtf8() + "\n" + "AuthorizedKeysFile " +
                            (d + u"/etc/authorized_keys"_s).toUtf8() + "\n" +
                            "PidFile none\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                            "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                            "PermitRootLogin prohibit-password\nAllowTcpForwarding no\nX11Forwarding no\n"
                            "PrintMotd no\nUseDNS no\nMaxStartups 100\nMaxSessions 100\n";
        QByteArray known;
        // Keeps the type and the key and drops the comment, for example "ssh-ed25519 AAAA...
        // user@host" becomes "ssh-ed25519 AAAA...".
        const QByteArray hostKey = ReadFile(d + u"/etc/host_key.pub"_s).split(' ').mid(0, 2).join(' ');
        for (int m = 0; m < MachineCount; ++m) {
            m_ports[m] = FreePort();
            config += "ListenAddress 127.0.0.1:" + QByteArray::number(m_ports[m]) + "\n";
            known += "[127.0.0.1]:" + QByteArray::number(m_ports[m]) + " " + hostKey + "\n";
        }
        // Taken and freed at once, so nothing listens there while sshd runs.
        m_closedPort = FreePort();
        // Each port is a machine of its own: it starts in its own home, and one of them lacks ffmpeg.
        for (int m = 0; m < MachineCount; ++m) {
            const QString h = home(Machine(m));
            QDir().mkpath(h + u"/bin"_s);
            QString path = u"/usr/local/bin:/usr/bin:/bin"_s;
            // This machine's PATH holds only its own bin, with links to a few host tools (those
            // not found are skipped), so ffmpeg cannot be found.
            if (m == NoFFmpeg) {
                path = h + u"/bin"_s;
                for (const char *tool : {"sh", "perl", "rsync", "cat", "rm", "mkdir"}) {
                    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
                    if (!exe.isEmpty())
                        QFile::link(exe, h + u"/bin/"_s + QString::fromLatin1(tool));
                }
            }
            // Every login on this port changes to the machine's home, sets HOME and PATH, then
            // runs the requested command through the user's shell; the quoting keeps paths with
            // blanks or quotes intact.
            config += "Match LocalPort " + QByteArray::number(m_ports[m]) + "\n  ForceCommand cd " + Sq(h).toUtf8() +
                      " && HOME=" + Sq(h).toUtf8() + " PATH=" + Sq(path).toUtf8() +
                      " exec \"$SHELL\" -c \"$SSH_ORIGINAL_COMMAND\"\n";
        }
        WriteFile(d + u"/etc/sshd_config"_s, config, rw);
        WriteFile(d + u"/etc/known_hosts"_s, known, rw);

        m_sshd = std::make_unique<QProcess>();
        m_sshd->setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground and -e sends its log to stderr, which the merged
        // channels make readable here.
        m_sshd->start(sshd, {u"-D"_s, u"-e"_s, u"-f"_s, d + u"/etc/sshd_config"_s});
        QByteArray log;
        int listening = 0;
        const QDeadlineTimer deadline(30000);
        // Waits for one "Server listening on" line per ListenAddress, and stops early when sshd
        // exits or after 30 seconds.
        while (listening < MachineCount && m_sshd->state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_sshd->waitForReadyRead(500);
            log += m_sshd->readAll();
            listening = int(log.count("Server listening on"));
        }
        if (listening == MachineCount)
            return true;
        m_sshd->kill();
        m_sshd->waitForFinished(5000);
        *reason = u"sshd did not start: "_s + QString::fromUtf8(log).trimmed();
        // Only a port clash is worth another attempt; any other failure returns with the log as
        // reason.
        if (!log.contains("Address already in use"))
            return false;
    }
    return false;
}

QString SshServer::sshCommand(int port, const QString &key) const
{
    const QString d = m_dir.path();
    // "-F /dev/null" ignores the user's ssh configuration, IdentitiesOnly offers only the given
    // key, and strict checking against the known_hosts written by start() means no host prompt.
    return u"ssh -F /dev/null -p %1 -i %2 -o IdentitiesOnly=yes -o UserKnownHostsFile=%3 "
           "-o GlobalKnownHostsFile=/dev/null -o StrictHostKeyChecking=yes -o LogLevel=ERROR %4@127.0.0.1"_s.arg(port)
               .arg(d + u"/etc/"_s + key, d + u"/etc/known_hosts"_s, m_user);
}

QString SshServer::login(Machine m) const
{
    return sshCommand(m_ports[m], u"user_key"_s);
}

QString SshServer::loginWithUnknownKey() const
{
    return sshCommand(m_ports[First], u"other_key"_s);
}

QString SshServer::loginToClosedPort() const
{
    return sshCommand(m_closedPort, u"user_key"_s);
}

QString SshServer::home(Machine m) const
{
    // Machine First lives in "home1", Second in "home2".
    return m_dir.path() + u"/home"_s + QString::number(int(m) + 1);
}

QStringList SshServer::jobFolders(Machine m) const
{
    // Hidden folders count too; the filter keeps names containing "halvex".
    return QDir(home(m)).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).filter(u"halvex"_s);
}

} // namespace testsupport
