// Small PE images built byte by byte, for the tests of the PE reader and of the tools report.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace pe_image {
using namespace Qt::StringLiterals;

// Writes v little-endian at offset at, first growing the buffer with zero bytes if it is too
// short, so callers can write past the end without resizing; putU16(b, 0, 0x1234) gives bytes 34
// 12.
inline void putU16(QByteArray &b, qsizetype at, quint16 v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, '\0');
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Low half first, so 0xFEEF04BD lands as BD 04 EF FE.
inline void putU32(QByteArray &b, qsizetype at, quint32 v)
{
    putU16(b, at, quint16(v & 0xFFFF));
    putU16(b, at + 2, quint16(v >> 16));
}

// Pads with zeros until the size is a multiple of 4, measured from the start of this buffer only.
inline void pad4(QByteArray &b)
{
    while (b.size() % 4)
        b.append('\0');
}

// Emits each UTF-16 code unit little-endian plus a zero terminator, so "ab" becomes 6 bytes.
inline QByteArray utf16z(const QString &s)
{
    QByteArray out;
    for (QChar c : s)
        putU16(out, out.size(), c.unicode());
    putU16(out, out.size(), 0);
    return out;
}

// One node of a version-information tree; wLength is patched once the children are in.
inline QByteArray versionNode(const QString &key, const QByteArray &value, quint16 valueLength, quint16 type,
                              const QList<QByteArray> &children = {})
{
    QByteArray b;
    // Placeholder length, overwritten at the end once the full size is known.
    putU16(b, 0, 0);
    putU16(b, 2, valueLength);
    putU16(b, 4, type);
    b += utf16z(key);
    pad4(b);
    b += value;
    for (const QByteArray &child : children) {
        pad4(b);
        b += child;
    }
    // The total covers header, key, value and all children, but no padding after the last child.
    putU16(b, 0, quint16(b.size()));
    return b;
}

inline QByteArray stringEntry(const QString &key, const QString &value)
{
    const QByteArray v = utf16z(value);
    // valueLength counts UTF-16 units including the terminator: "1.0" is 8 bytes, so 4.
    return versionNode(key, v, quint16(v.size() / 2), 1);
}

inline QByteArray versionInfo(const QList<QPair<QString, QString>> &strings,
                              const QList<QPair<QString, QString>> &secondTable = {})
{
    QByteArray fixed;
    putU32(fixed, 0, 0xFEEF04BD);
    // Fixed block is 52 bytes: the 0xFEEF04BD marker, then zeros.
    fixed.resize(52, '\0');
    QList<QByteArray> first;
    for (const auto &s : strings)
        first << stringEntry(s.first, s.second);
    QList<QByteArray> tables{versionNode(u"040904B0"_s, {}, 0, 1, first)};
    if (!secondTable.isEmpty()) {
        QList<QByteArray> second;
        for (const auto &s : secondTable)
            second << stringEntry(s.first, s.second);
        // A second table is appended only when entries for it were given.
        tables << versionNode(u"040704B0"_s, {}, 0, 1, second);
    }
    QByteArray translation;
    // Low word 0x0409 is stored before high word 0x04B0.
    putU32(translation, 0, 0x04B00409);
    const QByteArray var = versionNode(u"VarFileInfo"_s, {}, 0, 1, {versionNode(u"Translation"_s, translation, 4, 0)});
    return versionNode(u"VS_VERSION_INFO"_s, fixed, 52, 0, {versionNode(u"StringFileInfo"_s, {}, 0, 1, tables), var});
}

struct PeSpec {
    // Value written at offset 60 of the DOS header; the PE signature is placed at this offset.
    quint32 lfanew = 0x80;
    QByteArray signature = QByteArray("PE\0\0", 4);
    quint16 machine = 0x014C;
    quint16 magic = 0x010B;
    quint16 characteristics = 0x0102;
    // Ignored when a resource is built, since exactly one section is then written.
    quint16 sectionCount = 0;
    QByteArray resource; // version info bytes; adds a .rsrc section
    // Makes the root directory entry point back to offset 0, the root itself.
    bool loopingResource = false;
    // Zero means the real resource size is used.
    quint32 resourceSizeOverride = 0;
};

constexpr quint32 kSectionRva = 0x1000;
constexpr quint32 kSectionFileOffset = 0x400;

inline QByteArray buildPe(const PeSpec &spec)
{
    QByteArray b(64, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    putU32(b, 60, spec.lfanew);
    // With the top bit set no PE headers follow; the image is the DOS header plus 0x200 zero
    // bytes.
    if (spec.lfanew & 0x80000000u)
        return b + QByteArray(0x200, '\0');
    b.resize(spec.lfanew, '\0');
    b += spec.signature;
    const bool pe32 = spec.magic == 0x010B;
    // Optional header is 224 bytes for magic 0x010B, otherwise 240.
    const quint16 optionalSize = pe32 ? 224 : 240;
    const qsizetype coff = spec.lfanew + 4;
    const bool withResource = !spec.resource.isEmpty() || spec.loopingResource;
    putU16(b, coff + 0, spec.machine);
    putU16(b, coff + 2, withResource ? quint16(1) : spec.sectionCount);
    putU16(b, coff + 16, optionalSize);
    putU16(b, coff + 18, spec.characteristics);
    const qsizetype opt = coff + 20;
    putU16(b, opt, spec.magic);
    b.resize(opt + optionalSize, '\0');

    if (withResource) {
        const qsizetype dirCount = pe32 ? 92 : 108;
        const qsizetype dirs = pe32 ? 96 : 112;
        // Sets the directory count to 16, then fills directory index 2 (each entry is 8 bytes)
        // with RVA 0x1000, size 0x100.
        putU32(b, opt + dirCount, 16);
        putU32(b, opt + dirs + 2 * 8, kSectionRva);
        putU32(b, opt + dirs + 2 * 8 + 4, 0x100);

        QByteArray rsrc;
        // root: one ID entry, RT_VERSION -> subdirectory at 0x18
        putU16(rsrc, 14, 1);
        putU32(rsrc, 16, 16);
        // High bit marks a subdirectory; the low bits are its offset within the section.
        putU32(rsrc, 20, 0x80000000u | (spec.loopingResource ? 0u : 0x18u));
        // name level -> language level at 0x30
        putU16(rsrc, 0x18 + 14, 1);
        putU32(rsrc, 0x18 + 16, 1);
        putU32(rsrc, 0x18 + 20, 0x80000000u | 0x30u);
        // language level -> data entry at 0x48
        putU16(rsrc, 0x30 + 14, 1);
        putU32(rsrc, 0x30 + 16, 0x409);
        putU32(rsrc, 0x30 + 20, 0x48);
        // Data starts 0x58 bytes into the section, right after the padded tables below.
        putU32(rsrc, 0x48, kSectionRva + 0x58);
        putU32(rsrc, 0x4C, spec.resourceSizeOverride ? spec.resourceSizeOverride : quint32(spec.resource.size()));
        rsrc.resize(0x58, '\0');
        rsrc += spec.resource;

        QByteArray section(40, '\0');
        section.replace(0, 5, ".rsrc");
        // Virtual size and raw size are both the real section length.
        putU32(section, 8, quint32(rsrc.size()));
        putU32(section, 12, kSectionRva);
        putU32(section, 16, quint32(rsrc.size()));
        putU32(section, 20, kSectionFileOffset);
        b += section;
        // Zero-fills up to 0x400 so the section's raw data pointer matches where rsrc actually
        // begins.
        b.resize(kSectionFileOffset, '\0');
        b += rsrc;
    } else {
        // section headers of an empty table
        b += QByteArray(40 * spec.sectionCount, '\0');
    }
    return b;
}

inline QByteArray neFile()
{
    QByteArray b(0x80, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    putU32(b, 60, 0x40);
    // Header offset 0x40 points at an NE signature instead of PE.
    b.replace(0x40, 4, QByteArray("NE\x05\x0A", 4));
    return b;
}
} // namespace pe_image
