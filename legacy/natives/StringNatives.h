#pragma once
// The String class (class 251): 0 construct or convert, 1 valueOf, 2
// toString, 3 toUpperCase, 4 toLowerCase, 5 charAt, 6 charCodeAt, 7
// concat, 8 indexOf, 9 lastIndexOf, 10 slice, 11 substring, 12 split, 13
// substr, 14 fromCharCode. Positions count UTF-16 code units. A String
// object is kind 6 with its heap string as payload and "length".

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {

class StringNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 251;
    void call(NativeCall& call) override;
};

// From version 6 on split scans by the whole separator and fromCharCode
// makes UTF-16 text; below it split matches one character and
// fromCharCode makes bytes, and charCodeAt past the end answers 0.
constexpr bool usesCurrentStringRules(int32_t contentVersion) { return contentVersion >= 6; }

} // namespace legacy
