// The host's entry into a plug-in module: it calls the module's one export, plugin_open,
// once with the address of its callback slot, a pointer-sized cell that receives a
// function of the module's returning an int. The host may call that function later with
// arguments of its own; the module's ignores them.
#pragma once

#include "ffmpeg51.h"

using plugin_callback = int (*)(AVCodecContext *);
using plugin_open_function = int (*)(plugin_callback *slot);

// The name the host looks the entry up by.
constexpr const char PLUGIN_OPEN_NAME[] = "plugin_open";
