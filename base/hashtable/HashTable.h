#pragma once
// HashTable: the player's chained hash table from one machine word to
// another, in the system heap. Hashing, comparing, releasing a pair that
// leaves the table and every allocation are virtual, so subclasses serve
// pointer keys, owned or borrowed string keys and entries that need release.
//
// Invariants: count < bucketCount / 2 after every insert (the array doubles
// on the insert that reaches half); the table never shrinks; a table built
// with 0 buckets has no array and refuses every insert. Iteration runs from
// bucket 0 upwards, each chain from its head (new entries go to the head).
// No lock of its own; callbacks of the walks must not modify the table.
//
// Subclasses that override onRemove or the release operations call
// removeAll() in their own destructor: the base destructor only reaches the
// base versions.

#include <cstddef>
#include <cstdint>

namespace base {

class HashTable {
public:
    using Word = uintptr_t;

    struct Bucket {
        Bucket* next;
        Word key;
        Word value;
    };

    // initialBuckets > 0: a zero-filled array of that many chain heads (above
    // 0x3fffffff ends in the size-limit stop); otherwise no array.
    explicit HashTable(int32_t initialBuckets);
    virtual ~HashTable();
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    // 1 on success, 0 without an array or when allocation fails. An existing
    // key keeps its entry: onRemove sees the old pair, then key and value are
    // replaced and count stays.
    [[nodiscard]] int insert(Word key, Word value);
    // Stores the value through out (when given) and returns true when found.
    bool lookup(Word key, Word* out) const;
    // Unlinks the entry, passes it to onRemove and frees it.
    bool remove(Word key);
    // Every entry in iteration order goes through onRemove and is freed; the
    // array and bucketCount stay.
    void removeAll();

    using ValueCallback = void (*)(Word value, void* userData);
    // fn returns 0 to end the walk.
    using EntryCallback = int (*)(Word key, Word value, void* userData);
    void forEachValue(ValueCallback fn, void* userData) const;
    void forEachEntry(EntryCallback fn, void* userData) const;

    // Doubles the array; 1 on success, 0 without an array or when allocation fails.
    [[nodiscard]] int rehash();

    int32_t count() const { return m_count; }
    int32_t bucketCount() const { return m_bucketCount; }

    // Above this many buckets an array would overflow its size computation.
    static constexpr int32_t kMaxBuckets = 0x3fffffff;

protected:
    virtual Bucket* allocBucket();
    virtual void freeBucket(Bucket* bucket);
    // n >= 0x40000000 ends in the size-limit stop.
    virtual Bucket** allocTable(int32_t n);
    virtual void freeTable(Bucket** table);
    virtual Word hash(Word key) const;
    // insert takes any non-zero result as a match, lookup and remove only 1.
    virtual int equals(Word storedKey, Word key) const;
    // Called for each pair that leaves the table. 'key' is 0 when the pair's
    // key stays: re-insertion of the very key word that is stored.
    virtual void onRemove(Word key, Word value);

private:
    Bucket* findBucket(Word key, Bucket*** link) const;
    uint32_t indexFor(Word key, int32_t buckets) const;

    Bucket** m_buckets = nullptr;
    int32_t m_count = 0;
    int32_t m_bucketCount = 0;
};

} // namespace base
