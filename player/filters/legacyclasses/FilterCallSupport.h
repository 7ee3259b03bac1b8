#pragma once
// What the legacy filter classes' dispatchers share: a call's arguments
// copied to the machine stack (where the collector sees them), the first
// ones converted to numbers before anything reads them, seen as a filter
// argument list; and the constructor convention.

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObject.h"
#include "player/filters/legacyclasses/CallFilterArguments.h"
#include "player/display/clipnatives/LegacyFilterObjects.h"
#include "render/bitmaps/filters/FilterEffect.h"

#include <algorithm>
#include <array>
#include <memory>

namespace coreplayer {

class StackArguments {
public:
    // No filter reads more arguments than this.
    static constexpr size_t kMaxArguments = 16;

    // 'atLeast' arguments are seen, undefined past those given.
    StackArguments(const legacy::NativeCall& call, int32_t preconverted, size_t atLeast = 0)
        : m_count(std::min(call.args.size(), kMaxArguments))
        , m_arguments(call.heap, std::span(m_values.data(), std::max(m_count, std::min(atLeast, kMaxArguments))))
    {
        for (size_t i = 0; i < m_count; ++i)
            m_values[i] = int32_t(i) < preconverted
                ? legacy::preconvert(call.heap, call.args[i], legacy::Preconversion::Number)
                : call.args[i];
    }
    StackArguments(const StackArguments&) = delete;
    StackArguments& operator=(const StackArguments&) = delete;

    const CallFilterArguments& filterArguments() const { return m_arguments; }

private:
    std::array<legacy::ScriptAtom, kMaxArguments> m_values {};
    size_t m_count;
    CallFilterArguments m_arguments;
};

// A `new` call on a plain object gives it the effect 'make' builds; other
// calls do nothing.
template<class Make>
void constructFilter(legacy::NativeCall& call, Make&& make)
{
    if (!call.isConstruct || !call.thisObject || !call.thisObject->isPlainObject())
        return;
    adoptFilterEffect(call.thisObject, make());
}

} // namespace coreplayer
