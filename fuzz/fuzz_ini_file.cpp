// The settings-file reader: any bytes read as a file, every section and key looked up, and a value written
// over an existing key of a named section must read back as written.
#include "fuzz_input_file.h"

#include "core/ini/ini_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzInputFile file;
    IniFile ini(file.write(data, size));
    const QStringList sections = ini.sections();
    for (const QString &section : sections.mid(0, 16)) {
        const QStringList keys = ini.keys(section);
        for (const QString &key : keys.mid(0, 16)) {
            ini.readString(section, key);
            ini.readInteger(section, key, -1);
            ini.readBool(section, key, true);
        }
    }

    // A value taken from the input itself, so that the fuzzer steers its quotes and blanks.
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                              .left(IniFile::MaxValueLength)
                              .replace(u'\r', u' ')
                              .replace(u'\n', u' ');
    for (const QString &section : sections.mid(0, 4)) {
        const QStringList keys = ini.keys(section);
        // A header without a name ("[]") can be read but not written to: the program never names one so.
        if (keys.isEmpty() || section.trimmed().isEmpty())
            continue;
        ini.writeString(section, keys.first(), value);
        if (ini.readString(section, keys.first()) != value)
            std::abort();
    }
    const IniFile again = IniFile::fromText(ini.toText());
    if (again.sections().size() != ini.sections().size())
        std::abort();
    ini.eraseSection(sections.value(0));
    return 0;
}
