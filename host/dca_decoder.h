// The library's own DTS decoder, "dca" for CODEC_ID_DTS.
#pragma once

#include "ffmpeg51.h"

extern AVCodec host_dca_decoder;
