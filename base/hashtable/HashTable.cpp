/*
 * Maps word keys to word values in an array of singly linked chains. Lookup and removal share one
 * search, while insertion walks the chain itself so that it can replace an entry in place. The
 * array doubles once entries reach half the bucket count, and onRemove is told of each entry that
 * is replaced or dropped.
 */
#include "base/hashtable/HashTable.h"

#include "base/vmpi/VMPIAlloc.h"

#include <cstring>

namespace base {

HashTable::HashTable(int32_t initialBuckets)
{
    if (initialBuckets > kMaxBuckets)
        VMPI_signalObjectTooLarge();
    if (initialBuckets > 0) {
        m_buckets = allocTable(initialBuckets);
        // Without an array the table still answers: insert returns 0 and lookup finds nothing.
        if (!m_buckets)
            return;
        std::memset(m_buckets, 0, sizeof(Bucket*) * static_cast<size_t>(initialBuckets));
        m_bucketCount = initialBuckets;
    }
}

HashTable::~HashTable()
{
    // Within this destructor onRemove resolves to this class's version, so a derived class that
    // releases words there must call removeAll in its own destructor.
    removeAll();
    freeTable(m_buckets);
    m_buckets = nullptr;
}

void* HashTable::operator new(size_t size)
{
    return VMPI_alloc(size, kAllocZero);
}

void HashTable::operator delete(void* pointer)
{
    VMPI_free(pointer);
}

HashTable::Bucket* HashTable::allocBucket()
{
    return static_cast<Bucket*>(VMPI_alloc(sizeof(Bucket), kAllocZero));
}

void HashTable::freeBucket(Bucket* bucket)
{
    if (bucket)
        VMPI_free(bucket);
}

HashTable::Bucket** HashTable::allocTable(int32_t n)
{
    if (n > kMaxBuckets || n < 0)
        VMPI_signalObjectTooLarge();
    return static_cast<Bucket**>(VMPI_alloc(sizeof(Bucket*) * static_cast<size_t>(n), kAllocNone));
}

void HashTable::freeTable(Bucket** table)
{
    if (table)
        VMPI_free(table);
}

HashTable::Word HashTable::hash(Word key) const
{
    return key;
}

int HashTable::equals(Word storedKey, Word key) const
{
    // Yields 1 or 0; findBucket accepts nothing but 1 as a match.
    return storedKey == key;
}

void HashTable::onRemove(Word, Word)
{
}

uint32_t HashTable::indexFor(Word key, int32_t buckets) const
{
    // The count is a parameter because rehash places entries for the new size before m_bucketCount
    // changes.
    return static_cast<uint32_t>(hash(key) % static_cast<uint32_t>(buckets));
}

// The entry whose equals() is exactly 1, with the link that points at it.
HashTable::Bucket* HashTable::findBucket(Word key, Bucket*** link) const
{
    if (!m_buckets)
        return nullptr;
    // 'at' points at the head slot or at a 'next' field, so remove can unlink the first entry like
    // any other.
    Bucket** at = &m_buckets[indexFor(key, m_bucketCount)];
    for (; *at; at = &(*at)->next) {
        if (equals((*at)->key, key) == 1) {
            if (link)
                *link = at;
            return *at;
        }
    }
    return nullptr;
}

int HashTable::insert(Word key, Word value)
{
    if (!m_buckets)
        return 0;
    Bucket*& head = m_buckets[indexFor(key, m_bucketCount)];
    for (Bucket* entry = head; entry; entry = entry->next) {
        // Any non-zero answer replaces the entry here, whereas findBucket wants exactly 1.
        if (equals(entry->key, key)) {
            // The stored key word itself is not released when it stays.
            onRemove(entry->key == key ? 0 : entry->key, entry->value);
            entry->key = key;
            entry->value = value;
            return 1;
        }
    }
    // Allocated before anything is linked, so a failure leaves the table as it was.
    Bucket* entry = allocBucket();
    if (!entry)
        return 0;
    entry->key = key;
    entry->value = value;
    entry->next = head;
    head = entry;
    ++m_count;
    // With 8 buckets the fourth entry grows the table to 16. A result of 0 is ignored: the entry
    // is already in, and the old array still serves.
    if (m_count >= m_bucketCount / 2)
        (void)rehash();
    return 1;
}

bool HashTable::lookup(Word key, Word* out) const
{
    Bucket* entry = findBucket(key, nullptr);
    if (!entry)
        return false;
    if (out)
        *out = entry->value;
    return true;
}

bool HashTable::remove(Word key)
{
    Bucket** link = nullptr;
    Bucket* entry = findBucket(key, &link);
    if (!entry)
        return false;
    *link = entry->next;
    // The entry is already unlinked but not yet freed, so its words can still be read.
    onRemove(entry->key, entry->value);
    freeBucket(entry);
    --m_count;
    return true;
}

void HashTable::removeAll()
{
    if (m_count == 0)
        return;
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        Bucket* entry = m_buckets[i];
        // The slot is emptied first, so a lookup made from onRemove cannot reach a freed entry of
        // this chain.
        m_buckets[i] = nullptr;
        while (entry) {
            Bucket* next = entry->next;
            onRemove(entry->key, entry->value);
            freeBucket(entry);
            entry = next;
        }
    }
    m_count = 0;
}

void HashTable::forEachValue(ValueCallback fn, void* userData) const
{
    if (m_count == 0)
        return;
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        // The callback must not insert or remove: growth frees the array being walked, and a
        // removal may free the entry whose 'next' is read afterwards.
        for (Bucket* entry = m_buckets[i]; entry; entry = entry->next)
            fn(entry->value, userData);
    }
}

void HashTable::forEachEntry(EntryCallback fn, void* userData) const
{
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        for (Bucket* entry = m_buckets[i]; entry; entry = entry->next) {
            if (!fn(entry->key, entry->value, userData))
                return;
        }
    }
}

int HashTable::rehash()
{
    if (!m_buckets)
        return 0;
    // Checked before doubling, so the new count cannot pass kMaxBuckets.
    if (m_bucketCount > kMaxBuckets / 2)
        VMPI_signalObjectTooLarge();
    int32_t grown = m_bucketCount * 2;
    Bucket** table = allocTable(grown);
    if (!table)
        return 0;
    std::memset(table, 0, sizeof(Bucket*) * static_cast<size_t>(grown));
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        Bucket* entry = m_buckets[i];
        while (entry) {
            // Entries are relinked, not copied, so nothing can fail halfway and onRemove is not
            // called. 'next' is saved because the relinking overwrites it. With the plain hash,
            // key 9 moves from bucket 1 of 8 to bucket 9 of 16.
            Bucket* next = entry->next;
            Bucket*& head = table[indexFor(entry->key, grown)];
            entry->next = head;
            head = entry;
            entry = next;
        }
    }
    // Frees just the old array; its entries now hang from the new one.
    freeTable(m_buckets);
    m_buckets = table;
    m_bucketCount = grown;
    return 1;
}

} // namespace base
