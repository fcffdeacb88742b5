// The reference host's test hooks, not in the real libraries: only the test builds of the
// host's libraries (CMake target cda_host_test_hooks) have them; the shipped ones do not.
#pragma once

#include "host.h"

extern "C" {
// The next `count` calls of av_new_packet fail with AVERROR_NOMEM.
void host_fail_packet_allocations(int count);
// The next `count` calls of avcodec_alloc_frame give no frame.
void host_fail_frame_allocations(int count);
// Forgets every registered format, codec and parser (each test starts from an empty library).
void host_reset_registrations(void);
// Blocks av_malloc and friends still allocated: a leak check for tests.
long host_live_allocations(void);
}
