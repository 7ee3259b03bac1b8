/*
 * Exercises a chained hash table of word pairs through its public calls and, by a recording
 * subclass, through its virtual hooks. A key's chain is its remainder by the bucket count, and new
 * entries go to the head, so walks have a fixed order that the tests spell out. Growth doubles the
 * buckets and relinks the entries, which can change that order.
 */
#include "base/hashtable/HashTable.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using base::HashTable;
using Word = HashTable::Word;

namespace {

// Records the pairs handed to onRemove and counts the virtual calls.
class RecordingTable : public HashTable {
public:
    using HashTable::HashTable;
    // Emptied here because virtual calls made in the base destructor no longer reach this class's
    // overrides, and the vector they append to would be gone.
    ~RecordingTable() override { removeAll(); }

    std::vector<std::pair<Word, Word>> removed;
    int hashCalls = 0;
    int equalsCalls = 0;
    int otherCalls = 0;

protected:
    Word hash(Word key) const override { ++mutableThis()->hashCalls; return HashTable::hash(key); }
    int equals(Word a, Word b) const override { ++mutableThis()->equalsCalls; return HashTable::equals(a, b); }
    void onRemove(Word key, Word value) override { ++otherCalls; removed.emplace_back(key, value); }
    Bucket* allocBucket() override { ++otherCalls; return HashTable::allocBucket(); }
    void freeBucket(Bucket* b) override { ++otherCalls; HashTable::freeBucket(b); }

private:
    // Lets the const hooks count their calls. Writing through the cast is defined only while the
    // table itself is not declared const.
    RecordingTable* mutableThis() const { return const_cast<RecordingTable*>(this); }
};

std::vector<std::pair<Word, Word>> entries(const HashTable& table)
{
    std::vector<std::pair<Word, Word>> out;
    // The walk takes a plain function pointer, so the lambda captures nothing and gets the vector
    // through data. Returning 1 goes on to the next entry.
    table.forEachEntry([](Word k, Word v, void* data) {
        static_cast<std::vector<std::pair<Word, Word>>*>(data)->emplace_back(k, v);
        return 1;
    }, &out);
    return out;
}

using Pairs = std::vector<std::pair<Word, Word>>;

} // namespace

TEST(HashTable, InsertLookupRemove)
{
    HashTable table(15);
    EXPECT_EQ(table.insert(3, 30), 1);
    EXPECT_EQ(table.insert(18, 180), 1);   // same chain as 3
    Word value = 0;
    EXPECT_TRUE(table.lookup(18, &value));
    EXPECT_EQ(value, 180u);
    // 33 also leaves 3 when divided by 15, so the chain is walked to its end without a match.
    EXPECT_FALSE(table.lookup(33, &value));
    EXPECT_TRUE(table.remove(3));
    EXPECT_FALSE(table.lookup(3, &value));
    // With null in place of the result pointer, lookup only tells whether the key is there.
    EXPECT_TRUE(table.lookup(18, nullptr));
    EXPECT_EQ(table.count(), 1);
}

TEST(HashTable, ReinsertReplacesInPlace)
{
    RecordingTable table(15);
    ASSERT_EQ(table.insert(1, 10), 1);
    ASSERT_EQ(table.insert(16, 160), 1);
    ASSERT_EQ(table.insert(1, 11), 1);
    EXPECT_EQ(table.count(), 2);
    // The stored key word stays, so onRemove sees 0 for it and the old value.
    EXPECT_EQ(table.removed, (Pairs { { 0, 10 } }));
    // The entry kept its place behind the newer head of the chain.
    EXPECT_EQ(entries(table), (Pairs { { 16, 160 }, { 1, 11 } }));
}

TEST(HashTable, GrowsOnTheInsertThatReachesHalf)
{
    HashTable table(15);
    struct Step { int insertions; int32_t buckets; };
    // Half is rounded down: 15 buckets double at the 7th entry, 30 at the 15th and 60 at the 30th.
    const Step steps[] = { { 6, 15 }, { 7, 30 }, { 14, 30 }, { 15, 60 }, { 29, 60 }, { 30, 120 } };
    int inserted = 0;
    for (auto step : steps) {
        while (inserted < step.insertions)
            ASSERT_EQ(table.insert(static_cast<Word>(1000 + inserted++), 1), 1);
        EXPECT_EQ(table.bucketCount(), step.buckets) << step.insertions;
    }
    for (int i = 0; i < inserted; ++i)
        EXPECT_TRUE(table.lookup(static_cast<Word>(1000 + i), nullptr)) << i;
}

TEST(HashTable, IterationOrderFollowsBucketsAndChains)
{
    HashTable table(15);
    // 1, 31 and 61 all leave 1 when divided by 15 and share a chain, newest first; 2 has the next
    // bucket.
    for (Word key : { 1u, 31u, 61u, 2u })
        ASSERT_EQ(table.insert(key, key * 10), 1);
    EXPECT_EQ(entries(table), (Pairs { { 61, 610 }, { 31, 310 }, { 1, 10 }, { 2, 20 } }));
    // A chain whose entries meet again after the doubling comes out reversed.
    ASSERT_EQ(table.rehash(), 1);
    // By 30 the three keys still leave 1. Moved from the old head on, each is put before the last,
    // so 61, 31, 1 becomes 1, 31, 61.
    EXPECT_EQ(table.bucketCount(), 30);
    EXPECT_EQ(entries(table), (Pairs { { 1, 10 }, { 31, 310 }, { 61, 610 }, { 2, 20 } }));
}

TEST(HashTable, WalksStopWhenTheCallbackSaysSo)
{
    HashTable table(15);
    for (Word key = 1; key <= 4; ++key)
        ASSERT_EQ(table.insert(key, key), 1);
    Pairs seen;
    table.forEachEntry([](Word k, Word v, void* data) {
        static_cast<Pairs*>(data)->emplace_back(k, v);
        // The entry that stops the walk has already been seen, so key 2 is recorded and 3 is not.
        return k == 2 ? 0 : 1;
    }, &seen);
    EXPECT_EQ(seen, (Pairs { { 1, 1 }, { 2, 2 } }));

    Word sum = 0;
    table.forEachValue([](Word v, void* data) { *static_cast<Word*>(data) += v; }, &sum);
    EXPECT_EQ(sum, 10u);
}

TEST(HashTable, RemovingAnAbsentKeyOnlyHashesAndCompares)
{
    RecordingTable table(15);
    ASSERT_EQ(table.insert(5, 50), 1);
    // The insert used the hooks too, so the counts start again from zero.
    table.hashCalls = table.equalsCalls = table.otherCalls = 0;
    EXPECT_FALSE(table.remove(20));   // same chain as 5
    EXPECT_EQ(table.hashCalls, 1);
    EXPECT_EQ(table.equalsCalls, 1);
    // No bucket is allocated or freed and onRemove is not called for a key that was not found.
    EXPECT_EQ(table.otherCalls, 0);
    EXPECT_EQ(table.count(), 1);
}

TEST(HashTable, RemoveAllKeepsTheArray)
{
    RecordingTable table(15);
    for (Word key = 1; key <= 3; ++key)
        ASSERT_EQ(table.insert(key, key * 2), 1);
    table.removeAll();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.bucketCount(), 15);
    EXPECT_EQ(table.removed, (Pairs { { 1, 2 }, { 2, 4 }, { 3, 6 } }));
    // The table can be filled again without setting up new buckets.
    EXPECT_EQ(table.insert(9, 9), 1);
}

TEST(HashTable, WithoutBucketsRefusesEverything)
{
    // With no buckets there is no chain to choose and doubling zero gains nothing, so each call
    // must fail before it takes a remainder by zero.
    HashTable table(0);
    EXPECT_EQ(table.insert(1, 1), 0);
    EXPECT_FALSE(table.lookup(1, nullptr));
    EXPECT_FALSE(table.remove(1));
    EXPECT_EQ(table.rehash(), 0);
    EXPECT_EQ(table.count(), 0);
}
