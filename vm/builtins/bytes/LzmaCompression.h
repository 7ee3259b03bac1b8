#pragma once
// LZMA over a buffer's contents: the raw LZMA1 coder without an end marker
// (level 9, a 1 MiB dictionary, the coder's defaults otherwise), behind a
// 13-byte header written and checked here.

#include <cstdint>

namespace qorex {

class ByteArrayBuffer;

constexpr uint32_t kLzmaHeaderBytes = 13;
// The dictionary the compressor uses.
constexpr uint32_t kLzmaDictionaryBytes = 0x100000;

void lzmaCompress(ByteArrayBuffer& buffer);
void lzmaUncompress(ByteArrayBuffer& buffer);

} // namespace qorex
