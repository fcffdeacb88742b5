#include "track_player.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "cd_da.h"
#include "deemphasis.h"
#include "device_layer.h"
#include "drives.h"
#include "failure.h"
#include "host.h"
#include "keys.h"
#include "module_facts.h"
#include "output_file.h"
#include "play_position.h"
#include "play_view.h"
#include "process.h"
#include "quoted_text.h"
#include "stop.h"
#include "summary.h"
#include "terminal_io.h"
#include "time_text.h"
#include "track_decoder.h"
#include "track_input.h"
#include "track_tags.h"

namespace cda_play {

using cda_platform::quoted_text;

namespace {

constexpr double CD_BYTES_PER_SECOND = BYTES_PER_SECOND;
// How often a paused play, or one whose end is still being heard, looks at the keys.
constexpr int KEY_LOOK_MS = 50;

class player {
public:
    player(const track_job &job, std::FILE *out, std::FILE *err) : job_(job), out_(out), err_(err)
    {
    }
    player(const player &) = delete;
    player &operator=(const player &) = delete;

    bool run();
    const std::string &error() const { return error_; }
    track_end ended() const { return ended_; }
    const play_position &position() const { return at_; }
    const std::vector<unreadable_span> &unreadable() const { return retries_.spans(); }

private:
    bool fail(const std::string &message) { return cda_platform::fail(&error_, message); }
    // Why a read failed, as far as the drive can tell.
    std::string read_failure() const;
    bool print_info();
    bool check_seek();
    bool seek_to_start();
    bool open_sinks();
    // The audio bytes a WAV file will hold, where they are known before decoding.
    std::optional<uint64_t> known_wav_bytes() const;
    bool read_packets();
    // A read failed: asked again (*ended false, the loop reads on), or given up on as a
    // span of silence, the play going on past it, or ended where nothing follows it.
    bool pass_unreadable(bool *ended);
    // `sectors` of silence to every sink: a span that could not be read.
    bool play_silence(uint32_t sectors);
    // Where a span was given up on, once the play is past it: the line that names it.
    void report_span();
    // Past a span, the track keeps the length it has read whole: a packet that would
    // reach past it is cut, and silence fills up to it.
    void keep_length(AVPacket *packet);
    bool fill_to_length();
    bool take_packet(const AVPacket &packet);
    // Decoded samples to every sink that takes them.
    track_decoder::taken deliver(const int16_t *samples, size_t bytes);
    // Acts on the keys typed since the last look, redraws the status line and waits here
    // while paused: false where a key ends the track's play.
    bool attend_terminal();
    // False where a key ends the track's play.
    bool handle_keys();
    void seek_by(int seconds);
    double heard_seconds();
    long queued_frames();
    bool finish();
    play_totals totals() const;

    const track_job &job_;
    std::FILE *out_;
    std::FILE *err_;
    std::string error_;
    track_input in_;
    bool decoding_ = false;
    track_decoder decoder_{in_};
    std::vector<std::unique_ptr<sink>> sinks_;
    std::optional<play_view> view_;
    play_position at_;
    uint64_t packets_ = 0;
    key_reader keys_;
    bool paused_ = false;
    // A key moved the play since the sinks last waited for room.
    bool moved_ = false;
    track_end ended_ = track_end::done;
    read_retries retries_{job_.retries};
    uint64_t silence_bytes_ = 0;  // decoded bytes that stand for unreadable sectors
    uint32_t whole_end_ = 0;  // the sector a whole read of the track ends at
    bool filtering_ = false;  // the pre-emphasis undone
    deemphasis_filter filter_;
    std::vector<int16_t> filtered_;
};

std::string player::read_failure() const
{
    std::shared_ptr<cda_platform::cd_drive> drive =
        cda_platform::mounted(job_.track_file.empty() ? 0 : job_.track_file[0]);
    std::string reason = drive ? drive->failure_reason() : "";
    return reason.empty() ? "device failure at " + at_.text()
                          : reason + "; stopped at " + at_.text();
}

bool player::print_info()
{
    const AVCodecContext *c = in_.stream->codec;
    const AVInputFormat *f = in_.context->iformat;
    std::string text = std::string("format: ") + (f && f->name ? f->name : "none") + "\n" +
                       "codec: " + (in_.decoder ? in_.decoder->name : "none") + "\n" +
                       "channels: " + std::to_string(c->channels) + "\n" +
                       "sample_rate: " + std::to_string(c->sample_rate) + "\n" +
                       "duration_us: " + std::to_string(in_.stream->duration) + "\n";
    const track_tags &tags = job_.outputs.tags;
    for (auto [label, name] : {std::pair{"title: ", &tags.title}, {"performer: ", &tags.performer}})
        if (!name->empty())
            text += label + cda_platform::escape_controls(*name) + "\n";
    return write_text(out_, text, &error_);
}

bool player::check_seek()
{
    if (!job_.seek)
        return true;
    uint32_t sectors = job_.track.sectors;
    // At or past the end: seek_us / 1e6 >= sectors / 75.
    if (job_.seek_us * SECTORS_PER_SECOND >= int64_t{sectors} * 1000000)
        return fail("seek " + seconds_text(static_cast<double>(job_.seek_us) / 1e6) +
                    " s is past the end of the " +
                    seconds_text(static_cast<double>(sectors) / SECTORS_PER_SECOND) + " s track");
    return true;
}

bool player::seek_to_start()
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

bool player::open_sinks()
{
    output_request request = job_.outputs;
    request.known_wav_bytes = known_wav_bytes();
    if (!cda_play::open_sinks(request, &sinks_, &error_))
        return false;
    if (job_.keys)
        for (auto &s : sinks_)
            s->on_wait(
                [](void *self) {
                    auto *p = static_cast<player *>(self);
                    bool go_on = p->attend_terminal() && !p->moved_;
                    p->moved_ = false;
                    return go_on;
                },
                this);
    return true;
}

std::optional<uint64_t> player::known_wav_bytes() const
{
    // The pass-through codec's samples are the packets' bytes: what the module delivers.
    if (in_.stream->codec->codec_id != CODEC_ID_CDA)
        return std::nullopt;
    uint32_t first = static_cast<uint32_t>(at_.sector_now());
    return uint64_t{delivered_sectors(job_.track.sectors, first)} * SECTOR_BYTES;
}

track_decoder::taken player::deliver(const int16_t *samples, size_t bytes)
{
    const int channels = decoder_.format().channels;
    if (filtering_) {
        filtered_.assign(samples, samples + bytes / sizeof(int16_t));
        filter_.apply(filtered_.data(), bytes / (sizeof(int16_t) * static_cast<size_t>(channels)),
                      channels);
        samples = filtered_.data();
    }
    const unsigned moves = at_.moves();
    for (auto &s : sinks_)
        if (!s->takes_packets() && !s->write_samples(samples, bytes, decoder_.format(), &error_))
            return track_decoder::taken::failed;
    // A key moved the play while a sink waited: the rest of the packet is from before.
    if (at_.moves() != moves)
        return track_decoder::taken::rest_skipped;
    at_.played(bytes / (sizeof(int16_t) * static_cast<size_t>(channels)));
    return track_decoder::taken::go_on;
}

bool player::play_silence(uint32_t sectors)
{
    for (auto &s : sinks_)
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

bool player::pass_unreadable(bool *ended)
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
    if (*ended)
        return true;
    if (av_seek_frame(in_.context, 0, int64_t{resume / SECTORS_PER_SECOND} * 1000000, 0) < 0)
        return fail("cannot seek past the unreadable sectors at " + at_.text());
    at_.move_to(resume);
    filter_.reset();
    return true;
}

void player::report_span()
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

void player::keep_length(AVPacket *packet)
{
    if (retries_.spans().empty() || in_.stream->codec->codec_id != CODEC_ID_CDA)
        return;
    uint64_t now = at_.sector_now();
    uint64_t room = now < whole_end_ ? (whole_end_ - now) * SECTOR_BYTES : 0;
    if (static_cast<uint64_t>(packet->size) > room)
        packet->size = static_cast<int>(room);
}

bool player::fill_to_length()
{
    if (retries_.spans().empty() || in_.stream->codec->codec_id != CODEC_ID_CDA)
        return true;
    uint64_t now = at_.sector_now();
    return now >= whole_end_ || play_silence(static_cast<uint32_t>(whole_end_ - now));
}

long player::queued_frames()
{
    long queued = 0;
    for (auto &s : sinks_)
        queued += s->queued_frames();
    return queued;
}

double player::heard_seconds()
{
    return at_.heard_seconds(queued_frames(), decoder_.sample_rate());
}

void player::seek_by(int seconds)
{
    // Whole seconds, as the module seeks, from the second being heard; within the track.
    long last = static_cast<long>(job_.track.sectors / SECTORS_PER_SECOND);
    long target = static_cast<long>(heard_seconds()) + seconds;
    target = target < 0 ? 0 : target > last ? last : target;
    if (av_seek_frame(in_.context, 0, int64_t{target} * 1000000, 0) < 0)
        return;
    for (auto &s : sinks_) {
        s->drop();
        if (paused_)
            s->pause(false);
    }
    at_.move_to(static_cast<uint32_t>(target) * SECTORS_PER_SECOND);
    moved_ = true;
}

bool player::handle_keys()
{
    for (;;) {
        switch (keys_.poll()) {
        case key::pause:
            paused_ = !paused_;
            for (auto &s : sinks_)
                s->pause(paused_);
            continue;
        case key::back:
            seek_by(-10);
            continue;
        case key::forward:
            seek_by(10);
            continue;
        case key::next:
            ended_ = track_end::next;
            return false;
        case key::previous:
            ended_ = track_end::previous;
            return false;
        case key::quit:
            ended_ = track_end::quit;
            return false;
        case key::none:
            return true;
        }
    }
}

bool player::attend_terminal()
{
    for (;;) {
        if (!handle_keys())
            return false;
        // The names are escaped already; the label and the rest are this program's own.
        view_->status({job_.status_label,
                       title_and_performer(job_.outputs.tags.title, job_.outputs.tags.performer),
                       heard_seconds(),
                       static_cast<double>(job_.track.sectors) / SECTORS_PER_SECOND,
                       in_.decoder ? in_.decoder->name : "none", paused_});
        if (!paused_ || stop_signal())
            return true;
        sleep_ms(KEY_LOOK_MS);
    }
}

bool player::take_packet(const AVPacket &packet)
{
    for (auto &s : sinks_)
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

bool player::read_packets()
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

bool player::finish()
{
    if (decoding_ && decoder_.decoded_bytes() == 0 &&
        (decoder_.refused() > 0 || decoder_.last_frame_cut()))
        return fail(std::string("the decoder '") + decoder_.name() +
                    "' refused every packet of the track");
    // The end of the track is heard, the status line going on while it plays.
    while (ended_ == track_end::done && job_.keys && queued_frames() > 0 && !stop_signal() &&
           attend_terminal())
        sleep_ms(KEY_LOOK_MS);
    if (ended_ != track_end::done)
        for (auto &s : sinks_)
            s->drop();  // a key moved on: what is queued is not heard
    for (auto &s : sinks_)
        if (!s->finish(decoder_.decoded_bytes() + silence_bytes_, decoder_.format(), &error_))
            return false;
    view_->clear();
    for (auto &s : sinks_)
        if (!s->close(&error_))
            return false;
    if (stop_signal())
        return false;
    for (auto &s : sinks_)
        if (!s->publish(&error_))
            return false;
    std::fprintf(err_, "%s\n", summary_line(totals()).c_str());
    return true;
}

play_totals player::totals() const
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
    for (const auto &s : sinks_)
        t.underruns += s->underruns();
    for (const unreadable_span &span : retries_.spans())
        t.unreadable.push_back(span_text(span));
    t.wav_path = job_.outputs.wav_path;
    t.raw_path = job_.outputs.raw_path;
    return t;
}

bool player::run()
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
        return print_info();
    if (!check_seek())
        return false;
    decoding_ = takes_samples(sink_kinds(job_.outputs));
    filtering_ = job_.deemphasis && in_.stream->codec->codec_id == CODEC_ID_CDA;
    if ((decoding_ && !decoder_.open(&error_)) || !seek_to_start() || !open_sinks())
        return false;
    whole_end_ = static_cast<uint32_t>(at_.sector_now()) +
                 delivered_sectors(job_.track.sectors, static_cast<uint32_t>(at_.sector_now()));
    double total = in_.stream->duration > 0 ? static_cast<double>(in_.stream->duration) / 1e6 : 0;
    view_.emplace(err_,
                  job_.keys           ? play_view::kind::status_line
                  : is_terminal(err_) ? play_view::kind::progress_bar
                                      : play_view::kind::none,
                  total, job_.progress_label);
    return read_packets() && finish();
}

}  // namespace

bool play_track(const track_job &job, std::FILE *out, std::FILE *err, std::string *error,
                track_end *ended)
{
    player p(job, out, err);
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
