// --info of a drive, an image or a device: each audio track described as --info describes one.
#include <string>

#include "commands.h"
#include "drives.h"
#include "output_file.h"
#include "track_player.h"
#include "track_tags.h"

namespace cda_play {

int describe_disc(const play_options &o, std::FILE *out, std::FILE *err)
{
    disc_contents disc;
    std::string error;
    if (!read_disc(o.drive, &disc, &error))
        return runtime_failure(err, error);
    bool first = true;
    for (const disc_track &t : disc.tracks) {
        if (t.data)
            continue;
        track_job job;
        job.track_file = track_file_name(disc.letter, t.number);
        job.on_drive = true;
        job.track = t;
        job.info = true;
        job.outputs.tags = tags_of_track(disc.text, t.number);
        // A blank line between the tracks, the track file first in each.
        if (!write_text(out, std::string(first ? "" : "\n") + "track: " + job.track_file + "\n",
                        &error) ||
            !play_track(job, out, err, &error))
            return runtime_failure(err, error);
        first = false;
    }
    if (first)
        return runtime_failure(err, std::string("the disc in ") + disc.letter +
                                        ": has no audio track: nothing to describe");
    return EXIT_OK;
}

}  // namespace cda_play
