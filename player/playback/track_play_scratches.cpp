// A scratch in a track's play: a read that fails is asked again, then given up on as a
// span of silence, the play going on past it (or failing, for a file without
// --skip-unreadable), and the track keeping the length it has read whole.
#include <algorithm>
#include <memory>
#include <vector>

#include "cd_da.h"
#include "device_layer.h"
#include "module_facts.h"
#include "quoted_text.h"
#include "track_play.h"

namespace cda_play {

bool track_play::play_silence(uint32_t sectors)
{
    for (sink *s : sinks_)
        if (s->takes_packets()) {
            std::vector<uint8_t> zeros(size_t{sectors} * SECTOR_BYTES);
            if (!s->write_packet(zeros.data(), zeros.size(), &error_))
                return false;
        }
    if (!decoding_)
        return true;
    audio_format format = decoder_.format();
    size_t frames = size_t{sectors} * static_cast<size_t>(format.sample_rate) / SECTORS_PER_SECOND;
    std::vector<int16_t> zeros(frames * static_cast<size_t>(format.channels));
    silence_bytes_ += zeros.size() * sizeof(int16_t);
    return zeros.empty() ||
           deliver(zeros.data(), zeros.size() * sizeof(int16_t)) != track_decoder::taken::failed;
}

bool track_play::pass_unreadable(bool *ended)
{
    *ended = false;
    const auto first = static_cast<uint32_t>(at_.sector_now());
    // A drive that has no disc to read (its tray opened) is no scratch: nothing to retry.
    std::shared_ptr<cda_platform::cd_drive> drive =
        cda_platform::mounted(job_.track_file.empty() ? 0 : job_.track_file[0]);
    if (drive && !drive->failure_reason().empty())
        return fail(read_failure());
    if (retries_.again(first))
        return true;  // the module asks the drive for the same sectors again
    if (!job_.play_on_unreadable)
        return fail(read_failure());
    uint32_t resume = resume_sector(first, MODULE_PACKET_SECTORS);
    *ended = resume >= whole_end_ || delivered_sectors(job_.track.sectors, resume) == 0;
    uint32_t end = *ended ? std::max(whole_end_, first) : resume;
    if (!play_silence(end - first))
        return false;
    retries_.give_up(first, end);
    if (*ended) {
        at_.move_to(end);  // the silence reaches the track's end: nothing is left to fill
        return true;
    }
    if (av_seek_frame(in_.context, 0, int64_t{resume / SECTORS_PER_SECOND} * 1000000, 0) < 0)
        return fail("cannot seek past the unreadable sectors at " + at_.text());
    at_.move_to(resume);
    filter_.reset();
    return true;
}

void track_play::report_span()
{
    if (!retries_.open())
        return;
    retries_.close();
    view_->clear();
    const unreadable_span &span = retries_.spans().back();
    std::fprintf(err_, "%s\n",
                 cda_platform::escape_controls("cda-play: " + job_.track_file + ": " +
                                               span_text(span) + " unreadable after " +
                                               std::to_string(retries_.retries()) +
                                               " retries: silence in its place")
                     .c_str());
}

void track_play::keep_length(AVPacket *packet)
{
    if (retries_.spans().empty() || in_.stream->codec->codec_id != CODEC_ID_CDA)
        return;
    uint64_t now = at_.sector_now();
    uint64_t room = now < whole_end_ ? (whole_end_ - now) * SECTOR_BYTES : 0;
    if (static_cast<uint64_t>(packet->size) > room)
        packet->size = static_cast<int>(room);
}

bool track_play::fill_to_length()
{
    if (retries_.spans().empty() || in_.stream->codec->codec_id != CODEC_ID_CDA)
        return true;
    uint64_t now = at_.sector_now();
    return now >= whole_end_ || play_silence(static_cast<uint32_t>(whole_end_ - now));
}

}  // namespace cda_play
