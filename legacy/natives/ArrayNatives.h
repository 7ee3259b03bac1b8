#pragma once
// The Array class (class 252): construction, push, pop, concat, shift,
// unshift, slice, join, splice, toString, sort, reverse and sortOn. The
// sorts permute indexes over a copy of the values that the collector sees
// while compare functions run (ArraySorter.h).

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {

class NativeCallPath;

class ArrayNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 252;
    // The most indexes an operation walks: an operation over every index
    // of a longer (sparse) array (concat, join, toString, reverse, slice,
    // splice, the sorts) is refused, its result undefined and the array
    // unchanged, instead of running for minutes or exhausting memory.
    static constexpr uint32_t kMaxWalkedLength = uint32_t(1) << 24;
    enum Method : int32_t {
        kConstruct = 0,
        kPush,
        kPop,
        kConcat,
        kShift,
        kUnshift,
        kSlice,
        kJoin,
        kSplice,
        kToString,
        kSort,
        kReverse,
        kSortOn,
    };

    explicit ArrayNatives(NativeCallPath& path)
        : m_path(path)
    {
    }
    void call(NativeCall& call) override;

private:
    void splice(NativeCall& call, ScriptObject* array);
    void sort(NativeCall& call, ScriptObject* array);
    void sortOn(NativeCall& call, ScriptObject* array);

    NativeCallPath& m_path;
};

// A new array with the content's Array prototype (the global "Array"'s).
ScriptObject* newArray(ScriptHeap& heap);

} // namespace legacy
