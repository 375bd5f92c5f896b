/*
 * Describes an ELF file for the tools report. ReadFileInfo resets the results and opens the file
 * with a whole-file limit of 0, so a non-empty file is never loaded whole, then hands the reader
 * to ElfReader::run. run checks the magic, class and byte order, reads e_type, e_machine and the
 * program header table, and only at its end sets FBits, FInfoStr and FIsValidElfFile.
 * ElfMachineText turns e_machine values into names.
 */
#include "core/support/elf_file.h"

#include "core/support/binary_reader.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// ELF standard values: e_type kinds, the program header types PT_DYNAMIC and PT_INTERP, the
// dynamic tags DT_NULL and DT_FLAGS_1, and the DF_1_PIE bit.
constexpr quint16 kEtRel = 1, kEtExec = 2, kEtDyn = 3, kEtCore = 4;
constexpr quint32 kPtDynamic = 2, kPtInterp = 3;
constexpr qint64 kDtNull = 0, kDtFlags1 = 0x6ffffffb;
constexpr quint64 kDf1Pie = 0x08000000;
// Tables bigger than this are not worth walking for a type text.
constexpr qint64 kMaxTableBytes = 16 * 1024 * 1024;

// Keeps the width and byte order found in e_ident so every later field read uses them; it writes
// to m_elf only at the end of run, so any early return leaves the results ReadFileInfo reset.
class ElfReader
{
public:
    ElfReader(BinaryReader &reader, TElfFile &elf)
        : m_reader(reader)
        , m_elf(elf)
    {}

    void run()
    {
        QByteArray ident;
        // The first 16 bytes are e_ident, which must start with 0x7F followed by "ELF".
        if (!m_reader.read(0, 16, ident) || !ident.startsWith("\x7F"
                                                              "ELF"))
            return;
        // e_ident[4] is the class (1 ELF32, 2 ELF64) and e_ident[5] the data encoding (1
        // little-endian, 2 big-endian); any other value ends the reading.
        const int cls = static_cast<quint8>(ident.at(4));
        const int encoding = static_cast<quint8>(ident.at(5));
        if ((cls != 1 && cls != 2) || (encoding != 1 && encoding != 2))
            return;
        m_64 = cls == 2;
        m_be = encoding == 2;
        // The whole file header: 52 bytes for ELF32 and 64 for ELF64; a shorter file stops here.
        if (!m_reader.read(0, m_64 ? 64 : 52, m_header))
            return;

        quint16 type = 0, machine = 0, phEntSize = 0, phNum = 0;
        // Header fields at their ELF offsets: e_type 16, e_machine 18, e_phentsize 54 or 42,
        // e_phnum 56 or 44. Their results go unchecked because the header's full length was read
        // above.
        u16(m_header, 16, type);
        u16(m_header, 18, machine);
        u16(m_header, m_64 ? 54 : 42, phEntSize);
        u16(m_header, m_64 ? 56 : 44, phNum);
        // e_phoff is address-sized: 8 bytes at offset 32 in ELF64, 4 bytes at offset 28 in ELF32.
        const quint64 phOff = word(m_header, m_64 ? 32 : 28);

        // The program headers must be in the file: a truncated file is not a usable binary.
        bool hasInterp = false;
        bool hasPieFlag = false;
        if (phNum > 0) {
            // Entries smaller than the standard program header (56 or 32 bytes) cannot hold the
            // fields read below; larger ones are stepped over by phEntSize. Two 16-bit counts
            // cannot overflow qint64; e.g. 13 entries of 56 bytes need 728 bytes.
            const qint64 minEntry = m_64 ? 56 : 32;
            const qint64 tableBytes = qint64(phEntSize) * phNum;
            if (phEntSize < minEntry || tableBytes > kMaxTableBytes || phOff > quint64(m_reader.size()))
                return;
            QByteArray table;
            // read fails unless the whole table lies within the file, which rejects a truncated
            // binary.
            if (!m_reader.read(qint64(phOff), tableBytes, table))
                return;
            for (int i = 0; i < phNum; ++i) {
                const qint64 e = qint64(i) * phEntSize;
                quint32 pType = 0;
                // p_type is the first 4 bytes of an entry in both classes.
                u32(table, e, pType);
                if (pType == kPtInterp)
                    hasInterp = true;
                else if (pType == kPtDynamic && type == kEtDyn)
                    hasPieFlag = hasPieFlag || dynamicHasPieFlag(table, e);
            }
        }

        QString typeText;
        switch (type) {
        case kEtRel:
            typeText = u"Relocatable object"_s;
            break;
        case kEtExec:
            typeText = u"Executable"_s;
            break;
        case kEtDyn:
            // Position-independent executables are shared objects too; the interpreter or the PIE flag
            // tells them from libraries.
            typeText = hasInterp || hasPieFlag ? u"Executable"_s : u"Library"_s;
            break;
        case kEtCore:
            typeText = u"Core dump"_s;
            break;
        default:
            break;
        }
        // An unknown type or machine is left out rather than shown empty, so the class name is
        // always present between the " / " separators.
        QStringList parts;
        if (!typeText.isEmpty())
            parts << typeText;
        parts << (m_64 ? u"ELF64"_s : u"ELF32"_s);
        const QString machineText = ElfMachineText(machine, m_64 ? 64 : 32);
        if (!machineText.isEmpty())
            parts << machineText;
        m_elf.FBits = m_64 ? 64 : 32;
        m_elf.FInfoStr = parts.join(u" / "_s);
        m_elf.FIsValidElfFile = true;
    }

private:
    bool u16(const QByteArray &d, qint64 off, quint16 &v) const { return bytesU16(d, off, v, m_be); }
    bool u32(const QByteArray &d, qint64 off, quint32 &v) const { return bytesU32(d, off, v, m_be); }

    // An address-sized field: 4 bytes in ELF32, 8 in ELF64; 0 when it is not there.
    quint64 word(const QByteArray &d, qint64 off) const
    {
        if (m_64) {
            quint64 v = 0;
            return bytesU64(d, off, v, m_be) ? v : 0;
        }
        quint32 v = 0;
        return bytesU32(d, off, v, m_be) ? v : 0;
    }

    bool dynamicHasPieFlag(const QByteArray &table, qint64 entry)
    {
        // p_offset and p_filesz of the PT_DYNAMIC entry: at 8 and 32 in an ELF64 entry, at 4 and
        // 16 in an ELF32 one.
        const quint64 offset = word(table, entry + (m_64 ? 8 : 4));
        const quint64 size = word(table, entry + (m_64 ? 32 : 16));
        // The same limits as the program header table apply: a section beyond the file or above 16
        // MiB is not walked, and the answer is false.
        if (offset > quint64(m_reader.size()) || size > quint64(kMaxTableBytes))
            return false;
        QByteArray dyn;
        if (!m_reader.read(qint64(offset), qint64(size), dyn))
            return false;
        // Each dynamic entry is a tag and a value of one word each: 16 bytes in ELF64, 8 in ELF32.
        // A trailing partial entry is not read.
        const qint64 step = m_64 ? 16 : 8;
        for (qint64 p = 0; p + step <= dyn.size(); p += step) {
            const auto tag = static_cast<qint64>(word(dyn, p));
            // DT_NULL ends the array, so entries after it are never taken for DT_FLAGS_1.
            if (tag == kDtNull)
                break;
            if (tag == kDtFlags1)
                return word(dyn, p + step / 2) & kDf1Pie;
        }
        return false;
    }

    BinaryReader &m_reader;
    TElfFile &m_elf;
    QByteArray m_header;
    bool m_64 = false;
    bool m_be = false;
};
} // namespace

QString ElfMachineText(quint16 machine, int bits)
{
    switch (machine) {
    case 2:
        return u"SPARC"_s;
    case 3:
        return u"x86"_s;
    case 8:
        return u"MIPS"_s;
    case 20:
        return u"PowerPC"_s;
    case 21:
        return u"PowerPC 64-bit"_s;
    case 22:
        // One e_machine value names both the 31-bit and the 64-bit IBM mainframe, and the file's
        // class tells them apart.
        return bits == 64 ? u"IBM z/Architecture (s390x)"_s : u"IBM S/390"_s;
    case 40:
        return u"ARM"_s;
    case 43:
        return u"SPARC V9"_s;
    case 50:
        return u"Intel Itanium (IA-64)"_s;
    case 62:
        return u"AMD64 (x64)"_s;
    case 183:
        return u"AArch64"_s;
    case 243:
        return u"RISC-V"_s;
    case 247:
        return u"BPF"_s;
    case 258:
        return u"LoongArch"_s;
    default:
        return {};
    }
}

bool TElfFile::ReadFileInfo()
{
    FIsValidElfFile = false;
    FBits = 0;
    FInfoStr.clear();
    FErrorStr.clear();

    const QFileInfo fi(FFileName);
    // An empty name, a missing file or a folder is not an error: the results stay reset and true
    // is returned.
    if (FFileName.isEmpty() || !fi.exists() || fi.isDir())
        return true;
    BinaryReader reader;
    // Only headers and small tables are read: never load the whole file.
    if (!reader.open(FFileName, 0)) {
        FErrorStr = reader.errorString();
        return false;
    }
    // run returns silently on a malformed file, so the only false is the open failure above.
    ElfReader(reader, *this).run();
    return true;
}
