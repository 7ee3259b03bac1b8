// Arbitrary bytes as a scene script: the reader takes the steps it can or
// names the first line that is none, and a script it took holds only steps
// within its limits, in frame order. Anything else (a crash, a hang, a
// step outside the limits) is a fault.

#include "lab/shell/scene/SceneScript.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lab::scene::SceneScript script;
    std::string error;
    if (!lab::scene::parseScene(text, script, error)) {
        if (error.rfind("line ", 0) != 0)
            std::abort();
        return 0;
    }
    int last = 0;
    for (const lab::scene::SceneStep& step : script.steps) {
        if (step.frame < last || step.frame > 1000000 || !std::isfinite(step.value) || !std::isfinite(step.extra) || step.code.size() > 32)
            std::abort();
        last = step.frame;
    }
    return 0;
}
