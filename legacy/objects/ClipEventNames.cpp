#include "legacy/objects/ClipEventNames.h"

#include "base/text/strings/CaseTables.h"

#include <array>

namespace legacy {

namespace {

constexpr std::array<std::string_view, 26> kHandlerNames = {
    "onLoad", "onEnterFrame", "onUnload", "onMouseMove", "onMouseDown", "onMouseUp", "onKeyDown",
    "onKeyUp", "onData", "onInitialize", "onPress", "onRelease", "onReleaseOutside", "onRollOver",
    "onRollOut", "onDragOver", "onDragOut", "", "onConstruct", "onChanged", "onScroller",
    "onLoadStart", "onLoadComplete", "onLoadError", "onLoadProgress", "onLoadInit",
};

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (base::toLowerASCII(uint8_t(a[i])) != base::toLowerASCII(uint8_t(b[i])))
            return false;
    return true;
}

} // namespace

int32_t clipEventIndexForName(std::string_view name)
{
    for (uint32_t i = 0; i < kHandlerNames.size(); ++i)
        if (equalIgnoringCase(kHandlerNames[i], name))
            return isClipEventIndex(i) ? int32_t(i) : -1;
    return -1;
}

} // namespace legacy
