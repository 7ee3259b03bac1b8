#pragma once
// The pointer events a text field is given, in device pixels of its display list.

#include <cstdint>

namespace coreplayer {

// Ignored only stores the point (a field that is not under the pointer).
enum class FieldPointer : int32_t { Press = 0, Move = 1, Release = 2, Ignored = 3 };

}
