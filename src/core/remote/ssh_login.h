// Machines that convert over SSH, written as GNU parallel writes its logins: "4/user@host", ":" for
// this machine, or a whole SSH command ("2/ssh -p 2222 -i KEY user@host").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

inline constexpr qint64 MaxSshLoginFileBytes = 1024 * 1024;

struct TSshLogin {
    int Slots = 0;  // files converted at once on the machine; 0: the default of one
    QString Login;  // ":", "user@host" or an SSH command whose last word is the host
    QString Source; // the text as the user wrote it

    bool IsLocal() const { return Login == QLatin1String(":"); }
    bool IsCommand() const; // a whole SSH command rather than a bare login
    int EffectiveSlots() const { return Slots > 0 ? Slots : 1; }
    // What the user sees and what the settings file keeps.
    QString Text() const;
    // The --sshlogin value for parallel: the slots always written (so that parallel need not ask every
    // machine for its cores), BatchMode added to an ssh command, commas doubled.
    QString ParallelArg() const;
    // Program and arguments that run `remoteCommand` on the machine without ever asking for a password
    // (empty for this machine).
    QStringList SshArgv(const QString &remoteCommand) const;
    // A short name for messages: "user@host", or the command's host word.
    QString DisplayName() const;
};

// One login; false with a message when it cannot be used. Rejects what parallel would hand to a shell
// as code (";", "|", "$", backticks, ...), a password inside the login, host groups and an option in
// place of a host.
bool ParseSshLogin(const QString &text, TSshLogin &login, QString *error = nullptr);

// A login list: one login a line; blank lines and lines starting with "#" are skipped. The first bad line
// refuses the whole list (nothing is added) and is named in the one error ("line 3: ...", values cut).
// A login file must be a regular file of at most MaxSshLoginFileBytes of UTF-8 text (a UTF-8 BOM is
// skipped; NUL bytes, UTF-16 and invalid UTF-8 are refused); FIFOs and devices are refused at once.
bool ParseSshLoginList(const QString &text, QList<TSshLogin> &logins, QStringList *errors = nullptr);
bool ReadSshLoginFile(const QString &fileName, QList<TSshLogin> &logins, QStringList *errors = nullptr);

// The logins as the user wrote them (with their slots), one text each.
QStringList SshLoginTexts(const QList<TSshLogin> &logins);
