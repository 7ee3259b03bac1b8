// Data of a named type on the desktop's clipboard, placed by xclip: the
// bytes of that type exactly, nothing for a type the owner does not offer,
// for an item larger than the cap, or without an X server. Run by
// clipboard-window.sh on a virtual X server; skipped without a display.

#include "platform/clipboard/ClipboardData.h"
#include "tests/services/clipboard/XclipPlacement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform::test {
namespace {

constexpr std::chrono::milliseconds kBound { 5000 };
constexpr const char* kSettingsType = "com.example.settings";

class ClipboardData : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
    }
    // xclip owns the clipboard with 'bytes' as 'type' (until the next owner).
    static void place(const std::string& type, const std::string& bytes) { ASSERT_TRUE(qx::test::placeOnClipboard(bytes, type)); }
};

TEST_F(ClipboardData, ReadsTheBytesOfTheNamedTypeOnly)
{
    using namespace std::string_literals;
    const std::string lines = "TelemetryAddress=127.0.0.1:7935\r\nCPUCapture=true\n\xc3\xa9\0end"s;
    place(kSettingsType, lines);
    EXPECT_EQ(readClipboardData(kSettingsType, kBound), lines);
    EXPECT_EQ(readClipboardData("com.example.other", kBound), std::nullopt);
    EXPECT_EQ(readClipboardData("", kBound), std::nullopt);
}

TEST_F(ClipboardData, AnItemAtTheCapIsReadAndOneByteMoreIsNot)
{
    const struct { size_t size; bool read; } cases[] = {
        { kMaxClipboardDataBytes, true },
        { kMaxClipboardDataBytes + 1, false },
    };
    for (const auto& c : cases) {
        const std::string bytes(c.size, 'k');
        place(kSettingsType, bytes);
        const std::optional<std::string> got = readClipboardData(kSettingsType, kBound);
        EXPECT_EQ(got.has_value(), c.read) << c.size;
        if (got) {
            EXPECT_EQ(*got, bytes);
        }
    }
}

TEST_F(ClipboardData, NothingWithoutAnXServer)
{
    place(kSettingsType, "TelemetryAddress=h");
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":31999", 1);
    const std::optional<std::string> got = readClipboardData(kSettingsType, kBound);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(got, std::nullopt);
    EXPECT_EQ(readClipboardData(kSettingsType, kBound), "TelemetryAddress=h");
}

} // namespace
} // namespace platform::test
