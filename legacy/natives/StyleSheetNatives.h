#pragma once
// Class 113, the native side of the older content's StyleSheet class:
//
//   0 (new) the object becomes a style sheet (kind 23) while still plain
//   101 parse style rules: an object of selector objects, null on an error
//   102 a font-family list mapped to device font names: text or null
//   103 a "#RRGGBB" colour: number or null
//
// The texts are the first argument's C string (null without an argument;
// an object other than a String gives none: 101 answers undefined, 102 and
// 103 null).
//   100 the text fields that use the sheet import their text again
//       (through the call path: the player's fields)

#include "legacy/objects/NativeCalls.h"

namespace legacy {

class NativeCallPath;

class StyleSheetNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 113;
    static constexpr int32_t kUpdate = 100;

    explicit StyleSheetNatives(NativeCallPath& path) : m_path(path) { }
    void call(NativeCall& call) override;

private:
    NativeCallPath& m_path;
};

} // namespace legacy
