#pragma once
// Decoding the bytes of a byte stream as text.

#include <cstdint>

namespace qorex {

class ByteStreamHost;
class OxmCore;
class String;

// 'length' bytes as lenient UTF-8 for readUTFBytes: a leading EF BB BF is
// skipped when 'length' is above 2, and the text ends at the first 0 byte.
String* decodeUtf8Text(OxmCore* core, const char* bytes, uint32_t length);

// 'count' UTF-16 units stored at 'bytes' (any alignment) in the given order.
String* decodeUTF16Bytes(OxmCore* core, const uint8_t* bytes, uint32_t count, bool bigEndian);

// A whole array as text, by its byte-order mark when it is longer than two
// bytes: FF FE UTF-16 little-endian, FE FF UTF-16 big-endian, EF BB BF
// UTF-8; without one, the bytes (with a 0 byte after them) go to the
// host's code-page text, and when that declines the whole array is read as
// lenient UTF-8.
String* decodeByteArrayText(OxmCore* core, const uint8_t* bytes, uint32_t length, ByteStreamHost& host);

} // namespace qorex
