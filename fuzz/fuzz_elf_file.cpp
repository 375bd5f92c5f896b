// The ELF header reader: any bytes as a file.
#include "fuzz_input_file.h"

#include "core/support/elf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzInputFile file;
    TElfFile elf;
    elf.FFileName = file.write(data, size);
    elf.ReadFileInfo();
    return 0;
}
