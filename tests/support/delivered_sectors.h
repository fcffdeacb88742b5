// How much of a track a rip gets: the module's rule, as cda-play states it
// (module_facts.h), under the tests' names.
#pragma once

#include <cstdint>

#include "module_facts.h"

namespace cda_test {

constexpr uint32_t PACKET_SECTORS = cda_play::MODULE_PACKET_SECTORS;
using cda_play::delivered_sectors;

}  // namespace cda_test
