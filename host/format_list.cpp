// The registered input formats: registration, lookup by name and probing.
#include <cstring>

#include "ascii_case.h"
#include "internal.h"

static AVInputFormat *first_iformat = nullptr;

// Whether the file name's extension is one of a comma-separated list, ignoring case.
static bool extension_matches(const char *filename, const char *extensions)
{
    const char *dot = filename ? std::strrchr(filename, '.') : nullptr;
    if (!dot || !extensions)
        return false;
    const char *ext = dot + 1;
    size_t ext_len = std::strlen(ext);
    for (const char *p = extensions; *p;) {
        const char *end = std::strchr(p, ',');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (cda_platform::same_ignoring_case({p, len}, {ext, ext_len}))
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

extern "C" {

// As the library does: append and terminate. Registering a format again therefore cuts
// off every format registered after its first registration.
void av_register_input_format(AVInputFormat *format)
{
    AVInputFormat **p = &first_iformat;
    while (*p)
        p = &(*p)->next;
    *p = format;
    format->next = nullptr;
}

AVInputFormat *av_iformat_first(void)
{
    return first_iformat;
}

AVInputFormat *av_find_input_format(const char *short_name)
{
    for (AVInputFormat *f = first_iformat; f; f = f->next)
        if (f->name && std::strcmp(f->name, short_name) == 0)
            return f;
    return nullptr;
}

AVInputFormat *av_probe_input_format(AVProbeData *pd, int is_opened)
{
    int best_score = is_opened ? AVPROBE_SCORE_MAX / 4 : 0;
    AVInputFormat *best = nullptr;
    for (AVInputFormat *f = first_iformat; f; f = f->next) {
        // Formats that read no file are probed without one, the others only with one.
        if (!is_opened == !(f->flags & AVFMT_NOFILE))
            continue;
        int score = 0;
        if (f->read_probe)
            score = f->read_probe(pd);
        else if (extension_matches(pd->filename, f->extensions))
            score = 50;
        if (score > best_score) {
            best_score = score;
            best = f;
        }
    }
    return best;
}

}  // extern "C"

void host_forget_formats()
{
    first_iformat = nullptr;
}
