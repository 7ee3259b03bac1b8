// Every test of the suite starts on a scrubbed stack. Each test builds its heap
// afresh, at the addresses the previous test's heap had, so a word an earlier
// test left in what is now this test's own frame would read as a pointer to
// one of this test's objects, and the conservative stack scan would keep it.
// A test can scrub only below itself, not its own frame, which in sanitizer
// builds is large and keeps the old contents in its redzones and unused slots.

#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

class ScrubStackBeforeEachTest final : public ::testing::EmptyTestEventListener {
    // Called from the test runner above the frame the test body is about to take.
    void OnTestStart(const ::testing::TestInfo&) override { clearStackBelow(); }
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScrubStackBeforeEachTest);
    return true;
}();

} // namespace
} // namespace KKgc::test
