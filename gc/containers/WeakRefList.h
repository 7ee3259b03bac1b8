#pragma once
// A list that holds objects through their weak references: it does not keep
// them alive, and reads null for an object that has been collected.

#include "gc/barriers/GCWeakRef.h"
#include "gc/containers/TracedList.h"

namespace KKgc {

struct WeakRefListKind {
    static void storeNew(GC* gc, const void* block, void** slot, const void* object)
    {
        GC::writeBarrier(gc, block, slot, object ? gc->getWeakRef(object) : nullptr);
    }
    static void overwrite(GC* gc, const void* block, void** slot, const void* object) { storeNew(gc, block, slot, object); }
    static void* remove(void** slot)
    {
        void* referent = read(*slot);
        *slot = nullptr;
        return referent;
    }
    static void releaseAll(void** slots, uint32_t count) { std::memset(slots, 0, size_t(count) * sizeof(void*)); }
    static void* read(void* item) { return item ? static_cast<GCWeakRef*>(item)->get() : nullptr; }
};

template<class T>
class WeakRefList : public TracedList<T, WeakRefListKind> {
    using Base = TracedList<T, WeakRefListKind>;

public:
    using Base::Base;

    // Appends the weak reference of each living referent of 'other', null for each collected one.
    void addAll(const WeakRefList& other)
    {
        uint32_t n = other.length();
        this->ensureCapacity(this->length(), n);
        for (uint32_t i = 0; i < n; ++i)
            this->add(other.get(i));
    }

    // Compacts away null and collected entries; returns how many went.
    uint32_t removeCollected()
    {
        uint32_t n = this->length();
        void** slots = this->data()->items();
        uint32_t write = 0;
        for (uint32_t i = 0; i < n; ++i) {
            void* referent = WeakRefListKind::read(slots[i]);
            if (!referent)
                continue;
            if (write != i)
                WeakRefListKind::storeNew(this->gc(), this->data(), &slots[write], referent);
            ++write;
        }
        std::memset(slots + write, 0, size_t(n - write) * sizeof(void*));
        this->setLength(write);
        return n - write;
    }
};

} // namespace KKgc
