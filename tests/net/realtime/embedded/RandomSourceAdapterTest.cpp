/*
 * Uses the adapter through the RtmfpRandomSource interface, once with a working source and then
 * with bad buffers and with no source, where fill has to return false.
 */
#include "net/realtime/embedded/RandomSourceAdapter.h"
#include "platform/security/SecureRandomSource.h"
#include "tests/platform/security/UnwritablePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

TEST(RandomSourceAdapter, ForwardsToThePlatformSource)
{
    // Owned and deleted through the library's interface, as the library does.
    std::unique_ptr<RtmfpRandomSource> random(new RandomSourceAdapter(SecureRandomSource::create()));
    std::array<unsigned char, 64> a {}, b {};
    ASSERT_TRUE(random->fill(a.data(), a.size()));
    ASSERT_TRUE(random->fill(b.data(), b.size()));
    // Two independent 64-byte draws agree with probability 2^-512, so equality would mean a broken
    // fill.
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](unsigned char c) { return c != 0; }));
}

TEST(RandomSourceAdapter, FailuresReportFalse)
{
    std::unique_ptr<RtmfpRandomSource> withSource(new RandomSourceAdapter(SecureRandomSource::create()));
    EXPECT_FALSE(withSource->fill(nullptr, 8));
    platform::test::UnwritablePage page;
    EXPECT_FALSE(withSource->fill(page.get(), 8));

    // An adapter can be built without a source; its fill then fails and leaves the zeroed buffer
    // untouched.
    std::unique_ptr<RtmfpRandomSource> without(new RandomSourceAdapter(nullptr));
    std::array<unsigned char, 8> buffer {};
    EXPECT_FALSE(without->fill(buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, (std::array<unsigned char, 8> {}));   // left as it was
}

} // namespace
