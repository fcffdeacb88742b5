#include "cd_text_packs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cdio_library.h"
#include "failure.h"
#include "image_file.h"
#include "quoted_text.h"
#include "sheet_text.h"

namespace cda_platform {

namespace {

// The types whose packs carry one string a track, disc first, that libcdio reads.
bool string_type(uint8_t type)
{
    return (type >= 0x80 && type <= 0x86) || type == 0x8E;
}

// libcdio 2.1.0's reader passes over an empty string without counting it, so the strings
// after one in the same pack go to the track before theirs (a disc with no title gets track
// 1's, track 1 track 2's). The packs are laid out again for it: each type's strings as the
// packs hold them, one a track from the track of the type's first pack, every string after
// an empty one at the start of a pack of its own, which names its track; empty strings are
// left out. The other packs stay as they are; each block's sequence numbers count on.
std::vector<uint8_t> packs_for_libcdio(const uint8_t *packs, size_t count)
{
    std::vector<uint8_t> out;
    uint8_t sequence[8] = {};  // each block counts its own packs
    auto append = [&](const uint8_t *head, uint8_t track, uint8_t position, const uint8_t *text) {
        size_t at = out.size();
        out.insert(out.end(), head, head + 4);
        out.insert(out.end(), text, text + CD_TEXT_PACK_TEXT);
        out.insert(out.end(), 2, 0);  // the CRC, which libcdio does not read
        out[at + 1] = track;
        out[at + 2] = sequence[head[3] >> 4 & 7]++;
        out[at + 3] = static_cast<uint8_t>((head[3] & 0xF0) | position);
    };
    for (size_t i = 0; i < count;) {
        const uint8_t *head = packs + i * CD_TEXT_PACK_BYTES;
        // Double-byte text is libcdio's to refuse.
        if (!string_type(head[0]) || head[3] & 0x80) {
            append(head, head[1], head[3] & 0x0F, head + 4);
            ++i;
            continue;
        }
        // This type's run of packs in this block, as one stream.
        std::string stream;
        size_t end = i;
        for (; end < count; ++end) {
            const uint8_t *p = packs + end * CD_TEXT_PACK_BYTES;
            if (p[0] != head[0] || (p[3] & 0xF0) != (head[3] & 0xF0))
                break;
            stream.append(reinterpret_cast<const char *>(p + 4), CD_TEXT_PACK_TEXT);
        }
        unsigned track = head[1];
        std::string pending;  // the pack being filled
        unsigned pending_track = track;
        size_t pending_position = 0;
        auto flush = [&] {
            if (pending.empty())
                return;
            pending.resize(CD_TEXT_PACK_TEXT, '\0');
            append(head, static_cast<uint8_t>(pending_track),
                   static_cast<uint8_t>(pending_position < 15 ? pending_position : 15),
                   reinterpret_cast<const uint8_t *>(pending.data()));
            pending.clear();
        };
        bool after_empty = false;
        for (size_t at = 0; at < stream.size() && track <= 0xFF; ++track) {
            size_t nul = stream.find('\0', at);
            if (nul == std::string::npos)
                nul = stream.size();
            std::string value = stream.substr(at, nul - at + 1);  // with its NUL, if any
            at = nul + 1;
            if (value.size() <= 1 && (value.empty() || value[0] == '\0')) {
                after_empty = true;
                continue;
            }
            if (after_empty)
                flush();
            after_empty = false;
            for (size_t done = 0; done < value.size();) {
                if (pending.empty()) {
                    pending_track = track;
                    pending_position = done;
                }
                size_t n = std::min(CD_TEXT_PACK_TEXT - pending.size(), value.size() - done);
                pending += value.substr(done, n);
                done += n;
                if (pending.size() == CD_TEXT_PACK_TEXT)
                    flush();
            }
        }
        flush();
        i = end;
    }
    return out;
}

// A field as UTF-8, empty where there is none. libcdio gives UTF-8 for the character codes
// it knows and the bytes as they are for the others.
std::string text_value(cdtext_t *text, cdtext_field_t field, int track)
{
    const char *value = cdtext_get_const(text, field, static_cast<track_t>(track));
    std::string bytes = value ? value : "";
    return valid_utf8(bytes) ? bytes : utf8_of_windows_1252(bytes);
}

void read_fields(cdtext_t *text, int track, text_fields *fields)
{
#define CDA_READ_FIELD(member, keyword, pack_type)                                                 \
    fields->member = text_value(text, CDTEXT_FIELD_##keyword, track);
    CD_TEXT_FIELDS(CDA_READ_FIELD)
#undef CDA_READ_FIELD
}

}  // namespace

disc_text read_cd_text_packs(const uint8_t *packs, size_t size, int first, int last)
{
    if (size == 0 || size % CD_TEXT_PACK_BYTES || !load_cdio(nullptr))
        return {};
    std::vector<uint8_t> laid_out = packs_for_libcdio(packs, size / CD_TEXT_PACK_BYTES);
    cdtext_t *text = cdtext_init();
    if (!text)
        return {};
    disc_text out;
    if (cdtext_data_init(text, laid_out.data(), laid_out.size()) == 0) {
        read_fields(text, 0, &out.disc);
        std::string catalog = text_value(text, CDTEXT_FIELD_UPC_EAN, 0);
        if (is_catalog(catalog))
            out.catalog = catalog;
        out.genre = text_value(text, CDTEXT_FIELD_GENRE, 0);
        for (int track = first; track <= last; ++track) {
            track_text fields;
            read_fields(text, track, &fields);
            std::string isrc = text_value(text, CDTEXT_FIELD_ISRC, track);
            if (is_isrc(isrc))
                fields.isrc = isrc;
            if (!fields.empty() || !fields.isrc.empty())
                out.tracks[track] = fields;
        }
    }
    cdtext_destroy(text);
    return out;
}

bool read_cd_text_file(const std::string &path, int first, int last, disc_text *text,
                       std::string *error)
{
    image_file file;
    if (!open_image_file(path, &file, error))
        return false;
    std::string why;
    if (!load_cdio(&why))
        return fail(error, quoted_text(path) + ": CD-Text files are read through libcdio: " + why);
    if (file.size > CD_TEXT_FILE_BYTES)
        return fail(error, quoted_text(path) + " is larger than CD-Text can be");
    std::vector<uint8_t> bytes(static_cast<size_t>(file.size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.stream.get()) != bytes.size())
        return fail(error, "cannot read " + quoted_text(path));
    size_t size = bytes.size(), begin = 0;
    size_t rest = size % CD_TEXT_PACK_BYTES;
    if ((rest == 1 || rest == 5) && bytes.back() == 0)
        --size;
    // The header: the length of what follows its first two bytes, then two zero bytes.
    if (size % CD_TEXT_PACK_BYTES == 4 && (size_t{bytes[0]} << 8 | bytes[1]) == size - 2 &&
        bytes[2] == 0 && bytes[3] == 0)
        begin = 4;
    *text = read_cd_text_packs(bytes.data() + begin, size - begin, first, last);
    return !text->empty() ||
           fail(error, quoted_text(path) + " holds no CD-Text that libcdio's reader takes");
}

}  // namespace cda_platform
