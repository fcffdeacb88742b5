#include "disc_id.h"

#include <cstdio>
#include <memory>

#include "cd_da.h"
#include "failure.h"

#ifdef CDA_DISCID
#include "discid_library.h"
#endif

namespace cda_play {

namespace {

// The freedb ID by its published rule, which counts the tracks from the first one the disc
// has: libdiscid's counts from track 1, whatever the disc's first track is.
std::string freedb_id(const disc_contents &disc)
{
    uint32_t sum = 0;
    for (const disc_track &t : disc.tracks)
        for (uint32_t seconds = (t.start + PREGAP_FRAMES) / SECTORS_PER_SECOND; seconds;
             seconds /= 10)
            sum += seconds % 10;
    uint32_t length = (disc.leadout + PREGAP_FRAMES) / SECTORS_PER_SECOND -
                      (disc.tracks.front().start + PREGAP_FRAMES) / SECTORS_PER_SECOND;
    char id[16];
    std::snprintf(id, sizeof id, "%08x",
                  (sum % 255) << 24 | (length & 0xFFFF) << 8 |
                      static_cast<uint32_t>(disc.tracks.size() & 0xFF));
    return id;
}

#ifdef CDA_DISCID
// Tracks first..last, the sectors counted from the start of the lead-in as libdiscid takes
// them; a number the disc skips at the next one's start.
bool musicbrainz_id(const disc_contents &disc, size_t count, uint32_t leadout, disc_ids *ids,
                    std::string *error)
{
    std::string why;
    if (!load_discid(&why))
        return cda_platform::fail(error, "MusicBrainz disc IDs are made through libdiscid: " + why);
    std::unique_ptr<DiscId, void (*)(DiscId *)> id(discid_new(), discid_free);
    int first = disc.tracks.front().number, last = disc.tracks[count - 1].number;
    int offsets[100] = {};
    offsets[0] = static_cast<int>(leadout + PREGAP_FRAMES);
    size_t next = 0;
    for (int n = first; n <= last; n++) {
        while (disc.tracks[next].number < n)
            next++;
        offsets[n] = static_cast<int>(disc.tracks[next].start + PREGAP_FRAMES);
    }
    if (!id || !discid_put(id.get(), first, last, offsets))
        return cda_platform::fail(error, "libdiscid takes no MusicBrainz disc ID of this table");
    ids->musicbrainz = discid_get_id(id.get());
    ids->lookup = discid_get_submission_url(id.get());
    return true;
}
#endif

}  // namespace

bool disc_ids_of(const disc_contents &disc, disc_ids *ids, std::string *error)
{
    size_t audio = disc.tracks.size();
    while (audio > 0 && disc.tracks[audio - 1].data)
        audio--;
    if (audio == 0)
        return cda_platform::fail(error, "the disc has no audio track");
    ids->freedb = freedb_id(disc);
#ifdef CDA_DISCID
    constexpr uint32_t SESSION_GAP = 11400;
    uint32_t audio_end = disc.leadout;
    if (audio < disc.tracks.size()) {
        uint32_t data_start = disc.tracks[audio].start;
        audio_end = data_start - SESSION_GAP;
        // An image laid out without the gap of a second session.
        if (data_start < SESSION_GAP || audio_end <= disc.tracks[audio - 1].start)
            audio_end = data_start;
    }
    return musicbrainz_id(disc, audio, audio_end, ids, error);
#else
    return true;
#endif
}

std::string disc_id_note(const disc_contents &disc)
{
    disc_ids ids;
    std::string why;
    return disc_ids_of(disc, &ids, &why) || ids.freedb.empty()
               ? ""
               : "the disc's MusicBrainz ID is left out: " + why;
}

}  // namespace cda_play
