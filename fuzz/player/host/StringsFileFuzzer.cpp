// Any bytes as a strings file of the runtime bundle: decoded by its mark,
// then parsed.

#include "player/vm/uitext/StringsFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = coreplayer::uitext::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text.size() > size)
        __builtin_trap();
    (void)coreplayer::uitext::parseStringsFile(text);
    return 0;
}
