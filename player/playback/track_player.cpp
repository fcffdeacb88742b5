#include "track_player.h"

#include <memory>
#include <optional>
#include <vector>

#include "cd_da.h"
#include "drives.h"
#include "device_layer.h"
#include "failure.h"
#include "host.h"
#include "module_facts.h"
#include "output_file.h"
#include "quoted_text.h"
#include "stop.h"
#include "terminal_io.h"
#include "track_info.h"
#include "track_play.h"

namespace cda_play {

using cda_platform::quoted_text;

namespace {

constexpr double CD_BYTES_PER_SECOND = BYTES_PER_SECOND;

}  // namespace

track_play::track_play(const track_job &job, std::FILE *out, std::FILE *err)
    : job_(job), out_(out), err_(err)
{
}

track_play::~track_play()
{
    // The disc's sound output outlives this track's play.
    if (job_.device) {
        job_.device->on_wait(nullptr, nullptr);
        job_.device->wake_on(-1);
    }
}

bool track_play::fail(const std::string &message)
{
    return cda_platform::fail(&error_, message);
}

// Why a read failed, as far as the drive can tell.
std::string track_play::read_failure() const
{
    std::shared_ptr<cda_platform::cd_drive> drive =
        cda_platform::mounted(job_.track_file.empty() ? 0 : job_.track_file[0]);
    std::string reason = drive ? drive->failure_reason() : "";
    return reason.empty() ? "device failure at " + at_.text()
                          : reason + "; stopped at " + at_.text();
}

bool track_play::seek_to_start()
{
    if (!job_.seek)
        return true;
    if (av_seek_frame(in_.context, 0, job_.seek_us, 0) < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "cannot seek to %.2f s",
                      static_cast<double>(job_.seek_us) / 1e6);
        return fail(text);
    }
    // The module seeks to whole seconds.
    at_.move_to(static_cast<uint32_t>(job_.seek_us / 1000000) * SECTORS_PER_SECOND);
    return true;
}

bool track_play::open_sinks()
{
    if (job_.device) {
        sinks_.push_back(job_.device);
        underruns_before_ = job_.device->underruns();
    } else {
        output_request request = job_.outputs;
        request.known_wav_bytes = known_wav_bytes();
        // De-emphasised samples are flagged so no more: a reader would filter them again.
        if (filter_.on())
            request.tags.pre_emphasis = false;
        if (!cda_play::open_sinks(request, &owned_, &error_))
            return false;
        for (auto &s : owned_)
            sinks_.push_back(s.get());
    }
    if (job_.keys)
        for (sink *s : sinks_)
            s->on_wait(
                [](void *self) {
                    auto *p = static_cast<track_play *>(self);
                    bool go_on = p->attend_terminal() && !p->moved_;
                    p->moved_ = false;
                    return go_on;
                },
                this);
    return true;
}

// The audio bytes a WAV file will hold, where they are known before decoding.
std::optional<uint64_t> track_play::known_wav_bytes() const
{
    // The pass-through codec's samples are the packets' bytes: what the module delivers.
    if (in_.stream->codec->codec_id != CODEC_ID_CDA)
        return std::nullopt;
    uint32_t first = static_cast<uint32_t>(at_.sector_now());
    return uint64_t{delivered_sectors(job_.track.sectors, first)} * SECTOR_BYTES;
}

// Decoded samples to every sink that takes them.
track_decoder::taken track_play::deliver(const int16_t *samples, size_t bytes)
{
    const int channels = decoder_.format().channels;
    samples = filter_.apply(samples, bytes, channels);
    const unsigned moves = at_.moves();
    for (sink *s : sinks_)
        if (!s->takes_packets() && !s->write_samples(samples, bytes, decoder_.format(), &error_))
            return track_decoder::taken::failed;
    // A key moved the play while a sink waited: the rest of the packet is from before.
    if (at_.moves() != moves)
        return track_decoder::taken::rest_skipped;
    at_.played(bytes / (sizeof(int16_t) * static_cast<size_t>(channels)));
    return track_decoder::taken::go_on;
}

bool track_play::take_packet(const AVPacket &packet)
{
    for (sink *s : sinks_)
        if (s->takes_packets() &&
            !s->write_packet(packet.data, static_cast<size_t>(packet.size), &error_))
            return false;
    const unsigned moves = at_.moves();
    bool ok = !decoding_ ||
              decoder_.decode(
                  packet, at_, [this](const int16_t *s, size_t bytes) { return deliver(s, bytes); },
                  &error_);
    at_.delivered(static_cast<uint64_t>(packet.size), at_.moves() != moves);
    return ok;
}

bool track_play::read_packets()
{
    for (;;) {
        if (stop_signal())
            return false;
        AVPacket packet;
        av_init_packet(&packet);
        int result = av_read_frame(in_.context, &packet);
        if (result < 0) {
            av_free_packet(&packet);
            bool ended = true;
            if (result != AVERROR_IO && !pass_unreadable(&ended)) {
                view_->clear();
                return false;
            }
            if (!ended)
                continue;
            view_->clear();
            report_span();
            decoder_.input_ended();
            return fill_to_length();
        }
        report_span();
        if (packet.stream_index == 0)
            keep_length(&packet);
        bool ok = packet.stream_index != 0 || packet.size <= 0 || take_packet(packet);
        if (packet.stream_index == 0 && packet.size > 0)
            ++packets_;
        av_free_packet(&packet);
        if (!ok)
            return false;
        if (job_.keys && (ended_ != track_end::done || !attend_terminal()))
            return true;
        view_->progress(static_cast<double>(at_.sector_now()) * SECTOR_BYTES / CD_BYTES_PER_SECOND);
    }
}

bool track_play::finish()
{
    if (decoding_ && decoder_.decoded_bytes() == 0 &&
        (decoder_.refused() > 0 || decoder_.last_frame_cut()))
        return fail(std::string("the decoder '") + decoder_.name() +
                    "' refused every packet of the track");
    if (ended_ != track_end::done)
        for (sink *s : sinks_)
            s->drop();  // a key moved on: what is queued is not heard
    // The disc's next track follows in the same stream; the end of the last is heard, the
    // status line going on while it plays (a key may still move on from it).
    for (sink *s : sinks_)
        if ((s != job_.device || job_.last || ended_ != track_end::done) &&
            !s->finish(decoder_.decoded_bytes() + silence_bytes_, decoder_.format(), &error_))
            return false;
    view_->clear();
    for (auto &s : owned_)
        if (!s->close(&error_))
            return false;
    if (stop_signal())
        return false;
    for (auto &s : owned_)
        if (job_.unpublished)
            job_.unpublished->push_back(std::move(s));  // sinks_ still points at it
        else if (!s->publish(&error_))
            return false;
    if (!job_.quiet)
        std::fprintf(err_, "%s\n", summary_line(totals()).c_str());
    return true;
}

play_totals track_play::totals() const
{
    play_totals t;
    t.track_file = job_.track_file;
    t.packets = packets_;
    t.bytes = at_.bytes();
    int channels = decoder_.channels();
    t.audio_seconds = decoding_ && channels > 0
                          ? static_cast<double>(decoder_.decoded_bytes() + silence_bytes_) /
                                (2.0 * channels * decoder_.sample_rate())
                          : static_cast<double>(at_.bytes()) / CD_BYTES_PER_SECOND;
    t.track_sectors = job_.track.sectors;
    t.reached_sector = at_.sector_now();
    t.left_by_key = ended_ != track_end::done;
    t.seek = job_.seek;
    t.seek_us = job_.seek_us;
    t.last_frame_cut = decoder_.last_frame_cut();
    t.refused = decoder_.refused();
    for (const sink *s : sinks_)
        t.underruns += s->underruns();
    t.underruns -= underruns_before_;
    for (const unreadable_span &span : retries_.spans())
        t.unreadable.push_back(span_text(span));
    t.wav_path = job_.outputs.wav_path;
    t.raw_path = job_.outputs.raw_path;
    return t;
}

bool track_play::run()
{
    if (!in_.open(job_.track_file, &error_))
        return false;
    if (!job_.on_drive)
        return fail(quoted_text(job_.track_file) +
                    " is not a track of a mounted drive: tracks are named like D:\\Track01.cda, "
                    "on a drive "
                    "mounted with --drive D=IMAGE, --drive D=" +
                    EXAMPLE_DEVICE + " or CDA_DRIVE_D");
    if (job_.info)
        return write_track_info(in_, job_.outputs.tags, out_, &error_);
    if (job_.seek && !seek_within_track(job_.seek_us, job_.track.sectors, &error_))
        return false;
    decoding_ = takes_samples(sink_kinds(job_.outputs));
    filter_.turn_on(job_.deemphasis && in_.stream->codec->codec_id == CODEC_ID_CDA);
    if ((decoding_ && !decoder_.open(&error_)) || !seek_to_start() || !open_sinks())
        return false;
    whole_end_ = static_cast<uint32_t>(at_.sector_now()) +
                 delivered_sectors(job_.track.sectors, static_cast<uint32_t>(at_.sector_now()));
    double total = in_.stream->duration > 0 ? static_cast<double>(in_.stream->duration) / 1e6 : 0;
    view_.emplace(err_,
                  job_.keys                          ? play_view::kind::status_line
                  : is_terminal(err_) && !job_.quiet ? play_view::kind::progress_bar
                                                     : play_view::kind::none,
                  total, job_.progress_label);
    return read_packets() && finish();
}

bool play_track(const track_job &job, std::FILE *out, std::FILE *err, std::string *error,
                track_end *ended)
{
    track_play p(job, out, err);
    bool ok = p.run();
    if (ended)
        *ended = p.ended();
    if (job.unreadable)
        *job.unreadable = p.unreadable();
    if (ok)
        return true;
    return cda_platform::fail(error, stop_signal() ? "stopped by " + signal_name(stop_signal()) +
                                                         " at " + p.position().text()
                                                   : p.error());
}

bool track_codec(const std::string &track_file, std::string *codec, std::string *error)
{
    track_input in;
    if (!in.open(track_file, error))
        return false;
    *codec = in.decoder ? in.decoder->name : "none";
    return true;
}

}  // namespace cda_play
