/*
 * Turns the numbers a video pipeline reports into fixed strings. Both lookups accept every input
 * and return static text, so the caller neither frees a result nor checks it for null.
 */
#include "player/video/script/VideoTextureStates.h"

#include <iterator>

namespace coreplayer {

namespace {

constexpr const char* kUnknown = "Unknown";

// By index; null where the index names no colour space.
constexpr const char* kColourSpaces[] = {
    nullptr, nullptr, "BT.601", "BT.709", "SMP240M", "USFCC", "Custom", "Unknown", "RGB",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "BT.601 full range", "BT.709 full range", "SMP240M full range", "USFCC full range", "Custom full range",
};

} // namespace

const char* videoTextureRenderStatus(int32_t kind)
{
    switch (kind) {
    case 1: return "software";
    case 2: return "accelerated";
    default: return "unavailable";
    }
}

const char* videoTextureColourSpace(uint32_t index)
{
    // The bound is tested before the table is read. The table has 23 entries: 18 gives "BT.601
    // full range", 9 hits a null gap and 23 is past the end, so both give "Unknown".
    if (index >= std::size(kColourSpaces) || !kColourSpaces[index])
        return kUnknown;
    return kColourSpaces[index];
}

} // namespace coreplayer
