#pragma once
// The zero-count table of one collector: every reference-counted object
// whose count is zero (and that still takes part in counting) has an entry,
// and its count word holds the entry's index. A reap frees every entry that
// neither the native stack nor root memory points into.
//
// Entries live in blocks of kEntriesPerBlock object pointers; directory
// entry i holds the block of indexes i * kEntriesPerBlock onwards. A removed
// entry is null; the newest one, removed outside a reap or sweep, is taken
// off the top instead. The active area is the newest block; appends are inline
// while it has room. The table belongs to the collector's owning thread.

#include "gc/collector/CountWord.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GC;
class RCObject;

class ZeroCountTable {
public:
    static constexpr uint32_t kEntriesPerBlock = 1024;
    static constexpr uint32_t kMaxEntries = uint32_t(1) << countword::kIndexBits;   // what the index field holds
    static constexpr uint32_t kDirectoryEntries = kMaxEntries / kEntriesPerBlock;
    static constexpr size_t kBlockBytes = kEntriesPerBlock * sizeof(void*);
    static constexpr size_t kDirectoryBytes = kDirectoryEntries * sizeof(void*);

    explicit ZeroCountTable(GC* gc);
    ~ZeroCountTable();
    ZeroCountTable(const ZeroCountTable&) = delete;
    ZeroCountTable& operator=(const ZeroCountTable&) = delete;

    // Enters 'object' (count byte 1) into the table; inline while the block has room.
    void add(RCObject* object, uint32_t& countWord)
    {
        if (m_top < m_limit) {
            *m_top++ = object;
            countWord = (countWord & m_keepMask) | (m_count++ << countword::kIndexShift) | countword::kInTable;
            return;
        }
        addSlow(object, countWord);
    }
    // Nulls the entry of 'index' (the object left the table), or takes it off
    // the top when it is the newest of the active block.
    void remove(RCObject* object, uint32_t index);

    // Frees every entry not pinned by the stack (when 'scanStack') or root memory.
    void reap(bool scanStack);

    // Collector hooks: around finalization, at the end of a sweep, on abort.
    void startSweep();
    void endSweep();
    void releaseSpareBlocks();
    void abortReset();

    // Figures for tests and statistics.
    uint32_t count() const { return m_count; }
    uint32_t blocksInUse() const { return m_cursor; }
    uint32_t growthBudget() const { return m_growthBudget; }
    bool isReaping() const { return m_reaping; }
    uint32_t reaps() const { return m_reaps; }

private:
    void addSlow(RCObject* object, uint32_t& countWord);
    bool growActive();
    void** takeBlock();
    void giveBlock(void** block);
    void pin(uintptr_t word);
    void pinRange(const void* start, size_t bytes);
    static void pinStackCallback(void* stackTop, void* table);
    void keepPinned(RCObject* object, uint32_t& countWord);
    void reapOne(RCObject* object, uint32_t& countWord, uint64_t& bytes);
    void installPinnedArea();

    GC* m_gc;
    void*** m_directory;
    uint32_t m_cursor = 0;
    bool m_reaping = false;
    bool m_sweeping = false;
    uint32_t m_growthBudget = 0;
    uint32_t m_keepMask = countword::kEnterTableMask;   // kLeaveTableMask while reaping

    // Active area.
    void** m_blockBase = nullptr;
    void** m_top = nullptr;
    void** m_limit = nullptr;
    uint32_t m_count = 0;
    void** m_sweepLimit = nullptr;   // the real limit while the sweep forces the slow path

    // Pinned area of a running reap, with a directory of its own.
    void*** m_pinnedDirectory;
    uint32_t m_pinnedCursor = 0;
    void** m_pinnedTop = nullptr;
    void** m_pinnedLimit = nullptr;
    uint32_t m_pinnedCount = 0;

    void* m_spareBlocks = nullptr;   // linked through their first word
    uint32_t m_reaps = 0;
};

} // namespace KKgc
