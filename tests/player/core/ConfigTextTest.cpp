// Reading configuration files as text: byte-order marks, UTF-16 made by
// iconv, the system code page, and the file helpers underneath.

#include "base/text/strings/ZolvoString.h"
#include "platform/files/CTFileManager.h"
#include "player/core/config/ConfigKeys.h"
#include "player/core/config/FileHelpers.h"
#include "tests/platform/files/TempSandbox.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace coreplayer {
namespace {

using platform::test::TempSandbox;

// Every expected text is UTF-8, whichever decoding the leading bytes select. The surrogate pair
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which is F0 9F 98 80 in UTF-8.
TEST(ConfigText, ByteOrderMarksChooseTheDecoding)
{
    // Inputs that contain zero bytes are built with an explicit length, because a std::string made
    // from a bare literal stops at its first zero.
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        { "\xEF\xBB\xBFKey=\xC3\xA9", "Key=\xC3\xA9" },
        { std::string("\xFF\xFEK\0=\0\xE9\0", 8), "K=\xC3\xA9" },
        { std::string("\xFE\xFF\0K\0=\0\xE9", 8), "K=\xC3\xA9" },
        { std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80" },   // a surrogate pair
        { std::string("\xFF\xFEK\0=", 5), "K" },                              // an odd trailing byte is dropped
        { "Key=\x8A", "Key=\xC3\xA4" },                                       // Mac Roman 0x8A is a-umlaut
        { std::string("A=1\0B=2", 7), "A=1" },                                // a zero byte ends the text
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeConfigText(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.text);
}

// Parses one file into fresh settings, so nothing carries over between twins. The read is checked
// with EXPECT because ASSERT needs a function returning void; after a failed read the parse still
// runs on whatever text holds.
GlobalsSettings readAs(const platform::CTFileManager& files, const std::string& path)
{
    GlobalsSettings settings;
    std::string text;
    EXPECT_TRUE(readTextFile(files, path, text)) << path;
    // The context refers to settings instead of holding its own, which is how the parsed values
    // reach the object returned below.
    ConfigContext context { settings };
    applyConfigText(ConfigFile::Oem, context, text.data(), text.size());
    return settings;
}

TEST(ConfigText, UTF16FilesFromIconvParseLikeTheirUTF8Twin)
{
    TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    platform::CTFileManager files(sandbox.root());
    // One text covers a full-line comment, a trailing comment, both line endings, a key without
    // spaces and non-ASCII characters. The literal is split before the "e" because \x9F would
    // otherwise take it as a further hex digit.
    const std::string text = "# device\nScreenDPI = 300 # dense\r\nAdaptRateMax=7\nFullScreenExitMessage = Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n";
    // Without a mark a file is read in the system code page: the UTF-8 twin
    // carries the UTF-8 mark, iconv's input does not.
    sandbox.write("tmp/plain.cfg", text);
    sandbox.write("tmp/utf8.cfg", "\xEF\xBB\xBF" + text);
    // iconv's UTF-16 writes a byte-order mark (little-endian here); the
    // big-endian twin gets its mark in front by hand.
    std::string plain = sandbox.path("tmp/plain.cfg");
    std::string utf8 = sandbox.path("tmp/utf8.cfg");
    // The octal escapes are FE FF, and iconv's UTF-16BE adds no mark of its own. The braces send
    // both outputs into one file, mark first.
    std::string command = "iconv -f UTF-8 -t UTF-16 '" + plain + "' > '" + sandbox.path("tmp/utf16.cfg") + "' && "
        "{ printf '\\376\\377'; iconv -f UTF-8 -t UTF-16BE '" + plain + "'; } > '" + sandbox.path("tmp/utf16be.cfg") + "'";
    ASSERT_EQ(qx::test::shell(command.c_str()), 0);
    // The byte order of iconv's plain UTF-16 is up to the implementation. Without this check a
    // big-endian one would leave the little-endian path untested.
    ASSERT_EQ(sandbox.read("tmp/utf16.cfg").substr(0, 2), "\xFF\xFE");
    GlobalsSettings expected = readAs(files, utf8);
    // The UTF-8 result is pinned to literal values first; otherwise twins that all failed to parse
    // would still agree on the defaults.
    EXPECT_EQ(expected.screenDPI, 300);
    EXPECT_EQ(expected.adaptRateMax, 7);
    EXPECT_EQ(expected.fullScreenExitMessage, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    for (const char* twin : { "tmp/utf16.cfg", "tmp/utf16be.cfg" }) {
        GlobalsSettings settings = readAs(files, sandbox.path(twin));
        EXPECT_EQ(settings.screenDPI, expected.screenDPI) << twin;
        EXPECT_EQ(settings.adaptRateMax, expected.adaptRateMax) << twin;
        EXPECT_EQ(settings.fullScreenExitMessage, expected.fullScreenExitMessage) << twin;
    }
}

TEST(FileHelpers, WholeFilesAndLogAppends)
{
    TempSandbox sandbox;
    platform::CTFileManager files(sandbox.root());
    namespace OpenMode = platform::OpenMode;
    std::string path = files.temporaryDirectory() + "/whole.bin";
    EXPECT_EQ(writeWholeFile(files, path, "abc", 3, OpenMode::kWrite | OpenMode::kCreate | OpenMode::kTruncate), 3u);
    std::vector<uint8_t> bytes;
    size_t length = 0;
    ASSERT_TRUE(readWholeFile(files, path, bytes, length));
    EXPECT_EQ(length, 3u);
    // Two zero bytes follow the data, so a 3-byte file fills 5 bytes while length stays 3. Code
    // that took bytes.size() as the length would read the padding as content.
    ASSERT_EQ(bytes.size(), 5u);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 0);
    char exact[3];
    EXPECT_TRUE(readExactly(files, path, exact, 3));
    char more[4];
    // A file shorter than the requested count is a failure, not a partial success: 4 bytes are
    // asked of 3.
    EXPECT_FALSE(readExactly(files, path, more, 4));
    EXPECT_FALSE(readWholeFile(files, path + ".missing", bytes, length));
    EXPECT_EQ(writeWholeFile(files, "/etc/qx-never", "x", 1, OpenMode::kWrite | OpenMode::kCreate), 0u);

    EXPECT_TRUE(ensureParentDirectory(files, files.documentsDirectory() + "/deep/er/file.txt"));
    EXPECT_TRUE(sandbox.exists("Documents/deep/er"));
    // A path without a slash has no parent to make, and that counts as failure.
    EXPECT_FALSE(ensureParentDirectory(files, "nofolder"));

    EXPECT_TRUE(appendToLogFile(files, "a.txt", "one\n", false));
    EXPECT_TRUE(appendToLogFile(files, "a.txt", "two\n", false));
    EXPECT_EQ(sandbox.read("Documents/Logs/a.txt"), "one\ntwo\n");
    // The result tells whether text was written, so an empty text gives false even when the last
    // argument has emptied the file.
    EXPECT_FALSE(appendToLogFile(files, "a.txt", "", false));
    EXPECT_EQ(sandbox.read("Documents/Logs/a.txt"), "one\ntwo\n");
    EXPECT_FALSE(appendToLogFile(files, "a.txt", "", true));   // emptied, nothing written
    EXPECT_TRUE(sandbox.exists("Documents/Logs/a.txt"));
    EXPECT_EQ(sandbox.read("Documents/Logs/a.txt"), "");
}

TEST(FileHelpers, CanonicalPathsReachAFixedPoint)
{
    // out is compared only when ok is true. In the second case "b/.." and then "a/.." cancel out,
    // leaving the relative "c".
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        { "/a/./b//c/../d", true, "/a/b/d" },
        { "a/b/../../c", true, "c" },
        { "/a/b/..", true, "/a" },
        { "/already/clean", true, "/already/clean" },
        { "", false, "" },
    };
    for (const Case& c : cases) {
        std::string path = c.in;
        EXPECT_EQ(canonicalizePath(path), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(path, c.out) << c.in;
        }
    }
    // More than 30 steps never settle.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "/.";
    deep += "/x";
    // The path means just /x, but its 40 dot segments exceed the limit. A false result can
    // therefore mean too many steps as well as an empty path.
    EXPECT_FALSE(canonicalizePath(deep));
}

TEST(FileHelpers, SaturationAndHexDigits)
{
    struct Case {
        int64_t in;
        int32_t asInt;
        bool intClamped;
        uint32_t asUint;
        bool uintClamped;
    } cases[] = {
        { -1, 0, true, 0, true },
        { 0, 0, false, 0, false },
        { 2147483647, 2147483647, false, 2147483647, false },
        { 2147483648, 2147483647, true, 2147483648u, false },
        { 4294967295, 2147483647, true, 4294967295u, false },
        { 4294967296, 2147483647, true, 4294967295u, true },
    };
    for (const Case& c : cases) {
        // Neither starting value occurs in the table, so a function that left its output untouched
        // would fail.
        int32_t i = -7;
        uint32_t u = 7;
        EXPECT_EQ(saturateToInt32(c.in, i), c.intClamped) << c.in;
        EXPECT_EQ(i, c.asInt) << c.in;
        EXPECT_EQ(saturateToUint32(c.in, u), c.uintClamped) << c.in;
        EXPECT_EQ(u, c.asUint) << c.in;
    }
    base::ZolvoString text;
    // 0x00 and 0x0F show that leading zeros are kept, two digits for each byte.
    for (uint8_t byte : { 0x00, 0x0F, 0xA5, 0xFF })
        appendHexByte(text, byte);
    EXPECT_STREQ(text.c_str(), "000FA5FF");
}

} // namespace
} // namespace coreplayer
