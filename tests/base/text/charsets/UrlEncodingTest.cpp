#include "base/text/charsets/UrlEncoding.h"

#include "base/text/strings/ZolvoString.h"

#include <gtest/gtest.h>

#include <string>

using base::appendURLEncoded;
using base::ZolvoString;

// %-encoding into a player string, with and without the system code page.
TEST(UrlEncoding, AppendsEncodedText)
{
    struct Case { const char* in; int version; bool spaceAsPlus, useCodePage; const char* out; };
    const Case cases[] = {
        { "x y&", 5, true, false, "x+y%26" },
        { "x y&", 5, false, false, "x%20y%26" },
        { "\xC3\xA9-_", 10, false, false, "%C3%A9%2D%5F" },
        // From version 6 the code page turns the UTF-8 text into Windows Latin-1 first.
        { "\xC3\xA9 \xE2\x82\xAC", 6, true, true, "%E9+%80" },
        { "\xC3\xA9", 5, true, true, "%C3%A9" },
    };
    for (auto c : cases) {
        ZolvoString s("=");
        appendURLEncoded(s, c.in, c.version, c.spaceAsPlus, c.useCodePage);
        EXPECT_EQ(std::string(s.c_str()), std::string("=") + c.out) << c.in << " version " << c.version;
    }
    ZolvoString s;
    appendURLEncoded(s, nullptr, 10, true, true);
    EXPECT_TRUE(s.isNull());
}
