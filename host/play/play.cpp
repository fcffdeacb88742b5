#include "play.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drives.h"
#include "host.h"
#include "module.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "system.h"
#include "wav_header.h"

namespace cda_play {

namespace {

volatile std::sig_atomic_t stop_requested = 0;

constexpr int SECTOR_BYTES = 2352;
constexpr int SECTORS_PER_SECOND = 75;
constexpr double CD_BYTES_PER_SECOND = SECTOR_BYTES * SECTORS_PER_SECOND;
constexpr int SAMPLE_BUFFER_BYTES = AVCODEC_MAX_AUDIO_FRAME_SIZE * 2;

std::string open_error(int code, const std::string &path)
{
    if (code == AVERROR_UNKNOWN)
        return "no input format claims '" + path + "'";
    if (code == AVERROR_IO) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        if (!f)
            return "cannot open '" + path + "': " + std::strerror(errno);
        std::fclose(f);
        return "cannot open '" + path + "'";
    }
    return "cannot open '" + path + "' (error " + std::to_string(code) + ")";
}

// One track played from an opened input into the outputs asked for.
class player {
public:
    player(const play_options &options, std::FILE *out, std::FILE *err) : o_(options), out_(out), err_(err) {}
    ~player();
    player(const player &) = delete;
    player &operator=(const player &) = delete;

    bool run();
    const std::string &error() const { return error_; }

private:
    bool fail(const std::string &message);
    bool open_input();
    void print_info();
    bool open_outputs();
    bool open_decoder();
    bool read_packets();
    bool decode(const AVPacket &packet);
    bool finish();
    // Where reading stands, for messages: the sector from the track's start, the seek included.
    uint64_t sector_now() const { return seek_sectors_ + bytes_ / SECTOR_BYTES; }
    std::string where() const;

    const play_options &o_;
    std::FILE *out_;
    std::FILE *err_;
    std::string error_;
    AVFormatContext *input_ = nullptr;
    AVStream *stream_ = nullptr;
    AVCodec *decoder_ = nullptr;
    bool decoder_open_ = false;
    bool decoding_ = false;
    output_file wav_;
    output_file raw_;
    std::vector<uint8_t> sample_space_;
    int16_t *samples_ = nullptr;
    uint64_t seek_sectors_ = 0;
    uint64_t packets_ = 0;
    uint64_t bytes_ = 0;
    uint64_t decoded_bytes_ = 0;
    uint64_t refused_ = 0;
    int channels_ = 0;
    int sample_rate_ = 0;
};

player::~player()
{
    if (decoder_open_) {
        avcodec_close(stream_->codec);
        // No operation of the pass-through codec frees the frame its init left in the
        // context, and this generation's library does not either: whoever owns the
        // context does, or it stays allocated.
        av_freep(&stream_->codec->coded_frame);
    }
    if (input_)
        av_close_input_file(input_);
}

bool player::fail(const std::string &message)
{
    error_ = message;
    return false;
}

std::string player::where() const
{
    char text[96];
    uint64_t sector = sector_now();
    std::snprintf(text, sizeof text, "sector %llu (%.2f s into the track)", static_cast<unsigned long long>(sector),
                  static_cast<double>(sector) / SECTORS_PER_SECOND);
    return text;
}

bool player::open_input()
{
    int result = av_open_input_file(&input_, o_.track_file.c_str(), nullptr, 0, nullptr);
    if (result < 0) {
        input_ = nullptr;
        return fail(open_error(result, o_.track_file));
    }
    if (input_->nb_streams == 0)
        return fail("'" + o_.track_file + "' holds no stream");
    stream_ = input_->streams[0];
    decoder_ = avcodec_find_decoder(stream_->codec->codec_id);
    return true;
}

void player::print_info()
{
    const AVCodecContext *c = stream_->codec;
    std::fprintf(out_, "format: %s\n", input_->iformat && input_->iformat->name ? input_->iformat->name : "none");
    std::fprintf(out_, "codec: %s\n", decoder_ ? decoder_->name : "none");
    std::fprintf(out_, "channels: %d\n", c->channels);
    std::fprintf(out_, "sample_rate: %d\n", c->sample_rate);
    std::fprintf(out_, "duration_us: %lld\n", static_cast<long long>(stream_->duration));
}

bool player::open_outputs()
{
    std::string reason;
    if (!o_.wav_path.empty()) {
        if (!wav_.open(o_.wav_path, &reason))
            return fail(reason);
        uint8_t placeholder[WAV_HEADER_BYTES] = {};
        wav_.write(placeholder, sizeof placeholder);
    }
    if (!o_.raw_path.empty() && !raw_.open(o_.raw_path, &reason))
        return fail(reason);
    return true;
}

bool player::open_decoder()
{
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(stream_->codec->codec_id));
    if (!decoder_)
        return fail(std::string("no decoder for the stream's codec ") + id);
    if (avcodec_open(stream_->codec, decoder_) < 0)
        return fail(std::string("cannot open the decoder '") + decoder_->name + "'");
    decoder_open_ = true;
    sample_space_.resize(SAMPLE_BUFFER_BYTES + 16);
    void *space = sample_space_.data();
    size_t room = sample_space_.size();
    samples_ = static_cast<int16_t *>(std::align(16, SAMPLE_BUFFER_BYTES, space, room));
    return true;
}

bool player::decode(const AVPacket &packet)
{
    AVCodecContext *c = stream_->codec;
    uint8_t *data = packet.data;
    int left = packet.size;
    while (left > 0) {
        int produced = SAMPLE_BUFFER_BYTES;
        int used = avcodec_decode_audio2(c, samples_, &produced, data, left);
        // As the players of the library do: a packet the decoder refuses (the cut frame at
        // a track's end, bytes between frames) is skipped.
        if (used < 0) {
            ++refused_;
            break;
        }
        if (produced > 0) {
            if (channels_ == 0) {
                if (c->channels <= 0 || c->sample_rate <= 0)
                    return fail(std::string("the decoder '") + decoder_->name + "' gave no channel count or rate");
                channels_ = c->channels;
                sample_rate_ = c->sample_rate;
            } else if (c->channels != channels_ || c->sample_rate != sample_rate_) {
                return fail("the audio changed from " + std::to_string(channels_) + " channels at " +
                            std::to_string(sample_rate_) + " Hz to " + std::to_string(c->channels) +
                            " at " + std::to_string(c->sample_rate) + " Hz at " + where());
            }
            decoded_bytes_ += static_cast<uint64_t>(produced);
            if (wav_.is_open()) {
                if (decoded_bytes_ > WAV_MAX_DATA_BYTES)
                    return fail("'" + o_.wav_path + "' would outgrow the 4 GiB a WAV file can hold");
                wav_.write(samples_, static_cast<size_t>(produced));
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
    double total = stream_->duration > 0 ? static_cast<double>(stream_->duration) / 1e6 : 0;
    progress_bar bar(err_, is_terminal(err_), total);
    for (;;) {
        if (stop_requested) {
            bar.finish();
            return fail("interrupted at " + where());
        }
        AVPacket packet;
        av_init_packet(&packet);
        int result = av_read_frame(input_, &packet);
        if (result < 0) {
            av_free_packet(&packet);
            bar.finish();
            if (result == AVERROR_IO)
                return true;
            return fail("device failure at " + where());
        }
        bool ok = true;
        if (packet.stream_index == 0 && packet.size > 0) {
            ++packets_;
            if (raw_.is_open())
                raw_.write(packet.data, static_cast<size_t>(packet.size));
            if (decoding_)
                ok = decode(packet);
            bytes_ += static_cast<uint64_t>(packet.size);
        }
        av_free_packet(&packet);
        if (!ok) {
            bar.finish();
            return false;
        }
        double played = static_cast<double>(seek_sectors_) * SECTOR_BYTES + static_cast<double>(bytes_);
        bar.update(played / CD_BYTES_PER_SECOND);
    }
}

bool player::finish()
{
    if (decoding_ && decoded_bytes_ == 0 && refused_ > 0)
        return fail(std::string("the decoder '") + decoder_->name + "' refused every packet of the track");
    std::string reason;
    if (wav_.is_open()) {
        const AVCodecContext *c = stream_->codec;
        int channels = channels_ > 0 ? channels_ : c->channels > 0 ? c->channels : 2;
        int rate = sample_rate_ > 0 ? sample_rate_ : c->sample_rate > 0 ? c->sample_rate : 44100;
        auto header = wav_header(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate),
                                 static_cast<uint32_t>(decoded_bytes_));
        wav_.write_at(0, header.data(), header.size());
    }
    for (output_file *f : {&wav_, &raw_})
        if (f->is_open() && !f->close(&reason))
            return fail(reason);
    for (output_file *f : {&wav_, &raw_})
        if (f->is_used() && !f->publish(&reason))
            return fail(reason);

    double seconds = decoding_ && channels_ > 0
                         ? static_cast<double>(decoded_bytes_) / (2.0 * channels_ * sample_rate_)
                         : static_cast<double>(bytes_) / CD_BYTES_PER_SECOND;
    std::string wrote;
    for (const std::string *path : {&o_.wav_path, &o_.raw_path})
        if (!path->empty())
            wrote += (wrote.empty() ? "; wrote " : " and ") + *path;
    std::fprintf(err_, "played %s: %llu packets, %llu bytes, %.2f s of audio%s\n", o_.track_file.c_str(),
                 static_cast<unsigned long long>(packets_), static_cast<unsigned long long>(bytes_), seconds,
                 wrote.c_str());
    return true;
}

bool player::run()
{
    if (!open_input())
        return false;
    if (o_.info) {
        print_info();
        return true;
    }
    if (!open_outputs())
        return false;
    decoding_ = !o_.wav_path.empty() || o_.raw_path.empty();
    if (decoding_ && !open_decoder())
        return false;
    if (o_.seek) {
        if (av_seek_frame(input_, 0, o_.seek_us, 0) < 0) {
            char text[64];
            std::snprintf(text, sizeof text, "cannot seek to %.2f s", static_cast<double>(o_.seek_us) / 1e6);
            return fail(text);
        }
        // The module seeks to whole seconds.
        seek_sectors_ = static_cast<uint64_t>(o_.seek_us / 1000000) * SECTORS_PER_SECOND;
    }
    return read_packets() && finish();
}

}  // namespace

void request_stop()
{
    stop_requested = 1;
}

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    play_options options;
    std::string error;
    switch (parse_options(argc, argv, &options, &error)) {
    case parse_result::help:
        std::fputs(USAGE, out);
        return EXIT_OK;
    case parse_result::usage_error:
        std::fprintf(err, "cda-play: %s\nTry 'cda-play --help' for more information.\n", error.c_str());
        return EXIT_USAGE;
    case parse_result::run:
        break;
    }
    stop_requested = 0;
    std::string module = options.plugin_path.empty() ? default_module_path() : options.plugin_path;
    if (!mount_drives(options.drives, &error) || !start_host(module, &error) ||
        !check_track_drive(options.track_file, &error)) {
        std::fprintf(err, "cda-play: %s\n", error.c_str());
        return EXIT_FAILURE_RUNTIME;
    }
    player p(options, out, err);
    if (!p.run()) {
        std::fprintf(err, "cda-play: %s\n", p.error().c_str());
        return EXIT_FAILURE_RUNTIME;
    }
    return std::fflush(out) == 0 ? EXIT_OK : EXIT_FAILURE_RUNTIME;
}

}  // namespace cda_play
