/*
 * Reads a Windows executable's headers through a BinaryReader and fills a TPeFile with its bit
 * width, a one-line description and, when present, three strings from its version resource.
 * ReadFileInfo clears every result field and hands the reader to PeReader::run. run follows the
 * DOS header to the PE signature, reads the file header, optional header and section table, and
 * only then walks the resource tree. rvaToOffset maps virtual addresses back to file offsets
 * through the sections; parseNode and childrenOf walk the version tree inside the copied resource
 * bytes. A failed header read ends run early, keeping the fields set so far.
 */
#include "core/support/pe_file.h"

#include "core/support/binary_reader.h"

#include <QFileInfo>
#include <QList>

using namespace Qt::StringLiterals;

namespace {
// Pairs a machine field value with the text PeMachineText returns for it.
struct MachineEntry {
    quint16 value;
    const char *text;
};

// Searched from the top; the first entry with the value wins.
constexpr MachineEntry kMachines[] = {
    {0x0000, "Unknown machine"},
    {0x014C, "Intel 386 or later processors and compatible processors"},
    {0x014D, "Intel 486"},
    {0x014E, "Intel 586"},
    {0x0162, "MIPS little endian R3000"},
    {0x0160, "MIPS big-endian"},
    {0x0166, "MIPS little endian R4000"},
    {0x0168, "MIPS little endian R10000"},
    {0x0169, "MIPS little endian WCE v2"},
    {0x5032, "RISC-V 32-bit address space"},
    {0x5064, "RISC-V 64-bit address space"},
    {0x5128, "RISC-V 128-bit address space"},
    {0x0184, "Alpha_AXP"},
    {0x01A2, "Hitachi SH3 little endian"},
    {0x01A3, "Hitachi SH3 DSP"},
    {0x01A4, "SH3E little endian"},
    {0x01A6, "Hitachi SH4 little endian"},
    {0x01A8, "Hitachi SH5"},
    {0x01C0, "ARM little endian"},
    {0xAA64, "ARM64 little endian"},
    {0x01C4, "ARM Thumb-2 little endian"},
    {0x01C2, "ARM or Thumb"},
    {0x01D3, "Matsushita AM33"},
    {0x01F0, "IBM PowerPC little endian"},
    {0x01F1, "IBM PowerPC with floating point support"},
    {0x0200, "Intel Itanium 64 processor family"},
    {0x0266, "MIPS16"},
    {0x0284, "ALPHA64"},
    {0x0366, "MIPS with FPU"},
    {0x0466, "MIPS16 with FPU"},
    {0x0520, "Infineon"},
    {0x0CEF, "CEF"},
    {0x0EBC, "EFI byte code"},
    {0x8664, "AMD64 (x64)"},
    {0x9041, "Mitsubishi M32R little endian"},
    {0xC0EE, "CEE"},
};

// Sizes in bytes of the fixed headers. Byte 60 holds the four-byte offset of the PE signature,
// which ends within the 64-byte DOS header.
constexpr qint64 kDosHeaderSize = 64;
constexpr qint64 kFileHeaderSize = 20;
constexpr qint64 kSectionHeaderSize = 40;
// The optional header's first field. It decides between PE32 and PE32+, and so where the data
// directories lie.
constexpr quint16 kMagicPe32 = 0x010B;
constexpr quint16 kMagicPe32Plus = 0x020B;
constexpr quint32 kRtVersion = 16;
// The resource table's index among the optional header's data directories, which are 8 bytes each.
constexpr qint64 kResourceDirIndex = 2;
// A version resource is a few KiB; anything claiming more is not one we want in memory.
constexpr quint32 kMaxVersionResource = 1024 * 1024;

// Only the four fields rvaToOffset needs from each 40-byte section header.
struct Section {
    quint32 virtualAddress;
    quint32 virtualSize;
    quint32 rawSize;
    quint32 rawPointer;
};

// The first section whose span holds rva wins; the span is the larger of its virtual and raw
// sizes. E.g. take VA 0x1000, raw size 0x2000 at file offset 0x400, virtual size 0x3000. rva
// 0x1800 maps to 0xC00. rva 0x3500 lies past the raw bytes and gives -1, as does an rva in no
// section.
qint64 rvaToOffset(const QList<Section> &sections, quint32 rva)
{
    for (const Section &s : sections) {
        const quint32 extent = qMax(s.virtualSize, s.rawSize);
        // Widening to qint64 keeps the address plus extent from wrapping near 4 GiB.
        if (rva >= s.virtualAddress && qint64(rva) < qint64(s.virtualAddress) + extent) {
            const quint32 delta = rva - s.virtualAddress;
            if (delta >= s.rawSize)
                return -1; // in the section's zero-filled tail: not in the file
            return qint64(s.rawPointer) + delta;
        }
    }
    return -1;
}

// One node of the version-information tree: wLength, wValueLength, wType, a UTF-16 key, padding to 32 bits,
// the value, padding, the children. Offsets are relative to the start of the resource, which is how its
// 32-bit alignment is defined.
struct VersionNode {
    qint64 start = 0;
    qint64 end = 0;
    QString key;
    qint64 valueStart = 0;
    qint64 valueBytes = 0;
    qint64 childrenStart = 0;
};

qint64 align4(qint64 v)
{
    // Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
    return (v + 3) & ~qint64(3);
}

bool parseNode(const QByteArray &data, qint64 start, qint64 limit, VersionNode &node)
{
    quint16 length = 0, valueLength = 0, type = 0;
    if (!bytesU16(data, start, length) || !bytesU16(data, start + 2, valueLength) || !bytesU16(data, start + 4, type))
        return false;
    // A node must hold at least its three 16-bit fields and fit inside its parent, or inside the
    // whole resource for the top node.
    if (length < 6 || start + length > limit)
        return false;
    node.start = start;
    node.end = start + length;
    qint64 p = start + 6;
    QString key;
    for (;;) {
        quint16 ch = 0;
        // The key must end with a NUL inside the node; a key that runs to the node's end makes the
        // node invalid.
        if (p + 2 > node.end || !bytesU16(data, p, ch))
            return false;
        p += 2;
        if (ch == 0)
            break;
        key.append(QChar(ch));
    }
    node.key = key;
    // E.g. the top key "VS_VERSION_INFO" is 15 units plus a NUL, 32 bytes from offset 6, so p is
    // 38 and the value starts at 40.
    node.valueStart = align4(p);
    // Text values count UTF-16 units; some linkers write a byte count instead, so clip to the node.
    qint64 bytes = type == 1 ? qint64(valueLength) * 2 : qint64(valueLength);
    // Clipping both the start and the size keeps every later read of the value inside the node,
    // whatever wLength and wValueLength claim.
    if (node.valueStart > node.end)
        node.valueStart = node.end;
    bytes = qMin(bytes, node.end - node.valueStart);
    node.valueBytes = bytes;
    // Children follow the value at the next 4-byte boundary. When no room is left, childrenStart
    // is at or past end and childrenOf finds none.
    node.childrenStart = align4(node.valueStart + bytes);
    return true;
}

QList<VersionNode> childrenOf(const QByteArray &data, const VersionNode &parent)
{
    QList<VersionNode> children;
    qint64 p = parent.childrenStart;
    // Six bytes are needed to read a header. The first child that fails to parse ends the list.
    // Each parsed child is at least 6 bytes long, so p always moves on.
    while (p + 6 <= parent.end) {
        VersionNode child;
        if (!parseNode(data, p, parent.end, child))
            break;
        children.append(child);
        p = align4(child.end);
    }
    return children;
}

QString textValue(const QByteArray &data, const VersionNode &node)
{
    QString text;
    // Reads UTF-16 units until a NUL or the end of the clipped value, so a missing terminator does
    // no harm.
    for (qint64 p = node.valueStart; p + 2 <= node.valueStart + node.valueBytes; p += 2) {
        quint16 ch = 0;
        if (!bytesU16(data, p, ch) || ch == 0)
            break;
        text.append(QChar(ch));
    }
    return text;
}

// Holds the reader and the target for one parse. run fills m_optional and m_sections before it
// calls readVersionInfo, which depends on both.
class PeReader
{
public:
    PeReader(BinaryReader &reader, TPeFile &pe)
        : m_reader(reader)
        , m_pe(pe)
    {}

    void run()
    {
        quint32 lfanew = 0;
        // The file must hold the whole 64-byte DOS header; the PE header's offset is the 32-bit
        // value at byte 60.
        if (m_reader.size() < kDosHeaderSize || !m_reader.readU32(60, lfanew))
            return;
        if (lfanew & 0x80000000u)
            return; // a negative offset
        const qint64 peOffset = lfanew;
        QByteArray sig;
        if (!m_reader.read(peOffset, 4, sig))
            return;
        // A 16-bit NE file gets only its bit width and description; nothing past its signature is
        // read.
        if (sig == QByteArray("NE\x05\x0A", 4)) {
            m_pe.FBits = 16;
            m_pe.FInfoStr = u"Win16 NE"_s;
            return;
        }
        if (sig != QByteArray("PE\0\0", 4))
            return;

        QByteArray fileHeader;
        quint16 magic = 0;
        // The magic lies right after the 4-byte signature and the 20-byte file header, at peOffset
        // + 24, where the optional header begins.
        if (!m_reader.read(peOffset + 4, kFileHeaderSize, fileHeader) || !m_reader.readU16(peOffset + 24, magic))
            return;
        quint16 machine = 0, sectionCount = 0, optionalSize = 0, characteristics = 0;
        // Offsets 0, 2, 16 and 18 of the file header hold the machine, the section count, the
        // optional header size and the characteristics; a field that cannot be read stays 0.
        bytesU16(fileHeader, 0, machine);
        bytesU16(fileHeader, 2, sectionCount);
        bytesU16(fileHeader, 16, optionalSize);
        bytesU16(fileHeader, 18, characteristics);

        QString magicText;
        if (magic == kMagicPe32) {
            magicText = u"PE32"_s;
            m_pe.FBits = 32;
        } else if (magic == kMagicPe32Plus) {
            magicText = u"PE32+"_s;
            m_pe.FBits = 64;
        } else {
            // An unknown magic leaves the width at 0. The file is still marked valid below, but
            // resourceDirectory refuses that magic, so no version lookup follows.
            m_pe.FBits = 0;
        }
        const qint64 optionalOffset = peOffset + 24;
        // Reads 224 bytes for PE32 and 240 otherwise. resourceDirectory reads the data directories
        // from this copy.
        if (!m_reader.read(optionalOffset, m_pe.FBits == 32 ? 224 : 240, m_optional))
            return;

        QString info;
        // Bit 0x2000 is tested first, so a file with both bits set is described as a Library.
        if (characteristics & 0x2000)
            info = u"Library"_s;
        else if (characteristics & 0x0002)
            info = u"Executable"_s;
        if (!magicText.isEmpty())
            info += u" / Win "_s + magicText;
        // The machine text is added only after something else, so an empty description stays
        // empty.
        if (!info.isEmpty()) {
            const QString machineText = PeMachineText(machine);
            if (!machineText.isEmpty())
                info += u" / "_s + machineText;
        }
        m_pe.FInfoStr = info;

        // The section table follows the optional header as its size field places it; headers that lie
        // past the end of the file are simply not there.
        const qint64 sectionOffset = optionalOffset + optionalSize;
        // Up to 65535 headers may be claimed. Reading stops at the first one that cannot be read,
        // keeping those before it.
        for (int i = 0; i < sectionCount; ++i) {
            QByteArray sh;
            if (!m_reader.read(sectionOffset + i * kSectionHeaderSize, kSectionHeaderSize, sh))
                break;
            Section s{};
            bytesU32(sh, 8, s.virtualSize);
            bytesU32(sh, 12, s.virtualAddress);
            bytesU32(sh, 16, s.rawSize);
            bytesU32(sh, 20, s.rawPointer);
            m_sections.append(s);
        }
        // The file counts as valid once its headers were read, whether or not version information
        // follows.
        m_pe.FIsValidPeFile = true;

        readVersionInfo(magic);
    }

private:
    bool resourceDirectory(quint32 &rva, quint32 &size, quint16 magic) const
    {
        qint64 countOffset = 0, dirOffset = 0;
        if (magic == kMagicPe32) {
            // These are the optional-header offsets of the directory count and of the first data
            // directory; both lie 16 bytes further in PE32+.
            countOffset = 92;
            dirOffset = 96;
        } else if (magic == kMagicPe32Plus) {
            countOffset = 108;
            dirOffset = 112;
        } else {
            return false;
        }
        quint32 count = 0;
        // The count must reach past index 2. A resource table with a zero address or size counts
        // as absent.
        if (!bytesU32(m_optional, countOffset, count) || count <= kResourceDirIndex)
            return false;
        const qint64 entry = dirOffset + kResourceDirIndex * 8;
        return bytesU32(m_optional, entry, rva) && bytesU32(m_optional, entry + 4, size) && rva != 0 && size != 0;
    }

    // The entry of a resource directory at the given offset from the resource root: the first one with the
    // wanted ID, or simply the first one when any ID will do.
    bool directoryEntry(qint64 root, quint32 dirOffset, qint64 wantedId, quint32 &target)
    {
        quint16 named = 0, ids = 0;
        const qint64 dir = root + dirOffset;
        // A resource directory keeps its named and ID entry counts at bytes 12 and 14; its 8-byte
        // entries follow from byte 16.
        if (!m_reader.readU16(dir + 12, named) || !m_reader.readU16(dir + 14, ids))
            return false;
        const int total = named + ids;
        for (int i = 0; i < total; ++i) {
            quint32 name = 0, offset = 0;
            const qint64 e = dir + 16 + qint64(i) * 8;
            if (!m_reader.readU32(e, name) || !m_reader.readU32(e + 4, offset))
                return false;
            // An entry whose name has the high bit set is named by a string, so it never matches a
            // wanted ID. With wantedId -1, the first entry is taken.
            if (wantedId >= 0 && ((name & 0x80000000u) || name != quint32(wantedId)))
                continue;
            target = offset;
            return true;
        }
        return false;
    }

    void readVersionInfo(quint16 magic)
    {
        quint32 rva = 0, size = 0;
        if (!resourceDirectory(rva, size, magic))
            return;
        const qint64 root = rvaToOffset(m_sections, rva);
        if (root < 0)
            return;
        // Type (RT_VERSION), then name, then language: two subdirectories and a data entry, no deeper,
        // so a directory that points back at itself cannot loop.
        quint32 entry = 0;
        // The high bit of an entry's offset marks a subdirectory. The first two levels must have
        // it set; the third must not, so that its offset points at a data entry.
        if (!directoryEntry(root, 0, kRtVersion, entry) || !(entry & 0x80000000u))
            return;
        if (!directoryEntry(root, entry & 0x7FFFFFFFu, -1, entry) || !(entry & 0x80000000u))
            return;
        if (!directoryEntry(root, entry & 0x7FFFFFFFu, -1, entry) || (entry & 0x80000000u))
            return;
        quint32 dataRva = 0, dataSize = 0;
        // A data entry holds the data's RVA, not an offset from the root, followed by its size.
        if (!m_reader.readU32(root + entry, dataRva) || !m_reader.readU32(root + entry + 4, dataSize))
            return;
        // The bound keeps a damaged entry from making the reader copy up to 4 GiB.
        if (dataSize == 0 || dataSize > kMaxVersionResource)
            return;
        const qint64 dataOffset = rvaToOffset(m_sections, dataRva);
        QByteArray data;
        if (dataOffset < 0 || !m_reader.read(dataOffset, dataSize, data))
            return;

        VersionNode top;
        // FHasVersionInfo is set as soon as the top node is found, even if no strings are read
        // below.
        if (!parseNode(data, 0, data.size(), top) || top.key != "VS_VERSION_INFO"_L1)
            return;
        m_pe.FHasVersionInfo = true;
        for (const VersionNode &fileInfo : childrenOf(data, top)) {
            if (fileInfo.key != "StringFileInfo"_L1)
                continue;
            const QList<VersionNode> tables = childrenOf(data, fileInfo);
            // Only the first StringFileInfo is used, and only its first table. An empty one ends
            // the search.
            if (tables.isEmpty())
                return;
            // A key seen twice keeps its last value.
            for (const VersionNode &str : childrenOf(data, tables.first())) {
                if (str.key == "ProductVersion"_L1)
                    m_pe.FProductVersion = textValue(data, str);
                else if (str.key == "FileVersion"_L1)
                    m_pe.FFileVersion = textValue(data, str);
                else if (str.key == "FileDescription"_L1)
                    m_pe.FFileDescription = textValue(data, str);
            }
            return;
        }
    }

    // Both references must outlive the PeReader, which ReadFileInfo uses only as a temporary.
    BinaryReader &m_reader;
    TPeFile &m_pe;
    QByteArray m_optional;
    QList<Section> m_sections;
};
} // namespace

QString PeMachineText(quint16 machine)
{
    // Linear search; an unknown value gives an empty string, which run treats as having no machine
    // text.
    for (const MachineEntry &m : kMachines) {
        if (m.value == machine)
            return QString::fromLatin1(m.text);
    }
    return {};
}

bool TPeFile::ReadFileInfo()
{
    // Every result is reset first, so a second call never keeps values from the earlier file.
    FIsValidPeFile = false;
    FBits = 0;
    FInfoStr.clear();
    FHasVersionInfo = false;
    FProductVersion.clear();
    FFileVersion.clear();
    FFileDescription.clear();
    FErrorStr.clear();

    const QFileInfo fi(FFileName);
    // An empty name, a missing file or a folder is not an error: the call returns true with every
    // field cleared. A file that is not PE also returns true, with FIsValidPeFile false.
    if (FFileName.isEmpty() || !fi.exists() || fi.isDir())
        return true;
    BinaryReader reader;
    // The only false result: the reader could not open the file, and its reason goes to FErrorStr.
    if (!reader.open(FFileName, FWholeFileLimit)) {
        FErrorStr = reader.errorString();
        return false;
    }
    PeReader(reader, *this).run();
    return true;
}
