#pragma once
// Compression of a buffer's whole contents in place: zlib (window bits 15),
// raw deflate (window bits -15) or LZMA behind a 13-byte header (the five
// property bytes, the uncompressed length as a little-endian u32, four zero
// bytes). Any failure leaves the buffer exactly as it was.

#include <cstdint>

namespace qorex {

class ByteArrayBuffer;
class String;

enum class CompressionAlgorithm : uint32_t { Zlib = 0, Deflate = 1, Lzma = 2 };

// "zlib", "deflate" or "lzma"; anything else (other letter case included)
// raises IOError 2058. Null raises TypeError 2007 naming "algorithm".
CompressionAlgorithm compressionAlgorithmFromName(ByteArrayBuffer& buffer, String* name);

// The position ends at the new length. Compressing an empty buffer does nothing.
void compressBuffer(ByteArrayBuffer& buffer, CompressionAlgorithm algorithm);
// The position ends at 0. IOError 2058 for data that does not decode.
void uncompressBuffer(ByteArrayBuffer& buffer, CompressionAlgorithm algorithm);

} // namespace qorex
