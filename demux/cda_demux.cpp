#include "cda_demux.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cda_codec_id.h"
#include "dts_detect.h"
#include "track_reader.h"

namespace {

constexpr int CDA_PRIV_DATA_SIZE = 16;
static_assert(sizeof(cda_demux_context) <= CDA_PRIV_DATA_SIZE, "the library allocates 16 bytes");
static_assert(PACKET_DEVICE_FAILED == static_cast<int32_t>(READ_FAILED),
              "a failed read's result is passed on as it reads signed");

cda_demux_context *context_of(AVFormatContext *s)
{
    return static_cast<cda_demux_context *>(s->priv_data);
}

void destroy_reader(cda_demux_context *c)
{
    delete c->reader;
    c->reader = nullptr;
}

cda_track_reader *open_reader(cda_demux_context *c, const char *file_name)
{
    c->reader = new (std::nothrow) cda_track_reader;
    if (c->reader)
        c->reader->open(file_name);
    return c->reader;
}

// Whether the track begins with a DTS frame header, judged on its first PROBE_SECTORS as
// they read. A failed read says nothing of the track, yet its block used to be judged all
// the same, so one bad sector made a DTS track PCM: the next block that reads within the
// first second is judged instead, and the failed block's answer stands only if none does.
bool starts_with_dts(cda_track_reader &reader)
{
    // Cleared first: a short read must not leave stale bytes for the detection to judge.
    uint8_t probe[PROBE_BYTES] = {};
    uint32_t got = reader.read(probe, PROBE_BYTES);
    bool dts = cda_detect_dts(probe, PROBE_BYTES);
    for (uint32_t block = PROBE_SECTORS;
         got == READ_FAILED && block + PROBE_SECTORS <= SECTORS_PER_SECOND;
         block += PROBE_SECTORS) {
        std::memset(probe, 0, sizeof probe);
        reader.current_sector = reader.start_sector + block;
        got = reader.read(probe, PROBE_BYTES);
        // 0 is the end of the track: nothing more to judge.
        if (got != READ_FAILED && got != 0)
            dts = cda_detect_dts(probe, PROBE_BYTES);
    }
    return dts;
}

int cda_probe(AVProbeData *p)
{
    if (p->buf_size < CDA_RIFF_BYTES)
        return 0;
    if (std::memcmp(p->buf, "RIFF", 4) != 0)
        return 0;
    if (cda_is_cdxa(p))
        return 0;
    return AVPROBE_SCORE_MAX;
}

int cda_read_header(AVFormatContext *s, AVFormatParameters *)
{
    cda_demux_context *c = context_of(s);

    url_fseek(&s->pb, 0, SEEK_SET);
    if (!open_reader(c, s->filename))
        return AVERROR_NOMEM;
    bool dts = starts_with_dts(*c->reader);
    url_fseek(&s->pb, 0, SEEK_SET);
    destroy_reader(c);

    // The drive is opened afresh for playback, so playback starts at the track's start.
    cda_track_reader *reader = open_reader(c, s->filename);
    if (!reader)
        return AVERROR_NOMEM;
    AVStream *st = av_new_stream(s, static_cast<int>(s->nb_streams));
    if (!st) {
        // The library frees the private block without calling read_close.
        destroy_reader(c);
        return AVERROR_NOMEM;
    }
    int64_t duration = static_cast<int64_t>(reader->duration_seconds()) * 1000000;

    AVCodecContext *codec = st->codec;
    codec->codec_type = CODEC_TYPE_AUDIO;
    codec->codec_id = dts ? CODEC_ID_DTS : CODEC_ID_CDA;
    std::memcpy(codec->codec_name, "CDA", 3);
    codec->channels = 2;
    codec->sample_rate = SAMPLE_RATE;
    st->id = 1;
    st->start_time = 0;
    // Every time this format reports or takes is in microseconds.
    st->time_base = AVRational{1, 1000000};
    st->duration = duration;
    s->duration = duration;
    // The library's DTS decoder takes one whole frame a call, and a packet of sectors
    // begins wherever the last one ended; its parser splits the stream into frames. A
    // library without one hands on the packets as they are.
    if (dts)
        st->need_parsing = AVSTREAM_PARSE_FULL;
    return 0;
}

int cda_read_packet(AVFormatContext *s, AVPacket *pkt)
{
    if (av_new_packet(pkt, PACKET_BYTES) < 0)
        return AVERROR_IO;
    uint32_t read = context_of(s)->reader->read(pkt->data, PACKET_BYTES);
    int got = read == READ_FAILED ? PACKET_DEVICE_FAILED : static_cast<int>(read);
    pkt->stream_index = 0;
    pkt->size = got;
    if (got > 0)
        return got;
    // The library keeps a packet that failed; release it so the end costs nothing.
    av_free_packet(pkt);
    pkt->size = got;  // freeing cleared it; a failed packet still says -1, the read's result
    return got == 0 ? PACKET_END_OF_TRACK : got;
}

int cda_read_close(AVFormatContext *s)
{
    cda_demux_context *c = context_of(s);
    if (c->reader)
        destroy_reader(c);
    return 0;
}

int cda_read_seek(AVFormatContext *s, int, int64_t timestamp, int)
{
    cda_track_reader *reader = context_of(s)->reader;
    int64_t seconds = timestamp / 1000000;
    reader->current_sector =
        reader->start_sector + static_cast<uint32_t>(seconds) * SECTORS_PER_SECOND;
    s->streams[0]->cur_dts = timestamp;
    return 0;
}

int64_t cda_read_timestamp(AVFormatContext *, int, int64_t *, int64_t)
{
    return AV_NOPTS_VALUE;
}

}  // namespace

bool cda_is_cdxa(const AVProbeData *p)
{
    return std::memcmp(p->buf, "RIFF", 4) == 0 && std::memcmp(p->buf + 8, "CDXA", 4) == 0;
}

AVInputFormat cda_demuxer = {
    /* name */ "CDA",
    /* long_name */ "CDA format",
    /* priv_data_size */ CDA_PRIV_DATA_SIZE,
    /* read_probe */ cda_probe,
    /* read_header */ cda_read_header,
    /* read_packet */ cda_read_packet,
    /* read_close */ cda_read_close,
    /* read_seek */ cda_read_seek,
    /* read_timestamp */ cda_read_timestamp,
    /* flags */ 0,
    /* extensions */ nullptr,
    /* value */ 0,
    /* read_play */ nullptr,
    /* read_pause */ nullptr,
    /* codec_tag */ nullptr,
    /* next */ nullptr,
};
