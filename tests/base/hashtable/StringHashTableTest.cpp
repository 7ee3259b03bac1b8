/*
 * Checks a case-folding string hash and the table keyed by C strings, from lookup rules to growth.
 * Each test builds its own tables, so no state passes between them. A table made with kOwnsKeys
 * takes over heap strings from strdupAlloc and has to free each one once: on replacement, on
 * removal or in its destructor.
 */
#include "base/hashtable/StringHashTable.h"

#include "base/text/strings/CStringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::StringHashTable;
using Word = StringHashTable::Word;

TEST(StringHashTable, HashIgnoresASCIICase)
{
    EXPECT_EQ(base::hashStringNoCase("utf-8"), base::hashStringNoCase("UTF-8"));
    EXPECT_EQ(base::hashStringNoCase(""), 0u);
    EXPECT_EQ(base::hashStringNoCase(nullptr), 0u);
    // h := upper(b) ^ rotl(h, 4)
    EXPECT_EQ(base::hashStringNoCase("ab"), (uint32_t('A') << 4) ^ 'B');
    // Only ASCII letters fold: the Latin-1 bytes of small and capital e-acute hash differently.
    EXPECT_NE(base::hashStringNoCase("\xE9"), base::hashStringNoCase("\xC9"));
    // Nine bytes: the first one has rotated all the way round.
    uint32_t h = 0;
    // Subtracting 0x20 upper-cases the letters by hand. Eight further steps of 4 bits turn the
    // first byte by 32, back into the low bits, where a plain shift would have lost it.
    for (char c : std::string("abcdefghi"))
        h = uint32_t(c - 0x20) ^ ((h << 4) | (h >> 28));
    EXPECT_EQ(base::hashStringNoCase("abcdefghi"), h);
}

TEST(StringHashTable, CaseSensitivityFollowsTheFlag)
{
    StringHashTable noCase(15, 0);
    StringHashTable exact(15, StringHashTable::kCaseSensitive);
    ASSERT_EQ(noCase.insert("UTF-8", 65001), 1);
    ASSERT_EQ(exact.insert("UTF-8", 65001), 1);
    Word codePage = 0;
    EXPECT_TRUE(noCase.lookup("utf-8", &codePage));
    EXPECT_EQ(codePage, 65001u);
    EXPECT_FALSE(exact.lookup("utf-8", &codePage));
    EXPECT_TRUE(exact.lookup("UTF-8", &codePage));
    EXPECT_FALSE(noCase.lookup(nullptr, &codePage));
}

TEST(StringHashTable, OwningTableFreesReplacedAndRemovedKeys)
{
    // Leaks and double frees show under the sanitizers.
    StringHashTable table(15, StringHashTable::kOwnsKeys);
    ASSERT_EQ(table.insert(base::strdupAlloc("Latin1"), 1), 1);
    ASSERT_EQ(table.insert(base::strdupAlloc("LATIN1"), 2), 1);   // frees the old key, keeps the new
    EXPECT_EQ(table.count(), 1);
    std::string stored;
    // The lambda captures nothing, so the result string travels through the data pointer.
    table.forEachEntry([](Word k, Word, void* data) {
        *static_cast<std::string*>(data) = reinterpret_cast<const char*>(k);
        return 1;
    }, &stored);
    EXPECT_EQ(stored, "LATIN1");

    ASSERT_EQ(table.insert(base::strdupAlloc("x"), 3), 1);
    // The literal matches by content; the key to free is the stored copy.
    EXPECT_TRUE(table.remove("X"));
    EXPECT_EQ(table.count(), 1);
    // The destructor frees the remaining key.
}

TEST(StringHashTable, ReinsertingTheStoredKeyPointerKeepsItAlive)
{
    StringHashTable table(15, StringHashTable::kOwnsKeys);
    char* key = base::strdupAlloc("Shift_JIS");
    ASSERT_EQ(table.insert(key, 932), 1);
    // Old and new key are one pointer here, so freeing the replaced key would leave the entry
    // dangling.
    ASSERT_EQ(table.insert(key, 943), 1);
    Word value = 0;
    ASSERT_TRUE(table.lookup("shift_jis", &value));
    EXPECT_EQ(value, 943u);
    EXPECT_STREQ(key, "Shift_JIS");   // still owned by the table, not freed
    EXPECT_EQ(table.count(), 1);
}

TEST(StringHashTable, GrowsAndKeepsEveryKey)
{
    StringHashTable table(15, StringHashTable::kOwnsKeys);
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("charset-" + std::to_string(i));
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(table.insert(base::strdupAlloc(names[i].c_str()), i), 1);
    // 480 is 15 doubled five times.
    EXPECT_EQ(table.bucketCount(), 480);
    for (size_t i = 0; i < names.size(); ++i) {
        std::string upper = "CHARSET-" + std::to_string(i);
        Word value = 0;
        ASSERT_TRUE(table.lookup(upper.c_str(), &value)) << upper;
        EXPECT_EQ(value, i);
    }
}
