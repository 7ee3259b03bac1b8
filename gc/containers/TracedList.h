#pragma once
// The traced list family: a holder (block pointer and plain length),
// embedded in its owner, over a collected TracedListData block. 'Kind' says
// what a store, a removal, a release and a read do to an item (GCList,
// RCList, WeakRefList below). Every operation first checks the plain length
// against the block's twin; indexes are not checked against the length.

#include "gc/containers/TracedListData.h"

#include <cstdint>
#include <cstring>

namespace KKgc {

template<class T, class Kind>
class TracedList {
public:
    using Data = TracedListData<Kind>;

    TracedList(GC* gc, uint32_t capacity, T* const* values = nullptr)
    {
        if (capacity >= ListLimits::kMaxInitialItems)
            listTooLarge();
        Data* block = Data::create(gc, capacity);
        storeBlock(gc, block);
        if (values) {
            for (uint32_t i = 0; i < capacity; ++i)
                Kind::storeNew(gc, block, &block->items()[i], values[i]);
            setLength(capacity);
        }
    }
    ~TracedList()
    {
        destroy();
        m_length = 0;
    }
    TracedList(const TracedList&) = delete;
    TracedList& operator=(const TracedList&) = delete;

    // Releases the items and drops the block, which the collector reclaims.
    void destroy()
    {
        Data* block = m_data;
        if (!block)
            return;
        check();
        Kind::releaseAll(block->items(), m_length);
        block->m_guard = listCookie();
        m_data = nullptr;
        m_length = 0;
    }
    bool isUnallocated() const { return !m_data; }

    uint32_t length() const
    {
        check();
        return m_length;
    }
    T* get(uint32_t index) const
    {
        check();
        return static_cast<T*>(Kind::read(m_data->items()[index]));
    }
    T* last() const { return get(length() - 1); }
    uint32_t capacity() const
    {
        check();
        return m_data->capacity();
    }

    void set(uint32_t index, T* value)
    {
        check();
        if (index >= m_length) {
            ensureCapacity(index, 1);
            setLength(index + 1);
        }
        Kind::overwrite(gc(), m_data, &m_data->items()[index], value);
    }
    uint32_t add(T* value)
    {
        ensureCapacity(length(), 1);
        Kind::storeNew(gc(), m_data, &m_data->items()[m_length], value);
        setLength(m_length + 1);
        return m_length;
    }
    void insert(uint32_t index, T* value, uint32_t count = 1)
    {
        ensureCapacity(length(), count);
        if (index >= m_length)
            index = m_length;
        else
            GC::moveSlots(gc(), m_data, slotOffset(index + count), slotOffset(index), m_length - index, true);
        for (uint32_t i = 0; i < count; ++i)
            Kind::overwrite(gc(), m_data, &m_data->items()[index + i], value);
        setLength(uint32_t(uint64_t(m_length) + count > UINT32_MAX ? UINT32_MAX : m_length + count));
    }
    T* removeAt(uint32_t index)
    {
        check();
        void* item = Kind::remove(&m_data->items()[index]);
        GC::moveSlots(gc(), m_data, slotOffset(index), slotOffset(index + 1), m_length - index - 1, true);
        setLength(m_length - 1);
        return static_cast<T*>(item);
    }
    T* removeLast()
    {
        check();
        void* item = Kind::remove(&m_data->items()[m_length - 1]);
        setLength(m_length - 1);
        return static_cast<T*>(item);
    }
    void clear()
    {
        check();
        Kind::releaseAll(m_data->items(), m_length);
        setLength(0);
        if (m_data->capacity() > ListLimits::kMinCapacity)
            reallocate(ListLimits::kMinCapacity, 0);
    }

    int32_t indexOf(const T* value) const
    {
        uint32_t n = length();
        for (uint32_t i = 0; i < n; ++i) {
            if (Kind::read(m_data->items()[i]) == value)
                return int32_t(i);
        }
        return -1;
    }
    int32_t lastIndexOf(const T* value) const
    {
        for (uint32_t i = length(); i > 0; --i) {
            if (Kind::read(m_data->items()[i - 1]) == value)
                return int32_t(i - 1);
        }
        return -1;
    }

    void ensureCapacity(uint32_t length, uint32_t extra)
    {
        uint32_t needed = listNeeded(length, extra);
        if (m_data->capacity() < needed)
            grow(needed);
    }
    void grow(uint32_t minimum)
    {
        check();
        reallocate(listGrowthFor(minimum), m_length);
    }

    // The holder's part of tracing: the block.
    void gcTrace(GC* gc) const { gc->markPointer(m_data); }

    // Kind-specific operations build on these.
    Data* data() const { return m_data; }
    GC* gc() const { return m_data->gc(); }
    void check() const
    {
        if (guardTwin(m_length) != m_data->m_guard)
            tracedListCheckFailed();
    }
    // Every length store writes the plain length and the twin.
    void setLength(uint32_t length)
    {
        if (length > ListLimits::kMaxLength)
            listTooLarge();
        m_length = length;
        m_data->m_guard = guardTwin(length);
    }

private:
    static size_t slotOffset(uint32_t index) { return sizeof(Data) + size_t(index) * sizeof(void*); }

    void reallocate(uint32_t items, uint32_t keep)
    {
        GC* collector = gc();
        Data* block = Data::create(collector, items);
        check();
        std::memcpy(block->items(), m_data->items(), size_t(keep) * sizeof(void*));
        m_data->m_guard = listCookie();
        m_data = nullptr;
        storeBlock(collector, block);
        m_length = keep;
        block->m_guard = guardTwin(keep);
    }

    // A holder inside a collected object stores its block through the barrier.
    void storeBlock(GC* collector, Data* block)
    {
        uintptr_t self = reinterpret_cast<uintptr_t>(&m_data);
        uintptr_t owner = collector->pageKind(self) != PageKind::None ? collector->findBeginning(self) : 0;
        if (owner)
            GC::writeBarrier(collector, reinterpret_cast<const void*>(owner), &m_data, block);
        else
            m_data = block;
    }

    Data* m_data = nullptr;
    uint32_t m_length = 0;
};

} // namespace KKgc
