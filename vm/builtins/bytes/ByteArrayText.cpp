/*
 * Turns raw bytes into Strings, choosing the decoder by a leading byte-order mark or, without one,
 * by asking the host first. The mark is removed before the bytes reach CoreStrings. The
 * whole-array decoder keeps 0 bytes in marked UTF-8 text, while decodeUtf8Text cuts at the first
 * one.
 */
#include "vm/builtins/bytes/ByteArrayText.h"

#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <cstring>
#include <string>
#include <vector>

namespace qorex {

namespace {

// The test for more than 2 bytes also keeps memcmp in bounds, as the marks used here have at most
// 3. An array of just FF FE therefore counts as unmarked.
bool startsWith(const uint8_t* bytes, uint32_t length, std::initializer_list<uint8_t> mark)
{
    return length > 2 && std::memcmp(bytes, mark.begin(), mark.size()) == 0;
}

} // namespace

String* decodeUTF16Bytes(OxmCore* core, const uint8_t* bytes, uint32_t count, bool bigEndian)
{
    // The bytes may start at an odd address, so they are copied into aligned units before being
    // read as char16_t.
    std::vector<char16_t> units(count);
    std::memcpy(units.data(), bytes, size_t(count) * 2);
    return CoreStrings::of(core).newStringEndianUTF16(bigEndian ? 0 : 1, units.data(), int32_t(count));
}

String* decodeUtf8Text(OxmCore* core, const char* bytes, uint32_t length)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    if (startsWith(b, length, { 0xEF, 0xBB, 0xBF })) {
        bytes += 3;
        length -= 3;
    }
    return CoreStrings::of(core).newStringUTF8(bytes, int32_t(strnlen(bytes, length)));
}

String* decodeByteArrayText(OxmCore* core, const uint8_t* bytes, uint32_t length, ByteStreamHost& host)
{
    if (length == 0)
        return CoreStrings::of(core).emptyString();
    // An odd byte at the end is dropped by the division: 7 bytes give (7 - 2) / 2 = 2 units.
    if (startsWith(bytes, length, { 0xFF, 0xFE }))
        return decodeUTF16Bytes(core, bytes + 2, (length - 2) / 2, false);
    if (startsWith(bytes, length, { 0xFE, 0xFF }))
        return decodeUTF16Bytes(core, bytes + 2, (length - 2) / 2, true);
    if (startsWith(bytes, length, { 0xEF, 0xBB, 0xBF }))
        return CoreStrings::of(core).newStringUTF8(reinterpret_cast<const char*>(bytes) + 3, int32_t(length - 3));
    // The code page reads up to a 0 byte: a copy gets one when the last byte is not 0.
    const char* text = reinterpret_cast<const char*>(bytes);
    // Declared outside the block because 'text' may point into it until the host call returns.
    std::string terminated;
    if (bytes[length - 1] != 0) {
        terminated.assign(text, length);
        text = terminated.c_str();
    }
    if (String* s = host.codePageText(core, text, length))
        return s;
    return CoreStrings::of(core).newStringUTF8(reinterpret_cast<const char*>(bytes), int32_t(length));
}

} // namespace qorex
