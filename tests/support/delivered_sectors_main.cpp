// cda-delivered-sectors: the rule of delivered_sectors.h for the tests written in shell.
//   cda-delivered-sectors LENGTH [FIRST]   the sectors a rip of a track of LENGTH sectors
//                                          gets from FIRST (counted from its start) on
//   cda-delivered-sectors --packet         the sectors of one packet
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "delivered_sectors.h"

namespace {

bool parse(const char *text, uint32_t *value)
{
    char *end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    if (!*text || *end || n > 0xFFFFFFFFul)
        return false;
    *value = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--packet") == 0) {
        std::printf("%u\n", cda_test::PACKET_SECTORS);
        return 0;
    }
    uint32_t length = 0, first = 0;
    if (argc < 2 || argc > 3 || !parse(argv[1], &length) ||
        (argc == 3 && !parse(argv[2], &first))) {
        std::fprintf(stderr, "usage: cda-delivered-sectors LENGTH [FIRST] | --packet\n");
        return 2;
    }
    std::printf("%u\n", cda_test::delivered_sectors(length, first));
    return 0;
}
