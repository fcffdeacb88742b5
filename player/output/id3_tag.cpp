/*
 * Builds the tag in two steps: each non-empty name is appended as a frame to one byte vector, then
 * the ten-byte header, which has to state the length of all the frames, is put in front.
 */
#include "id3_tag.h"

#include <cstring>
#include <string>

namespace cda_play {

namespace {

// Seven bits a byte, the high bit clear, so that no size looks like a frame sync.
void put_synchsafe(uint8_t *p, uint32_t value)
{
    // The lowest seven bits go last: 200 becomes 0, 0, 1, 72.
    for (int i = 3; i >= 0; i--, value >>= 7)
        p[i] = static_cast<uint8_t>(value & 0x7F);
}

void add_frame(std::vector<uint8_t> *frames, const char *id, const std::string &text)
{
    if (text.empty())
        return;
    size_t at = frames->size();
    // Counts the encoding byte but not the ten-byte frame header: a text of 4 bytes gives 5, and
    // the frame takes 15.
    auto size = static_cast<uint32_t>(text.size() + 1);
    // The new bytes are zero, which leaves the two flag bytes after the size clear. The pointer is
    // taken only afterwards, as growing may move the vector.
    frames->resize(at + 10 + size);
    uint8_t *p = frames->data() + at;
    std::memcpy(p, id, 4);
    put_synchsafe(p + 4, size);
    p[10] = 3;  // UTF-8
    std::memcpy(p + 11, text.data(), text.size());
}

}  // namespace

std::vector<uint8_t> id3v2_tag(const track_tags &tags)
{
    std::vector<uint8_t> frames;
    std::string track = tags.track;
    // A total without a track number is left out, so that no bare "/12" is written.
    if (!track.empty() && !tags.track_total.empty())
        track += "/" + tags.track_total;
    for (auto [id, text] : {std::pair{"TIT2", &tags.title},
                            {"TPE1", &tags.performer},
                            {"TALB", &tags.album},
                            {"TPE2", &tags.album_artist},
                            {"TCOM", &tags.composer},
                            {"TRCK", &track},
                            {"TSRC", &tags.isrc},
                            {"TCON", &tags.genre},
                            {"TDRC", &tags.date}})
        add_frame(&frames, id, *text);
    if (frames.empty())
        return frames;
    std::vector<uint8_t> tag(10);
    std::memcpy(tag.data(), "ID3\x04\x00\x00", 6);
    put_synchsafe(&tag[6], static_cast<uint32_t>(frames.size()));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

}  // namespace cda_play
