// The operand as a person types it: a drive letter, a track file, a disc image or a device,
// or nothing at all (the system's first CD drive).
#pragma once

#include <string>

#include "options.h"

namespace cda_play {

// Where the operand names a disc rather than a drive (an image, a device, none: the first
// CD drive the system has), adds it to o->drives under the first free letter from D:,
// which o->drive then holds. On Windows a drive letter no --drive or CDA_DRIVE_ mounts is
// the system's drive of that letter. False, with the reason, where there is no disc.
bool mount_operand(play_options *o, std::string *error);

}  // namespace cda_play
