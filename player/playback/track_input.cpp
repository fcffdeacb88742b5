/*
 * Owns an input opened through the library and, once open_decoder has succeeded, its decoder. open
 * comes first, as it sets the stream and looks up the decoder that open_decoder needs; the
 * destructor undoes whatever part of this was reached.
 */
#include "track_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "failure.h"
#include "quoted_text.h"

namespace cda_play {

using cda_platform::quoted_text;

namespace {

std::string open_error(int code, const std::string &path)
{
    if (code == AVERROR_UNKNOWN)
        return "no input format claims " + quoted_text(path);
    if (code == AVERROR_IO) {
        // Opened a second time only to learn the system's reason from errno; if that works, the
        // message goes without one.
        std::FILE *f = std::fopen(path.c_str(), "rb");
        if (!f)
            return "cannot open " + quoted_text(path) + ": " + std::strerror(errno);
        std::fclose(f);
        return "cannot open " + quoted_text(path);
    }
    return "cannot open " + quoted_text(path) + " (error " + std::to_string(code) + ")";
}

}  // namespace

track_input::~track_input()
{
    // The decoder goes before the input, because closing the input frees the stream and the codec
    // context used here.
    if (decoder_open_) {
        avcodec_close(stream->codec);
        // No operation of the pass-through codec frees the frame its init left in the
        // context, and this generation's library does not either: whoever owns the
        // context does, or it stays allocated.
        av_freep(&stream->codec->coded_frame);
    }
    if (context)
        av_close_input_file(context);
}

bool track_input::open(const std::string &path, std::string *error)
{
    int result = av_open_input_file(&context, path.c_str(), nullptr, 0, nullptr);
    if (result < 0) {
        // Null tells the destructor that there is no input to close.
        context = nullptr;
        return cda_platform::fail(error, open_error(result, path));
    }
    if (context->nb_streams == 0) {
        return cda_platform::fail(error, quoted_text(path) + " holds no stream");
    }
    stream = context->streams[0];
    // May find nothing, and open still succeeds: the stream's facts can be read without a decoder,
    // and open_decoder reports the lack.
    decoder = avcodec_find_decoder(stream->codec->codec_id);
    return true;
}

bool track_input::open_decoder(std::string *error)
{
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(stream->codec->codec_id));
    if (!decoder) {
        return cda_platform::fail(error, std::string("no decoder for the stream's codec ") + id);
    }
    if (avcodec_open(stream->codec, decoder) < 0) {
        return cda_platform::fail(error,
                                  std::string("cannot open the decoder '") + decoder->name + "'");
    }
    // Set only on success, so that the destructor never closes a codec that was not opened.
    decoder_open_ = true;
    return true;
}

}  // namespace cda_play
