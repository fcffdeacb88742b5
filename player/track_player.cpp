#include "track_player.h"

#include <memory>
#include <optional>
#include <vector>

#include "cd_da.h"
#include "device_layer.h"
#include "host.h"
#include "module_facts.h"
#include "output_file.h"
#include "progress.h"
#include "quoted_text.h"
#include "stop.h"
#include "system.h"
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

class player {
public:
    player(const track_job &job, std::FILE *out, std::FILE *err) : job_(job), out_(out), err_(err)
    {
    }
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
    bool finish();
    void print_summary();
    // Where reading stands, for messages: the sector from the track's start, the seek included.
    uint64_t sector_now() const { return seek_sectors_ + bytes_ / SECTOR_BYTES; }

    const track_job &job_;
    std::FILE *out_;
    std::FILE *err_;
    std::string error_;
    track_input in_;
    bool decoding_ = false;
    wav_writer wav_;
    output_file raw_;
    std::vector<uint8_t> sample_space_;
    int16_t *samples_ = nullptr;
    uint32_t seek_sectors_ = 0;
    uint64_t packets_ = 0;
    uint64_t bytes_ = 0;
    uint64_t decoded_bytes_ = 0;
    uint64_t refused_ = 0;  // packets the decoder would not take
    bool last_refused_ = false;
    // The stream's last packet was refused: the frame the module's early end cuts.
    bool last_frame_cut_ = false;
    int channels_ = 0;
    int sample_rate_ = 0;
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
    uint32_t sectors = job_.track.sectors;
    // At or past the end: seek_us / 1e6 >= sectors / 75.
    if (job_.seek_us * SECTORS_PER_SECOND >= int64_t{sectors} * 1000000)
        return fail("seek " + seconds_text(static_cast<double>(job_.seek_us) / 1e6) +
                    " s is past the end of the " +
                    seconds_text(static_cast<double>(sectors) / SECTORS_PER_SECOND) + " s track");
    return true;
}

bool player::open_outputs()
{
    if (!job_.wav_path.empty() && !wav_.open(job_.wav_path, job_.names, &error_))
        return false;
    if (!job_.raw_path.empty() && !raw_.open(job_.raw_path, &error_))
        return false;
    return !wav_.is_open() || wav_.start(&error_);
}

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

bool player::decode(const AVPacket &packet)
{
    AVCodecContext *c = in_.stream->codec;
    uint8_t *data = packet.data;
    int left = packet.size;
    last_refused_ = false;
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
            decoded_bytes_ += static_cast<uint64_t>(produced);
            if (wav_.is_open()) {
                if (decoded_bytes_ > wav_.max_data_bytes())
                    return fail(quoted_text(job_.wav_path) +
                                " would outgrow the 4 GiB a WAV file can hold");
                if (!wav_.write(samples_, static_cast<size_t>(produced), format(),
                                known_wav_bytes(), &error_))
                    return false;
            }
        }
        if (used == 0)
            break;  // a decoder that takes nothing more would be asked forever
        used = used < left ? used : left;
        data += used;
        left -= used;
    }
    return true;
}

bool player::read_packets()
{
    double total = in_.stream->duration > 0 ? static_cast<double>(in_.stream->duration) / 1e6 : 0;
    progress_bar bar(err_, is_terminal(err_), total, job_.progress_label);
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
            if (ok && decoding_)
                ok = decode(packet);
            bytes_ += static_cast<uint64_t>(packet.size);
        }
        av_free_packet(&packet);
        if (!ok) {
            bar.finish();
            return false;
        }
        double played =
            static_cast<double>(seek_sectors_) * SECTOR_BYTES + static_cast<double>(bytes_);
        bar.update(played / CD_BYTES_PER_SECOND);
    }
}

bool player::finish()
{
    if (decoding_ && decoded_bytes_ == 0 && (refused_ > 0 || last_frame_cut_))
        return fail(std::string("the decoder '") + in_.decoder->name +
                    "' refused every packet of the track");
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
    double seconds = decoding_ && channels_ > 0
                         ? static_cast<double>(decoded_bytes_) / (2.0 * channels_ * sample_rate_)
                         : static_cast<double>(bytes_) / CD_BYTES_PER_SECOND;
    auto seconds_of = [](uint64_t sectors) {
        return seconds_text(static_cast<double>(sectors) / SECTORS_PER_SECOND) + " s";
    };
    const std::string guard = "the module stops reading " + seconds_of(END_GUARD_SECTORS) + " (" +
                              std::to_string(END_GUARD_SECTORS) + " sectors) before a track's end";
    uint64_t sectors = job_.track.sectors;
    uint64_t reached = seek_sectors_ + bytes_ / SECTOR_BYTES;
    std::string note;
    if (bytes_ > 0 && reached < sectors)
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
    std::string wrote;
    for (const std::string *path : {&job_.wav_path, &job_.raw_path})
        if (!path->empty())
            wrote += (wrote.empty() ? "; wrote " : " and ") +
                     (*path == "-" ? std::string("standard output") : *path);
    std::fprintf(err_, "%s\n",
                 cda_platform::escape_controls("played " + job_.track_file + ": " +
                                               std::to_string(packets_) + " packets, " +
                                               std::to_string(bytes_) + " bytes, " +
                                               fixed_2(seconds) + " s of audio" + note + wrote)
                     .c_str());
}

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
    decoding_ = !job_.wav_path.empty() || job_.raw_path.empty();
    if (decoding_) {
        if (!in_.open_decoder(&error_))
            return false;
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

bool play_track(const track_job &job, std::FILE *out, std::FILE *err, std::string *error)
{
    player p(job, out, err);
    if (p.run())
        return true;
    *error =
        stop_signal() ? "stopped by " + signal_name(stop_signal()) + " at " + p.where() : p.error();
    return false;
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
