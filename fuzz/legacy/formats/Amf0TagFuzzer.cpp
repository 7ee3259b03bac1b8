// The tag reader over any bytes: tag headers are read until the stream
// fails or ends, each body inside its announced length (checked against
// what remains before anything is read), its first AMF0 value taken as a
// string and its bytes read as numbers and strings to their end. Every tag
// read whole is framed again by a writing stream, which must give back the
// same header and body bytes. Nothing may read past the input.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/formats/Amf0Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads a body as the codec would, each value at most to the end.
void readBody(const uint8_t* data, size_t size)
{
    (void)legacy::firstAmf0String(data, size);
    legacy::Amf0Stream body(data, size);
    while (!body.failed() && body.remaining() > 0) {
        switch (body.readU8() % 5) {
        case 0: (void)body.readDouble(); break;
        case 1: (void)body.readString(legacy::Amf0StringKind::Short); break;
        case 2: (void)body.readString(legacy::Amf0StringKind::Long); break;
        case 3: (void)body.readU32(); break;
        default: (void)body.readU16(); break;
        }
        fuzz::fuzzCheck(body.position() <= size || body.failed());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    legacy::Amf0Stream file(data, size);
    while (file.remaining() > 0) {
        const uint64_t headerStart = file.position();
        uint32_t length = 0;
        const int32_t code = file.readTagHeader(length);
        if (code < 0) {
            fuzz::fuzzCheck(file.failed() && length == 0);
            break;
        }
        fuzz::fuzzCheck(code < 1024);
        if (length > file.remaining())
            break;
        const uint64_t bodyStart = file.position();
        const uint8_t* body = data + bodyStart;
        readBody(body, length);

        legacy::Amf0Stream again;
        again.beginTag(uint16_t(code), bodyStart - headerStart == 6);
        again.writeBytes(body, length);
        again.endTag();
        fuzz::fuzzCheck(!again.failed());
        const std::vector<uint8_t> framed = again.bytes();
        fuzz::fuzzCheck(framed.size() == bodyStart - headerStart + length);
        fuzz::fuzzCheck(std::memcmp(framed.data(), data + headerStart, framed.size()) == 0);
        file.skip(length);
    }
    return 0;
}
