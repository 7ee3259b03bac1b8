// Host names of any UTF-16 units (surrogates and separators included): the
// conversion answers a code, and a success is ASCII letters, digits, "-"
// and "." within the stated length.

#include "net/idna/IdnaDomain.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    char output[1024];
    int32_t capacity = sizeof output;
    int32_t error = 0;
    int rc = qnet::idnaDomainToASCII(units.data(), int32_t(units.size()), output, &capacity, &error);
    if (rc == 0) {
        if (capacity < 0 || capacity > int32_t(sizeof output))
            std::abort();
        for (int32_t i = 0; i < capacity; ++i) {
            char c = output[i];
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
            if (!ok)
                std::abort();
        }
    }
    return 0;
}
