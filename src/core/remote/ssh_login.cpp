#include "core/remote/ssh_login.h"

#include "core/conversion/command_line.h"
#include "core/support/text_cut.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// parallel runs a login through a shell, so these would be code rather than part of a login.
bool HasShellSyntax(const QString &s)
{
    static const QRegularExpression re(uR"([;|&$`<>(){}\\'*?!\r\n\t])"_s);
    return re.match(s).hasMatch();
}

QString HostWord(const QStringList &words)
{
    return words.isEmpty() ? QString() : words.last();
}

bool IsSshProgram(const QString &program)
{
    return QFileInfo(program).fileName() == "ssh"_L1;
}

} // namespace

bool TSshLogin::IsCommand() const
{
    return Login.contains(u' ');
}

QString TSshLogin::Text() const
{
    if (Slots <= 0)
        return Login.startsWith(u'/') ? u'/' + Login : Login;
    return QString::number(Slots) + u'/' + Login;
}

QString TSshLogin::ParallelArg() const
{
    QString login = Login;
    // parallel hands the login to a shell as it is, so the option goes in as text after the program.
    if (IsCommand() && IsSshProgram(SplitParams(Login).first()))
        login.insert(login.indexOf(u' '), u" -o BatchMode=yes"_s);
    login.replace(u","_s, u",,"_s);
    return QString::number(EffectiveSlots()) + u'/' + login;
}

QStringList TSshLogin::SshArgv(const QString &remoteCommand) const
{
    if (IsLocal())
        return {};
    QStringList argv;
    if (IsCommand()) {
        argv = SplitParams(Login);
        if (IsSshProgram(argv.first()))
            argv.insert(1, u"-oBatchMode=yes"_s);
    } else {
        argv = {u"ssh"_s, u"-oBatchMode=yes"_s, u"--"_s, Login};
    }
    argv << remoteCommand;
    return argv;
}

QString TSshLogin::DisplayName() const
{
    if (IsLocal())
        return u":"_s;
    return IsCommand() ? HostWord(SplitParams(Login)) : Login;
}

bool ParseSshLogin(const QString &text, TSshLogin &login, QString *error)
{
    login = {};
    const QString t = text.trimmed();
    login.Source = t;
    if (t.isEmpty())
        return fail(error, u"an empty login"_s);
    if (t.startsWith(u'@'))
        return fail(error, u"host groups (\"@group/\") are not supported: \"%1\""_s.arg(CutForMessage(t)));
    if (HasShellSyntax(t))
        return fail(error,
                    u"characters that a shell would run are not allowed in a login: \"%1\""_s.arg(CutForMessage(t)));

    static const QRegularExpression slotsRe(uR"(^(\d*)/(.*)$)"_s);
    QString rest = t;
    const QRegularExpressionMatch m = slotsRe.match(t);
    // "/usr/bin/ssh host" is a program path, "//usr/bin/ssh host" and "4//usr/bin/ssh host" carry slots.
    if (m.hasMatch() && !(m.captured(1).isEmpty() && !m.captured(2).startsWith(u'/'))) {
        if (!m.captured(1).isEmpty()) {
            bool ok = false;
            login.Slots = m.captured(1).toInt(&ok);
            if (!ok || login.Slots < 1 || login.Slots > 64)
                return fail(error, u"the number of files at once must be from 1 to 64: \"%1\""_s.arg(CutForMessage(t)));
        }
        rest = m.captured(2).trimmed();
    }
    if (rest.isEmpty())
        return fail(error, u"no machine in \"%1\""_s.arg(CutForMessage(t)));
    if (rest == ":"_L1) {
        login.Login = rest;
        return true;
    }
    const QStringList words = SplitParams(rest);
    if (words.size() > 1) {
        const QString host = HostWord(words);
        if (host.startsWith(u'-'))
            return fail(error, u"the last word of an SSH command must be the machine: \"%1\""_s.arg(CutForMessage(t)));
        if (host.section(u'@', 0, -2).contains(u':'))
            return fail(error, u"a password in a login is not supported (use a key): \"%1\""_s.arg(CutForMessage(t)));
        login.Login = rest;
        return true;
    }
    if (rest.startsWith(u'-'))
        return fail(error, u"a login must not start with \"-\": \"%1\""_s.arg(CutForMessage(t)));
    // "user:password@host" would keep a password in the settings file and show it in the job log.
    if (rest.section(u'@', 0, -2).contains(u':'))
        return fail(error, u"a password in a login is not supported (use a key): \"%1\""_s.arg(CutForMessage(t)));
    if (rest.contains(u'"') || rest.contains(u'/'))
        return fail(error, u"not a login: \"%1\""_s.arg(CutForMessage(t)));
    login.Login = rest;
    return true;
}

bool ParseSshLoginList(const QString &text, QList<TSshLogin> &logins, QStringList *errors)
{
    // Nothing of a list with a bad line is taken: the first bad line is named and the list refused.
    if (text.size() > MaxSshLoginFileBytes) {
        if (errors)
            *errors << u"the list is longer than %1 characters; a login list is a short text"_s.arg(
                MaxSshLoginFileBytes);
        return false;
    }
    QList<TSshLogin> parsed;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        TSshLogin login;
        QString error;
        if (line.contains(QChar(0)))
            error = u"a NUL character: not a text line"_s;
        else if (ParseSshLogin(line, login, &error))
            parsed << login;
        if (!error.isEmpty()) {
            if (errors)
                *errors << u"line %1: %2"_s.arg(i + 1).arg(error);
            return false;
        }
    }
    logins += parsed;
    return true;
}

namespace {

// What keeps the bytes of a login file from being a UTF-8 text, for its first bad line ("line 2: ...");
// empty when they are one.
QString LoginFileTextProblem(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return u"UTF-16 text; save the list as UTF-8"_s;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.contains('\0'))
            return u"line %1: a NUL byte (not a text file; UTF-16?)"_s.arg(i + 1);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString decoded = decoder.decode(line);
        if (decoder.hasError())
            return u"line %1: not UTF-8 text"_s.arg(i + 1);
    }
    return {};
}

} // namespace

bool ReadSshLoginFile(const QString &fileName, QList<TSshLogin> &logins, QStringList *errors)
{
    auto fail = [&](const QString &why) {
        if (errors)
            *errors << why;
        return false;
    };
    // Opened without waiting (a FIFO with no writer would block for ever) and judged by what is open, so
    // that nothing can be swapped in between the check and the read.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(u"cannot read it: "_s + QString::fromLocal8Bit(strerror(errno)));
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(u"not a regular file"_s);
    }
    if (st.st_size > MaxSshLoginFileBytes) {
        ::close(fd);
        return fail(u"larger than %1 bytes; a login list is a short text"_s.arg(MaxSshLoginFileBytes));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(u"cannot read it: "_s + f.errorString());
    }
    // The file may grow after the check: never more than the limit is read.
    QByteArray bytes = f.read(MaxSshLoginFileBytes + 1);
    if (bytes.size() > MaxSshLoginFileBytes)
        return fail(u"larger than %1 bytes; a login list is a short text"_s.arg(MaxSshLoginFileBytes));
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);
    if (const QString problem = LoginFileTextProblem(bytes); !problem.isEmpty())
        return fail(problem);
    return ParseSshLoginList(QString::fromUtf8(bytes), logins, errors);
}

QStringList SshLoginTexts(const QList<TSshLogin> &logins)
{
    QStringList texts;
    for (const TSshLogin &l : logins)
        texts << l.Text();
    return texts;
}
