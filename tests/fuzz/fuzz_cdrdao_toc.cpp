// Any bytes as a cdrdao table beside the files its seeds name (fuzz_sheet.h): the reader
// serves a disc whose reads stay inside it, or refuses with a reason, and never opens a
// FIFO, a device or a folder. The seeds are tables as cdrdao writes them, and by hand.
#include "fuzz_sheet.h"
#include "cdrdao_drive.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cda_fuzz_sheet::make_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cda_fuzz_sheet::open_sheet(data, size, "table.toc", cda_platform::open_cdrdao_toc);
    return 0;
}
