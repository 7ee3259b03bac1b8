// Address texts of any bytes, with and without required brackets: a parsed
// address prints a text that parses back to the same bytes.

#include "net/address/IPAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool brackets : { false, true }) {
        qnet::IPAddress address;
        if (!address.parse(text, brackets))
            continue;
        qnet::IPAddress again;
        if (!again.parse(address.toString(), true) || std::memcmp(again.bytes(), address.bytes(), 16) != 0)
            std::abort();
    }
    return 0;
}
