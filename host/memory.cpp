// libavutil's allocator, counting live blocks so tests can check for leaks.
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "internal.h"

static std::atomic<long> live_blocks{0};

extern "C" {

void *av_malloc(unsigned int size)
{
    if (size > INT_MAX - 16)
        return nullptr;
    // malloc(0) may give null; the library always hands out a block.
    void *ptr = std::malloc(size ? size : 1);
    if (ptr)
        ++live_blocks;
    return ptr;
}

void *av_mallocz(unsigned int size)
{
    void *ptr = av_malloc(size);
    if (ptr)
        std::memset(ptr, 0, size);
    return ptr;
}

void av_free(void *ptr)
{
    if (!ptr)
        return;
    --live_blocks;
    std::free(ptr);
}

void av_freep(void *ptr)
{
    void **slot = static_cast<void **>(ptr);
    av_free(*slot);
    *slot = nullptr;
}

}  // extern "C"

long host_live_blocks()
{
    return live_blocks.load();
}
