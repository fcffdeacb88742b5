#include "keys.h"

#include "terminal_io.h"

namespace cda_play {

key key_reader::poll()
{
    // All that is typed, at once: a pasted burst of other bytes holds up no key behind it.
    char bytes[4096];
    for (int reads = 0; reads < 64; ++reads) {
        size_t got = read_typed(bytes, sizeof bytes);
        if (got == 0)
            break;
        decoder_.feed(bytes, got);
    }
    return decoder_.next();
}

key key_decoder::next()
{
    // Read from the front, what was read erased once: a long paste costs its length.
    size_t at = 0;
    key found = key::none;
    while (at < pending_.size() && found == key::none) {
        char c = pending_[at];
        if (c != '\x1b') {
            ++at;
            switch (c) {
            case ' ':
                found = key::pause;
                break;
            case 'q':
            case 'Q':
                found = key::quit;
                break;
            case 'n':
            case 'N':
                found = key::next;
                break;
            case 'p':
            case 'P':
                found = key::previous;
                break;
            default:
                break;
            }
            continue;
        }
        // ESC [ C and ESC O C (the cursor keys in either of a terminal's modes). A lone
        // Esc is dropped once the next byte shows no such sequence follows it.
        if (pending_.size() - at >= 2 && pending_[at + 1] != '[' && pending_[at + 1] != 'O') {
            ++at;
            continue;
        }
        if (pending_.size() - at < 3)
            break;  // the rest of the sequence is on its way
        char arrow = pending_[at + 2];
        at += 3;
        if (arrow == 'C')
            found = key::forward;
        else if (arrow == 'D')
            found = key::back;
    }
    pending_.erase(0, at);
    return found;
}

}  // namespace cda_play
