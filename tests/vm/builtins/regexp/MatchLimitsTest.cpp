// The recursion budget follows the stack of the thread that matches: deep
// backtracking on a thread with a small stack gives up instead of
// overflowing it.

#include "vm/core/pcre/MatchLimits.h"
#include "vm/core/pcre/PcreRegex.h"

#include <gtest/gtest.h>

#include <pcre.h>
#include <pthread.h>
#include <string>

namespace qorex {
namespace {

// Runs one regex match on a new pthread with a chosen stack size and hands back its result code
// and limits. matchOnThread() builds a DeepMatch on its own frame, and runDeepMatch() fills it in
// on the new thread. The join must come before the struct is returned, since the thread writes
// into it.
struct DeepMatch {
    const PcreRegex* regex;
    std::string subject;
    MatchLimits limits;
    int rc = 0;
};

void* runDeepMatch(void* argument)
{
    auto* run = static_cast<DeepMatch*>(argument);
    // Must run on the new thread: called in matchOnThread(), it would measure the caller's stack.
    run->limits = MatchLimits::forCallingThread();
    // PCRE keeps a third of the vector as workspace, so three ints hold just the whole match, and
    // success returns 1.
    int vector[3];
    run->rc = run->regex->exec(run->subject.data(), int32_t(run->subject.size()), 0, 0, vector, 3,
                               run->limits.matchCalls, run->limits.recursionDepth);
    return nullptr;
}

DeepMatch matchOnThread(const PcreRegex& regex, std::string subject, size_t stackBytes)
{
    DeepMatch run { &regex, std::move(subject), {}, 0 };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    EXPECT_EQ(pthread_create(&thread, &attributes, runDeepMatch, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return run;
}

TEST(MatchLimits, RecursionDepthFitsTheThreadsStack)
{
    PcreRegex regex;
    const char* error;
    int offset;
    ASSERT_TRUE(regex.compile("(?:a|b)*c", -1, PCRE_UTF8, &error, &offset));

    // Even 8 MiB leaves only 8 bytes of stack for each of the 1,048,576 letters.
    DeepMatch small = matchOnThread(regex, std::string(1 << 20, 'a') + "c", 512 * 1024);
    DeepMatch large = matchOnThread(regex, std::string(1 << 20, 'a') + "c", 8 * 1024 * 1024);
    EXPECT_EQ(small.rc, PCRE_ERROR_RECURSIONLIMIT);
    EXPECT_EQ(large.rc, PCRE_ERROR_RECURSIONLIMIT);
    EXPECT_LT(small.limits.recursionDepth, large.limits.recursionDepth);
    EXPECT_LT(small.limits.recursionDepth * PcreRegex::recursionFrameBytes(), 512u * 1024);

    DeepMatch fits = matchOnThread(regex, std::string(200, 'b') + "c", 512 * 1024);
    EXPECT_EQ(fits.rc, 1);
}

} // namespace
} // namespace qorex
