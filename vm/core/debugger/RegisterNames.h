#pragma once
// The declared names of a method's registers: register 0 is the receiver;
// a parameter is named by the method's parameter names; the debug
// instruction of kind 1 ("debug 1, name, r, 0") names register r + 1 and
// wins over a parameter name.

#include <cstdint>

namespace qorex {

class MethodInfo;
class String;

// Fills names[0 .. count) (null where no name is declared). Reads only
// inside the method's block.
void collectRegisterNames(MethodInfo* method, String** names, int32_t count);

} // namespace qorex
