// Any bytes as a restrict pattern of UTF-16 units (the first byte chooses
// whether the map is enabled), then every unit asked.

#include "text/classic/native/RestrictMap.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool enabled = data[0] & 1;
    std::u16string pattern;
    for (size_t i = 1; i + 1 < size; i += 2)
        pattern.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    const textinput::RestrictMap map(pattern, enabled);
    uint32_t allowed = 0;
    for (uint32_t u = 0; u <= 0xffff; ++u)
        allowed += map.isCharAvailable(char16_t(u), u & 1);
    if (!enabled && allowed != 0x10000)
        __builtin_trap();
    if (enabled && pattern.empty() && allowed != 0)
        __builtin_trap();
    return 0;
}
