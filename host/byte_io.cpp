// The byte stream a demuxer reads through: an ordinary file, or the 44-byte track file
// that Windows shows for each audio track of a mounted drive.
#include <cstdio>
#include <cstring>

#include "device_layer.h"
#include "internal.h"

namespace {

constexpr int TRACK_FILE_BYTES = 44;

struct byte_source {
    std::FILE *file;  // none for a track file, which is held in memory
    uint8_t track[TRACK_FILE_BYTES];
    int64_t pos;
};

int seek_file(std::FILE *file, int64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

// Returns 0 at the end and also when fread fails with nothing read, so get_buffer reports both as
// the end.
int source_read(void *opaque, uint8_t *buf, int size)
{
    auto *src = static_cast<byte_source *>(opaque);
    int n = 0;
    if (src->file) {
        n = static_cast<int>(std::fread(buf, 1, static_cast<size_t>(size), src->file));
    } else if (src->pos < TRACK_FILE_BYTES) {
        // pos is below 44 here, so the narrowing is exact: at pos 40 a request for 100 bytes gets
        // 4. A seek past the end is accepted and then reads nothing.
        n = std::min(size, TRACK_FILE_BYTES - static_cast<int>(src->pos));
        std::memcpy(buf, src->track + src->pos, static_cast<size_t>(n));
    }
    src->pos += n;
    return n;
}

// Called with SEEK_SET and a position of 0 or more only.
int64_t source_seek(void *opaque, int64_t offset, int)
{
    auto *src = static_cast<byte_source *>(opaque);
    if (src->file && seek_file(src->file, offset) != 0)
        return AVERROR_IO;
    src->pos = offset;
    return offset;
}

}  // namespace

extern "C" {

// s is filled only once the source is ready, so after a failure it stays zeroed: get_buffer gives
// 0 and url_fseek an error.
int url_fopen(ByteIOContext *s, const char *filename, int flags)
{
    std::memset(s, 0, sizeof *s);
    if (flags != URL_RDONLY || !filename)
        return AVERROR_UNKNOWN;  // this host reads only
    if (std::strncmp(filename, "file:", 5) == 0)
        filename += 5;
    auto *src = static_cast<byte_source *>(av_mallocz(sizeof(byte_source)));
    if (!src)
        return AVERROR_NOMEM;
    // For a track file, file stays null from av_mallocz, which is how the callbacks tell it from
    // one on disk.
    if (!cda_platform::track_file(filename, src->track)) {
        src->file = std::fopen(filename, "rb");
        if (!src->file) {
            av_free(src);
            return AVERROR_IO;
        }
    }
    s->opaque = src;
    s->read_packet = source_read;
    s->seek = source_seek;
    return 0;
}

int url_fclose(ByteIOContext *s)
{
    auto *src = static_cast<byte_source *>(s->opaque);
    if (src && src->file)
        std::fclose(src->file);
    av_free(src);
    // With the callbacks cleared, later reads give 0 and seeks fail instead of touching the freed
    // source.
    std::memset(s, 0, sizeof *s);
    return 0;
}

int get_buffer(ByteIOContext *s, unsigned char *buf, int size)
{
    if (!s->read_packet || size <= 0)
        return 0;
    int done = 0;
    // One call may deliver less than asked. Asking 100 bytes of a 44-byte track takes two: 44,
    // then 0, which sets eof_reached; asking exactly 44 leaves it clear.
    while (done < size) {
        int n = s->read_packet(s->opaque, buf + done, size - done);
        if (n <= 0) {
            s->eof_reached = 1;
            break;
        }
        done += n;
    }
    s->pos += done;
    return done;
}

int64_t url_fseek(ByteIOContext *s, int64_t offset, int whence)
{
    if (!s->seek)
        return AVERROR_UNKNOWN;
    // A positive offset that would push pos past INT64_MAX is refused before the addition can
    // overflow.
    int64_t target;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR && (offset <= 0 || s->pos <= INT64_MAX - offset))
        target = s->pos + offset;
    else
        return AVERROR_UNKNOWN;
    if (target < 0)
        return AVERROR_UNKNOWN;
    int64_t r = s->seek(s->opaque, target, SEEK_SET);
    if (r < 0)
        return r;
    s->pos = target;
    s->eof_reached = 0;
    return target;
}

// Makes a real seek to the current position, so it also clears eof_reached.
int64_t url_ftell(ByteIOContext *s)
{
    return url_fseek(s, 0, SEEK_CUR);
}

}  // extern "C"
