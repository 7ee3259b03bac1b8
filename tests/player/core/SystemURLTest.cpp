// The URL the system is asked to open: text tried as it is by content
// above version 14, else (and when it is no URL) percent-escaped; none
// for ill-formed UTF-8 or text that no escape makes a URL.

#include "player/core/platform/SystemURL.h"

#include "player/core/requests/URLRequest.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using test::PlayerFixture;

TEST(SystemURL, TextAsItIsOrEscaped)
{
    struct Case {
        const char* text;
        int version;
        const char* url;   // null: none
    } cases[] = {
        {"http://example.com/a?x=1&y=2#top", 32, "http://example.com/a?x=1&y=2#top"},
        {"http://example.com/a?x=1&y=2#top", 14, "http://example.com/a?x=1&y=2#top"},   // nothing to escape
        {"mailto:lab@example.com ", 32, "mailto:lab@example.com%20"},
        {"http://example.com/caf\xC3\xA9", 32, "http://example.com/caf%C3%A9"},
        {"http://example.com/a%20b", 32, "http://example.com/a%20b"},
        {"http://example.com/{a}|b", 32, "http://example.com/%7Ba%7D%7Cb"},
        {"http://example.com/\"<x>\"", 32, "http://example.com/%22%3Cx%3E%22"},
        {"http://example.com/\\^`", 32, "http://example.com/%5C%5E%60"},
        {"http://example.com/\x7F\x01", 32, "http://example.com/%7F%01"},
        {"relative/page.html", 32, "relative/page.html"},
        // A '%' that begins no escape, or a second '#', is kept by the
        // escape and so never reads as a URL.
        {"http://example.com/100%", 32, nullptr},
        {"http://example.com/%zz", 14, nullptr},
        {"http://example.com/a#b#c", 32, nullptr},
        {"http://example.com/\xC3", 32, nullptr},   // truncated UTF-8
        {"http://example.com/\xFF", 14, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> url = systemURL(c.text, c.version);
        EXPECT_EQ(url.value_or("(none)"), c.url ? c.url : "(none)");
    }
}

// Content up to version 14 has its text escaped even when it already reads
// as a URL: an escape it holds is kept, so it does not change.
TEST(SystemURL, OldContentIsEscapedFirst)
{
    EXPECT_TRUE(isURLText("http://example.com/%41"));
    EXPECT_EQ(percentEscaped("http://example.com/%41 b"), "http://example.com/%41%20b");
    EXPECT_EQ(systemURL("http://example.com/%41", 14), "http://example.com/%41");
    EXPECT_FALSE(isURLText(""));
    EXPECT_FALSE(systemURL("", 32).has_value());
}

// Headless, the URL is written out; text that is none says so.
TEST(SystemURL, TheHeadlessPlayerWritesWhatItWouldOpen)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    player->rootMovie().version = 32;
    const struct {
        const char* url;
        const char* written;
    } cases[] = {
        {"  http://example.com/lab page", "openURLInSystem: http://example.com/lab%20page\n"},
        {"http://example.com/100%", "openURLInSystem: not a URL: http://example.com/100%\n"},
    };
    for (const auto& c : cases) {
        URLRequest request(player->security());
        request.url = c.url;
        ::testing::internal::CaptureStderr();
        player->CTPlayer::openURLInSystem(request);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written) << c.url;
    }
}

} // namespace
} // namespace coreplayer
