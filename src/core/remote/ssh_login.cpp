#include "core/remote/ssh_login.h"

#include "core/conversion/command_line.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
        return fail(error, u"host groups (\"@group/\") are not supported: \"%1\""_s.arg(t));
    if (HasShellSyntax(t))
        return fail(error, u"characters that a shell would run are not allowed in a login: \"%1\""_s.arg(t));

    static const QRegularExpression slotsRe(uR"(^(\d*)/(.*)$)"_s);
    QString rest = t;
    const QRegularExpressionMatch m = slotsRe.match(t);
    // "/usr/bin/ssh host" is a program path, "//usr/bin/ssh host" and "4//usr/bin/ssh host" carry slots.
    if (m.hasMatch() && !(m.captured(1).isEmpty() && !m.captured(2).startsWith(u'/'))) {
        if (!m.captured(1).isEmpty()) {
            bool ok = false;
            login.Slots = m.captured(1).toInt(&ok);
            if (!ok || login.Slots < 1 || login.Slots > 64)
                return fail(error, u"the number of files at once must be from 1 to 64: \"%1\""_s.arg(t));
        }
        rest = m.captured(2).trimmed();
    }
    if (rest.isEmpty())
        return fail(error, u"no machine in \"%1\""_s.arg(t));
    if (rest == ":"_L1) {
        login.Login = rest;
        return true;
    }
    const QStringList words = SplitParams(rest);
    if (words.size() > 1) {
        const QString host = HostWord(words);
        if (host.startsWith(u'-'))
            return fail(error, u"the last word of an SSH command must be the machine: \"%1\""_s.arg(t));
        if (host.section(u'@', 0, -2).contains(u':'))
            return fail(error, u"a password in a login is not supported (use a key): \"%1\""_s.arg(t));
        login.Login = rest;
        return true;
    }
    if (rest.startsWith(u'-'))
        return fail(error, u"a login must not start with \"-\": \"%1\""_s.arg(t));
    // "user:password@host" would keep a password in the settings file and show it in the job log.
    if (rest.section(u'@', 0, -2).contains(u':'))
        return fail(error, u"a password in a login is not supported (use a key): \"%1\""_s.arg(t));
    if (rest.contains(u'"') || rest.contains(u'/'))
        return fail(error, u"not a login: \"%1\""_s.arg(t));
    login.Login = rest;
    return true;
}

bool ParseSshLoginList(const QString &text, QList<TSshLogin> &logins, QStringList *errors)
{
    bool ok = true;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        TSshLogin login;
        QString error;
        if (ParseSshLogin(line, login, &error)) {
            logins << login;
        } else {
            ok = false;
            if (errors)
                *errors << u"line %1: %2"_s.arg(i + 1).arg(error);
        }
    }
    return ok;
}

bool ReadSshLoginFile(const QString &fileName, QList<TSshLogin> &logins, QStringList *errors)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (errors)
            *errors << u"cannot read \"%1\": %2"_s.arg(fileName, f.errorString());
        return false;
    }
    return ParseSshLoginList(QString::fromUtf8(f.readAll()), logins, errors);
}

QStringList SshLoginTexts(const QList<TSshLogin> &logins)
{
    QStringList texts;
    for (const TSshLogin &l : logins)
        texts << l.Text();
    return texts;
}
