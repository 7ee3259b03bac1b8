#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/charsets/TextEncoding.h"

#include "base/vmpi/VMPIAlloc.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace base;

namespace {

struct VMPIDeleter {
    void operator()(void* p) const { VMPI_free(p); }
};

// Takes ownership of a converted text; "<null>" stands for a null result.
std::string take(char* text)
{
    std::unique_ptr<char, VMPIDeleter> owner(text);
    return text ? std::string(text) : std::string("<null>");
}

TEST(PlatformTextConversion, EightBitKindsToUTF8)
{
    struct Case { const char* text; TextKind kind; bool windowsLatin1; const char* utf8; };
    const Case cases[] = {
        { "caf\xE9", TextKind::WindowsLatin1, false, "caf\xC3\xA9" },
        { "\x80\x9F", TextKind::WindowsLatin1, false, "\xE2\x82\xAC\xC5\xB8" },
        { "\x81", TextKind::WindowsLatin1Platform, false, "\xC2\x81" },
        { "caf\xE9", TextKind::MacRoman, false, "caf\xC3\x88" },
        { "\xDB\xF0", TextKind::MacRoman, false, "\xE2\x82\xAC\xEF\xA3\xBF" },
        { "\x8E", TextKind::SystemEncoding, false, "\xC3\xA9" },
        { "\xE9", TextKind::SystemEncoding, true, "\xC3\xA9" },
        { "plain", TextKind::MacRoman, false, "plain" },
        { "", TextKind::MacRoman, false, "" },
        { "\xE9", TextKind::UTF8, false, "<null>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(convertCodePageToUTF8(c.text, c.kind, c.windowsLatin1)), c.utf8) << c.text;
    EXPECT_EQ(take(convertCodePageToUTF8(nullptr, TextKind::MacRoman, false)), "");
}

TEST(PlatformTextConversion, UTF8ToSystemEncodingReplacesWhatItLacks)
{
    struct Case { const char* utf8; bool windowsLatin1; const char* text; };
    const Case cases[] = {
        { "caf\xC3\xA9 \xE2\x82\xAC", true, "caf\xE9 \x80" },
        { "caf\xC3\xA9 \xE2\x82\xAC", false, "caf\x8E \xDB" },
        { "\xE4\xB8\xAD!", false, "?!" },
        { "\xF0\x9F\x98\x80", true, "?" },   // one mark for the whole pair
        { "ascii", false, "ascii" },
        { "", true, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(convertUTF8ToSystemEncoding(c.utf8, c.windowsLatin1)), c.text) << c.utf8;
    EXPECT_EQ(take(convertUTF8ToSystemEncoding(nullptr, false)), "");
}

TEST(TextEncoding, DetectsByteOrderMarks)
{
    struct Case { const char* bytes; TextKind kind; };
    const Case cases[] = {
        { "\xEF\xBB\xBF" "A", TextKind::UTF8 },
        { "\xFF\xFE" "A", TextKind::UTF16Native },
        { "\xFE\xFF", TextKind::UTF16Swapped },
        { "A", TextKind::SystemEncoding },     // second byte 0
        { "\xEF\xBB", TextKind::SystemEncoding },
        { "AB", TextKind::SystemEncoding },
        { "", TextKind::SystemEncoding },
        { nullptr, TextKind::SystemEncoding },
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectTextEncodingBOM(c.bytes), c.kind) << (c.bytes ? c.bytes : "null");
}

TEST(TextEncoding, ConvertsEachKindToUTF8)
{
    struct Case { std::string text; TextKind kind; const char* utf8; };
    const Case cases[] = {
        { "caf\xC3\xA9", TextKind::UTF8, "caf\xC3\xA9" },
        { std::string("A\0\xE9\0\0\0", 6), TextKind::UTF16Native, "A\xC3\xA9" },
        { std::string("\0A\x20\xAC\0\0", 6), TextKind::UTF16Swapped, "A\xE2\x82\xAC" },
        { std::string("\x3D\xD8\x00\xDE\0\0", 6), TextKind::UTF16Native, "\xF0\x9F\x98\x80" },
        { "caf\xE9", TextKind::WindowsLatin1, "caf\xC3\xA9" },
        { "caf\x8E", TextKind::SystemEncoding, "caf\xC3\xA9" },
        { std::string("\0\0", 2), TextKind::UTF16Native, "" },
        { "", TextKind::UTF8, "" },
        { "text", static_cast<TextKind>(9), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(convertToUTF8Alloc(c.text.c_str(), c.kind, false)), c.utf8) << static_cast<int>(c.kind);
    EXPECT_EQ(take(convertToUTF8Alloc(nullptr, TextKind::UTF8, false)), "");

    // UTF-16 read from an odd address.
    const char unaligned[] = "xA\0B\0\0";
    EXPECT_EQ(take(convertToUTF8Alloc(unaligned + 1, TextKind::UTF16Native, false)), "AB");
}

TEST(TextEncoding, VersionDecidesBetweenCopyAndConversion)
{
    EXPECT_EQ(take(convertFromSystemEncodingForVersion("caf\x8E", 5, TextKind::SystemEncoding, false)), "caf\x8E");
    EXPECT_EQ(take(convertFromSystemEncodingForVersion("caf\x8E", 6, TextKind::SystemEncoding, false)), "caf\xC3\xA9");
    EXPECT_EQ(take(convertToSystemEncodingForVersion("caf\xC3\xA9", 6, false)), "caf\xC3\xA9");
    EXPECT_EQ(take(convertToSystemEncodingForVersion("caf\xC3\xA9", 5, false)), "caf\x8E");
    EXPECT_EQ(take(convertFromSystemEncodingForVersion(nullptr, 6, TextKind::UTF8, false)), "<null>");
    EXPECT_EQ(take(convertToSystemEncodingForVersion(nullptr, 5, false)), "<null>");
}

TEST(TextEncoding, ImportPlatformTextConvertsOnlyWhenAsked)
{
    EXPECT_EQ(take(importPlatformText("plain", 6, true)), "plain");
    EXPECT_EQ(take(importPlatformText("caf\xE9", 6, true)), "caf\xC3\xA9");
    EXPECT_EQ(take(importPlatformText("caf\xE9", 5, true)), "caf\xE9");
    EXPECT_EQ(take(importPlatformText("caf\xE9", 6, false)), "caf\xE9");
    EXPECT_EQ(take(importPlatformText(nullptr, 6, true)), "");
}

TEST(TextEncoding, PlainASCIIAndUTF16CodePages)
{
    EXPECT_TRUE(isPlainASCII(nullptr));
    EXPECT_TRUE(isPlainASCII("\x7F text"));
    EXPECT_FALSE(isPlainASCII("caf\xE9"));
    EXPECT_TRUE(isUTF16CodePage(1200));
    EXPECT_TRUE(isUTF16CodePage(1201));
    EXPECT_FALSE(isUTF16CodePage(65001));

    const uint16_t units[] = { 0x0041, 0x20AC, 0 };
    for (auto [codePage, first, second] : { std::tuple { 1200, 0x0041, 0x20AC }, std::tuple { 1201, 0x4100, 0xAC20 } }) {
        std::unique_ptr<uint16_t, VMPIDeleter> copy(utf16CopyForCodePage(units, codePage));
        EXPECT_EQ(copy.get()[0], first);
        EXPECT_EQ(copy.get()[1], second);
        EXPECT_EQ(copy.get()[2], 0);
    }
}

} // namespace
