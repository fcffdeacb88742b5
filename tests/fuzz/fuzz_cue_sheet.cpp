// Any bytes as a cue sheet beside the files its seeds name (fuzz_sheet.h): the reader
// serves a disc whose reads stay inside it, or refuses with a reason, and never opens a
// FIFO, a device or a folder. The seeds are sheets as rippers and users write them.
#include "bin_cue_drive.h"
#include "fuzz_sheet.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cda_fuzz_sheet::make_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cda_fuzz_sheet::open_sheet(data, size, "sheet.cue", cda_platform::open_bin_cue);
    return 0;
}
