// The reference host: a stand-in for the host application's libavformat 51 and
// libavcodec 51, behaving as those libraries do towards a module (registration, probing,
// opening, reading, seeking, closing, decoding). Tools and tests drive a module through it
// exactly as the host would.
#pragma once

#include "ffmpeg51.h"

extern "C" {

// ---- libavutil ----
void *av_malloc(unsigned int size);
void *av_mallocz(unsigned int size);
void av_free(void *ptr);
void av_freep(void *ptr);  // takes the address of a pointer and clears it

// ---- libavformat ----
constexpr int URL_RDONLY = 0;
constexpr int AVSEEK_FLAG_BACKWARD = 1;
constexpr int AVFMT_NOFILE = 1;  // AVInputFormat.flags: the format opens no byte stream

// The registered input formats, in registration order.
AVInputFormat *av_iformat_first(void);
AVInputFormat *av_find_input_format(const char *short_name);
// The format that scores highest above 25 (above 0 when is_opened is 0), or none. As in the
// library, only AVFMT_NOFILE formats are probed when is_opened is 0, and only the others
// when it is 1; a format without read_probe scores 50 when the file's extension is one of
// its extensions.
AVInputFormat *av_probe_input_format(AVProbeData *pd, int is_opened);
// Opens a file (an ordinary file or a track file of a mounted drive) with the given format,
// or by probing when fmt is none. 0, or a negative error: AVERROR_IO when the file cannot
// be opened, AVERROR_UNKNOWN when no format claims it, or what read_header returned.
int av_open_input_file(AVFormatContext **ic_ptr, const char *filename, AVInputFormat *fmt,
                       int buf_size, AVFormatParameters *ap);
// read_packet's result. Where the library would index streams[stream_index] unchecked,
// this host refuses a packet naming no stream: it releases it and gives AVERROR_UNKNOWN.
int av_read_packet(AVFormatContext *s, AVPacket *pkt);
// The next packet as the library hands it to a decoder: 0 and a packet, or av_read_packet's
// error. A stream whose need_parsing is set when its first packet comes, and whose codec
// has a registered parser, gets the parser's frames: their bytes in order are the packets'
// bytes, and at the end of the input (or a failed read) the parser hands on what it still
// holds. A frame's data belongs to the parser and lasts until the next call. Other
// streams get their packets as read.
int av_read_frame(AVFormatContext *s, AVPacket *pkt);
// read_seek's result (0 for any success), or -1 without read_seek or for a stream that does
// not exist. Stream -1 means the first video stream, else the first, with the time in
// microseconds, converted to that stream's time base as the library does.
int av_seek_frame(AVFormatContext *s, int stream_index, int64_t timestamp, int flags);
void av_close_input_file(AVFormatContext *s);

// The byte stream over a file: opening, reading and closing.
int url_fopen(ByteIOContext *s, const char *filename, int flags);
int url_fclose(ByteIOContext *s);
int get_buffer(ByteIOContext *s, unsigned char *buf, int size);
int64_t url_ftell(ByteIOContext *s);

void av_init_packet(AVPacket *pkt);

// ---- libavcodec ----
struct AVCodecParser;
struct AVCodecParserContext {
    void *priv_data;
    AVCodecParser *parser;
};
struct AVCodecParser {
    int codec_ids[5];  // the codecs it serves; unused entries CODEC_ID_NONE
    int priv_data_size;
    int (*parser_init)(AVCodecParserContext *s);
    // Takes input bytes, gives a whole frame (or nothing yet) in *poutbuf: the bytes of the
    // input it consumed. No input (buf_size 0) asks for what it still holds.
    int (*parser_parse)(AVCodecParserContext *s, AVCodecContext *avctx, const uint8_t **poutbuf,
                        int *poutbuf_size, const uint8_t *buf, int buf_size);
    void (*parser_close)(AVCodecParserContext *s);
    int (*split)(AVCodecContext *avctx, const uint8_t *buf, int buf_size);
    AVCodecParser *next;
};
// The parsers live with the format library here, which reads through them; the codec
// library registers its own.
void av_register_codec_parser(AVCodecParser *parser);
AVCodecParserContext *av_parser_init(int codec_id);
int av_parser_parse(AVCodecParserContext *s, AVCodecContext *avctx, uint8_t **poutbuf,
                    int *poutbuf_size, const uint8_t *buf, int buf_size, int64_t pts, int64_t dts);
void av_parser_close(AVCodecParserContext *s);

// The library's own decoders (among them "dca" for CODEC_ID_DTS), registered before any
// plug-in's, and its own parsers (among them "dca").
void avcodec_register_all(void);
AVCodec *avcodec_find_decoder(CodecID id);
AVCodec *avcodec_find_decoder_by_name(const char *name);
AVCodecContext *avcodec_alloc_context(void);
int avcodec_open(AVCodecContext *avctx, AVCodec *codec);
int avcodec_decode_audio2(AVCodecContext *avctx, int16_t *samples, int *frame_size_ptr,
                          uint8_t *buf, int buf_size);
int avcodec_close(AVCodecContext *avctx);
}
