// Opening, reading, seeking and closing an input file, and the streams a demuxer creates.
#include <climits>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace {

// The library's format contexts are larger than the members declared in ffmpeg51.h.
constexpr unsigned FORMAT_CONTEXT_BYTES = std::max<unsigned>(sizeof(AVFormatContext), 4096);
constexpr int PROBE_MIN_BYTES = 2048;
constexpr int PROBE_MAX_BYTES = 1 << 20;
// The library leaves the probe buffer's padding uninitialised; a pattern that is not zero
// makes a probe that reads past buf_size misbehave in tests instead of seeing zeros.
constexpr unsigned char PROBE_PADDING_BYTE = 0xA5;
constexpr int64_t TIME_BASE_US = 1000000;  // AV_TIME_BASE
constexpr int MAX_REORDER_DELAY = 4;

// What av_read_frame holds between calls, kept past the library's part of the context:
// the packet being parsed and how much of it the parser has not taken yet.
struct read_state {
    AVStream *stream;  // none when no packet is held
    AVPacket packet;
    const uint8_t *next;
    int left;
};

read_state *state_of(AVFormatContext *s)
{
    return reinterpret_cast<read_state *>(reinterpret_cast<unsigned char *>(s) +
                                          FORMAT_CONTEXT_BYTES);
}

// Drops the held packet and every parser, as a seek does: the next packets are parsed
// afresh.
void flush_reading(AVFormatContext *s)
{
    read_state *r = state_of(s);
    if (r->stream)
        av_free_packet(&r->packet);
    r->stream = nullptr;
    for (unsigned i = 0; i < s->nb_streams; ++i) {
        av_parser_close(static_cast<AVCodecParserContext *>(s->streams[i]->parser));
        s->streams[i]->parser = nullptr;
    }
}

// A parser's frame as a packet of its stream; the data stays the parser's.
void frame_packet(AVPacket *pkt, const AVStream *st, uint8_t *data, int size)
{
    av_init_packet(pkt);
    pkt->data = data;
    pkt->size = size;
    pkt->stream_index = st->index;
}

void free_streams(AVFormatContext *s)
{
    for (unsigned i = 0; i < s->nb_streams; ++i) {
        AVStream *st = s->streams[i];
        if (st->codec)
            av_free(st->codec->extradata);
        av_free(st->codec);
        av_free(st->index_entries);
        av_free(st);
        s->streams[i] = nullptr;
    }
    s->nb_streams = 0;
}

// Reads ever larger beginnings of the file until a format claims one.
int probe_file(ByteIOContext *pb, const char *filename, AVInputFormat **fmt)
{
    AVProbeData pd{filename, nullptr, 0};
    for (int size = PROBE_MIN_BYTES; size <= PROBE_MAX_BYTES && !*fmt; size *= 2) {
        auto *buf = static_cast<unsigned char *>(av_malloc(size + AVPROBE_PADDING_SIZE));
        if (!buf)
            return AVERROR_NOMEM;
        int got = url_fseek(pb, 0, SEEK_SET) < 0 ? 0 : get_buffer(pb, buf, size);
        std::memset(buf + got, PROBE_PADDING_BYTE,
                    static_cast<size_t>(size - got + AVPROBE_PADDING_SIZE));
        pd.buf = buf;
        pd.buf_size = got;
        *fmt = av_probe_input_format(&pd, 1);
        av_free(buf);
        if (got < size)
            break;  // the whole file was read: more bytes cannot come
    }
    if (url_fseek(pb, 0, SEEK_SET) < 0)
        return AVERROR_IO;
    return *fmt ? 0 : AVERROR_UNKNOWN;
}

int open_stream(AVFormatContext **ic_ptr, const ByteIOContext &pb, const char *filename,
                AVInputFormat *fmt, AVFormatParameters *ap)
{
    auto *ic =
        static_cast<AVFormatContext *>(av_mallocz(FORMAT_CONTEXT_BYTES + sizeof(read_state)));
    if (!ic)
        return AVERROR_NOMEM;
    ic->iformat = fmt;
    ic->pb = pb;
    ic->start_time = AV_NOPTS_VALUE;
    ic->duration = AV_NOPTS_VALUE;
    std::snprintf(ic->filename, sizeof ic->filename, "%s", filename);

    int err = 0;
    if (fmt->priv_data_size > 0) {
        ic->priv_data = av_mallocz(static_cast<unsigned>(fmt->priv_data_size));
        if (!ic->priv_data)
            err = AVERROR_NOMEM;
    }
    AVFormatParameters zeroed{};
    if (err == 0 && fmt->read_header)
        err = fmt->read_header(ic, ap ? ap : &zeroed);
    if (err < 0) {
        // As the library does: read_close is not called, whatever read_header made that
        // is not a stream is its own to release.
        free_streams(ic);
        av_freep(&ic->priv_data);
        av_free(ic);
        return err;
    }
    *ic_ptr = ic;
    return 0;
}

// a * b / c rounded to the nearest, as av_rescale does for the values a seek meets.
int64_t rescale(int64_t a, int64_t b, int64_t c)
{
    if (a < 0)
        return a == INT64_MIN ? INT64_MIN : -rescale(-a, b, c);
    int64_t r = c / 2;
    if (a <= INT_MAX && b <= INT_MAX)
        return (a * b + r) / c;
    return a / c * b + (a % c * b + r) / c;
}

}  // namespace

extern "C" {

int av_open_input_file(AVFormatContext **ic_ptr, const char *filename, AVInputFormat *fmt, int,
                       AVFormatParameters *ap)
{
    *ic_ptr = nullptr;
    if (!filename)
        filename = "";
    if (!fmt) {
        AVProbeData pd{filename, nullptr, 0};
        fmt = av_probe_input_format(&pd, 0);
    }
    ByteIOContext pb{};
    bool file_opened = false;
    if (!fmt || !(fmt->flags & AVFMT_NOFILE)) {
        if (url_fopen(&pb, filename, URL_RDONLY) < 0)
            return AVERROR_IO;
        file_opened = true;
    }
    int err = fmt ? 0 : probe_file(&pb, filename, &fmt);
    if (err == 0)
        err = open_stream(ic_ptr, pb, filename, fmt, ap);
    if (err < 0 && file_opened)
        url_fclose(&pb);
    return err;
}

AVStream *av_new_stream(AVFormatContext *s, int id)
{
    if (s->nb_streams >= MAX_STREAMS)
        return nullptr;
    auto *st = static_cast<AVStream *>(av_mallocz(sizeof(AVStream)));
    if (!st)
        return nullptr;
    st->codec = host_new_codec_context();
    if (!st->codec) {
        av_free(st);
        return nullptr;
    }
    st->index = static_cast<int>(s->nb_streams);
    st->id = id;
    st->start_time = AV_NOPTS_VALUE;
    st->duration = AV_NOPTS_VALUE;
    st->cur_dts = AV_NOPTS_VALUE;
    st->time_base = AVRational{1, 90000};
    st->pts_wrap_bits = 33;
    st->last_IP_pts = AV_NOPTS_VALUE;
    for (int i = 0; i <= MAX_REORDER_DELAY; ++i)
        st->pts_buffer[i] = AV_NOPTS_VALUE;
    s->streams[s->nb_streams++] = st;
    return st;
}

int av_read_packet(AVFormatContext *s, AVPacket *pkt)
{
    av_init_packet(pkt);
    int ret = s->iformat->read_packet(s, pkt);
    // The library would index streams[stream_index] unchecked; this host refuses the packet
    // instead, releasing it since the caller will not.
    if (ret >= 0 &&
        (pkt->stream_index < 0 || static_cast<unsigned>(pkt->stream_index) >= s->nb_streams)) {
        av_free_packet(pkt);
        return AVERROR_UNKNOWN;
    }
    return ret;
}

int av_read_frame(AVFormatContext *s, AVPacket *pkt)
{
    read_state *r = state_of(s);
    for (;;) {
        if (r->stream) {
            AVStream *st = r->stream;
            auto *parser = static_cast<AVCodecParserContext *>(st->parser);
            if (r->left > 0) {
                uint8_t *data = nullptr;
                int size = 0;
                int used = av_parser_parse(parser, st->codec, &data, &size, r->next, r->left,
                                           AV_NOPTS_VALUE, AV_NOPTS_VALUE);
                used = std::max(0, std::min(used, r->left));
                r->next += used;
                r->left -= used;
                if (size > 0) {
                    frame_packet(pkt, st, data, size);
                    return 0;
                }
                if (used > 0)
                    continue;
            }
            av_free_packet(&r->packet);
            r->stream = nullptr;
            continue;
        }

        int ret = av_read_packet(s, &r->packet);
        if (ret < 0) {
            // The end, or a failed read: what the parsers still hold comes first.
            for (unsigned i = 0; i < s->nb_streams; ++i) {
                AVStream *st = s->streams[i];
                if (!st->parser)
                    continue;
                uint8_t *data = nullptr;
                int size = 0;
                av_parser_parse(static_cast<AVCodecParserContext *>(st->parser), st->codec, &data,
                                &size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE);
                // The failed packet is dropped as the library drops it: what read_packet left
                // allocated stays so.
                if (size > 0) {
                    frame_packet(pkt, st, data, size);
                    return 0;
                }
            }
            *pkt = r->packet;
            return ret;
        }
        AVStream *st = s->streams[r->packet.stream_index];
        if (st->need_parsing != AVSTREAM_PARSE_NONE && !st->parser) {
            st->parser = av_parser_init(st->codec->codec_id);
            if (!st->parser)
                st->need_parsing = AVSTREAM_PARSE_NONE;
        }
        if (!st->parser) {
            *pkt = r->packet;
            return 0;
        }
        r->stream = st;
        r->next = r->packet.data;
        r->left = r->packet.size;
    }
}

int av_seek_frame(AVFormatContext *s, int stream_index, int64_t timestamp, int flags)
{
    if (stream_index < 0) {
        // The library picks the first video stream, else the first, and takes the time in
        // microseconds.
        if (s->nb_streams == 0)
            return -1;
        stream_index = 0;
        for (unsigned i = 0; i < s->nb_streams; ++i) {
            if (s->streams[i]->codec->codec_type == CODEC_TYPE_VIDEO) {
                stream_index = static_cast<int>(i);
                break;
            }
        }
        const AVRational tb = s->streams[stream_index]->time_base;
        if (tb.num <= 0 || tb.den <= 0)
            return -1;
        timestamp = rescale(timestamp, tb.den, TIME_BASE_US * tb.num);
    } else if (static_cast<unsigned>(stream_index) >= s->nb_streams) {
        return -1;
    }
    if (!s->iformat->read_seek)
        return -1;
    flush_reading(s);
    int ret = s->iformat->read_seek(s, stream_index, timestamp, flags);
    return ret < 0 ? ret : 0;
}

void av_close_input_file(AVFormatContext *s)
{
    if (!s)
        return;
    flush_reading(s);
    if (s->iformat->read_close)
        s->iformat->read_close(s);
    free_streams(s);
    if (!(s->iformat->flags & AVFMT_NOFILE))
        url_fclose(&s->pb);
    av_freep(&s->priv_data);
    av_free(s);
}

}  // extern "C"
