// A language file read by its own rules, which differ from the settings-file INI rules.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Encoding from the byte-order mark (UTF-8, UTF-16 LE or BE); without one the file is UTF-8, the
// system's 8-bit code page here (UTF-16 without a mark therefore reads as garbage, harmlessly).
// Lines are trimmed; empty lines and ";" comments are skipped; "[name]" opens a section; a line with
// "=" is a key (text before the first "=") and a value, both trimmed, quotes kept. Sections and keys
// match without case; only the first block of a repeated section counts, and within a block the
// first occurrence of a key. Lines before the first section are ignored.
class LangFile
{
public:
    // Only this much of a file is read, so that a huge or wrong file cannot exhaust memory.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    LangFile() = default;
    // Missing, unreadable or a directory: an empty file.
    static LangFile fromFile(const QString &path);
    static LangFile fromBytes(const QByteArray &bytes);
    static LangFile fromText(const QString &text);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def = {}) const;
    QStringList sections() const; // first-occurrence order, as written

private:
    struct Section {
        QString name;
        QHash<QString, QString> values; // by case-folded key
    };
    const Section *findSection(const QString &section) const;

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index; // case-folded section name -> m_sections index
};

// Decodes a language file's bytes by its byte-order mark (UTF-8 when it has none).
QString decodeLangFileBytes(const QByteArray &bytes);
