#pragma once
// TVnative and TVconstructor: the two global functions through which script
// code gets native functions, each called with a class id and a method
// index (TVconstructor's functions come with a prototype object).

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {

class NativeClassTable;
class ScriptObject;

class TVNatives final : public NativeHandler {
public:
    static constexpr int32_t kNative = 0;
    static constexpr int32_t kConstructor = 1;

    explicit TVNatives(NativeClassTable& table)
        : m_table(table)
    {
    }
    // Only with exactly two arguments, each to an unsigned 32-bit integer
    // (NaN and negatives 0, saturating above); an unknown class answers
    // undefined.
    void call(NativeCall& call) override;
    // "TVnative" and "TVconstructor" on 'global'.
    void install(ScriptObject* global);

private:
    NativeClassTable& m_table;
};

// A number as an unsigned 32-bit integer: NaN and negatives 0, values past
// 4294967295 that value, else truncated.
uint32_t clampToUint32(double value);

} // namespace legacy
