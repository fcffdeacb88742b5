#include "sinks.h"

#include "file_sinks.h"
#include "sound_sink.h"
#include "wav_sink.h"

namespace cda_play {

std::vector<sink_kind> sink_kinds(const output_request &request)
{
    std::vector<sink_kind> kinds;
    if (!request.wav_path.empty())
        kinds.push_back(sink_kind::wav_file);
    if (!request.raw_path.empty())
        kinds.push_back(sink_kind::raw_file);
    if (kinds.empty())
        kinds.push_back(request.sound_device.empty() ? sink_kind::discard
                                                     : sink_kind::sound_device);
    return kinds;
}

bool open_sinks(const output_request &request, std::vector<std::unique_ptr<sink>> *sinks,
                std::string *error)
{
    sinks->clear();
    for (sink_kind kind : sink_kinds(request)) {
        switch (kind) {
        case sink_kind::wav_file: {
            auto wav =
                std::make_unique<wav_sink>(request.wav_path, request.tags, request.known_wav_bytes);
            if (!wav->open(error)) {
                sinks->clear();
                return false;
            }
            sinks->push_back(std::move(wav));
            break;
        }
        case sink_kind::raw_file: {
            auto raw = std::make_unique<raw_sink>(request.raw_path);
            if (!raw->open(error)) {
                sinks->clear();  // what opened before it is removed, as if never opened
                return false;
            }
            sinks->push_back(std::move(raw));
            break;
        }
        case sink_kind::sound_device:
            sinks->push_back(make_sound_sink(request.sound_device));
            break;
        case sink_kind::discard:
            sinks->push_back(std::make_unique<null_sink>());
            break;
        }
    }
    return true;
}

bool takes_samples(const std::vector<sink_kind> &kinds)
{
    for (sink_kind kind : kinds)
        if (kind != sink_kind::raw_file)
            return true;
    return false;
}

}  // namespace cda_play
