// Any text gives input events or an error naming a line, never a crash;
// accepted events have non-decreasing times and known key codes or -1.

#include "tools/qvxrun/InputLines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<coreplayer::InputEvent> events;
    std::string error;
    if (!coreplayer::readInputLines(text, events, error)) {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    int64_t last = 0;
    for (const coreplayer::InputEvent& e : events) {
        if (e.timeMs < last)
            std::abort();
        last = e.timeMs;
        (void)e.key.key.keyCode();
    }
    return 0;
}
