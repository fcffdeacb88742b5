// The end of a Nero image, any bytes, behind 750 sectors of audio (the first track's gap
// and two tracks of 300, as cda-mkdisc lays them out): the device layer refuses what
// check_nero_tail calls damaged with its reason, and what it lets through libcdio reads
// without a crash, into a drive whose requests stay inside the disc and the caller's buffer.
// The seeds are the tails of such images: cda-mkdisc's, and a track-at-once one.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device_layer.h"
#include "fuzz_check.h"
#include "fuzz_drive.h"
#include "nero_image.h"

namespace {

using namespace cda_platform;

constexpr uint64_t AUDIO_BYTES = uint64_t{PREGAP_FRAMES + 600} * SECTOR_BYTES;

std::string image_path;
int image_fd = -1;
std::vector<uint8_t> audio(AUDIO_BYTES);

void remove_image()
{
    unlink(image_path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *dir = std::getenv("TMPDIR");
    image_path = std::string(dir && *dir ? dir : "/tmp") + "/cda_fuzz_nero_" +
                 std::to_string(getpid()) + ".nrg";
    image_fd = open(image_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(image_fd >= 0);
    std::atexit(remove_image);
    for (size_t i = 0; i < audio.size(); i++)
        audio[i] = static_cast<uint8_t>(i * 13 + i / SECTOR_BYTES);
    FUZZ_CHECK(pwrite(image_fd, audio.data(), audio.size(), 0) ==
               static_cast<ssize_t>(audio.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > NERO_TAIL_BYTES)
        return 0;
    FUZZ_CHECK(ftruncate(image_fd, static_cast<off_t>(AUDIO_BYTES)) == 0);
    FUZZ_CHECK(pwrite(image_fd, data, size, AUDIO_BYTES) == static_cast<ssize_t>(size));

    // The file's last 4,096 bytes, as check_nero_file reads them.
    std::vector<uint8_t> tail(audio.end() - static_cast<long>(NERO_TAIL_BYTES - size), audio.end());
    tail.insert(tail.end(), data, data + size);
    std::string reason, file_reason, error;
    nero_image kind = check_nero_tail(tail.data(), tail.size(), AUDIO_BYTES + size, &reason);
    FUZZ_CHECK(check_nero_file(image_path, &file_reason) == kind && file_reason == reason);
    FUZZ_CHECK((kind == nero_image::damaged) == !reason.empty());

    std::shared_ptr<cd_drive> drive = open_drive(image_path, &error);
    if (kind == nero_image::damaged) {
        FUZZ_CHECK(!drive && error.find(reason) != std::string::npos);
        return 0;
    }
    if (!drive)
        return 0;
    cda_fuzz::read_every_track(*drive);
    return 0;
}
