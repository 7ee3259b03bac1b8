// The code-page converters against the iconv command (libc-bin): every BMP
// character one a line through `iconv -c`, which drops what a page cannot
// represent, so an empty line marks an unmappable character.

#include "base/text/charsets/CodePageConversion.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace base;

namespace {

std::string utf8Of(uint32_t point)
{
    std::string out;
    if (point < 0x80) {
        out.push_back(char(point));
    } else if (point < 0x800) {
        out.push_back(char(0xC0 | point >> 6));
        out.push_back(char(0x80 | (point & 0x3F)));
    } else {
        out.push_back(char(0xE0 | point >> 12));
        out.push_back(char(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(char(0x80 | (point & 0x3F)));
    }
    return out;
}

std::string utf8OfUnits(const std::u16string& units)
{
    std::string out;
    for (char16_t unit : units)
        out += utf8Of(unit);   // the tested texts are BMP only
    return out;
}

// Runs `iconv -c -f FROM -t TO` over 'lines' joined by "\n"; the output
// split at "\n" (one entry per input line).
std::vector<std::string> iconvLines(const std::string& from, const std::string& to, const std::vector<std::string>& lines)
{
    std::string dirText = qx::test::temporaryPath("qxcodepageXXXXXX");
    char* dir = dirText.data();
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out";
    {
        std::ofstream file(in, std::ios::binary);
        for (const std::string& line : lines)
            file << line << '\n';
    }
    std::string command = "iconv -c -f " + from + " -t " + to + " " + in + " > " + out + " 2>/dev/null";
    (void)qx::test::shell(command.c_str());   // -c exits 1 when it dropped characters
    std::ifstream file(out, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::vector<std::string> result;
    std::string text = bytes.str(), line;
    for (char c : text) {
        if (c == '\n') {
            result.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir);
    return result;
}

TEST(CodePageConversion, AgreesWithTheIconvCommandOnEveryBmpCharacter)
{
    if (qx::test::shell("iconv --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the iconv command is not installed";
    std::vector<uint32_t> points;
    std::vector<std::string> lines;
    for (uint32_t point = 1; point <= 0xFFFF; ++point) {
        if (point == '\n' || point == '?' || (point >= 0xD800 && point <= 0xDFFF))
            continue;
        points.push_back(point);
        lines.push_back(utf8Of(point));
    }
    for (int32_t page : { 1250, 1252, 932, 936, 949, 950 }) {
        std::string charset = windowsCodePageCharset(page);
        EXPECT_EQ(charset, "CP" + std::to_string(page));
        std::vector<std::string> expected = iconvLines("UTF-8", charset, lines);
        ASSERT_EQ(expected.size(), points.size()) << page;
        std::vector<std::string> mapped;
        std::vector<uint32_t> mappedPoints;
        size_t unmappable = 0, wrong = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            uint16_t unit = uint16_t(points[i]);
            std::string ours = encodeUTF16ToCodePage(&unit, 1, page);
            if (expected[i].empty()) {
                ++unmappable;
                if (ours != "?" && wrong++ < 5)
                    ADD_FAILURE() << page << ": U+" << std::hex << points[i] << " is unmappable, got " << ours;
                continue;
            }
            if (ours != expected[i] && wrong++ < 5)
                ADD_FAILURE() << page << ": U+" << std::hex << points[i];
            mapped.push_back(expected[i]);
            mappedPoints.push_back(points[i]);
        }
        EXPECT_EQ(wrong, 0u) << page;
        EXPECT_GT(unmappable, 0u) << page;
        EXPECT_GT(mapped.size(), 200u) << page;

        // Back again: the page's bytes of every mappable character decode
        // as the command decodes them.
        std::vector<std::string> decoded = iconvLines(charset, "UTF-8", mapped);
        ASSERT_EQ(decoded.size(), mapped.size()) << page;
        size_t mismatches = 0;
        for (size_t i = 0; i < mapped.size(); ++i) {
            auto units = decodeCodePageToUTF16(reinterpret_cast<const uint8_t*>(mapped[i].data()), mapped[i].size(), page);
            if (utf8OfUnits(units) != decoded[i] && mismatches++ < 5)
                ADD_FAILURE() << page << ": bytes of U+" << std::hex << mappedPoints[i];
        }
        EXPECT_EQ(mismatches, 0u) << page;
    }
}

TEST(CodePageConversion, TextsAndTheUTF16Pages)
{
    const std::u16string mixed = u"a\u20ACb\u4E2D";   // euro sign, a Han character
    EXPECT_EQ(encodeUTF16ToCodePage(reinterpret_cast<const uint16_t*>(mixed.data()), mixed.size(), 1252),
        "a\x80" "b?");
    // A pair outside the BMP and a lone surrogate are one "?" each.
    const std::u16string astral = u"x\U0001F600y";
    EXPECT_EQ(encodeUTF16ToCodePage(reinterpret_cast<const uint16_t*>(astral.data()), astral.size(), 1252), "x?y");
    const uint16_t lone[] = { 'a', 0xD800, 'b' };
    EXPECT_EQ(encodeUTF16ToCodePage(lone, 3, 932), "a?b");

    const uint16_t units[] = { 0x0041, 0x20AC };
    EXPECT_EQ(encodeUTF16ToCodePage(units, 2, 1200), std::string("A\0\xAC\x20", 4));
    EXPECT_EQ(encodeUTF16ToCodePage(units, 2, 1201), std::string("\0A\x20\xAC", 4));
    const uint8_t big[] = { 0x20, 0xAC, 0x00, 0x41 };
    EXPECT_EQ(decodeCodePageToUTF16(big, 4, 1201), u"\u20ACA");
    EXPECT_EQ(decodeCodePageToUTF16(big, 4, 1200), u"\uAC20\u4100");

    // A page iconv does not know is Mac Roman: 0x80 is A-diaeresis there.
    EXPECT_EQ(windowsCodePageCharset(12345), "MACINTOSH");
    const uint8_t roman[] = { 0x80 };
    EXPECT_EQ(decodeCodePageToUTF16(roman, 1, 12345), u"\u00C4");
    // Bytes that are no text of the page decode as UTF-8, whole.
    const uint8_t notShiftJis[] = { 0xC3, 0xA9, 0xE3 };   // ends inside a two-byte character
    EXPECT_EQ(decodeCodePageToUTF16(notShiftJis, 3, 932), u"\u00E9");
    const uint8_t sjis[] = { 0x82, 0xA0 };   // HIRAGANA LETTER A
    EXPECT_EQ(decodeCodePageToUTF16(sjis, 2, 932), u"\u3042");
}

} // namespace

TEST(SystemCodePageSetting, TheLocaleNamesThePage)
{
    const struct {
        const char* locale;
        SystemCodePage page;
    } cases[] = {
        { "C", SystemCodePage::SingleByte },
        { "POSIX", SystemCodePage::SingleByte },
        { "en_US.UTF-8", SystemCodePage::SingleByte },
        { "de_DE.ISO-8859-15@euro", SystemCodePage::SingleByte },
        { "ja_JP.UTF-8", SystemCodePage::Japanese },
        { "ja_JP.SJIS", SystemCodePage::Japanese },
        { "en_US.eucJP", SystemCodePage::Japanese },
        { "ko_KR.euckr", SystemCodePage::Korean },
        { "zh_TW.UTF-8", SystemCodePage::TraditionalChinese },
        { "zh_HK.Big5-HKSCS", SystemCodePage::TraditionalChinese },
        { "zh_CN.GB18030", SystemCodePage::SimplifiedChinese },
        { "zh_SG", SystemCodePage::SimplifiedChinese },
        { "", SystemCodePage::SingleByte },
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemCodePageOfLocale(c.locale), c.page) << '"' << c.locale << '"';
}

TEST(SystemCodePageSetting, LegacyTextDecodesInItsPage)
{
    const struct {
        SystemCodePage page;
        const char* bytes;
        const char* utf8;
    } cases[] = {
        // Windows Latin-1 on a single-byte system (0x80 is the euro sign).
        { SystemCodePage::SingleByte, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC" },
        { SystemCodePage::Japanese, "\x81\x40" "A", "\xE3\x80\x80" "A" },
        { SystemCodePage::TraditionalChinese, "\xA4\x40", "\xE4\xB8\x80" },
        { SystemCodePage::Korean, "\xB0\xA1", "\xEA\xB0\x80" },
        { SystemCodePage::SimplifiedChinese, "\xB0\xA1", "\xE5\x95\x8A" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(legacyTextToUTF8(c.bytes, c.page), c.utf8) << c.bytes;
    // The text ends at a zero byte.
    EXPECT_EQ(legacyTextToUTF8(std::string_view("a\0b", 3), SystemCodePage::Japanese), "a");
    EXPECT_EQ(legacyTextCodePage(SystemCodePage::SingleByte), 1252);
    EXPECT_EQ(legacyTextCodePage(SystemCodePage::Korean), 949);
}
