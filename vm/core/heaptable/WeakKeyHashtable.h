#pragma once
// A HeapHashtable whose keys are held weakly (see WeakAtoms.h). Entries
// whose key has died are tombstoned before each growth and dropped when
// enumeration reaches them.

#include "vm/core/heaptable/HeapHashtable.h"

namespace qorex {

class WeakKeyHashtable final : public HeapHashtable {
public:
    static WeakKeyHashtable* create(KKgc::GC* gc, uint32_t capacityWords = 2);

    int32_t next(int32_t index) override;
    void add(Atom key, Atom value) override;
    Atom get(Atom key) override;
    Atom remove(Atom key) override;
    bool contains(Atom key) override;
    bool hasWeakKeys() const override { return true; }

private:
    WeakKeyHashtable() = default;
};

} // namespace qorex
