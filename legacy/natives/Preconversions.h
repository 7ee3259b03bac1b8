#pragma once
// Arguments converted before a native reads any of them, so that user code
// (valueOf, toString) runs before the native changes anything. Only
// objects are converted; other values stay as they are. The copies live on
// the machine stack, where the collector sees them for the call.

#include "legacy/objects/NativeCalls.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace legacy {

enum class Preconversion {
    None,
    Object,     // non-objects but undefined and null to their wrapper object
    String,     // an object to its string
    Primitive,  // an object to its primitive string value
    Number,     // an object to its number (the coercing conversion)
};

ScriptAtom preconvert(ScriptHeap& heap, const ScriptAtom& value, Preconversion how);

// The first N arguments of a call, each converted as listed, first to last.
template<size_t N>
class PreconvertedArgs {
public:
    PreconvertedArgs(const NativeCall& call, std::initializer_list<Preconversion> conversions)
        : m_given(call.args.size())
    {
        size_t i = 0;
        for (Preconversion how : conversions) {
            if (i >= N)
                break;
            if (i < call.args.size())
                m_values[i] = preconvert(call.heap, call.args[i], how);
            ++i;
        }
        for (; i < N && i < call.args.size(); ++i)
            m_values[i] = call.args[i];
    }
    // Argument i (undefined past those given).
    const ScriptAtom& operator[](size_t i) const { return m_values[i]; }
    size_t given() const { return m_given; }
    bool has(size_t i) const { return i < m_given; }

private:
    std::array<ScriptAtom, N> m_values {};
    size_t m_given;
};

} // namespace legacy
