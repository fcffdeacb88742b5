// The top room: its includes run down, as they may.
#pragma once
#include "low.h"
#include "root.h"
