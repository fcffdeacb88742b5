// The demuxer's probe on any first bytes of a file: it stays within buf_size (the buffer
// has no padding here) and scores 0 or the maximum, directly and through the host.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cda_demux.h"
#include "fuzz_check.h"
#include "host.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    av_register_input_format(&cda_demuxer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<unsigned char[]> buf(new unsigned char[size]);
    std::copy(data, data + size, buf.get());
    AVProbeData pd{"D:\\Track01.cda", buf.get(), static_cast<int>(size)};

    int score = cda_demuxer.read_probe(&pd);
    FUZZ_CHECK(score == 0 || score == AVPROBE_SCORE_MAX);
    // With a file open the host takes a format only above a quarter of the maximum.
    AVInputFormat *chosen = av_probe_input_format(&pd, 1);
    FUZZ_CHECK(chosen == (score > AVPROBE_SCORE_MAX / 4 ? &cda_demuxer : nullptr));
    FUZZ_CHECK(std::memcmp(buf.get(), data, size) == 0);
    return 0;
}
