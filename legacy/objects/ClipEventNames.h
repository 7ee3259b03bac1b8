#pragma once
// The handler names of clip events ("onLoad" 0, "onEnterFrame" 1, ...,
// "onConstruct" 18, then the handler calls that are no clip events up to
// "onLoadInit" 25) and the test that keeps an index as a clip event.

#include <cstdint>
#include <string_view>

namespace legacy {

// Indices 0 to 16 and 18; 17 (key press, no name) and everything above 18
// are no clip events.
constexpr bool isClipEventIndex(uint32_t index) { return index <= 16 || index == 18; }

// The handler-name index of 'name' compared ignoring ASCII case, kept only
// when it is a clip event; -1 otherwise.
int32_t clipEventIndexForName(std::string_view name);

} // namespace legacy
