// The module's one entry point: the host calls it once, before it opens any file.
#include "cda_audio.h"
#include "cda_demux.h"
#include "plugin_entry.h"

#ifdef _WIN32
#include <windows.h>
#define CDA_EXPORT extern "C" __declspec(dllexport)
#else
#define CDA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

CDA_EXPORT int plugin_open(plugin_callback *slot)
{
    *slot = cda_close;
    register_avcodec(&cda_audio_decoder);
    av_register_input_format(&cda_demuxer);
    return 0;
}

#ifdef _WIN32
// Loading and unloading do nothing: everything begins with plugin_open.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#endif
