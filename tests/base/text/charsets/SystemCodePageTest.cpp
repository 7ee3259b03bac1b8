// The lead bytes of the double-byte system code pages (from glibc's iconv)
// against Python's codecs over all 256 first bytes.

#include "base/text/charsets/SystemCodePage.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace base;

namespace {

struct PageCase {
    SystemCodePage page;
    const char* codec;
    // First bytes where glibc and Python differ on purpose, as "XX" hex.
    std::vector<int> knownDifferences;
};

TEST(SystemCodePage, LeadBytesAgreeWithPythonCodecs)
{
    if (!qorex::testing::toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const PageCase cases[] = {
        {SystemCodePage::Japanese, "shift_jis", {}},
        // glibc maps the row 0xC7 of Big5 (the kana of its common
        // extension) into the private-use area, where Python decodes kana.
        {SystemCodePage::TraditionalChinese, "big5", {0xC7}},
        {SystemCodePage::Korean, "euc_kr", {}},
        {SystemCodePage::SimplifiedChinese, "gb2312", {}},
    };
    std::vector<std::string> codecs;
    for (const PageCase& c : cases)
        codecs.push_back(c.codec);
    auto lines = qorex::testing::runTool("python3 " + qorex::testing::testFile("lead_bytes.py"), codecs);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PageCase& c = cases[i];
        const std::string& python = (*lines)[i];
        ASSERT_EQ(python.size(), 256u) << c.codec;
        int leads = 0;
        for (int b = 0; b < 256; ++b) {
            const bool expected = python[size_t(b)] == '1';
            const bool known = std::find(c.knownDifferences.begin(), c.knownDifferences.end(), b) != c.knownDifferences.end();
            leads += expected ? 1 : 0;
            EXPECT_EQ(isLeadByteInCodePage(c.page, uint8_t(b)), known ? !expected : expected) << c.codec << " byte " << b;
        }
        EXPECT_GT(leads, 30) << c.codec;
    }
}

TEST(SystemCodePage, SingleBytePagesHaveNoLeadBytes)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_FALSE(isLeadByteInCodePage(SystemCodePage::SingleByte, uint8_t(b))) << b;
    EXPECT_EQ(codePageCharset(SystemCodePage::SingleByte), nullptr);
    // Japanese: the end of the first lead range.
    EXPECT_TRUE(isLeadByteInCodePage(SystemCodePage::Japanese, 0x9F));
    EXPECT_FALSE(isLeadByteInCodePage(SystemCodePage::Japanese, 0xA0));
}

} // namespace
