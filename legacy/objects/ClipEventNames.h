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

// The handler bits a clip object's display object takes by its character
// type: sprites (6, 97, 98) all; buttons (2) key down, key up and the bits
// above initialize except construct; other types only those above
// initialize except construct. Without a display object (type -1) all.
constexpr uint32_t clipEventMaskForCharacter(uint32_t mask, int32_t characterType)
{
    if (characterType < 0 || characterType == 6 || characterType == 97 || characterType == 98)
        return mask;
    return mask & (characterType == 2 ? 0xFFFBFCC0u : 0xFFFBFC00u);
}

// The handler-name index of 'name' compared ignoring ASCII case, kept only
// when it is a clip event; -1 otherwise.
int32_t clipEventIndexForName(std::string_view name);

} // namespace legacy
