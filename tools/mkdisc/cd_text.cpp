/*
 * Checks text values one by one into a table of tracks and fields, then renders that table as cue
 * sheet lines or as CD-Text packs. add_text_value is the gate: the later steps count on it having
 * refused quotes, control characters and whatever ISO-8859-1 cannot hold, and do not check again.
 * For the packs, the strings of each type are joined into one stream, which is cut into equal
 * pieces, each wrapped with a header and a CRC. The size packs come last because they count all
 * the others.
 */
#include "cd_text.h"

#include <cstdlib>

#include "ascii_case.h"
#include "cd_da.h"
#include "quoted_text.h"
#include "sheet_text.h"

namespace cda_mkdisc {

namespace {

constexpr size_t MAX_PACKS = 256;  // a block's sequence numbers are one byte
constexpr uint8_t SIZE_PACK = 0x8F;
constexpr uint8_t GENRE_PACK = 0x87;
constexpr uint8_t CHARACTERS_ISO_8859_1 = 0x00;
// A genre given as text: its code says "not defined", the text follows it.
constexpr uint8_t GENRE_NOT_DEFINED[] = {0x00, 0x01};

// `utf8` as ISO-8859-1, or false where it holds a character beyond U+00FF.
bool latin1_of_utf8(const std::string &utf8, std::string *latin1)
{
    latin1->clear();
    for (size_t i = 0; i < utf8.size();) {
        size_t n = cda_platform::utf8_length(utf8, i);
        auto lead = static_cast<unsigned char>(utf8[i]);
        // Lead bytes C2 and C3 are the ones that encode U+0080 to U+00FF. For é, C3 A9: C3 & 1F is
        // 3, shifted to C0, and A9 & 3F is 29, which together give E9.
        if (n == 1)
            *latin1 += utf8[i];
        else if (n == 2 && (lead == 0xC2 || lead == 0xC3))
            *latin1 += static_cast<char>((lead & 0x1F) << 6 | (utf8[i + 1] & 0x3F));
        else
            return false;
        i += n;
    }
    return true;
}

// Takes ISO-8859-1 rather than UTF-8, so that the controls 80 to 9F are single bytes to compare. A
// NUL must not pass either, since it ends a string in the pack stream.
bool has_controls(const std::string &latin1)
{
    for (char c : latin1) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || (b >= 0x7F && b < 0xA0))
            return true;
    }
    return false;
}

bool refuse(std::string *error, const std::string &why)
{
    *error = why;
    return false;
}

// The strings of one pack type, NUL-terminated, for the disc and every track in order.
// Catalog and ISRCs share a type: the disc's is the catalog, the tracks' their ISRCs.
std::string type_stream(const cd_text &text, uint8_t type, bool *used)
{
    std::string stream;
    *used = false;
    // A track without a value still adds its NUL, because a string's place in the stream is what
    // ties it to its track. With "A" for the disc, nothing for track 1 and "B" for track 2, the
    // stream is A, NUL, NUL, B, NUL.
    for (unsigned track = 0; track <= text.last_track(); ++track) {
        if (type == GENRE_PACK && track > 0)
            break;
        std::string value;
        for (size_t f = 0; f < TEXT_FIELD_COUNT; ++f) {
            const text_field_kind &kind = TEXT_FIELDS[f];
            // A field for any scope applies throughout; otherwise disc fields match track 0 only
            // and track fields the rest, which keeps catalog and ISRC apart under their shared
            // type.
            bool here =
                kind.scope == text_scope::any || (kind.scope == text_scope::disc) == (track == 0);
            if (kind.pack_type == type && here && !text.values[track][f].empty())
                latin1_of_utf8(text.values[track][f], &value);
        }
        *used = *used || !value.empty();
        if (type == GENRE_PACK)
            stream.append(reinterpret_cast<const char *>(GENRE_NOT_DEFINED),
                          sizeof GENRE_NOT_DEFINED);
        stream += value;
        stream += '\0';
    }
    return stream;
}

// The sequence number is the count of packs already in `packs`, so that string must hold whole
// packs of a single block. `text` must have CD_TEXT_PACK_TEXT readable bytes; no NUL is looked
// for.
void append_pack(std::string &packs, uint8_t type, uint8_t track, uint8_t position,
                 const char *text)
{
    uint8_t pack[CD_TEXT_PACK_BYTES] = {type, track,
                                        static_cast<uint8_t>(packs.size() / CD_TEXT_PACK_BYTES),
                                        position};  // block 0, single-byte characters
    for (size_t i = 0; i < CD_TEXT_PACK_TEXT; ++i)
        pack[4 + i] = static_cast<uint8_t>(text[i]);
    // The CRC covers the 4 header bytes and the text, so it comes after both are in place.
    uint16_t crc = cd_text_crc(pack, 16);
    pack[16] = static_cast<uint8_t>(crc >> 8);
    pack[17] = static_cast<uint8_t>(crc);
    packs.append(reinterpret_cast<const char *>(pack), CD_TEXT_PACK_BYTES);
}

}  // namespace

// The table has a row for the disc and each track even when nothing was given, so the strings
// themselves have to be looked at.
bool cd_text::empty() const
{
    for (const auto &track : values)
        for (const std::string &value : track)
            if (!value.empty())
                return false;
    return true;
}

bool add_text_value(const std::string &arg, cd_text &text, std::string *error)
{
    // The first colon and the first equals sign split the argument, so the value may contain more
    // of either: "0:genre=a=b" gives the value "a=b".
    size_t colon = arg.find(':'), equals = arg.find('=');
    if (colon == std::string::npos || equals == std::string::npos || equals < colon)
        return refuse(error, "--text takes TRACK:FIELD=VALUE, not '" + arg + "'");
    std::string number = arg.substr(0, colon), name = arg.substr(colon + 1, equals - colon - 1),
                value = arg.substr(equals + 1);
    // Digits alone, two at most, keep signs and spaces out and strtoul far from overflow; "07" is
    // track 7.
    bool digits = !number.empty() && number.size() <= 2 &&
                  number.find_first_not_of("0123456789") == std::string::npos;
    unsigned long track = digits ? std::strtoul(number.c_str(), nullptr, 10) : 0;
    if (!digits || track > text.last_track())
        return refuse(error, "--text: the disc has no track '" + number +
                                 "' (0 is the disc, 1 to " + std::to_string(text.last_track()) +
                                 " its tracks)");
    size_t f = 0;
    while (f < TEXT_FIELD_COUNT && name != TEXT_FIELDS[f].name)
        ++f;
    if (f == TEXT_FIELD_COUNT) {
        std::string known;
        for (const text_field_kind &kind : TEXT_FIELDS)
            known += (known.empty() ? "" : ", ") + std::string(kind.name);
        return refuse(error, "--text: unknown field '" + name + "' (" + known + ")");
    }
    const text_field_kind &kind = TEXT_FIELDS[f];
    std::string where = track == 0 ? "the disc" : "track " + std::to_string(track);
    if ((kind.scope == text_scope::disc && track != 0) ||
        (kind.scope == text_scope::tracks && track == 0))
        return refuse(error, std::string("--text: ") + kind.name + " belongs to " +
                                 (track == 0 ? "a track" : "the disc") + ", not to " + where);
    // The slot is written only after the last check, so a refused argument leaves the table as it
    // was. An empty slot means not given, which is why an empty value is refused below.
    std::string &slot = text.values[track][f];
    if (!slot.empty())
        return refuse(error,
                      std::string("--text: ") + kind.name + " of " + where + " is given twice");
    std::string latin1;
    if (value.empty())
        return refuse(error, std::string("--text: ") + kind.name + " of " + where + " is empty");
    if (!cda_platform::valid_utf8(value) || !latin1_of_utf8(value, &latin1))
        return refuse(error, std::string("--text: ") + kind.name + " of " + where +
                                 " holds characters that ISO-8859-1 cannot (CD-Text's "
                                 "character code): '" +
                                 cda_platform::escape_controls(value) + "'");
    if (has_controls(latin1))
        return refuse(error, std::string("--text: ") + kind.name + " of " + where +
                                 " holds control characters");
    // A cue sheet's quoted text cannot hold its quote: the sheet and the packs would differ.
    if (value.find('"') != std::string::npos)
        return refuse(error, std::string("--text: ") + kind.name + " of " + where +
                                 " holds a '\"', which a cue sheet cannot quote");
    // Measured after conversion, one byte per character: 253 é pass although they take 506 bytes
    // in UTF-8.
    if (latin1.size() > MAX_TEXT_VALUE)
        return refuse(error, std::string("--text: ") + kind.name + " of " + where + " has " +
                                 std::to_string(latin1.size()) + " characters, more than " +
                                 std::to_string(MAX_TEXT_VALUE));
    // The scope check above has already paired the codes with their tracks, so a code on track 0
    // is the catalog and on another track an ISRC.
    if (kind.code && !(track == 0 ? cda_platform::is_catalog(value) : cda_platform::is_isrc(value)))
        return refuse(error,
                      std::string("--text: ") + kind.name + " '" + value + "' of " + where +
                          (track == 0 ? " is not 13 digits" : " is not 12 letters and digits"));
    slot = value;
    if (kind.code)  // an ISRC's letters are capitals, in the sheet and the packs alike
        for (char &c : slot)
            c = cda_platform::ascii_upper(c);
    return true;
}

std::string cue_text_lines(const cd_text &text, unsigned track)
{
    std::string lines;
    const char *indent = track == 0 ? "" : "    ";
    for (size_t f = 0; f < TEXT_FIELD_COUNT; ++f) {
        const std::string &value = text.values[track][f];
        if (value.empty())
            continue;
        const text_field_kind &kind = TEXT_FIELDS[f];
        // Values are written in the UTF-8 they were given in. Quoting needs no escapes, as
        // add_text_value refuses a quote inside a value.
        lines += std::string(indent) + kind.cue_keyword + " " +
                 (kind.code ? value : "\"" + value + "\"") + "\n";
    }
    return lines;
}

bool cd_text_packs(const cd_text &text, std::string *packs, std::string *error)
{
    packs->clear();
    uint8_t counts[16] = {};
    // Stops before the size packs' own type, whose contents depend on the totals gathered here.
    for (uint8_t type = 0x80; type < SIZE_PACK; ++type) {
        bool used = false;
        std::string stream = type_stream(text, type, &used);
        if (!used)
            continue;
        // Rounds up to whole packs, filling with NULs: with 12 text bytes a pack, 13 bytes become
        // 24 and 24 stay 24.
        stream.resize(
            (stream.size() + CD_TEXT_PACK_TEXT - 1) / CD_TEXT_PACK_TEXT * CD_TEXT_PACK_TEXT, '\0');
        // Each pack names the track whose string its first byte belongs to, and how many of
        // that string's characters came before it (15 for 15 or more).
        // (the genre's code is no string: its zero byte ends none)
        unsigned track = 0;
        size_t string_start = type == GENRE_PACK ? sizeof GENRE_NOT_DEFINED : 0;
        for (size_t at = 0; at < stream.size(); at += CD_TEXT_PACK_TEXT) {
            // Counts the strings that ended before this pack, resuming after the last NUL counted
            // so that none counts twice. If the disc's string is 9 letters, its NUL is byte 9 and
            // track 1 starts at 10; the pack at 12 then names track 1 with 2 characters before it.
            // The padding lies within the last pack and is never scanned.
            for (size_t i = string_start; i < at; ++i) {
                if (stream[i] == '\0') {
                    ++track;
                    string_start = i + 1;
                }
            }
            // Keeps three sequence numbers free for the size packs: at most 253 text packs, so the
            // last number is 255 and still fits its byte.
            if (packs->size() / CD_TEXT_PACK_BYTES + 3 >= MAX_PACKS)
                return refuse(error, "--text: the text takes more than the " +
                                         std::to_string(MAX_PACKS - 3) + " packs CD-Text holds");
            // The genre's first pack starts at 0, before its string at 2, where a plain
            // subtraction would wrap around.
            size_t before = at > string_start ? at - string_start : 0;
            append_pack(*packs, type, static_cast<uint8_t>(track),
                        static_cast<uint8_t>(before < 15 ? before : 15), stream.data() + at);
            ++counts[type & 0x0F];
        }
    }
    // Set before the size packs exist, because the table they carry counts them too.
    counts[SIZE_PACK & 0x0F] = 3;
    // Numbers start at 0: after 10 text packs, 0 to 9, the size packs are 10, 11 and 12.
    size_t last_sequence = packs->size() / CD_TEXT_PACK_BYTES + 2;
    // The size information: character code, first and last track, copyright, the packs of
    // each type, the last sequence number and the language of each of the 8 blocks.
    char info[3 * CD_TEXT_PACK_TEXT] = {static_cast<char>(CHARACTERS_ISO_8859_1), 1,
                                        static_cast<char>(text.last_track()), 0};
    for (size_t i = 0; i < 16; ++i)
        info[4 + i] = static_cast<char>(counts[i]);
    // Only block 0 is used; the entries of the other seven stay zero, here and in the languages.
    info[20] = static_cast<char>(last_sequence);
    info[28] = static_cast<char>(CD_TEXT_LANGUAGE_ENGLISH);
    // In the size packs the track byte holds the pack's index, 0 to 2, instead of a track.
    for (uint8_t i = 0; i < 3; ++i)
        append_pack(*packs, SIZE_PACK, i, 0, info + i * CD_TEXT_PACK_TEXT);
    return true;
}

std::string cd_text_response(const std::string &packs)
{
    // The length counts the two zero bytes but not itself: 5 packs give 90 + 2 = 92. A full block
    // of 256 packs gives 4610, well within 16 bits.
    size_t length = packs.size() + 2;
    std::string out = {static_cast<char>(length >> 8), static_cast<char>(length), '\0', '\0'};
    return out + packs;
}

uint16_t cd_text_crc(const uint8_t *bytes, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // Each byte enters at the top and is shifted out leftwards, most significant bit first.
        // 0x1021 is the polynomial without its x^16 term, which is the bit the cast drops.
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

}  // namespace cda_mkdisc
