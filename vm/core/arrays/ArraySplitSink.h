#pragma once
// The split natives' sink that stores each element into an Array by index
// (a null element as undefined).

#include "vm/core/natives/StringClassNatives.h"

namespace qorex {

class ArrayObject;

class ArraySplitSink final : public SplitSink {
public:
    explicit ArraySplitSink(ArrayObject* array) : m_array(array) { }
    void add(uint32_t index, String* element) override;

private:
    ArrayObject* m_array;
};

} // namespace qorex
