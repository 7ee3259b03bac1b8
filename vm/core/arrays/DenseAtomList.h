#pragma once
// The dense elements of an Array: a holder (block pointer and guarded
// length) embedded in its owner, over one exactly traced collected block of
// atoms, traced kTraceSlice atoms per call. Atom 0 in a slot is a hole.
// Every store goes through the atom write barrier with the block as
// container; moves inside the block go through GC::moveSlots. The length is
// kept plainly and as a cookie twin in the block; a mismatch stops the
// process.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class DenseAtomBlock;

class DenseAtomList {
public:
    static constexpr uint32_t kMaxLength = 0x3FFFFFFF;

    DenseAtomList() = default;
    DenseAtomList(const DenseAtomList&) = delete;
    DenseAtomList& operator=(const DenseAtomList&) = delete;

    // 'owner' is the collected object that embeds the holder.
    void initialize(KKgc::GC* gc, const void* owner, uint32_t capacity);
    // Releases the atoms and frees the block; from a finalizer it only forgets it.
    void destroy();
    void gcTrace(KKgc::GC* gc) const;

    uint32_t length() const;
    uint32_t capacity() const;
    // 'index' < length().
    Atom get(uint32_t index) const;
    void set(uint32_t index, Atom value);
    void append(Atom value);
    // 'count' copies of 'value' (0: holes) at 'index' <= length().
    void insertFill(uint32_t index, Atom value, uint32_t count);
    // 'count' atoms from 'values' at 'index' <= length().
    void insertAtoms(uint32_t index, const Atom* values, uint32_t count);
    // Removes 'count' slots from 'index'; index + count <= length().
    void removeRange(uint32_t index, uint32_t count);
    Atom removeLast();
    void truncate(uint32_t length);
    void reverse();
    // Room for 'length' slots; a length above kMaxLength aborts as too large.
    void ensureCapacity(uint32_t length);

private:
    DenseAtomBlock* block() const;
    KKgc::GC* gc() const;
    void setLength(uint32_t length);
    void check() const;
    // Opens 'count' zeroed slots at 'index'.
    void openGap(uint32_t index, uint32_t count);

    DenseAtomBlock* m_block = nullptr;
    const void* m_owner = nullptr;
    uint32_t m_length = 0;
};

} // namespace qorex
