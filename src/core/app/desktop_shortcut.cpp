/*
 * Writes a desktop entry file that starts the program. DesktopStringValue escapes backslashes and
 * control characters for a string value, DesktopExecArgument quotes a path for the Exec key,
 * DesktopEntryText assembles the entry from both, and CreateDesktopShortcut saves it into the
 * desktop folder only when no entry is there yet.
 */
#include "core/app/desktop_shortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

QString DesktopStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString DesktopExecArgument(const QString &arg)
{
    // Inside the quotes, '"', '`', '$' and '\' get a backslash and '%' is doubled so it is not
    // read as a field code; a$b becomes "a\$b", stored as "a\\$b" after the string escapes.
    QString quoted = u"\""_s;
    for (const QChar c : arg) {
        switch (c.unicode()) {
        case u'"':
        case u'`':
        case u'$':
        case u'\\':
            quoted += u'\\';
            quoted += c;
            break;
        case u'%':
            quoted += u"%%"_s;
            break;
        default:
            quoted += c;
        }
    }
    quoted += u'"';
    // The string-value escapes apply first when the entry is read, so they are added last.
    return DesktopStringValue(quoted);
}

QString DesktopEntryText(const QString &executable, const QString &workingDir, const QString &comment)
{
    // Exec is the quoted path plus %f, so the launcher passes one opened file as a single
    // argument.
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Halvex\n"
           "Comment="_s +
           DesktopStringValue(comment) + u"\nExec="_s + DesktopExecArgument(executable) + u" %f\nPath="_s +
           DesktopStringValue(workingDir) + u"\nTerminal=false\nCategories=AudioVideo;Video;\n"_s;
}

TShortcutResult CreateDesktopShortcut(const QString &desktopDir, const QString &executable, const QString &workingDir,
                                      const QString &comment)
{
    const QString path = QDir(desktopDir).filePath(QString::fromUtf16(DesktopShortcutName));
    // An existing file and a link, even a dangling one, both count as present, so nothing is
    // overwritten.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return TShortcutResult::AlreadyExists;
    if (!QDir().mkpath(desktopDir))
        return TShortcutResult::Failed;
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial entry.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return TShortcutResult::Failed;
    f.write(DesktopEntryText(executable, workingDir, comment).toUtf8());
    if (!f.commit())
        return TShortcutResult::Failed;
    // The entry is made executable for everyone; the result of this call is not checked.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return TShortcutResult::Created;
}
