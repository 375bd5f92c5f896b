// The PE header and version-resource reader: any bytes as a file, read whole and through the open file.
#include "fuzz_input_file.h"

#include "core/support/pe_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzInputFile file;
    TPeFile pe;
    pe.FFileName = file.write(data, size);
    pe.ReadFileInfo();
    pe.FWholeFileLimit = 0;
    pe.ReadFileInfo();
    return 0;
}
