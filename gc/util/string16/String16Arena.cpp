/*
 * Owns strings and unit blocks in plain VMPI memory and frees them together. Storage is taken
 * first, a string is constructed in it, and adopt then records it; intern maps equal texts to the
 * first one seen. The destructor drops the table before the strings its keys point to.
 */
#include "gc/util/string16/String16Arena.h"

#include "gc/util/hashtable/HashTable.h"
#include "gc/util/string16/StringRep16.h"
#include "gc/util/strings/ObjectTooLarge.h"
#include "gc/vmpi/VMPIAlloc.h"

#include <limits>

namespace KKgc {

// Interned strings by text; each key is its own value.
class InternedString16Table : public HashTable {
public:
    InternedString16Table() : HashTable(15) { }
    ~InternedString16Table() override { removeAll(); }

protected:
    // Leaves out the legacy mark, since ASCII texts of either mark compare equal and must share a
    // hash; "ab" gives 97 * 31 + 98 = 3105.
    Word hash(Word key) const override
    {
        auto* string = reinterpret_cast<StringRep16*>(key);
        uint32_t h = 0;
        for (const uint16_t* p = string->chars(); *p; ++p)
            h = h * 31 + *p;
        return h;
    }
    int equals(Word storedKey, Word key) const override
    {
        return StringRep16::equals(reinterpret_cast<StringRep16*>(storedKey), reinterpret_cast<StringRep16*>(key));
    }
};

String16Arena::String16Arena()
    : m_interned(std::make_unique<InternedString16Table>())
{
    m_empty = StringRep16::create(*this, nullptr, 0, false);
}

String16Arena::~String16Arena()
{
    m_interned.reset();
    for (StringRep16* string : m_strings) {
        // The storage is raw VMPI memory, so the destructor is called by hand before the free.
        string->~StringRep16();
        VMPI_free(string);
    }
    for (uint16_t* block : m_unitBlocks)
        VMPI_free(block);
}

StringRep16* String16Arena::intern(StringRep16* string)
{
    auto key = reinterpret_cast<HashTable::Word>(string);
    HashTable::Word canonical = 0;
    if (m_interned->lookup(key, &canonical))
        return reinterpret_cast<StringRep16*>(canonical);
    (void)m_interned->insert(key, key);
    return string;
}

uint16_t* String16Arena::allocUnits(int32_t n)
{
    // The largest n that passes is 1073741823, or 2147483646 bytes.
    if (n < 0 || static_cast<uint64_t>(n) * sizeof(uint16_t) > std::numeric_limits<int32_t>::max())
        signalUtilObjectTooLarge();
    auto* block = static_cast<uint16_t*>(VMPI_alloc(static_cast<size_t>(n) * sizeof(uint16_t), kAllocZero));
    m_unitBlocks.push_back(block);
    return block;
}

void* String16Arena::allocStringStorage()
{
    return VMPI_alloc(sizeof(StringRep16), kAllocZero);
}

// Call once per string, after construction: a second entry would be destroyed and freed twice.
void String16Arena::adopt(StringRep16* string)
{
    m_strings.push_back(string);
}

} // namespace KKgc
