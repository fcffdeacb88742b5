/*
 * Settles a job's retries, unreadable-sector handling and de-emphasis from the options.
 */
#include "job_options.h"

#include "cd_drive.h"

namespace cda_play {

void apply_play_options(const play_options &o, track_job *job)
{
    bool files = !job->outputs.wav_path.empty() || !job->outputs.raw_path.empty();
    job->retries = o.retries;
    job->play_on_unreadable = !files || o.skip_unreadable;
    bool pre_emphasis = (job->track.flags & cda_platform::TOC_PRE_EMPHASIS) != 0;
    // A track without the pre-emphasis flag stays as it is even under --deemphasis.
    job->deemphasis = pre_emphasis && (files ? o.deemphasis : !o.no_deemphasis);
}

}  // namespace cda_play
