#pragma once
// A HeapHashtable whose values are held weakly (see WeakAtoms.h). A value
// that has died reads as absent and its entry is removed; dead entries are
// tombstoned before each growth.

#include "vm/core/heaptable/HeapHashtable.h"

namespace qorex {

class WeakValueHashtable final : public HeapHashtable {
public:
    static WeakValueHashtable* create(KKgc::GC* gc, uint32_t capacityWords = 2);

    void add(Atom key, Atom value) override;
    Atom get(Atom key) override;   // the live value, or undefined
    Atom remove(Atom key) override;
    bool contains(Atom key) override;
    bool hasWeakValues() const override { return true; }

private:
    WeakValueHashtable() = default;
};

} // namespace qorex
