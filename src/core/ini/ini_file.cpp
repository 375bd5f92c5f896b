/*
 * Keeps an INI file as its raw lines and edits that list in place. Reading notes the byte-order
 * mark and the line-end style, then splits the text into lines; every lookup rescans the lines for
 * a header and the keys under it. Writes replace or insert single lines, so comments and unknown
 * lines survive. toText joins the lines with the found line end, and saveAs encodes them back with
 * the same mark. save() never writes over a file that existed but could not be read.
 */
#include "core/ini/ini_file.h"

#include "core/support/binary_reader.h"
#include "core/support/file_replace.h"
#include "core/support/numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// Section, key and value texts must stay on one line, or they would break the file's structure.
QString oneLine(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return s;
}

// Removes one pair of quotes, double or single, only when the value starts and ends with the same
// one: "'a'" gives a, while "'a\"" and a lone quote stay as they are.
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// A value that reading would change (blanks at its ends, or enclosing quotes of its own) is written
// inside double quotes, which reading removes again, so that every value comes back as written.
QString protectForReading(const QString &value)
{
    // Example: " a" differs from its trimmed form, so it is stored as "\" a\"". Reading trims
    // outside the quotes and unquote strips them, giving " a" back; a value "'x'" is wrapped
    // likewise, so only the added pair is removed.
    const bool altered = value != value.trimmed() || unquote(value) != value;
    return altered ? u'"' + value + u'"' : value;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    QFile file(path);
    // A missing file leaves the state Missing and no lines; save() may still create it.
    if (!file.exists())
        return;
    // Only regular files: a folder cannot be read, and opening a pipe could wait for ever.
    if (!QFileInfo(path).isFile() || file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) {
        m_state = FileState::Unreadable;
        return;
    }
    // Asks for one byte beyond the limit, so a file that grew after the size check is seen as too
    // large instead of being read cut short.
    const QByteArray data = ReadAtMost(file, MaxFileSize + 1);
    if (data.size() > MaxFileSize || file.error() != QFileDevice::NoError) {
        m_state = FileState::Unreadable;
        return;
    }
    m_state = FileState::Read;
    QString text;
    // The mark is stripped and remembered so saveAs writes it back; bytes without a mark are
    // decoded as UTF-8 and saved without one.
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(data.mid(3));
    } else if (data.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
        QStringDecoder dec(QStringConverter::Utf16LE);
        text = dec(data.mid(2));
    } else if (data.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BE;
        QStringDecoder dec(QStringConverter::Utf16BE);
        text = dec(data.mid(2));
    } else {
        text = QString::fromUtf8(data);
    }
    parse(text);
}

IniFile IniFile::fromText(const QString &text)
{
    // Built without a path, so save() returns false; saveAs can still write it.
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString &text)
{
    m_lines.clear();
    // Only the first line break decides the style: CR LF if a CR precedes the first LF, else LF.
    // Text without any LF keeps the default CR LF.
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak >= 0)
        m_eol = (firstBreak > 0 && text[firstBreak - 1] == u'\r') ? u"\r\n"_s : u"\n"_s;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // CR, LF and CR LF each end one line, and a CR LF pair counts once. "a\n\nb" gives "a",
        // "", "b". A trailing break adds no empty line, because start then equals n.
        if (c == u'\n' || c == u'\r') {
            m_lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        m_lines.append(text.mid(start));
}

QString IniFile::path() const
{
    return m_path;
}

bool IniFile::wasRead() const
{
    return m_state == FileState::Read;
}

bool IniFile::lineIsSection(const QString &line, QString *name)
{
    // Any line whose trimmed text starts with "[" is a header. The name runs to the first "]", or
    // to the end when there is none, and is trimmed: "[ Main ] x" gives Main.
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (name)
        *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

bool IniFile::lineIsKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return false;
    // The first "=" splits key from value; a line without one, or starting with it ("=x"), is not
    // a key. "a = b = c" gives key a and value "b = c".
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return false;
    const QString k = t.left(eq).trimmed();
    if (k.isEmpty())
        return false;
    if (key)
        *key = k;
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

int IniFile::findSectionHeader(const QString &section) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        // The first matching header wins, ignoring case; keys under a later duplicate of the
        // section are never found by lookups.
        if (lineIsSection(m_lines[i], &name) && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int headerLine) const
{
    // A block runs to the next header or to the end of the list, so the last section ends at
    // m_lines.size().
    int i = headerLine + 1;
    while (i < m_lines.size() && !lineIsSection(m_lines[i], nullptr))
        ++i;
    return i;
}

int IniFile::findKeyLine(const QString &section, const QString &key) const
{
    const int header = findSectionHeader(section);
    if (header < 0)
        return -1;
    const QString wanted = key.trimmed();
    const int end = sectionEnd(header);
    QString k;
    for (int i = header + 1; i < end; ++i) {
        if (lineIsKey(m_lines[i], &k, nullptr) && k.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSectionHeader(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findKeyLine(section, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList result;
    QString name;
    for (const QString &line : m_lines) {
        if (lineIsSection(line, &name) && !result.contains(name, Qt::CaseInsensitive))
            result.append(name);
    }
    return result;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList result;
    const int header = findSectionHeader(section);
    if (header < 0)
        return result;
    const int end = sectionEnd(header);
    QString k;
    for (int i = header + 1; i < end; ++i) {
        if (lineIsKey(m_lines[i], &k, nullptr) && !result.contains(k, Qt::CaseInsensitive))
            result.append(k);
    }
    return result;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int line = findKeyLine(section, key);
    if (line < 0)
        return def;
    QString value;
    lineIsKey(m_lines[line], nullptr, &value);
    return unquote(value).left(MaxValueLength);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const int line = findKeyLine(section, key);
    if (line < 0)
        return def;
    // The key check keeps def for an absent key; a present value that StrToIntDef cannot parse
    // gives def too.
    return StrToIntDef(readString(section, key), def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // def maps to 1 or 0, so any nonzero integer reads true and an unparsable value keeps def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Line breaks become spaces in all three texts. Section and key are trimmed, but the value is
    // protected instead so its blanks survive; an empty section or key after this writes nothing.
    const QString sec = oneLine(section).trimmed();
    const QString k = oneLine(key).trimmed();
    const QString v = protectForReading(oneLine(value));
    if (sec.isEmpty() || k.isEmpty())
        return;
    const int existing = findKeyLine(sec, k);
    if (existing >= 0) {
        QString storedKey;
        lineIsKey(m_lines[existing], &storedKey, nullptr);
        // The stored key's spelling is kept, but the line is rebuilt, so spacing around "=" is
        // lost.
        m_lines[existing] = storedKey + u'=' + v;
        return;
    }
    const QString newLine = k + u'=' + v;
    const int header = findSectionHeader(sec);
    if (header >= 0) {
        // After the block's last non-blank line, so that blank lines before the next section stay there.
        int insertAt = sectionEnd(header);
        // Example: "[A]", "x=1", "", "[B]": sectionEnd is 3, the blank is skipped, and y=2 goes in
        // at 2, before the blank. The loop stops at header + 1, so the insert never lands above
        // the header.
        while (insertAt > header + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        m_lines.insert(insertAt, newLine);
        return;
    }
    // A new section goes at the end: trailing blank lines are dropped and one blank line separates
    // it from earlier content.
    while (!m_lines.isEmpty() && m_lines.back().trimmed().isEmpty())
        m_lines.removeLast();
    if (!m_lines.isEmpty())
        m_lines.append(QString());
    m_lines.append(u'[' + sec + u']');
    m_lines.append(newLine);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? u"1"_s : u"0"_s);
}

void IniFile::eraseSection(const QString &section)
{
    // The lookup repeats until no header of that name is left, so duplicate sections are removed
    // too, each from its header through its block's last line.
    for (int header = findSectionHeader(section); header >= 0; header = findSectionHeader(section))
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
}

QString IniFile::toText() const
{
    QString text;
    for (const QString &line : m_lines) {
        // Every line, the last one included, is followed by m_eol, so the text always ends in a
        // line break.
        text += line;
        text += m_eol;
    }
    return text;
}

bool IniFile::save() const
{
    // A missing file may be created, but one found Unreadable is refused so its unread contents
    // are not lost.
    if (m_path.isEmpty() || m_state == FileState::Unreadable)
        return false;
    return saveAs(m_path);
}

bool IniFile::saveAs(const QString &path) const
{
    if (path.isEmpty())
        return false;
    // Replacing through a new file would succeed in a writable folder, so the owner's write permission
    // is checked first (also for root).
    const QFileInfo target(path);
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner))
        return false;
    QByteArray data;
    const QString text = toText();
    // The encoding is the one found on reading; a new file or a fromText object is written as
    // UTF-8 without a mark.
    switch (m_encoding) {
    case Encoding::Utf8:
        data = text.toUtf8();
        break;
    case Encoding::Utf8Bom:
        data = "\xEF\xBB\xBF" + text.toUtf8();
        break;
    case Encoding::Utf16LE: {
        QStringEncoder enc(QStringConverter::Utf16LE);
        data = "\xFF\xFE" + QByteArray(enc(text));
        break;
    }
    case Encoding::Utf16BE: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        data = "\xFE\xFF" + QByteArray(enc(text));
        break;
    }
    }
    return ReplaceFileContents(path, data);
}
