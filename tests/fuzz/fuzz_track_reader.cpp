// The track reader on any file name, any table of contents and a drive that fails: reads
// stay inside the caller's buffer, results inside their set, and every handle is closed.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "device_layer.h"
#include "faulty_drive.h"
#include "track_reader.h"

namespace {

using namespace cda_fuzz::reader_input;

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void read_once(cda_track_reader &reader, cda_fuzz::faulty_drive &drive, uint32_t size)
{
    // Exactly the size asked for, so that ASan sees a byte written past it.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    uint32_t got = reader.read(buffer.get(), size);
    FUZZ_CHECK(got == READ_FAILED || got <= size);
    drive.check_raw_reads(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t name_length = in.ConsumeIntegralInRange<size_t>(0, MAX_NAME_BYTES);
    std::vector<char> name_bytes = in.ConsumeBytes<char>(name_length);
    // On the heap at its exact length, terminator included, so a read past it shows.
    std::unique_ptr<char[]> name(new char[name_bytes.size() + 1]);
    std::copy(name_bytes.begin(), name_bytes.end(), name.get());
    name[name_bytes.size()] = '\0';
    CDROM_TOC toc = cda_fuzz::consume_toc(in);
    bool toc_fails = in.ConsumeBool();
    uint32_t image_sectors = in.ConsumeIntegralInRange<uint32_t>(0, cda_fuzz::MAX_IMAGE_SECTORS);

    cda_fuzz::faulty_drive drive(toc, image_sectors);
    drive.drive()->fail_toc(toc_fails);
    if (is_letter(name[0]))
        cda_platform::mount(name[0], drive.drive());

    {
        cda_track_reader reader;
        reader.open(name.get());
        cda_fuzz::run_operations<operation>(in, drive, MAX_OPERATIONS, [&](operation op) {
            switch (op) {
            case operation::read:
                read_once(reader, drive, in.ConsumeIntegralInRange<uint32_t>(0, MAX_READ_BYTES));
                break;
            case operation::seek:
                reader.current_sector = in.ConsumeIntegral<uint32_t>();
                break;
            case operation::duration:
                reader.duration_seconds();
                break;
            default:  // the drive's faults
                break;
            }
        });
    }

    cda_platform::unmount_all();
    FUZZ_CHECK(cda_platform::open_handle_count() == 0);
    FUZZ_CHECK(drive.drive()->open_handles() == 0);
    FUZZ_CHECK(drive.drive()->closes() <= 2);
    return 0;
}
