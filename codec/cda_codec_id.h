// The pass-through codec's identifier: the only link between the demuxer's streams and the
// codec. 0xA0 then "CDA", outside the library's own identifiers; as a signed 32-bit field it
// reads as negative, and only the bit pattern matters.
#pragma once

#include "ffmpeg51.h"

constexpr uint32_t CDA_CODEC_ID_VALUE = 0xA0434441u;
constexpr CodecID CODEC_ID_CDA = static_cast<CodecID>(static_cast<int32_t>(CDA_CODEC_ID_VALUE));
