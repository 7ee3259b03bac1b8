/*
 * Finds a handler name by a linear search that ignores case, the position in the table being the
 * event index.
 */
#include "legacy/objects/ClipEventNames.h"

#include "base/text/strings/CStringUtils.h"

#include <array>

namespace legacy {

namespace {

// Entry 17 holds a place, so that "onConstruct" lands on 18.
constexpr std::array<std::string_view, 26> kHandlerNames = {
    "onLoad", "onEnterFrame", "onUnload", "onMouseMove", "onMouseDown", "onMouseUp", "onKeyDown",
    "onKeyUp", "onData", "onInitialize", "onPress", "onRelease", "onReleaseOutside", "onRollOver",
    "onRollOut", "onDragOver", "onDragOut", "", "onConstruct", "onChanged", "onScroller",
    "onLoadStart", "onLoadComplete", "onLoadError", "onLoadProgress", "onLoadInit",
};

} // namespace

int32_t clipEventIndexForName(std::string_view name)
{
    // The first match decides: "ONLOAD" gives 0, while "onChanged" matches at 19 and still gives
    // -1.
    for (uint32_t i = 0; i < kHandlerNames.size(); ++i)
        if (base::equalsNoCaseASCII(kHandlerNames[i], name))
            return isClipEventIndex(i) ? int32_t(i) : -1;
    return -1;
}

} // namespace legacy
