#pragma once
// zlib and raw deflate over a buffer's contents (level 9, memory level 8,
// the default strategy; inflate in 8192-byte steps).

namespace qorex {

class ByteArrayBuffer;

void zlibCompress(ByteArrayBuffer& buffer, bool rawDeflate);
void zlibUncompress(ByteArrayBuffer& buffer, bool rawDeflate);

} // namespace qorex
