#pragma once
// The classes of timeline-placed nodes by character type, for characters
// their movie bound to no class, and the character types a movie may bind.

#include <cstdint>

namespace coreplayer {

// The qualified name ("zolvo.display.Shape") of the default class of a
// character type; null for types that get no script object. A class the
// player library does not declare yet makes no object either.
const char* defaultClassName(int32_t characterType);

// Whether a SymbolClass entry may bind a class to a character of this type.
bool bindableCharacterType(int32_t characterType);

} // namespace coreplayer
