#include "keys.h"

#include "terminal_io.h"

namespace cda_play {

key key_reader::poll()
{
    char bytes[32];
    decoder_.feed(bytes, read_typed(bytes, sizeof bytes));
    return decoder_.next();
}

key key_decoder::next()
{
    while (!pending_.empty()) {
        char c = pending_[0];
        if (c != '\x1b') {
            pending_.erase(0, 1);
            switch (c) {
            case ' ':
                return key::pause;
            case 'q':
            case 'Q':
                return key::quit;
            case 'n':
            case 'N':
                return key::next;
            case 'p':
            case 'P':
                return key::previous;
            default:
                continue;
            }
        }
        // ESC [ C and ESC O C (the cursor keys in either of a terminal's modes). A lone
        // Esc is dropped once the next byte shows no such sequence follows it.
        if (pending_.size() >= 2 && pending_[1] != '[' && pending_[1] != 'O') {
            pending_.erase(0, 1);
            continue;
        }
        if (pending_.size() < 3)
            return key::none;  // the rest of the sequence is on its way
        char arrow = pending_[2];
        pending_.erase(0, 3);
        if (arrow == 'C')
            return key::forward;
        if (arrow == 'D')
            return key::back;
    }
    return key::none;
}

}  // namespace cda_play
