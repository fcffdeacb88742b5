// An input format for tests: it answers what the test sets and records how the library
// called it. Up to four can be registered at once (read_probe knows its format only by slot).
#pragma once

#include <cstring>
#include <vector>

#include "host.h"

struct fake_format {
    AVInputFormat desc{};  // first member: the callbacks find their fake from s->iformat

    // What the callbacks answer.
    int score = 0;
    int claim_from_bytes = 0;  // scores 0 while buf_size is below this
    int header_result = 0;
    int header_streams = 1;
    AVRational stream_time_base{1, 90000};
    int packet_result = 0;
    int packet_bytes = 0;  // read_packet allocates a packet of this size when above 0
    int packet_stream = 0;
    int seek_result = 0;

    // What the library did.
    std::vector<int> probe_sizes;
    bool probe_padding_patterned = true;
    int headers = 0;
    bool priv_data_zeroed = false;
    bool params_zeroed = false;
    std::vector<uint8_t> header_bytes;  // the first bytes read_header read from the stream
    int closes = 0;
    int packets = 0;
    int seeks = 0;
    int seek_stream = -99;
    int64_t seek_timestamp = 0;
    int seek_flags = 0;

    fake_format(int slot, const char *name, int priv_data_size = 24)
    {
        slots()[slot] = this;
        desc.name = name;
        desc.long_name = name;
        desc.priv_data_size = priv_data_size;
        desc.read_probe = probe_table()[slot];
        desc.read_header = read_header;
        desc.read_packet = read_packet;
        desc.read_close = read_close;
        desc.read_seek = read_seek;
    }

    static fake_format *of(AVFormatContext *s)
    {
        return reinterpret_cast<fake_format *>(s->iformat);
    }

private:
    static fake_format **slots()
    {
        static fake_format *table[4];
        return table;
    }

    template <int slot>
    static int probe(AVProbeData *pd)
    {
        fake_format *f = slots()[slot];
        f->probe_sizes.push_back(pd->buf_size);
        for (int i = 0; pd->buf && i < AVPROBE_PADDING_SIZE; ++i)
            if (pd->buf[pd->buf_size + i] == 0)
                f->probe_padding_patterned = false;
        return pd->buf_size >= f->claim_from_bytes ? f->score : 0;
    }

    using probe_fn = int (*)(AVProbeData *);
    static const probe_fn *probe_table()
    {
        static const probe_fn table[] = {probe<0>, probe<1>, probe<2>, probe<3>};
        return table;
    }

    static int read_header(AVFormatContext *s, AVFormatParameters *ap)
    {
        fake_format *f = of(s);
        ++f->headers;
        f->priv_data_zeroed = true;
        for (int i = 0; i < f->desc.priv_data_size; ++i)
            if (static_cast<uint8_t *>(s->priv_data)[i] != 0)
                f->priv_data_zeroed = false;
        AVFormatParameters zero{};
        f->params_zeroed = ap && std::memcmp(ap, &zero, sizeof zero) == 0;
        if (!(f->desc.flags & AVFMT_NOFILE)) {
            f->header_bytes.resize(16);
            f->header_bytes.resize(
                static_cast<size_t>(get_buffer(&s->pb, f->header_bytes.data(), 16)));
        }
        for (int i = 0; i < f->header_streams; ++i) {
            AVStream *st = av_new_stream(s, i);
            if (!st)
                return AVERROR_NOMEM;
            st->time_base = f->stream_time_base;
            st->codec->codec_type = CODEC_TYPE_AUDIO;
        }
        return f->header_result;
    }

    static int read_packet(AVFormatContext *s, AVPacket *pkt)
    {
        fake_format *f = of(s);
        ++f->packets;
        if (f->packet_bytes > 0 && av_new_packet(pkt, f->packet_bytes) < 0)
            return AVERROR_NOMEM;
        pkt->stream_index = f->packet_stream;
        return f->packet_result;
    }

    static int read_close(AVFormatContext *s)
    {
        ++of(s)->closes;
        return 0;
    }

    static int read_seek(AVFormatContext *s, int stream_index, int64_t timestamp, int flags)
    {
        fake_format *f = of(s);
        ++f->seeks;
        f->seek_stream = stream_index;
        f->seek_timestamp = timestamp;
        f->seek_flags = flags;
        return f->seek_result;
    }
};
