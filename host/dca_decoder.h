// The library's own DTS decoder and parser, "dca" for CODEC_ID_DTS.
#pragma once

#include "host.h"

extern AVCodec host_dca_decoder;
extern AVCodecParser host_dca_parser;
