// Root of the fixture: includes a header of the room above it.
#pragma once
#include "low.h"
