/*
 * Turns a request into the sinks of a play in two steps: sink_kinds() decides which kinds are
 * wanted and in what order, and open_sinks() makes one sink for each. takes_samples() works on the
 * kinds alone, so whether to decode can be known before anything is opened.
 */
#include "sinks.h"

#include "ascii_case.h"
#include "file_sinks.h"
#include "flac_sink.h"
#include "sound_sink.h"
#include "wav_sink.h"

namespace cda_play {

bool names_flac(const std::string &path)
{
    constexpr std::string_view flac = ".flac";
    // Strictly longer, so a file named just ".flac" counts as WAV. The test also comes first
    // because the subtraction would wrap around for a shorter name.
    return path.size() > flac.size() &&
           cda_platform::same_ignoring_case(
               std::string_view(path).substr(path.size() - flac.size()), flac);
}

std::vector<sink_kind> sink_kinds(const output_request &request)
{
    std::vector<sink_kind> kinds;
    if (!request.wav_path.empty())
        kinds.push_back(names_flac(request.wav_path) ? sink_kind::flac_file : sink_kind::wav_file);
    if (!request.raw_path.empty())
        kinds.push_back(sink_kind::raw_file);
    // A file takes precedence over the sound device: with both a WAV path and a device named,
    // nothing is played.
    if (kinds.empty() && !request.sound_device.empty())
        kinds.push_back(sink_kind::sound_device);
    else if (kinds.empty() && !request.record)
        kinds.push_back(sink_kind::discard);
    // Added after the choice above, so that a record never keeps the sound device from being
    // chosen: a device and a record give both.
    if (request.record)
        kinds.push_back(sink_kind::record);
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
                // Destroys the sinks opened earlier in the loop, so a failure leaves the caller an
                // empty list.
                sinks->clear();
                return false;
            }
            sinks->push_back(std::move(wav));
            break;
        }
        case sink_kind::flac_file: {
            std::unique_ptr<sink> flac;
            if (!open_flac_sink(request.wav_path, request.tags, request.known_wav_bytes, &flac,
                                error)) {
                sinks->clear();
                return false;
            }
            sinks->push_back(std::move(flac));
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
            // Nothing can fail here: a device that cannot be opened is reported by the first write
            // of samples.
            sinks->push_back(make_sound_sink(request.sound_device));
            break;
        case sink_kind::discard:
            sinks->push_back(std::make_unique<null_sink>());
            break;
        case sink_kind::record:
            sinks->push_back(std::make_unique<record_sink>(request.record));
            break;
        }
    }
    return true;
}

bool takes_samples(const std::vector<sink_kind> &kinds)
{
    // Discard counts as taking samples, so such a play is still decoded. A raw file with a record
    // gives false; adding a WAV file makes it true.
    for (sink_kind kind : kinds)
        if (kind != sink_kind::raw_file && kind != sink_kind::record)
            return true;
    return false;
}

}  // namespace cda_play
