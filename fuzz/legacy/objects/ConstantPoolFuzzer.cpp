// Constant-pool action bodies of any bytes: every entry kept is a whole
// zero-terminated string inside the body, no more entries are kept than the
// body announced, an entry reads back as its text in both the code-page and
// the UTF-8 versions, and reads past the count are undefined.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/objects/ConstantPool.h"
#include "legacy/objects/ScriptHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A heap of its own collector never collects: one per input, so that
    // what an input made goes with it.
    legacy::ScriptHeap heap;
    legacy::ConstantPool pool(heap, data, size);
    fuzz::fuzzCheck(pool.count() <= pool.announced());
    // The walk over the body as the reader must have made it.
    size_t at = 2;
    for (uint32_t i = 0; i < pool.count(); ++i) {
        fuzz::fuzzCheck(at < size);
        const size_t length = strnlen(reinterpret_cast<const char*>(data + at), size - at);
        fuzz::fuzzCheck(at + length < size);
        const std::string_view text(reinterpret_cast<const char*>(data + at), length);
        fuzz::fuzzCheck(pool.get(i, i % 2 ? 5 : 6).stringValue() == text);
        at += length + 1;
    }
    fuzz::fuzzCheck(pool.get(pool.count(), 6).isUndefined());
    fuzz::fuzzCheck(pool.get(0xffffffffu, 6).isUndefined());
    return 0;
}
