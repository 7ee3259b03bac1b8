#include "platform/security/SecureRandomSource.h"
#include "base/FaultInjection.h"
#include "tests/platform/security/UnwritablePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Result = SecureRandomSource::FillResult;

TEST(SecureRandomSource, FillsEveryRequestedByte)
{
    auto source = SecureRandomSource::create();
    ASSERT_NE(source, nullptr);
    // Large enough that one kernel call may return short.
    std::vector<unsigned char> buffer(4 << 20, 0);
    ASSERT_EQ(source->fill(buffer.data(), buffer.size()), Result::Done);
    // Every 64-byte stretch holds a non-zero byte (all-zero: p = 2^-512).
    for (size_t at = 0; at < buffer.size(); at += 64) {
        auto first = buffer.begin() + at;
        ASSERT_TRUE(std::any_of(first, first + 64, [](unsigned char b) { return b != 0; })) << at;
    }
    // Two draws differ.
    std::vector<unsigned char> again(64, 0);
    ASSERT_EQ(source->fill(again.data(), again.size()), Result::Done);
    EXPECT_FALSE(std::equal(again.begin(), again.end(), buffer.begin()));
}

TEST(SecureRandomSource, NullBufferAndFailingServiceAreReported)
{
    auto source = SecureRandomSource::create();
    EXPECT_EQ(source->fill(nullptr, 16), Result::NullBuffer);
    EXPECT_EQ(source->fill(nullptr, 0), Result::NullBuffer);
    unsigned char byte = 0;
    EXPECT_EQ(source->fill(&byte, 0), Result::Done);
    platform::test::UnwritablePage page;
    EXPECT_EQ(source->fill(page.get(), 16), Result::Failed);
    // An injected failure counts down: one failed request, then service again.
    base::FaultInjection::failRandomBytes(1);
    EXPECT_EQ(source->fill(&byte, 1), Result::Failed);
    EXPECT_EQ(source->fill(&byte, 1), Result::Done);
}

} // namespace
