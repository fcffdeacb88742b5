// CD-Text for a disc cda-mkdisc writes: the values given as TRACK:FIELD=VALUE, and the
// forms they take on the image: the cue sheet's own lines, and the 18-byte packs a drive
// returns for READ TOC format 5 (one block, ISO-8859-1, English).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cd_da.h"

namespace cda_mkdisc {

// What a value may be given to.
enum class text_scope { any, disc, tracks };

struct text_field_kind {
    const char *name;  // as --text names it
    const char *cue_keyword;  // the cue sheet's line, quoted unless a code
    uint8_t pack_type;
    text_scope scope;
    bool code;  // catalog number or ISRC: written unquoted
};

// CD-Text's text fields first, then what only the disc or only a track has.
// clang-format off
constexpr text_field_kind TEXT_FIELDS[] = {
#define CDA_MKDISC_FIELD(member, keyword, pack_type) {#member, #keyword, pack_type, text_scope::any, false},
    CD_TEXT_FIELDS(CDA_MKDISC_FIELD)
#undef CDA_MKDISC_FIELD
    {"genre", "REM GENRE", 0x87, text_scope::disc, false},
    {"catalog", "CATALOG", 0x8E, text_scope::disc, true},
    {"isrc", "ISRC", 0x8E, text_scope::tracks, true},
};
// clang-format on
constexpr size_t TEXT_FIELD_COUNT = sizeof TEXT_FIELDS / sizeof TEXT_FIELDS[0];

// The most bytes one value may take: libcdio's reader refuses the whole CD-Text for a
// longer one (its buffer is 256 bytes).
constexpr size_t MAX_TEXT_VALUE = 253;

// A disc's text: by track (0 the disc), by TEXT_FIELDS' order; UTF-8, empty where not given.
struct cd_text {
    std::vector<std::array<std::string, TEXT_FIELD_COUNT>> values;

    explicit cd_text(unsigned tracks) : values(tracks + 1) {}
    bool empty() const;
    unsigned last_track() const { return static_cast<unsigned>(values.size() - 1); }
};

// Takes one TRACK:FIELD=VALUE into `text`; false with the reason in *error for a track the
// disc lacks, an unknown field, a field the track cannot have, a malformed code, a value
// given twice, empty, too long, with control characters or beyond ISO-8859-1.
bool add_text_value(const std::string &arg, cd_text &text, std::string *error);

// The cue sheet's lines for the disc (track 0, the lines before FILE) or a track (the lines
// after its TRACK), each ending in a newline.
std::string cue_text_lines(const cd_text &text, unsigned track);

// The packs, 18 bytes each: the text packs by type, then the three size packs. False with
// the reason when they exceed the 256 packs of one block.
bool cd_text_packs(const cd_text &text, std::string *packs, std::string *error);

// The packs as READ TOC format 5 returns them: a 4-byte header (the length that follows it,
// 2 + the packs' bytes, big-endian, and two zero bytes), then the packs.
std::string cd_text_response(const std::string &packs);

// A pack's CRC: CRC-16/CCITT (x^16 + x^12 + x^5 + 1, initial 0) of its first 16 bytes,
// inverted; the pack stores it most significant byte first.
uint16_t cd_text_crc(const uint8_t *bytes, size_t size);

}  // namespace cda_mkdisc
