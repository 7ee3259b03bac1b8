// A libFuzzer target with one planted fault per input word, for the test of
// the seed runner: "abort" aborts, "overflow" reads past a heap block,
// "shift" shifts a signed value past its width, "leak" loses a block; any
// other input is clean.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view word(reinterpret_cast<const char*>(data), size);
    if (word == "abort")
        std::abort();
    if (word == "overflow") {
        char* block = static_cast<char*>(std::malloc(size));
        char copy[16] = {};
        std::memcpy(copy, block, size + 1);
        std::free(block);
        return copy[0];
    }
    if (word == "shift") {
        volatile int count = int(size) * 8;
        return 1 << count;
    }
    if (word == "leak") {
        void* volatile lost = std::malloc(64);
        lost = nullptr;
        return lost != nullptr;
    }
    return 0;
}
