// The name rules, segment splitting, byte escaping and the long-name hash.

#include "storage/shared/SharedObjectNames.h"

#include <gtest/gtest.h>

#include <string>

namespace storage {
namespace {

// Checks the string steps that turn an object's name into something a file system can hold:
// refusing bad names, cleaning good ones, joining and splitting segments, and escaping or hashing
// the result. Each function is called alone on literals, so no test touches the disk.
TEST(SharedObjectNames, AcceptsAndRejectsNames)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // Dots may end a longer segment, but a segment that is just ".." is refused. Colons pass only
    // inside a bracketed address, so the one before 80 fails.
    const Case cases[] = {
        { "prefs", true },     { "a/b", true },        { "./a", true },     { "/a", true },
        { "a..", true },       { "a/b..", true },      { "[::1]/x", true }, { "", false },
        { "a:b", false },      { "a b", false },       { "a#b", false },    { "a//b", false },
        { "../a", false },     { "a/../b", false },    { "a\x01", false },  { "[::1]:80/x", false },
        { "semi;colon", false }, { "q?", false },      { "t~", false },     { "quote\"", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidSharedObjectName(c.name), c.valid) << c.name;
}

TEST(SharedObjectNames, SanitisesIntoPathPieces)
{
    struct Case {
        const char* name;
        const char* piece;
    };
    // A leading "/", "./" or "/./" is dropped first; a slash still left after that earns the "#"
    // in front.
    const Case cases[] = {
        { "prefs", "prefs" }, { "/a", "a" },       { "./a", "a" },           { "/./a", "a" },
        { "a/b", "#a/b" },    { "./a/b", "#a/b" }, { "[::1]/x", "#[__1]/x" }, { "[::1]", "[__1]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitiseSharedObjectName(c.name), c.piece) << c.name;
}

TEST(SharedObjectNames, AppendsSegmentsWithOneSeparator)
{
    std::string path;
    appendPathSegment(path, "host");
    appendPathSegment(path, "//games/run");
    appendPathSegment(path, "/");
    appendPathSegment(path, "prefs");
    EXPECT_EQ(path, "/host/games/run/prefs");
}

TEST(SharedObjectNames, SplitsSegmentsLongerThan31)
{
    const std::string s31(31, 'a');
    const std::string s32 = "b" + s31;
    const std::string s36 = "cdefg" + s31;
    // Pieces are cut from the end, and the "#" counts: after the last 31 letters, 30 plus "#" make
    // the next 31, which leaves "h" on its own.
    const std::string s62 = "h" + std::string(30, 'i') + s31;
    EXPECT_EQ(splitLongPathSegments("/x/" + s31 + "/y"), "/x/" + s31 + "/y");
    EXPECT_EQ(splitLongPathSegments("/" + s32), "/b#/" + s31);
    EXPECT_EQ(splitLongPathSegments("/" + s36 + "/z"), "/cdefg#/" + s31 + "/z");
    EXPECT_EQ(splitLongPathSegments("/" + s62), "/h#/" + std::string(30, 'i') + "#/" + s31);
}

TEST(SharedObjectNames, EscapesHighBytesAndHashesFoldingCase)
{
    // Each high byte becomes its two hex digits with "#" between them, so 0xC3 gives C#3.
    EXPECT_EQ(escapeHighBytes("/caf\xC3\xA9"), "/cafC#3A#9");
    const std::string hash = hashLongSharedObjectName("/Host/A");
    EXPECT_EQ(hash, hashLongSharedObjectName("/host/a"));
    // h5 and h6 over "ab": (0x61 << 5) + 0x62 and (0x61 << 6) + 0x62.
    EXPECT_EQ(hashLongSharedObjectName("ab"), "##00000C82000018A2");
    EXPECT_EQ(hash.size(), 18u);
}

} // namespace
} // namespace storage
