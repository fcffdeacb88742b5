// The format library's test hooks.
#include "host_test_hooks.h"
#include "internal.h"

// Constant-initialised, so a hook that another file's static initialiser installs is not
// overwritten; it stays null, and is skipped, when nobody installs one.
static void (*forget_codecs)(void) = nullptr;

extern "C" {

void host_fail_packet_allocations(int count)
{
    host_fail_next_packets(count);
}

long host_live_allocations(void)
{
    return host_live_blocks();
}

void host_on_reset_registrations(void (*forget)(void))
{
    forget_codecs = forget;
}

void host_reset_registrations(void)
{
    host_forget_formats();
    host_forget_parsers();
    if (forget_codecs)
        forget_codecs();
}

}  // extern "C"
