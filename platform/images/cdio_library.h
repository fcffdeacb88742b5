// The functions and the one variable of libcdio that the device layer uses, loaded with the
// library when it first needs it (load_cdio: a CD device or a Nero image opened, the system
// scanned for drives, CD-Text packs parsed) rather than with the layer: a run on a cue
// sheet, a cdrdao table or sound files never maps it. They are declared here under the
// library's own names, so that in the layer's code they hide the library's declarations and
// its calls read as calls of the library itself. Builds without libcdio (Windows) have none.
#pragma once

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>

#include <cstdint>
#include <string>

// Every function the layer calls, as X(name).
#define CDA_CDIO_FUNCTIONS(X)                                                                      \
    X(cdio_open)                                                                                   \
    X(cdio_destroy)                                                                                \
    X(cdio_get_driver_id)                                                                          \
    X(cdio_get_first_track_num)                                                                    \
    X(cdio_get_num_tracks)                                                                         \
    X(cdio_get_track_lsn)                                                                          \
    X(cdio_get_track_preemphasis)                                                                  \
    X(cdio_get_track_copy_permit)                                                                  \
    X(cdio_get_track_channels)                                                                     \
    X(cdio_get_track_format)                                                                       \
    X(cdio_read_audio_sectors)                                                                     \
    X(cdio_get_media_changed)                                                                      \
    X(cdio_get_devices)                                                                            \
    X(cdio_free_device_list)                                                                       \
    X(cdio_free)                                                                                   \
    X(cdio_log_set_handler)                                                                        \
    X(mmc_run_cmd)                                                                                 \
    X(mmc_test_unit_ready)                                                                         \
    X(mmc_last_cmd_sense)                                                                          \
    X(cdtext_init)                                                                                 \
    X(cdtext_data_init)                                                                            \
    X(cdtext_destroy)                                                                              \
    X(cdtext_get_const)

namespace cda_platform {

// Loads the library, binds everything above and silences its log (the layer reports
// through its results; libcdio, its CD-TEXT parser among them, would print to stderr),
// once for the process: false, with the reason each time, where it is missing or lacks one
// of them. Nothing else here may be used before it has succeeded.
bool load_cdio(std::string *error);

#define CDA_CDIO_DECLARE(name) extern decltype(&::name) name;
CDA_CDIO_FUNCTIONS(CDA_CDIO_DECLARE)
#undef CDA_CDIO_DECLARE

// The library's own mmc_timeout_ms, the time it gives a drive's command, by its address.
extern uint32_t *mmc_timeout_ms;

}  // namespace cda_platform
