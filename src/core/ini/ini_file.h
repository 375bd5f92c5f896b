// An INI file read and written with the Windows profile rules, keeping every line it does not change.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The Windows INI rules: sections/keys matched without case, values trimmed, enclosing quotes removed,
// values cut at 2047 characters, in-place replacement on write, every other line kept as it was.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &path);        // reads the file if it exists (missing/unreadable: empty)
    bool wasRead() const;                         // the file existed and was read whole
    static IniFile fromText(const QString &text); // parse in memory (no path)
    QString path() const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const; // in file order, first occurrence
    QStringList keys(const QString &section) const;
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const; // decimal, "$"/"0x" hex; else def
    bool readBool(const QString &section, const QString &key, bool def) const;  // readInteger != 0
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // "1"/"0"
    void eraseSection(const QString &section);
    // To path(); false on failure, never a half-written file: the new contents are synced to disk
    // before they take the file's name. A file that exists but could not be read is not replaced, nor
    // is one whose owner may not write it (read-only on purpose).
    bool save() const;
    bool saveAs(const QString &path) const;
    QString toText() const;

    // Longest value the Windows profile functions hand back.
    static constexpr int MaxValueLength = 2047;
    // Larger files are not read at all: a settings file is never that big.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

private:
    void parse(const QString &text);
    int findSectionHeader(const QString &section) const; // first header line of the section, or -1
    int sectionEnd(int headerLine) const;                // line after the block's last line
    int findKeyLine(const QString &section, const QString &key) const;
    static bool lineIsSection(const QString &line, QString *name);
    static bool lineIsKey(const QString &line, QString *key, QString *value);

    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

    QString m_path;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\r\n");
    Encoding m_encoding = Encoding::Utf8;
    enum class FileState { Missing, Unreadable, Read };
    // Unreadable: the file exists but could not be read whole; saving over it would lose what it holds.
    FileState m_state = FileState::Missing;
};
