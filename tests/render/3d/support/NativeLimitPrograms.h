#pragma once
// TSHL text programs for the native limits of the baseline profiles: a
// small pair well within every limit, and a fragment stage of sixty sines,
// valid under every profile's validation but 2,401 native slots, over the
// 2,048 of "baseline" (and the 96 of "baselineConstrained").

#include <string>

namespace render::test {

inline constexpr const char* kSmallVertexProgram = "vertex 1\nmov vo, va0\nmov v0, va0\n";
inline constexpr const char* kSmallFragmentProgram = "fragment 1\nsin ft0, v0\nmov oc, ft0\n";

inline std::string sixtySinesFragmentProgram()
{
    std::string text = "fragment 1\n";
    for (int i = 0; i < 60; ++i)
        text += "sin ft0, v0\n";
    return text + "mov oc, ft0\n";
}

} // namespace render::test
