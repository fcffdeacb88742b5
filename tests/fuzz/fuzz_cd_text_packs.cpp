// CD-Text packs, any bytes, as a Nero image's CDTX chunk, a device's READ TOC format 5 answer
// or a sheet's CDTEXTFILE gives them: laid out again for libcdio's reader and read without
// a crash or a leak, into text that is UTF-8 throughout and codes of the forms a sheet takes.
// The seeds are packs cda-mkdisc writes.
#include <cstdint>
#include <string>

#include "cd_text_packs.h"
#include "fuzz_check.h"
#include "quoted_text.h"
#include "sheet_text.h"

namespace {

using namespace cda_platform;

void check_fields(const text_fields &f)
{
    for (const std::string *s :
         {&f.title, &f.performer, &f.songwriter, &f.composer, &f.arranger, &f.message})
        FUZZ_CHECK(valid_utf8(*s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The tracks the text is read for: the first input byte, then the packs.
    if (size < 1)
        return 0;
    int last = 1 + data[0] % 99;
    disc_text text = read_cd_text_packs(data + 1, size - 1, 1, last);
    check_fields(text.disc);
    FUZZ_CHECK(valid_utf8(text.genre));
    FUZZ_CHECK(text.catalog.empty() || is_catalog(text.catalog));
    for (const auto &[number, track] : text.tracks) {
        FUZZ_CHECK(number >= 1 && number <= last);
        check_fields(track);
        FUZZ_CHECK(track.isrc.empty() || is_isrc(track.isrc));
    }
    return 0;
}
