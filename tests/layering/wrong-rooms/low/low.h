// The bottom room: one include runs up, the others are not the tree's.
#pragma once
#include <string>
#include "high.h"
#include "elsewhere.h"
