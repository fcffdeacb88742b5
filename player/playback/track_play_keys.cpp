// What a terminal adds to a track's play: the keys, the shell's job control, the moves
// they ask for and the status line.
#include "failure.h"
#include "process.h"
#include "quoted_text.h"
#include "stop.h"
#include "terminal_io.h"
#include "track_play.h"
#include "track_tags.h"

namespace cda_play {

namespace {

// How often a paused play, or one whose end is still being heard, looks at the keys.
constexpr int KEY_LOOK_MS = 50;

}  // namespace

long track_play::queued_frames()
{
    long queued = 0;
    for (sink *s : sinks_)
        queued += s->queued_frames();
    return queued;
}

double track_play::heard_seconds()
{
    return at_.heard_seconds(queued_frames(), decoder_.sample_rate());
}

void track_play::seek_by(int seconds)
{
    // Whole seconds, as the module seeks, from the second being heard; within the track.
    long last = static_cast<long>(job_.track.sectors / SECTORS_PER_SECOND);
    long target = static_cast<long>(heard_seconds()) + seconds;
    target = target < 0 ? 0 : target > last ? last : target;
    if (av_seek_frame(in_.context, 0, int64_t{target} * 1000000, 0) < 0)
        return;
    for (sink *s : sinks_) {
        s->drop();
        if (paused_)
            s->pause(false);
    }
    at_.move_to(static_cast<uint32_t>(target) * SECTORS_PER_SECOND);
    filter_.reset();  // what it held is of the place left
    moved_ = true;
}

// False where a key ends the track's play.
bool track_play::handle_keys()
{
    for (;;) {
        switch (keys_.poll()) {
        case key::pause:
            paused_ = !paused_;
            for (sink *s : sinks_)
                s->pause(paused_);
            continue;
        case key::back:
            seek_by(-10);
            continue;
        case key::forward:
            seek_by(10);
            continue;
        case key::next:
            ended_ = track_end::next;
            return false;
        case key::previous:
            ended_ = track_end::previous;
            return false;
        case key::quit:
            ended_ = track_end::quit;
            return false;
        case key::none:
            return true;
        }
    }
}

// Follows job control (a stop, a continue) and resizes: whether the play takes keys now.
bool track_play::own_terminal()
{
    if (stop_asked()) {
        // As the shell expects of Ctrl-Z: the terminal as it was, then stopped; the sound
        // held meanwhile, so that it goes on where it was.
        // Paused, it is held already: holding it again would drop what it holds.
        view_->clear();
        if (!paused_)
            for (sink *s : sinks_)
                s->pause(true);
        stop_now();
        if (!paused_)
            for (sink *s : sinks_)
                s->pause(false);
    }
    if (terminal_resized())
        view_->forget();
    // A background job plays without keys or status line; brought forward, it takes them.
    bool owns = in_foreground() && start_terminal_keys();
    if (owns != keys_taken_) {
        keys_taken_ = owns;
        view_->forget();
        for (sink *s : sinks_)
            s->wake_on(owns ? typed_descriptor() : -1);
    }
    return owns;
}

// Acts on the keys typed since the last look, redraws the status line and waits here
// while paused: false where a key ends the track's play.
bool track_play::attend_terminal()
{
    for (;;) {
        bool owns = own_terminal();
        if (owns && !handle_keys())
            return false;
        // The names escaped, as a terminal acts on control bytes; the label and the rest are
        // this program's own.
        if (owns)
            view_->status(
                {job_.status_label,
                 cda_platform::escape_controls(
                     title_and_performer(job_.outputs.tags.title, job_.outputs.tags.performer)),
                 heard_seconds(), static_cast<double>(job_.track.sectors) / SECTORS_PER_SECOND,
                 in_.decoder ? in_.decoder->name : "none", paused_});
        if (!paused_ || stop_signal())
            return true;
        if (owns)
            wait_typed(KEY_LOOK_MS);
        else
            sleep_ms(KEY_LOOK_MS);
    }
}

}  // namespace cda_play
