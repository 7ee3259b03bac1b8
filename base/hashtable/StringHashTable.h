#pragma once
// StringHashTable: a HashTable keyed by zero-terminated strings. Keys hash
// ignoring ASCII case whatever the flags, so keys that compare equal always
// hash equal. With kOwnsKeys each key is a VMPI_alloc text that the table
// frees when its entry leaves.

#include "base/hashtable/HashTable.h"

namespace base {

// h := upper(b) XOR (h rotated left by 4) over the bytes; 0 for null.
uint32_t hashStringNoCase(const char* key);

class StringHashTable : public HashTable {
public:
    static constexpr uint8_t kCaseSensitive = 0x01;
    static constexpr uint8_t kOwnsKeys = 0x02;

    StringHashTable(int32_t initialBuckets, uint8_t flags);
    ~StringHashTable() override;

    [[nodiscard]] int insert(const char* key, Word value) { return HashTable::insert(reinterpret_cast<Word>(key), value); }
    bool lookup(const char* key, Word* out) const { return HashTable::lookup(reinterpret_cast<Word>(key), out); }
    bool remove(const char* key) { return HashTable::remove(reinterpret_cast<Word>(key)); }

    uint8_t flags() const { return m_flags; }

protected:
    Word hash(Word key) const override;
    int equals(Word storedKey, Word key) const override;
    void onRemove(Word key, Word value) override;

private:
    uint8_t m_flags;
};

} // namespace base
