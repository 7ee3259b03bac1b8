#pragma once
// The library character a movie bound an object's class to (its
// SymbolClass entry), through the VM core's lookup seam.

#include <cstdint>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class SCharacter;

// The bound character, or null; with 'kind' >= 0 only a character of that kind.
SCharacter* boundCharacter(qorex::OxmObject& object, int32_t kind = -1);

} // namespace coreplayer
