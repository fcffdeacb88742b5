#include "packet_record.h"

#ifndef _WIN32
#include <zlib.h>

#include "runtime_library.h"
#endif

namespace cda_play {

namespace {

// The same CRC as zlib's (reflected, polynomial 0xEDB88320), a byte at a time: where zlib
// is not there (mingw has none).
uint32_t crc32_by_bytes(uint32_t crc, const uint8_t *bytes, size_t size)
{
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; i++)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

#ifndef _WIN32
// zlib's crc32, loaded at the first CRC a run makes (a rip, --verify) rather than at start;
// none where the library cannot be had.
decltype(&::crc32) zlib_crc32()
{
    static decltype(&::crc32) function = nullptr;
    auto bind = [](void *library, std::string *why) {
        return cda_platform::bind_runtime_function(library, CDA_ZLIB_SONAME, "crc32", &function,
                                                   why);
    };
    cda_platform::load_runtime_library_once(CDA_ZLIB_SONAME, bind, nullptr);
    return function;
}
#endif

}  // namespace

uint32_t crc32_of(uint32_t crc, const uint8_t *bytes, size_t size)
{
#ifndef _WIN32
    if (auto zlib = zlib_crc32()) {
        // zlib takes at most a uInt at a time.
        while (size > 0) {
            auto n = static_cast<uInt>(size > 0x40000000u ? 0x40000000u : size);
            crc = static_cast<uint32_t>(zlib(crc, bytes, n));
            bytes += n;
            size -= n;
        }
        return crc;
    }
#endif
    return crc32_by_bytes(crc, bytes, size);
}

bool record_sink::write_packet(const uint8_t *bytes, size_t size, std::string *)
{
    packet_record::packet p;
    p.offset = record_->bytes;
    p.size = static_cast<uint32_t>(size);
    p.crc = crc32_of(0, bytes, size);
    record_->packets.push_back(p);
    record_->crc = crc32_of(record_->crc, bytes, size);
    record_->bytes += size;
    return true;
}

}  // namespace cda_play
