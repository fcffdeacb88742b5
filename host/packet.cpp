// Packets: initialisation, allocation with the library's padding, and its destructors.
#include <cstring>

#include "internal.h"

static int failing_allocations = 0;

static void destruct_packet_nofree(AVPacket *pkt)
{
    pkt->data = nullptr;
    pkt->size = 0;
}

static void destruct_packet(AVPacket *pkt)
{
    av_free(pkt->data);
    pkt->data = nullptr;
    pkt->size = 0;
}

extern "C" {

// As the library's: data and size are left as they are.
void av_init_packet(AVPacket *pkt)
{
    pkt->pts = AV_NOPTS_VALUE;
    pkt->dts = AV_NOPTS_VALUE;
    pkt->pos = -1;
    pkt->duration = 0;
    pkt->flags = 0;
    pkt->stream_index = 0;
    pkt->destruct = destruct_packet_nofree;
}

// On failure the library leaves the packet untouched; this host also clears data and size,
// so a caller that looks at them sees no data rather than a stale pointer.
int av_new_packet(AVPacket *pkt, int size)
{
    uint8_t *data = nullptr;
    if (failing_allocations > 0)
        --failing_allocations;
    else if (size >= 0 && size <= INT32_MAX - FF_INPUT_BUFFER_PADDING_SIZE)
        data = static_cast<uint8_t *>(
            av_malloc(static_cast<unsigned>(size) + FF_INPUT_BUFFER_PADDING_SIZE));
    if (!data) {
        pkt->data = nullptr;
        pkt->size = 0;
        return AVERROR_NOMEM;
    }
    std::memset(data + size, 0, FF_INPUT_BUFFER_PADDING_SIZE);
    av_init_packet(pkt);
    pkt->data = data;
    pkt->size = size;
    pkt->destruct = destruct_packet;
    return 0;
}

}  // extern "C"

void host_fail_next_packets(int count)
{
    failing_allocations = count;
}
