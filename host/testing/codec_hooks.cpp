// The codec library's test hooks.
#include "host_test_hooks.h"
#include "internal.h"

extern "C" void host_fail_frame_allocations(int count)
{
    host_fail_next_frames(count);
}

static const bool reset_hook_installed = (host_on_reset_registrations(host_forget_codecs), true);
