// The host's libavformat 51 / libavcodec 51 as the module sees them: the structures it
// defines or touches, the constants it uses and the functions it calls. Written from the
// layout of that generation; every member the module reads or writes is pinned below to
// its offset in that generation's libraries, on i686 and on x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

enum CodecType : int {
    CODEC_TYPE_UNKNOWN = -1,
    CODEC_TYPE_VIDEO = 0,
    CODEC_TYPE_AUDIO = 1,
};

// The library's identifiers are small ints; private ones (the module's own) may use all
// 32 bits, so the enum is pinned to a 32-bit int as the library's C enum is.
enum CodecID : int {
    CODEC_ID_NONE = 0,
    CODEC_ID_DTS = 0x15005,
};

// How the library treats a stream's packets before they reach the decoder.
enum AVStreamParseType : int {
    AVSTREAM_PARSE_NONE = 0,
    AVSTREAM_PARSE_FULL = 1,  // split into whole frames by the codec's parser
    AVSTREAM_PARSE_HEADERS = 2,
    AVSTREAM_PARSE_TIMESTAMPS = 3,
};

constexpr int AVERROR_UNKNOWN = -22;
constexpr int AVERROR_IO = -5;
constexpr int AVERROR_NOMEM = -12;
constexpr int AVPROBE_SCORE_MAX = 100;
constexpr int AVPROBE_PADDING_SIZE = 32;
constexpr int64_t AV_NOPTS_VALUE = INT64_MIN;
constexpr int MAX_STREAMS = 20;
constexpr int FF_INPUT_BUFFER_PADDING_SIZE = 8;
constexpr int AVCODEC_MAX_AUDIO_FRAME_SIZE = 192000;
constexpr int PKT_FLAG_KEY = 1;

struct AVCodecContext;
struct AVFormatContext;
struct AVFormatParameters;
struct AVCodecTag;

struct AVRational {
    int num;
    int den;
};

struct AVFrac {
    int64_t val;
    int64_t num;
    int64_t den;
};

struct AVProbeData {
    const char *filename;
    unsigned char *buf;
    int buf_size;
};

struct AVPacket {
    int64_t pts;
    int64_t dts;
    uint8_t *data;
    int size;
    int stream_index;
    int flags;
    int duration;
    void (*destruct)(AVPacket *);
    void *priv;
    int64_t pos;
};

struct AVFrame {
    uint8_t *data[4];
    int linesize[4];
    uint8_t *base[4];
    int key_frame;
    int pict_type;
    int64_t pts;
    // The rest belongs to the library, which allocates frames; the module only sets
    // key_frame.
};

struct ByteIOContext {
    unsigned char *buffer;
    int buffer_size;
    unsigned char *buf_ptr;
    unsigned char *buf_end;
    void *opaque;
    int (*read_packet)(void *opaque, uint8_t *buf, int buf_size);
    int (*write_packet)(void *opaque, uint8_t *buf, int buf_size);
    int64_t (*seek)(void *opaque, int64_t offset, int whence);
    int64_t pos;
    int must_flush;
    int eof_reached;
    int write_flag;
    int is_streamed;
    int max_packet_size;
    unsigned long checksum;
    unsigned char *checksum_ptr;
    unsigned long (*update_checksum)(unsigned long checksum, const uint8_t *buf, unsigned int size);
    int error;
};

struct AVInputFormat {
    const char *name;
    const char *long_name;
    int priv_data_size;
    int (*read_probe)(AVProbeData *);
    int (*read_header)(AVFormatContext *, AVFormatParameters *);
    int (*read_packet)(AVFormatContext *, AVPacket *);
    int (*read_close)(AVFormatContext *);
    int (*read_seek)(AVFormatContext *, int stream_index, int64_t timestamp, int flags);
    int64_t (*read_timestamp)(AVFormatContext *, int stream_index, int64_t *pos, int64_t pos_limit);
    int flags;
    const char *extensions;
    int value;
    int (*read_play)(AVFormatContext *);
    int (*read_pause)(AVFormatContext *);
    const AVCodecTag *const *codec_tag;
    AVInputFormat *next;
};

struct AVCodec {
    const char *name;
    CodecType type;
    CodecID id;
    int priv_data_size;
    int (*init)(AVCodecContext *);
    int (*encode)(AVCodecContext *, uint8_t *buf, int buf_size, void *data);
    int (*close)(AVCodecContext *);
    int (*decode)(AVCodecContext *, void *outdata, int *outdata_size, uint8_t *buf, int buf_size);
    int capabilities;
    AVCodec *next;
    void (*flush)(AVCodecContext *);
    const AVRational *supported_framerates;
    const int *pix_fmts;
};

// Declared up to coded_frame, the last member the module writes. The library allocates
// codec contexts; nobody here takes their size.
struct AVCodecContext {
    const void *av_class;
    int bit_rate;
    int bit_rate_tolerance;
    int flags;
    int sub_id;
    int me_method;
    uint8_t *extradata;
    int extradata_size;
    AVRational time_base;
    int width;
    int height;
    int gop_size;
    int pix_fmt;
    int rate_emu;
    void (*draw_horiz_band)(AVCodecContext *, const AVFrame *, int offset[4], int y, int type,
                            int height);
    int sample_rate;
    int channels;
    int sample_fmt;
    int frame_size;
    int frame_number;
    int real_pict_num;
    int delay;
    float qcompress;
    float qblur;
    int qmin;
    int qmax;
    int max_qdiff;
    int max_b_frames;
    float b_quant_factor;
    int rc_strategy;
    int b_frame_strategy;
    int hurry_up;
    AVCodec *codec;
    void *priv_data;
    int rtp_mode;
    int rtp_payload_size;
    void (*rtp_callback)(AVCodecContext *, void *data, int size, int mb_nb);
    int mv_bits;
    int header_bits;
    int i_tex_bits;
    int p_tex_bits;
    int i_count;
    int p_count;
    int skip_count;
    int misc_bits;
    int frame_bits;
    void *opaque;
    char codec_name[32];
    CodecType codec_type;
    CodecID codec_id;
    unsigned int codec_tag;
    int workaround_bugs;
    int luma_elim_threshold;
    int chroma_elim_threshold;
    int strict_std_compliance;
    float b_quant_offset;
    int error_resilience;
    int (*get_buffer)(AVCodecContext *, AVFrame *);
    void (*release_buffer)(AVCodecContext *, AVFrame *);
    int has_b_frames;
    int block_align;
    int parse_only;
    int mpeg_quant;
    char *stats_out;
    char *stats_in;
    float rc_qsquish;
    float rc_qmod_amp;
    int rc_qmod_freq;
    void *rc_override;
    int rc_override_count;
    const char *rc_eq;
    int rc_max_rate;
    int rc_min_rate;
    int rc_buffer_size;
    float rc_buffer_aggressivity;
    float i_quant_factor;
    float i_quant_offset;
    float rc_initial_cplx;
    int dct_algo;
    float lumi_masking;
    float temporal_cplx_masking;
    float spatial_cplx_masking;
    float p_masking;
    float dark_masking;
    int unused;
    int idct_algo;
    int slice_count;
    int *slice_offset;
    int error_concealment;
    unsigned dsp_mask;
    int bits_per_sample;
    int prediction_method;
    AVRational sample_aspect_ratio;
    AVFrame *coded_frame;
};

struct AVStream {
    int index;
    int id;
    AVCodecContext *codec;
    AVRational r_frame_rate;
    void *priv_data;
    int64_t codec_info_duration;
    int codec_info_nb_frames;
    AVFrac pts;
    AVRational time_base;
    int pts_wrap_bits;
    int stream_copy;
    int discard;
    float quality;
    int64_t start_time;
    int64_t duration;
    char language[4];
    AVStreamParseType need_parsing;
    void *parser;
    int64_t cur_dts;
    int last_IP_duration;
    int64_t last_IP_pts;
    void *index_entries;
    int nb_index_entries;
    unsigned int index_entries_allocated_size;
    int64_t nb_frames;
    int64_t pts_buffer[5];
};

// Declared up to duration, the last member the module writes. The library allocates
// format contexts; nobody here takes their size.
struct AVFormatContext {
    const void *av_class;
    AVInputFormat *iformat;
    void *oformat;
    void *priv_data;
    ByteIOContext pb;  // embedded by value in this generation
    unsigned int nb_streams;
    AVStream *streams[MAX_STREAMS];
    char filename[1024];
    int64_t timestamp;
    char title[512];
    char author[512];
    char copyright[512];
    char comment[512];
    char album[512];
    int year;
    int track;
    char genre[32];
    int ctx_flags;
    void *packet_buffer;
    int64_t start_time;
    // HOST BUILD: declared, and pinned below, at the published place: where the published
    // headers of this generation put it and where the published library holds it. The
    // host's own build is said to hold it further into the structure, at an offset we do
    // not know. The module reaches it only by this name, so this declaration (with its
    // pins) is the one place that would change.
    int64_t duration;
};

struct AVFormatParameters {
    AVRational time_base;
    int sample_rate;
    int channels;
    int width;
    int height;
    int pix_fmt;
    int channel;
    const char *device;
    const char *standard;
    int mpeg2ts_raw : 1;
    int mpeg2ts_compute_pcr : 1;
    int initial_pause : 1;
    int prealloced_context : 1;
    int video_codec_id;
    int audio_codec_id;
};

// What the module calls.
void av_register_input_format(AVInputFormat *format);
void register_avcodec(AVCodec *codec);
AVStream *av_new_stream(AVFormatContext *s, int id);
int av_new_packet(AVPacket *pkt, int size);
int64_t url_fseek(ByteIOContext *s, int64_t offset, int whence);
AVFrame *avcodec_alloc_frame(void);

}  // extern "C"

// Inline in the library's headers, never exported.
inline void av_free_packet(AVPacket *pkt)
{
    if (pkt && pkt->destruct)
        pkt->destruct(pkt);
}

// The layout pinned: each row gives a member's offset (or a structure's size) in the host's
// i686 build and in the same revision's published headers compiled for x86-64, which native
// builds of the host's libraries hold. One row a member, so neither column can miss one.
#if defined(__i386__) || defined(_M_IX86)
#define CDA_PIN(type, member, i686, x86_64)                                                        \
    static_assert(offsetof(type, member) == (i686), #type "." #member)
#define CDA_SIZE(type, i686, x86_64) static_assert(sizeof(type) == (i686), #type)
#elif defined(__x86_64__) || defined(_M_X64)
#define CDA_PIN(type, member, i686, x86_64)                                                        \
    static_assert(offsetof(type, member) == (x86_64), #type "." #member)
#define CDA_SIZE(type, i686, x86_64) static_assert(sizeof(type) == (x86_64), #type)
#else
#define CDA_PIN(type, member, i686, x86_64) static_assert(true, "")
#define CDA_SIZE(type, i686, x86_64) static_assert(true, "")
#endif
// clang-format off
CDA_SIZE(AVInputFormat,                     64, 128);
CDA_PIN(AVInputFormat, name,                 0,   0);
CDA_PIN(AVInputFormat, long_name,            4,   8);
CDA_PIN(AVInputFormat, priv_data_size,       8,  16);
CDA_PIN(AVInputFormat, read_probe,          12,  24);
CDA_PIN(AVInputFormat, read_header,         16,  32);
CDA_PIN(AVInputFormat, read_packet,         20,  40);
CDA_PIN(AVInputFormat, read_close,          24,  48);
CDA_PIN(AVInputFormat, read_seek,           28,  56);
CDA_PIN(AVInputFormat, read_timestamp,      32,  64);
CDA_PIN(AVInputFormat, flags,               36,  72);
CDA_PIN(AVInputFormat, extensions,          40,  80);
CDA_PIN(AVInputFormat, value,               44,  88);
CDA_PIN(AVInputFormat, read_play,           48,  96);
CDA_PIN(AVInputFormat, read_pause,          52, 104);
CDA_PIN(AVInputFormat, codec_tag,           56, 112);
CDA_PIN(AVInputFormat, next,                60, 120);

CDA_SIZE(AVCodec,                           52,  96);
CDA_PIN(AVCodec, name,                       0,   0);
CDA_PIN(AVCodec, type,                       4,   8);
CDA_PIN(AVCodec, id,                         8,  12);
CDA_PIN(AVCodec, priv_data_size,            12,  16);
CDA_PIN(AVCodec, init,                      16,  24);
CDA_PIN(AVCodec, encode,                    20,  32);
CDA_PIN(AVCodec, close,                     24,  40);
CDA_PIN(AVCodec, decode,                    28,  48);
CDA_PIN(AVCodec, capabilities,              32,  56);
CDA_PIN(AVCodec, next,                      36,  64);
CDA_PIN(AVCodec, flush,                     40,  72);
CDA_PIN(AVCodec, supported_framerates,      44,  80);
CDA_PIN(AVCodec, pix_fmts,                  48,  88);

CDA_SIZE(AVProbeData,                       12,  24);
CDA_PIN(AVProbeData, buf,                    4,   8);
CDA_PIN(AVProbeData, buf_size,               8,  16);

CDA_SIZE(AVPacket,                          56,  64);
CDA_PIN(AVPacket, pts,                       0,   0);
CDA_PIN(AVPacket, dts,                       8,   8);
CDA_PIN(AVPacket, data,                     16,  16);
CDA_PIN(AVPacket, size,                     20,  24);
CDA_PIN(AVPacket, stream_index,             24,  28);
CDA_PIN(AVPacket, destruct,                 36,  40);
CDA_PIN(AVPacket, pos,                      48,  56);

CDA_PIN(AVFrame, key_frame,                 48,  80);

CDA_SIZE(ByteIOContext,                     80, 128);
CDA_SIZE(AVStream,                         208, 216);
CDA_PIN(AVStream, id,                        4,   4);
CDA_PIN(AVStream, codec,                     8,   8);
CDA_PIN(AVStream, time_base,                64,  72);
CDA_PIN(AVStream, start_time,               88,  96);
CDA_PIN(AVStream, duration,                 96, 104);
CDA_PIN(AVStream, need_parsing,            108, 116);
CDA_PIN(AVStream, cur_dts,                 120, 128);

CDA_PIN(AVFormatContext, priv_data,         12,  24);
CDA_PIN(AVFormatContext, pb,                16,  32);
CDA_PIN(AVFormatContext, nb_streams,        96, 160);
CDA_PIN(AVFormatContext, streams,          100, 168);
CDA_PIN(AVFormatContext, filename,         180, 328);
CDA_PIN(AVFormatContext, start_time,      3824, 3976);
CDA_PIN(AVFormatContext, duration,        3832, 3984);  // the published place; see its declaration

CDA_PIN(AVCodecContext, sample_rate,        64,  80);
CDA_PIN(AVCodecContext, channels,           68,  84);
CDA_PIN(AVCodecContext, frame_size,         76,  92);
CDA_PIN(AVCodecContext, codec,             132, 152);
CDA_PIN(AVCodecContext, priv_data,         136, 160);
CDA_PIN(AVCodecContext, codec_name,        192, 232);
CDA_PIN(AVCodecContext, codec_type,        224, 264);
CDA_PIN(AVCodecContext, codec_id,          228, 268);
CDA_PIN(AVCodecContext, block_align,       272, 324);
CDA_PIN(AVCodecContext, coded_frame,       408, 488);

CDA_SIZE(AVFormatParameters,                52,  64);
// clang-format on
#undef CDA_PIN
#undef CDA_SIZE
