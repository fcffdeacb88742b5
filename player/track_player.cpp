/*
 * Plays one track of a mounted drive: reads its packets, can copy them raw, and decodes them for a
 * WAV file, a sound output or both. Control runs from run() through open_outputs() and
 * read_packets() to finish(), which closes and publishes the files and writes a summary. Keys are
 * looked at between packets and, through a callback, while the sound output waits, so a seek can
 * happen in the middle of decoding a packet. Positions are a base sector plus what was read or
 * heard since, and a seek by key resets both parts together.
 */
#include "track_player.h"

#include <memory>
#include <optional>
#include <vector>

#include "cd_da.h"
#include "device_layer.h"
#include "disc_list.h"
#include "host.h"
#include "keys.h"
#include "module_facts.h"
#include "output_file.h"
#include "progress.h"
#include "quoted_text.h"
#include "sound_output.h"
#include "process.h"
#include "stop.h"
#include "terminal_io.h"
#include "track_input.h"
#include "wav_header.h"
#include "wav_writer.h"

namespace cda_play {

using cda_platform::quoted_text;

namespace {

constexpr double CD_BYTES_PER_SECOND = BYTES_PER_SECOND;
constexpr int SAMPLE_BUFFER_BYTES = AVCODEC_MAX_AUDIO_FRAME_SIZE * 2;

// "17.00", "17.33".
std::string fixed_2(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Seconds as messages give them: "17", "17.33".
std::string seconds_text(double seconds)
{
    std::string s = fixed_2(seconds);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// Holds the state of one track's play and serves a single run(), as the counts are not reset. It
// cannot be copied because the sound output's callback keeps a pointer to it.
class player {
public:
    player(const track_job &job, std::FILE *out, std::FILE *err) : job_(job), out_(out), err_(err)
    {
    }
    // An early return may leave the status line on screen; clearing it here gives the caller a
    // clean line for its error message.
    ~player() { clear_status(); }
    player(const player &) = delete;
    player &operator=(const player &) = delete;

    bool run();
    const std::string &error() const { return error_; }
    std::string where() const;

private:
    bool fail(const std::string &message);
    // Why a read failed, as far as the drive can tell.
    std::string read_failure() const;
    bool print_info();
    bool check_seek();
    bool open_outputs();
    // The track's audio format as decoded so far, for the WAV header.
    wav_format format() const;
    // The audio bytes a WAV file will hold, where they are known before decoding.
    std::optional<uint64_t> known_wav_bytes() const;
    bool read_packets();
    bool decode(const AVPacket &packet);
    // The decoded bytes in samples_ to the sound output, opened at the first of them.
    bool play(size_t bytes);
    // The keys typed since the last look, and the status line; false where a key ends the
    // track's play. Waits here while paused.
    bool answer_keys();
    // Whether a key moved the play since the last look.
    bool take_moved()
    {
        bool moved = moved_;
        moved_ = false;
        return moved;
    }
    void seek_by(int seconds);
    // Where the listener is: the seek, plus what the device played of what it was given.
    double heard_seconds();
    void draw_status();
    void clear_status();
    bool finish();
    void print_summary();

public:
    track_end ended() const { return ended_; }

private:
    // Where reading stands, for messages: the sector from the track's start, the seek included.
    uint64_t sector_now() const { return seek_sectors_ + (bytes_ - bytes_at_seek_) / SECTOR_BYTES; }

    // A reference, not a copy: the job must outlive the player.
    const track_job &job_;
    std::FILE *out_;
    std::FILE *err_;
    std::string error_;
    track_input in_;
    bool decoding_ = false;
    wav_writer wav_;
    output_file raw_;
    std::unique_ptr<sound_output> sound_;
    std::vector<uint8_t> sample_space_;
    int16_t *samples_ = nullptr;
    uint32_t seek_sectors_ = 0;
    uint64_t packets_ = 0;
    // Not reset by a seek; positions subtract bytes_at_seek_ from it.
    uint64_t bytes_ = 0;
    uint64_t decoded_bytes_ = 0;
    uint64_t refused_ = 0;  // packets the decoder would not take
    bool last_refused_ = false;
    // The stream's last packet was refused: the frame the module's early end cuts.
    bool last_frame_cut_ = false;
    int channels_ = 0;
    int sample_rate_ = 0;
    key_reader keys_;
    bool paused_ = false;
    track_end ended_ = track_end::done;
    uint64_t bytes_at_seek_ = 0;  // bytes_ when a key last moved the play
    uint64_t frames_since_seek_ = 0;  // given to the sound output since then
    std::string status_;  // the status line shown
    // Read and reset by the sound output's wait callback. seeks_ only counts up, so a method
    // compares it before and after a call to learn whether a key moved the play inside.
    bool moved_ = false;
    unsigned seeks_ = 0;
};

bool player::fail(const std::string &message)
{
    error_ = message;
    return false;
}

std::string player::where() const
{
    char text[96];
    uint64_t sector = sector_now();
    std::snprintf(text, sizeof text, "sector %llu (%.2f s into the track)",
                  static_cast<unsigned long long>(sector),
                  static_cast<double>(sector) / SECTORS_PER_SECOND);
    return text;
}

std::string player::read_failure() const
{
    // The drive is looked up by the path's first character, 'D' in D:\Track01.cda. Without a drive
    // or a reason from it, the message gives only the position.
    std::shared_ptr<cda_platform::cd_drive> drive =
        cda_platform::mounted(job_.track_file.empty() ? 0 : job_.track_file[0]);
    std::string reason = drive ? drive->failure_reason() : "";
    return reason.empty() ? "device failure at " + where() : reason + "; stopped at " + where();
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
    for (auto [label, name] :
         {std::pair{"title: ", &job_.names.title}, {"performer: ", &job_.names.performer}})
        if (!name->empty())
            text += label + cda_platform::escape_controls(*name) + "\n";
    return write_text(out_, text, &error_);
}

bool player::check_seek()
{
    if (!job_.seek)
        return true;
    // Compared in integers, so no rounding moves the limit: on a 1275-sector track a seek_us of
    // 17,000,000 makes both sides 1,275,000,000 and is refused, while 16,999,999 passes.
    uint32_t sectors = job_.track.sectors;
    // At or past the end: seek_us / 1e6 >= sectors / 75.
    if (job_.seek_us * SECTORS_PER_SECOND >= int64_t{sectors} * 1000000)
        return fail("seek " + seconds_text(static_cast<double>(job_.seek_us) / 1e6) +
                    " s is past the end of the " +
                    seconds_text(static_cast<double>(sectors) / SECTORS_PER_SECOND) + " s track");
    return true;
}

// Both files are opened before the WAV file is started, so nothing is started where the raw path
// fails.
bool player::open_outputs()
{
    if (!job_.wav_path.empty() && !wav_.open(job_.wav_path, job_.names, &error_))
        return false;
    if (!job_.raw_path.empty() && !raw_.open(job_.raw_path, &error_))
        return false;
    return !wav_.is_open() || wav_.start(&error_);
}

// Channels and rate each come from the first decoded samples, else from the codec context, else
// are 2 and 44100, so the result is positive even before anything is decoded.
wav_format player::format() const
{
    const AVCodecContext *c = in_.stream->codec;
    return {channels_ > 0     ? channels_
            : c->channels > 0 ? c->channels
                              : 2,
            sample_rate_ > 0     ? sample_rate_
            : c->sample_rate > 0 ? c->sample_rate
                                 : 44100};
}

std::optional<uint64_t> player::known_wav_bytes() const
{
    // The pass-through codec's samples are the packets' bytes: what the module delivers.
    if (in_.stream->codec->codec_id != CODEC_ID_CDA)
        return std::nullopt;
    return uint64_t{delivered_sectors(job_.track.sectors, seek_sectors_)} * SECTOR_BYTES;
}

// A packet may hold several frames: each turn decodes into samples_, hands the result to the WAV
// file and then to the sound output, and moves on by the bytes used. A refused packet still
// returns true; false means the play cannot go on.
bool player::decode(const AVPacket &packet)
{
    AVCodecContext *c = in_.stream->codec;
    uint8_t *data = packet.data;
    int left = packet.size;
    last_refused_ = false;
    const unsigned seeks = seeks_;
    while (left > 0) {
        int produced = SAMPLE_BUFFER_BYTES;
        int used = avcodec_decode_audio2(c, samples_, &produced, data, left);
        // As the library's players do: a packet the decoder refuses (the frame the end of a
        // track cuts, bytes between frames) is skipped, and the summary counts it.
        if (used < 0) {
            ++refused_;
            last_refused_ = true;
            break;
        }
        if (produced > 0) {
            // The first samples fix the format. A later change fails, because the WAV file and the
            // open sound output are each set up for one format.
            if (channels_ == 0) {
                if (c->channels <= 0 || c->sample_rate <= 0)
                    return fail(std::string("the decoder '") + in_.decoder->name +
                                "' gave no channel count or rate");
                channels_ = c->channels;
                sample_rate_ = c->sample_rate;
            } else if (c->channels != channels_ || c->sample_rate != sample_rate_) {
                return fail("the audio changed from " + std::to_string(channels_) +
                            " channels at " + std::to_string(sample_rate_) + " Hz to " +
                            std::to_string(c->channels) + " at " + std::to_string(c->sample_rate) +
                            " Hz at " + where());
            }
            // Added before the size test, so the block that would cross the limit is not written.
            decoded_bytes_ += static_cast<uint64_t>(produced);
            if (wav_.is_open()) {
                if (decoded_bytes_ > wav_.max_data_bytes())
                    return fail(quoted_text(job_.wav_path) +
                                " would outgrow the 4 GiB a WAV file can hold");
                if (!wav_.write(samples_, static_cast<size_t>(produced), format(),
                                known_wav_bytes(), &error_))
                    return false;
            }
            if (!job_.sound_device.empty() && !play(static_cast<size_t>(produced)))
                return false;
            if (seeks_ != seeks)
                return true;  // a key moved the play: the rest of this packet is from before
        }
        if (used == 0)
            break;  // a decoder that takes nothing more would be asked forever
        // Should the decoder report more bytes than were left, this keeps `data` inside the packet
        // and `left` from going negative.
        used = used < left ? used : left;
        data += used;
        left -= used;
    }
    return true;
}

bool player::play(size_t bytes)
{
    if (!sound_) {
        sound_ = open_sound_output(job_.sound_device, channels_, sample_rate_, &error_);
        if (!sound_)
            return false;
        // The callback captures nothing, so the player comes in as `self`. It returns false when a
        // key ended the track or moved the play, as the samples being written are then out of
        // date.
        if (job_.keys)
            sound_->on_wait(
                [](void *self) {
                    auto *p = static_cast<player *>(self);
                    return p->answer_keys() && !p->take_moved();
                },
                this);
    }
    // 4608 bytes of stereo are 4608 / (2 * 2) = 1152 frames.
    size_t frames = bytes / (sizeof(int16_t) * static_cast<size_t>(channels_));
    unsigned seeks = seeks_;
    if (!sound_->write(samples_, frames, &error_))
        return false;
    // A seek while waiting restarted the count; the rest of these samples was not played.
    if (seeks_ == seeks)
        frames_since_seek_ += frames;
    return true;
}

double player::heard_seconds()
{
    double at = static_cast<double>(seek_sectors_) / SECTORS_PER_SECOND;
    if (!sound_ || sample_rate_ <= 0)
        return at;
    long queued = sound_->queued_frames();
    // Frames are counted only after a write returns, so during a wait inside it the queue can
    // exceed the count; the floor of 0 keeps the unsigned difference from wrapping. After a seek
    // to 60 s, 88200 frames given and 44100 queued at 44100 Hz make 61 s.
    uint64_t heard = frames_since_seek_ > static_cast<uint64_t>(queued)
                         ? frames_since_seek_ - static_cast<uint64_t>(queued)
                         : 0;
    return at + static_cast<double>(heard) / sample_rate_;
}

// "3:07"
std::string minutes_seconds(double seconds)
{
    long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void player::draw_status()
{
    std::string shown = title_and_performer(job_.names.title, job_.names.performer);
    std::string rest =
        "  " + minutes_seconds(heard_seconds()) + " / " +
        minutes_seconds(static_cast<double>(job_.track.sectors) / SECTORS_PER_SECOND) + "  " +
        (in_.decoder ? in_.decoder->name : "none") + (paused_ ? "  paused" : "");
    // The names are escaped already; the label and the rest are this program's own.
    std::string line = status_line(job_.status_label, shown, rest, terminal_columns(err_));
    if (line == status_)
        return;
    status_ = line;
    // \r returns to the line's start and ESC [ K erases what a longer line left. No newline
    // follows, so a buffered stream shows it only after the flush.
    std::fprintf(err_, "\r%s\x1b[K", line.c_str());
    std::fflush(err_);
}

void player::clear_status()
{
    if (status_.empty())
        return;
    std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
    status_.clear();
}

void player::seek_by(int seconds)
{
    // Whole seconds, as the module seeks, from the second being heard; within the track.
    long last = static_cast<long>(job_.track.sectors / SECTORS_PER_SECOND);
    // Read before the counts are reset below. Heard at 125.6 s, a step of 10 gives 135; at 7 s, a
    // step of -10 gives -3, raised to 0.
    long target = static_cast<long>(heard_seconds()) + seconds;
    target = target < 0 ? 0 : target > last ? last : target;
    // Done before the other changes: where it fails, the sound, the counts and the position stay
    // as they were.
    if (av_seek_frame(in_.context, 0, int64_t{target} * 1000000, 0) < 0)
        return;
    if (sound_)
        sound_->drop();
    if (paused_ && sound_)
        sound_->pause(false);
    // The new base and both starting counts change together; with one left out, sector_now() or
    // heard_seconds() would mix positions from before and after the move.
    seek_sectors_ = static_cast<uint32_t>(target) * SECTORS_PER_SECOND;
    bytes_at_seek_ = bytes_;
    frames_since_seek_ = 0;
    moved_ = true;
    ++seeks_;
}

// In the switch, `continue` goes on to the next key and only key::none breaks out to draw, so the
// keys waiting are handled before one redraw. While paused it looks again every 50 ms. A stop
// signal ends that wait with true; read_packets() and finish() test the signal themselves.
bool player::answer_keys()
{
    for (;;) {
        switch (keys_.poll()) {
        case key::pause:
            paused_ = !paused_;
            if (sound_)
                sound_->pause(paused_);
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
            break;
        }
        draw_status();
        if (!paused_ || stop_signal())
            return true;
        sleep_ms(50);
    }
}

// Returns true at the track's end or when a key leaves it, so that finish() runs, and false on a
// failure or a stop signal. A stop sets no message here; play_track() makes it.
bool player::read_packets()
{
    double total = in_.stream->duration > 0 ? static_cast<double>(in_.stream->duration) / 1e6 : 0;
    progress_bar bar(err_, is_terminal(err_) && !job_.keys, total, job_.progress_label);
    for (;;) {
        if (stop_signal()) {
            bar.finish();
            return false;
        }
        AVPacket packet;
        av_init_packet(&packet);
        int result = av_read_frame(in_.context, &packet);
        if (result < 0) {
            av_free_packet(&packet);
            bar.finish();
            // This error is taken as the end of the track, others as failures. If the last packet
            // was refused, it moves from the count of refused packets to the note of an incomplete
            // last frame.
            if (result == AVERROR_IO) {
                if (last_refused_) {
                    --refused_;
                    last_frame_cut_ = true;
                }
                return true;
            }
            return fail(read_failure());
        }
        bool ok = true;
        if (packet.stream_index == 0 && packet.size > 0) {
            ++packets_;
            if (raw_.is_open())
                ok = raw_.write(packet.data, static_cast<size_t>(packet.size), &error_);
            const unsigned seeks = seeks_;
            if (ok && decoding_)
                ok = decode(packet);
            // Added after decode(), so that messages made while decoding give the sector where the
            // packet starts.
            bytes_ += static_cast<uint64_t>(packet.size);
            // A key that moved the play inside the packet: its bytes are from before the move.
            if (seeks_ != seeks)
                bytes_at_seek_ += static_cast<uint64_t>(packet.size);
        }
        av_free_packet(&packet);
        if (!ok) {
            bar.finish();
            return false;
        }
        // A key may have ended the track inside decode(). ended_ is tested first, since
        // answer_keys() could take a further key or wait in a pause.
        if (job_.keys && (ended_ != track_end::done || !answer_keys()))
            return true;
        double played = static_cast<double>(sector_now()) * SECTOR_BYTES;
        bar.update(played / CD_BYTES_PER_SECOND);
    }
}

// The order matters: the sound is played out, the WAV file finished and both files closed before
// either is published. An error at closing, or a stop signal during the last seconds of sound,
// therefore publishes neither.
bool player::finish()
{
    if (decoding_ && decoded_bytes_ == 0 && (refused_ > 0 || last_frame_cut_))
        return fail(std::string("the decoder '") + in_.decoder->name +
                    "' refused every packet of the track");
    if (sound_ && ended_ != track_end::done)
        sound_->drop();  // a key moved on: what is queued is not heard
    // The end of the track is heard, the status line going on while it plays.
    while (sound_ && ended_ == track_end::done && job_.keys && sound_->queued_frames() > 0 &&
           !stop_signal() && answer_keys())
        sleep_ms(50);
    if (sound_ && ended_ == track_end::done && !sound_->drain(&error_))
        return false;
    clear_status();
    if (wav_.is_open() && !wav_.finish(decoded_bytes_, format(), known_wav_bytes(), &error_))
        return false;
    for (output_file *f : {&wav_.file(), &raw_})
        if (f->is_open() && !f->close(&error_))
            return false;
    if (stop_signal())
        return false;
    for (output_file *f : {&wav_.file(), &raw_})
        if (!f->publish(&error_))
            return false;
    print_summary();
    return true;
}

void player::print_summary()
{
    // Decoded samples take two bytes each: 352800 bytes at 2 channels and 44100 Hz are 352800 / (2
    // * 2 * 44100) = 2 s. Without decoded samples, the packets' bytes are measured at the CD rate.
    double seconds = decoding_ && channels_ > 0
                         ? static_cast<double>(decoded_bytes_) / (2.0 * channels_ * sample_rate_)
                         : static_cast<double>(bytes_) / CD_BYTES_PER_SECOND;
    auto seconds_of = [](uint64_t sectors) {
        return seconds_text(static_cast<double>(sectors) / SECTORS_PER_SECOND) + " s";
    };
    const std::string guard = "the module stops reading " + seconds_of(END_GUARD_SECTORS) + " (" +
                              std::to_string(END_GUARD_SECTORS) + " sectors) before a track's end";
    uint64_t sectors = job_.track.sectors;
    uint64_t reached = sector_now();
    std::string note;
    // The first case that holds gives the note, so leaving by a key hides the others. A track of
    // 1275 sectors read up to 1125 reports its last 2 s (150 sectors) as not delivered.
    if (ended_ != track_end::done)
        note = "; left at " + seconds_of(reached) + " by a key";
    else if (bytes_ > 0 && reached < sectors)
        note = "; the last " + seconds_of(sectors - reached) + " (" +
               std::to_string(sectors - reached) + " sectors) not delivered: " + guard;
    else if (bytes_ == 0 && job_.seek)
        note = "; the module delivers nothing from " +
               seconds_text(static_cast<double>(job_.seek_us) / 1e6) + " s on: it stops reading " +
               seconds_of(END_GUARD_SECTORS) + " before the end of the " + seconds_of(sectors) +
               " track";
    else if (bytes_ == 0)
        note = "; nothing delivered of this " + seconds_of(sectors) + " (" +
               std::to_string(sectors) + " sectors) track: " + guard;
    // The note before says why.
    if (last_frame_cut_)
        note += "; the last frame is incomplete";
    if (refused_ > 0)
        note += "; " + std::to_string(refused_) + (refused_ == 1 ? " packet" : " packets") +
                " the decoder refused, skipped";
    if (sound_ && sound_->underruns() > 0)
        note += "; " + std::to_string(sound_->underruns()) +
                (sound_->underruns() == 1 ? " underrun" : " underruns") + " recovered";
    std::string wrote;
    for (const std::string *path : {&job_.wav_path, &job_.raw_path})
        if (!path->empty())
            wrote += (wrote.empty() ? "; wrote " : " and ") +
                     (*path == "-" ? std::string("standard output") : *path);
    // Escaped as a whole, since the paths in it may hold control characters that would act on the
    // terminal.
    std::fprintf(err_, "%s\n",
                 cda_platform::escape_controls("played " + job_.track_file + ": " +
                                               std::to_string(packets_) + " packets, " +
                                               std::to_string(bytes_) + " bytes, " +
                                               fixed_2(seconds) + " s of audio" + note + wrote)
                     .c_str());
}

// The input checks, the decoder and the seek come before open_outputs(), so a failure in them
// opens no output file.
bool player::run()
{
    if (!in_.open(job_.track_file, &error_))
        return false;
    if (!job_.on_drive)
        return fail(quoted_text(job_.track_file) +
                    " is not a track of a mounted drive: tracks are named like D:\\Track01.cda, "
                    "on a drive "
                    "mounted with --drive D=IMAGE or CDA_DRIVE_D");
    if (job_.info)
        return print_info();
    if (!check_seek())
        return false;
    // Only a raw path without a WAV path skips decoding; with neither, the track is still decoded.
    decoding_ = !job_.wav_path.empty() || job_.raw_path.empty();
    if (decoding_) {
        if (!in_.open_decoder(&error_))
            return false;
        // Moving the start to a 16-byte boundary takes up to 15 bytes, so the extra 16 let
        // std::align succeed. samples_ points into this vector, which must not be resized
        // afterwards.
        sample_space_.resize(SAMPLE_BUFFER_BYTES + 16);
        void *space = sample_space_.data();
        size_t room = sample_space_.size();
        samples_ = static_cast<int16_t *>(std::align(16, SAMPLE_BUFFER_BYTES, space, room));
    }
    if (job_.seek) {
        if (av_seek_frame(in_.context, 0, job_.seek_us, 0) < 0) {
            char text[64];
            std::snprintf(text, sizeof text, "cannot seek to %.2f s",
                          static_cast<double>(job_.seek_us) / 1e6);
            return fail(text);
        }
        // The module seeks to whole seconds.
        seek_sectors_ = static_cast<uint32_t>(job_.seek_us / 1000000) * SECTORS_PER_SECOND;
    }
    return open_outputs() && read_packets() && finish();
}

}  // namespace

// Only the names are shortened to fit; the label and the rest stay whole even where they alone are
// too long.
std::string status_line(const std::string &label, const std::string &names, const std::string &rest,
                        int columns)
{
    if (names.empty())
        return label + rest;
    std::string line = label + "  " + names + rest;
    if (columns <= 0 || text_columns(line) < static_cast<size_t>(columns))
        return line;
    // Room for the names' first characters and the "…".
    size_t fixed = text_columns(label) + 2 + text_columns(rest) + 1;
    if (fixed + 1 >= static_cast<size_t>(columns))
        return label + rest;
    // At 40 columns, a 12-column label and an 18-column rest make fixed 12 + 2 + 18 + 1 = 33 and
    // leave 40 - 1 - 33 = 6: "Nocturne" becomes "Noctur…" and the line is 39 wide.
    size_t room = static_cast<size_t>(columns) - 1 - fixed, end = 0;
    for (size_t used = 0; end < names.size();) {
        size_t length = cda_platform::utf8_length(names, end);
        length = length ? length : 1;
        size_t width = text_columns(names.substr(end, length));
        if (used + width > room)
            break;
        used += width;
        end += length;
    }
    while (end > 0 && names[end - 1] == ' ')
        end--;
    if (end == 0)
        return label + rest;
    return label + "  " + names.substr(0, end) + "\u2026" + rest;
}

// `ended` is filled in on failure too, `error` only then. A stop signal is reported ahead of the
// player's own message, because the paths that stop on it set none.
bool play_track(const track_job &job, std::FILE *out, std::FILE *err, std::string *error,
                track_end *ended)
{
    player p(job, out, err);
    bool ok = p.run();
    if (ended)
        *ended = p.ended();
    if (ok)
        return true;
    *error =
        stop_signal() ? "stopped by " + signal_name(stop_signal()) + " at " + p.where() : p.error();
    return false;
}

// Opens the input but no decoder. A codec without a known decoder is not a failure and gives
// "none".
bool track_codec(const std::string &track_file, std::string *codec, std::string *error)
{
    track_input in;
    if (!in.open(track_file, error))
        return false;
    *codec = in.decoder ? in.decoder->name : "none";
    return true;
}

}  // namespace cda_play
