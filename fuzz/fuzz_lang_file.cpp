// The language-file reader: any bytes read as a language file, then looked up as the string tables do.
#include "fuzz_input_file.h"

#include "core/localization/lang_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzInputFile file;
    const LangFile lang = LangFile::fromFile(file.write(data, size));
    for (const QString &section : lang.sections()) {
        lang.sectionExists(section);
        lang.valueExists(section, QStringLiteral("Auto"));
        lang.value(section, section);
    }
    lang.value(QStringLiteral("INFO"), QStringLiteral("LangName_InEnglish"));
    return 0;
}
