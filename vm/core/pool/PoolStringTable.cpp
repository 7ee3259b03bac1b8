/*
 * Turns recorded block positions into interned strings on first request. The value of a word alone
 * tells its state, so reading, tracing and destruction all test it against the section bounds
 * before treating it as a String. The bounds must therefore keep covering every position not yet
 * replaced.
 */
#include "vm/core/pool/PoolStringTable.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/tvx/EncodedIntegers.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

namespace {

// A length prefix checked by the parse: at most 5 bytes, value below 2^30.
uint32_t readLengthPrefix(const uint8_t*& p)
{
    return decodeU30([&p] { return *p++; });
}

} // namespace

PoolStringTable* PoolStringTable::create(OxmCore* core, PoolObject* pool, uint32_t count)
{
    size_t slots = std::max<uint32_t>(count, 1);
    // The class already contains one entry, so 10 strings add 9 words. A count of 0 still leaves
    // room for entry 0, which is written below.
    size_t size = sizeof(PoolStringTable) + (slots - 1) * sizeof(uintptr_t);
    GC* gc = core->gc();
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    PoolStringTable* table = new (memory) PoolStringTable(core, pool, count);
    GC::writeBarrier(gc, table, &table->m_pool, pool);
    table->store(0, core->strings().emptyString());
    return table;
}

PoolStringTable::~PoolStringTable()
{
    // Only made strings hold a count to give back; positions merely point into the block.
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!isPosition(m_entries[i]))
            releaseCountedSlot(&m_entries[i]);
    }
}

bool PoolStringTable::gcTrace(GC* gc, size_t cursor)
{
    if (cursor == 0)
        gc->markPointer(m_pool);
    // With 1200 entries, cursors 0, 1 and 2 cover 0-499, 500-999 and 1000-1199; the last call
    // returns false.
    size_t begin = cursor * kEntriesPerTrace;
    size_t end = std::min<size_t>(begin + kEntriesPerTrace, m_count);
    for (size_t i = begin; i < end; ++i) {
        if (!isPosition(m_entries[i]))
            gc->markPointer(reinterpret_cast<const void*>(m_entries[i]));
    }
    return end < m_count;
}

void PoolStringTable::setSection(const uint8_t* start, const uint8_t* end)
{
    m_sectionStart = uintptr_t(start);
    m_sectionEnd = uintptr_t(end);
}

String* PoolStringTable::get(uint32_t index)
{
    uintptr_t word = m_entries[index];
    if (!isPosition(word))
        return reinterpret_cast<String*>(word);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(word);
    // This also moves p past the prefix: bytes 3, 97, 98, 99 give length 3 and leave p at "abc".
    uint32_t length = readLengthPrefix(p);
    const char* bytes = reinterpret_cast<const char*>(p);
    // ASCII (most names) reads the same as Latin-1, whose interning looks
    // the string up before it makes one.
    bool ascii = std::all_of(p, p + length, [](uint8_t byte) { return byte < 0x80; });
    String* s = ascii ? m_core->strings().internStringLatin1(bytes, int32_t(length)) : m_core->strings().internStringUTF8(bytes, int32_t(length));
    store(index, s);
    return s;
}

void PoolStringTable::store(uint32_t index, String* s)
{
    // Counted, so the zero-count table never frees a string the pool hands out.
    m_entries[index] = 0;
    // The slot was cleared first because a block position is not an old String whose count could
    // be dropped.
    GC::writeBarrierRC(m_core->gc(), this, &m_entries[index], s);
}

} // namespace qorex
