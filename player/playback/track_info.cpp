/*
 * Gathers the facts of an already opened input into one text and writes it in a single call, whose
 * result is returned.
 */
#include "track_info.h"

#include "output_file.h"
#include "quoted_text.h"

namespace cda_play {

bool write_track_info(const track_input &in, const track_tags &tags, std::FILE *out,
                      std::string *error)
{
    const AVCodecContext *c = in.stream->codec;
    const AVInputFormat *f = in.context->iformat;
    // Format and decoder may be absent and then read "none"; the duration is printed as the stream
    // holds it.
    std::string text = std::string("format: ") + (f && f->name ? f->name : "none") + "\n" +
                       "codec: " + (in.decoder ? in.decoder->name : "none") + "\n" +
                       "channels: " + std::to_string(c->channels) + "\n" +
                       "sample_rate: " + std::to_string(c->sample_rate) + "\n" +
                       "duration_us: " + std::to_string(in.stream->duration) + "\n";
    // An empty name gets no line at all.
    for (auto [label, name] : {std::pair{"title: ", &tags.title}, {"performer: ", &tags.performer}})
        if (!name->empty())
            text += label + cda_platform::escape_controls(*name) + "\n";
    return write_text(out, text, error);
}

}  // namespace cda_play
