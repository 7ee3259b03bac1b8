// The compiled-pattern wrapper over the PCRE library and its counted
// holder: matches, compile errors, named groups, and a holder freed by the
// zero-count table's reap together with its pattern.

#include "vm/core/pcre/PcreRegex.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/ZeroCountTable.h"
#include "tests/gc/rc/RCTestSupport.h"

#include <gtest/gtest.h>
#include <new>
#include <pcre.h>

namespace qorex {
namespace {

using KKgc::test::TestCollector;

TEST(PcreRegex, MatchesAndGroups)
{
    PcreRegex regex;
    const char* error = nullptr;
    int offset = -1;
    ASSERT_TRUE(regex.compile("a(?<run>b+)c", -1, PCRE_UTF8, &error, &offset));
    // PCRE wants three ints per offset pair, the last third being its workspace. Twelve leave room
    // for four pairs, and this pattern needs two.
    int vector[12];
    // The result counts the whole match plus one group. In "xabbbc" the match covers offsets 1 to
    // 6 and the group "bbb" covers 2 to 5, the end being exclusive.
    EXPECT_EQ(regex.exec("xabbbc", 6, 0, 0, vector, 12), 2);
    EXPECT_EQ(vector[0], 1);
    EXPECT_EQ(vector[1], 6);
    EXPECT_EQ(vector[2], 2);
    EXPECT_EQ(vector[3], 5);
    // Starting at offset 2 skips the only "a", so nothing can match.
    EXPECT_EQ(regex.exec("xabbbc", 6, 2, 0, vector, 12), PCRE_ERROR_NOMATCH);
    EXPECT_EQ(regex.namedSubstring("run"), 1);
    EXPECT_LT(regex.namedSubstring("none"), 0);
    int groups = -1;
    EXPECT_EQ(regex.info(PCRE_INFO_CAPTURECOUNT, &groups), 0);
    EXPECT_EQ(groups, 1);
}

TEST(PcreRegex, CompileErrorIsReported)
{
    PcreRegex regex;
    const char* error = nullptr;
    int offset = -1;
    EXPECT_FALSE(regex.compile("a(", -1, 0, &error, &offset));
    ASSERT_NE(error, nullptr);
    // The pattern ends with the group still open, so the error offset is its length, 2.
    EXPECT_EQ(offset, 2);
    int vector[3];
    // A failed compile leaves a null pattern, and running it reports an error code.
    EXPECT_EQ(regex.exec("a", 1, 0, 0, vector, 3), PCRE_ERROR_NULL);
    EXPECT_EQ(regex.pattern(), nullptr);
}

TEST(PcreRegexHolder, UnstoredHolderIsFreedByTheNextReap)
{
    KKgc::test::FinalizationLog log;
    TestCollector gc;
    // A member function of a local class cannot use an automatic variable of the enclosing
    // function, hence the static. It is reset by assignment because its initialiser runs once per
    // process.
    static bool destroyed;
    destroyed = false;
    struct Probe final : KKgc::RCObject {
        ~Probe() override { destroyed = true; }
    };
    KKgc::test::runHidden([&] {
        // The pattern is built in place in VMPI_alloc memory and handed to the holder; the test
        // itself neither destroys nor frees it.
        void* memory = VMPI_alloc(sizeof(PcreRegex));
        auto* regex = new (memory) PcreRegex;
        const char* error;
        int offset;
        EXPECT_TRUE(regex->compile("x+", -1, 0, &error, &offset));
        auto* holder = new (gc.get(), PcreRegexHolder::kAllocFlags) PcreRegexHolder(regex);
        // Nothing has stored a reference to the new holder, so it sits in the table from the
        // start.
        EXPECT_TRUE(holder->isInZeroCountTable());
        new (gc.get()) Probe;   // freed by the same reap
        return uintptr_t(0);
    });
    gc->zeroCountTable().reap(true);
    EXPECT_TRUE(destroyed);
    // The probe shows that the reap ran destructors, and the empty table shows that the holder
    // left it too.
    EXPECT_EQ(gc->zeroCountTable().count(), 0u);
}

} // namespace
} // namespace qorex
