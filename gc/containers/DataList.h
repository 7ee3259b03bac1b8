/*
 * Implements a growable array of plain items whose length is kept twice, in the holder and,
 * encoded, in the block. Reads and edits compare the two through check() before they rely on the
 * length, and changes of length write both again. Operations that need more room go through
 * ensureCapacity() or grow() to reallocate(), which moves the items to a new block, so an item
 * address taken earlier is stale afterwards. Operations that shorten the list in place reset the
 * vacated slots to T().
 */
#pragma once
// The data list family: a holder (block pointer, charged collector, plain
// length) over a FixedMalloc block that starts with the length XOR the list
// cookie and holds plain items the collector never traces. Blocks are
// charged to the collector's policy when one is given. Every operation
// checks the length against the twin; indexes are not checked.

#include "gc/containers/ListGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace KKgc {

class GC;

// Block allocation and sizing shared by every data list.
struct DataListBlocks {
    // 'gc' may be null: spliceList() passes null for its temporary copy, which is then not charged
    // to a collector. A block is released with the same 'gc' it was allocated with.
    static void* allocate(GC* gc, size_t bytes);
    static void release(GC* gc, void* block);
    static size_t blockSize(const void* block);
};

template<class T>
class DataList {
    // Items are moved with memcpy and memmove and dropped by overwriting, so no copy constructor
    // or destructor of T ever runs.
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Items start past the twin, kept aligned for 8-byte items.
    static constexpr size_t kHeaderBytes = alignof(T) > 4 ? alignof(T) : 4;
    // The choice goes by item size, so 8-byte pointers come under the limit for doubles too. The
    // limit itself is already refused.
    static constexpr uint32_t kMaxInitial = sizeof(T) > 4 ? ListLimits::kMaxInitialDoubles : ListLimits::kMaxInitialItems;

    // With 'values' the list starts with 'capacity' items copied from there; without, it starts
    // empty and 'capacity' only reserves room.
    DataList(GC* gc, uint32_t capacity, const T* values = nullptr)
        : m_gc(gc)
    {
        if (capacity >= kMaxInitial)
            listTooLarge();
        m_data = allocateBlock(std::max(capacity, ListLimits::kMinCapacity));
        if (values) {
            std::memcpy(items(), values, size_t(capacity) * sizeof(T));
            storeLength(capacity);
        }
    }
    ~DataList()
    {
        destroy();
        m_length = 0;
    }
    // A copied holder would own the same block, and both would release it.
    DataList(const DataList&) = delete;
    DataList& operator=(const DataList&) = delete;

    // Clearing m_data makes a second call, or the destructor after an explicit call, do nothing.
    // Operations that run check() need a block, because it reads the twin through m_data.
    void destroy()
    {
        if (!m_data)
            return;
        check();
        DataListBlocks::release(m_gc, m_data);
        m_data = nullptr;
        m_length = 0;
    }
    bool isUnallocated() const { return !m_data; }

    uint32_t length() const
    {
        check();
        return m_length;
    }
    T get(uint32_t index) const
    {
        check();
        return items()[index];
    }
    // The list must not be empty: with length 0 the unsigned subtraction wraps to the largest
    // index.
    T last() const { return get(length() - 1); }
    // One guard check for a bounded access: false (nothing read or
    // written) when 'index' is not below the length.
    bool readInRange(uint32_t index, T* out) const
    {
        check();
        if (index >= m_length)
            return false;
        *out = items()[index];
        return true;
    }
    bool writeInRange(uint32_t index, T value)
    {
        check();
        if (index >= m_length)
            return false;
        items()[index] = value;
        return true;
    }
    uint32_t capacity() const
    {
        check();
        // Worked out from the size of the block and not stored, so it can be more than was asked
        // for if the allocator hands out a larger block.
        return uint32_t((blockSize() - kHeaderBytes) / sizeof(T));
    }
    uint32_t blockSize() const { return uint32_t(DataListBlocks::blockSize(m_data)); }

    void set(uint32_t index, T value)
    {
        check();
        // A write at or past the end lengthens the list: with length 3, set(5, v) makes it 6.
        if (index >= m_length) {
            ensureCapacity(index, 1);
            storeLength(index + 1);
        }
        items()[index] = value;
    }
    // Returns the new length, not the index of the item, which is one less.
    uint32_t add(T value)
    {
        ensureCapacity(length(), 1);
        items()[m_length] = value;
        storeLength(m_length + 1);
        return m_length;
    }
    // An index past the end appends. Inserting two items at 1 into a, b, c moves b and c to 3 and
    // 4, fills 1 and 2, and makes the length 5.
    void insert(uint32_t index, T value, uint32_t count = 1)
    {
        ensureCapacity(length(), count);
        if (index >= m_length)
            index = m_length;
        else
            std::memmove(items() + index + count, items() + index, size_t(m_length - index) * sizeof(T));
        std::fill_n(items() + index, count, value);
        // The sum is formed in 64 bits and clamped, so it cannot wrap to a small length that would
        // pass the limit test in storeLength().
        storeLength(uint32_t(std::min<uint64_t>(uint64_t(m_length) + count, UINT32_MAX)));
    }
    // 'index' must be below the length, or the unsigned count of items to move wraps.
    T removeAt(uint32_t index)
    {
        check();
        T item = items()[index];
        std::memmove(items() + index, items() + index + 1, size_t(m_length - index - 1) * sizeof(T));
        items()[m_length - 1] = T();
        storeLength(m_length - 1);
        return item;
    }
    T removeLast()
    {
        check();
        T item = items()[m_length - 1];
        items()[m_length - 1] = T();
        storeLength(m_length - 1);
        return item;
    }
    void clear()
    {
        check();
        // The fill needs the old length, so it comes before the length is set to 0. A block above
        // the minimum capacity is then exchanged for a small one.
        std::fill_n(items(), m_length, T());
        storeLength(0);
        if (capacity() > ListLimits::kMinCapacity)
            reallocate(ListLimits::kMinCapacity, 0);
    }
    // Returns the first match by ==, so a NaN in a list of doubles is never found.
    int32_t indexOf(T value) const
    {
        uint32_t n = length();
        for (uint32_t i = 0; i < n; ++i) {
            if (items()[i] == value)
                return int32_t(i);
        }
        return -1;
    }

    // Replaces 'deleteCount' items at 'index' by 'insertCount' from 'values' (zeros when null).
    void splice(uint32_t index, uint32_t insertCount, uint32_t deleteCount, const T* values)
    {
        check();
        makeSpliceRoom(index, insertCount, deleteCount);
        if (values)
            std::memmove(items() + index, values, size_t(insertCount) * sizeof(T));
        else
            std::fill_n(items() + index, insertCount, T());
    }
    void spliceList(uint32_t index, uint32_t insertCount, uint32_t deleteCount, const DataList& source, uint32_t offset)
    {
        source.check();
        if (&source == this) {
            // The source items move with the room made: copy them first.
            T* copy = static_cast<T*>(DataListBlocks::allocate(nullptr, std::max<size_t>(1, insertCount) * sizeof(T)));
            std::memcpy(copy, source.items() + offset, size_t(insertCount) * sizeof(T));
            splice(index, insertCount, deleteCount, copy);
            DataListBlocks::release(nullptr, copy);
            return;
        }
        splice(index, insertCount, deleteCount, source.items() + offset);
    }
    void reverse()
    {
        uint32_t n = length();
        if (n >= 2)
            std::reverse(items(), items() + n);
    }

    void ensureCapacity(uint32_t length, uint32_t extra)
    {
        uint32_t needed = listNeeded(length, extra);
        if (capacity() < needed)
            grow(needed);
    }
    void grow(uint32_t minimum)
    {
        check();
        reallocate(listGrowthFor(minimum), m_length);
    }
    void reserve(uint32_t n)
    {
        if (capacity() < n)
            grow(n);
    }
    void setCapacity(uint32_t n)
    {
        uint32_t c = std::max(n, ListLimits::kMinCapacity);
        if (c == capacity())
            return;
        if (n >= kMaxInitial)
            listTooLarge();
        reallocate(c, std::min(c, m_length));
    }
    void setLength(uint32_t n)
    {
        check();
        if (n == m_length)
            return;
        if (capacity() < n)
            grow(n);
        if (n > m_length)
            std::fill(items() + m_length, items() + n, T());
        else
            std::fill(items() + n, items() + m_length, T());
        storeLength(n);
    }

    void gcTrace(GC*) const { }

    void check() const
    {
        if (guardTwin(m_length) != *static_cast<const uint32_t*>(m_data))
            dataListCheckFailed();
    }

private:
    T* items() const { return reinterpret_cast<T*>(static_cast<char*>(m_data) + kHeaderBytes); }

    // Every length store writes the plain length and the twin.
    void storeLength(uint32_t length)
    {
        if (length > ListLimits::kMaxLength)
            listTooLarge();
        m_length = length;
        *static_cast<uint32_t*>(m_data) = guardTwin(length);
    }

    void* allocateBlock(uint32_t items)
    {
        uint64_t bytes = kHeaderBytes + uint64_t(items) * sizeof(T);
        if (bytes > UINT32_MAX)
            listTooLarge();
        void* block = DataListBlocks::allocate(m_gc, size_t(bytes));
        *static_cast<uint32_t*>(block) = guardTwin(0);
        return block;
    }

    void reallocate(uint32_t items, uint32_t keep)
    {
        void* block = allocateBlock(items);
        check();
        std::memcpy(static_cast<char*>(block) + kHeaderBytes, this->items(), size_t(keep) * sizeof(T));
        DataListBlocks::release(m_gc, m_data);
        m_data = block;
        m_length = keep;
        *static_cast<uint32_t*>(block) = guardTwin(keep);
    }

    void makeSpliceRoom(uint32_t index, uint32_t insertCount, uint32_t deleteCount)
    {
        uint32_t tail = m_length - index - deleteCount;
        if (deleteCount > insertCount) {
            std::memmove(items() + index + insertCount, items() + index + deleteCount, size_t(tail) * sizeof(T));
            std::fill_n(items() + m_length - (deleteCount - insertCount), deleteCount - insertCount, T());
            storeLength(m_length - (deleteCount - insertCount));
        } else if (insertCount > deleteCount) {
            uint32_t more = insertCount - deleteCount;
            ensureCapacity(m_length, more);
            std::memmove(items() + index + insertCount, items() + index + deleteCount, size_t(tail) * sizeof(T));
            storeLength(uint32_t(std::min<uint64_t>(uint64_t(m_length) + more, UINT32_MAX)));
        }
    }

    void* m_data = nullptr;
    GC* m_gc;
    uint32_t m_length = 0;
};

// Plain pointers the collector never traces.
using UnmanagedPointerList = DataList<void*>;

} // namespace KKgc
