/*
 * Turns language-file bytes into a LangFile. decodeLangFileBytes picks the encoding from a
 * byte-order mark, and fromFile and fromBytes both end in fromText. fromText splits the text into
 * lines and fills the section list and its case-folded name index. The lookups fold their
 * arguments the same way before searching.
 */
#include "core/localization/lang_file.h"

#include "core/support/binary_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Trims and case-folds a lookup argument the way fromText treats stored names and keys, so "
// Strings " and "STRINGS" find the same entry.
QString fold(const QString &s)
{
    return s.trimmed().toCaseFolded();
}

} // namespace

QString decodeLangFileBytes(const QByteArray &bytes)
{
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        // Example: bytes FF FE 41 00 choose UTF-16 LE, skip 2, and decode to "A".
        encoding = QStringDecoder::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        skip = 2;
    }
    // The mark is skipped by hand so that each decoder sees the same bytes with or without one.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(skip));
}

LangFile LangFile::fromFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first kMaxFileSize bytes are parsed, so sections and keys after that point are
    // absent.
    return fromBytes(ReadAtMost(file, kMaxFileSize));
}

LangFile LangFile::fromBytes(const QByteArray &bytes)
{
    return fromText(decodeLangFileBytes(bytes));
}

LangFile LangFile::fromText(const QString &text)
{
    LangFile result;
    qsizetype current = -1; // index: appending sections may move them
    const QStringView all(text);
    qsizetype start = 0;
    // The "<=" lets a last line without a line break be read. Text ending in a break yields one
    // extra empty line, which is skipped.
    while (start <= all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        const QStringView line = all.sliced(start, end - start).trimmed();
        // A line ends at \r, \n or \r\n. For "a\r\nb", "a" ends at 1, start moves to 2 and then to
        // 3 past the \n, so no empty line appears between them.
        start = end + 1;
        if (end < all.size() && all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n')
            ++start;

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A "[" line without "]" is not a header and is read on as an ordinary line. Text after
        // "]" is ignored, and "[]" opens a section with an empty name.
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close > 0) {
                const QString name = line.sliced(1, close - 1).trimmed().toString();
                const QString key = name.toCaseFolded();
                if (result.m_index.contains(key)) {
                    current = -1; // a repeated section: only its first block counts
                } else {
                    result.m_index.insert(key, result.m_sections.size());
                    current = result.m_sections.size();
                    result.m_sections.append(Section{name, {}});
                }
                continue;
            }
        }
        // Only the first "=" splits, so "a = b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || current < 0)
            continue;
        const QString key = line.first(eq).trimmed().toString().toCaseFolded();
        QHash<QString, QString> &values = result.m_sections[current].values;
        if (key.isEmpty() || values.contains(key))
            continue;
        values.insert(key, line.sliced(eq + 1).trimmed().toString());
    }
    return result;
}

const LangFile::Section *LangFile::findSection(const QString &section) const
{
    const auto it = m_index.constFind(fold(section));
    // The pointer refers into m_sections and is meant only for use while this object is unchanged.
    return it == m_index.cend() ? nullptr : &m_sections.at(*it);
}

bool LangFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool LangFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s != nullptr && s->values.contains(fold(key));
}

QString LangFile::value(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    if (s == nullptr)
        return def;
    return s->values.value(fold(key), def);
}

QStringList LangFile::sections() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}
