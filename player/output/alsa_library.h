// The functions of libasound that the sound sink calls, loaded with the library when a play
// first opens the device (load_alsa) rather than when cda-play starts: a rip or a listing
// never maps it. They are declared here in cda_play under the library's own names, so that
// in the sink's code they hide the library's declarations and its calls read as calls of
// the library itself.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

// Every function the sink calls, as X(name).
#define CDA_ALSA_FUNCTIONS(X)                                                                      \
    X(snd_lib_error_set_handler)                                                                   \
    X(snd_strerror)                                                                                \
    X(snd_pcm_open)                                                                                \
    X(snd_pcm_set_params)                                                                          \
    X(snd_pcm_close)                                                                               \
    X(snd_pcm_writei)                                                                              \
    X(snd_pcm_wait)                                                                                \
    X(snd_pcm_recover)                                                                             \
    X(snd_pcm_drain)                                                                               \
    X(snd_pcm_drop)                                                                                \
    X(snd_pcm_prepare)                                                                             \
    X(snd_pcm_state)                                                                               \
    X(snd_pcm_pause)                                                                               \
    X(snd_pcm_delay)                                                                               \
    X(snd_pcm_poll_descriptors_count)                                                              \
    X(snd_pcm_poll_descriptors)                                                                    \
    X(snd_pcm_poll_descriptors_revents)

namespace cda_play {

// Loads the library and binds every function once for the process: false, with the reason
// each time, where it is missing or lacks one of them. Nothing else here may be called
// before it has succeeded.
bool load_alsa(std::string *error);

#define CDA_ALSA_DECLARE(name) extern decltype(&::name) name;
CDA_ALSA_FUNCTIONS(CDA_ALSA_DECLARE)
#undef CDA_ALSA_DECLARE

}  // namespace cda_play
