// Outside bytes as hexadecimal text appended to a buffer: a text that is
// refused leaves the buffer as it was; one that is taken writes back as its
// own lowercase form.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* chars = reinterpret_cast<const char*>(data);
    const std::string text = size ? std::string(chars, strnlen(chars, size)) : std::string();
    auto* buffer = new RtmfpBuffer;
    const uint8_t prefix[3] = { 1, 2, 3 };
    buffer->append(prefix, 3);
    const bool taken = buffer->appendHexDecoded(text.c_str());
    if (!taken) {
        fuzzCheck(buffer->length() == 3);
    } else {
        fuzzCheck(buffer->length() == 3 + text.size() / 2);
        auto* back = new RtmfpBuffer;
        fuzzCheck(back->appendHex(buffer->data() + 3, buffer->length() - 3));
        for (size_t i = 0; i < text.size(); ++i)
            fuzzCheck(back->data()[i] == uint8_t(std::tolower(static_cast<unsigned char>(text[i]))));
        back->release();
    }
    fuzzCheck(std::memcmp(buffer->data(), prefix, 3) == 0);
    buffer->release();
    return 0;
}
