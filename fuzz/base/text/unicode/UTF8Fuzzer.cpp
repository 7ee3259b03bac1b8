// Arbitrary bytes through the UTF-8 decoder and back through the encoder.

#include "base/text/unicode/UnicodeConversion.h"

#include "base/vmpi/VMPIAlloc.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Exercises two forms of the decoder: one that takes a length and fills the caller's buffer, where
// the measured and written counts must agree, and one that takes terminated text and allocates its
// result, which is then encoded under both flag values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t needed = base::utf8ToUTF16Buffer(bytes, size, nullptr, 0);
    // UTF-8 never decodes to more units than it has bytes, and the extra one keeps the buffer from
    // being empty.
    std::vector<uint16_t> units(size + 1);
    size_t written = base::utf8ToUTF16Buffer(bytes, size, units.data(), units.size());
    if (needed && written != needed)
        abort();
    // A buffer one unit short must fail cleanly, never overrun.
    if (written > 1) {
        std::vector<uint16_t> shortBuffer(written - 1);
        base::utf8ToUTF16Buffer(bytes, size, shortBuffer.data(), shortBuffer.size());
    }

    std::vector<char> text(bytes, bytes + size);
    // The allocating form gets no length, so it needs this terminator.
    text.push_back(0);
    uint16_t* decoded = base::utf8ToUTF16Alloc(text.data());
    if (decoded) {
        char* encoded = base::utf16ToUTF8Alloc(decoded, false);
        char* swapped = base::utf16ToUTF8Alloc(decoded, true);
        VMPI_free(encoded);
        VMPI_free(swapped);
        VMPI_free(decoded);
    }
    return 0;
}
