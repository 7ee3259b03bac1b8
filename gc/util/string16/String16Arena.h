#pragma once
// String16Arena: where StringRep16 strings and their unit blocks live, with
// the shared empty string and the table of interned strings. It stands in
// for the player core's collector and string table: every string and block
// it hands out stays valid until the arena is destroyed, which releases them
// all. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace KKgc {

class StringRep16;
class InternedString16Table;

class String16Arena {
public:
    String16Arena();
    ~String16Arena();
    String16Arena(const String16Arena&) = delete;
    String16Arena& operator=(const String16Arena&) = delete;

    // The arena's shared empty string.
    StringRep16* empty() const { return m_empty; }
    // The canonical string equal to 'string' (StringRep16::equals), which
    // becomes canonical itself when it is the first of its text.
    StringRep16* intern(StringRep16* string);

    // Zero-filled storage for n units; a byte size that overflows ends in
    // the size-limit stop.
    uint16_t* allocUnits(int32_t n);
    // Storage for one string object; released with the arena.
    void* allocStringStorage();
    // Records a constructed string so that the arena destroys it.
    void adopt(StringRep16* string);

private:
    std::vector<StringRep16*> m_strings;
    std::vector<uint16_t*> m_unitBlocks;
    std::unique_ptr<InternedString16Table> m_interned;
    StringRep16* m_empty = nullptr;
};

} // namespace KKgc
