// The text side of target paths: tokens by the dot and slash rules, level
// names, the path/name separator, canonical variable paths and the
// assembly of a clip's path.

#include "legacy/paths/TargetPathText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace legacy {
namespace {

// A leading slash is not a token of its own: the tokenizer reports it through startsAtRoot(). The
// helper turns it into the marker "<root>", so "/a/b.c" can be compared as one list: "<root>",
// "a", "b.c".
std::vector<std::string> tokensOf(std::string_view path, bool version4 = false, bool colonIsOrdinary = false)
{
    TargetPathTokenizer tokenizer(path, version4, colonIsOrdinary);
    std::vector<std::string> tokens;
    if (tokenizer.startsAtRoot())
        tokens.push_back("<root>");
    std::string token;
    // next() returns false at the end of the text and may return true with an empty token. Such
    // tokens are kept, which is how "a//b" yields three entries with an empty one in the middle.
    while (tokenizer.next(token))
        tokens.push_back(token);
    return tokens;
}

TEST(TargetPathTokenizer, Tokens)
{
    struct Case {
        const char* path;
        bool version4;
        std::vector<std::string> tokens;
    };
    // A dot separates until a slash has been seen and is ordinary text after it, so "a.b/c.d"
    // gives "a", "b", "c.d". With the version-4 flag the dot in "a.b" does not separate at all,
    // and the double dot in "a..b.c" keeps the whole text together.
    const Case cases[] = {
        { "_root.clip.child", false, { "_root", "clip", "child" } },
        { "/a/b.c", false, { "<root>", "a", "b.c" } },
        { "a/b.c", false, { "a", "b.c" } },
        { "a.b/c.d", false, { "a", "b", "c.d" } },
        { "a.b", true, { "a.b" } },
        { "../x", false, { "..", "x" } },
        { "a..b.c", false, { "a..b.c" } },
        { "_parent.x", false, { "_parent", "x" } },
        // ':' skipped at the start of a token, ending one inside it (and
        // taking the next character along), ordinary before '/'.
        { ":b", false, { "b" } },
        { "a:b", false, { "a" } },
        { "a:/b", false, { "a:", "b" } },
        // A trailing ':' ends the text, alone or at a token's start.
        { "a:", false, { "a" } },
        { ":", false, { "" } },
        { "a/:", false, { "a", "" } },
        { "a//b", false, { "a", "", "b" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.path, c.version4), c.tokens) << c.path;
    // The same text gave just "a" in the table. With the third argument set, the colon stays in
    // the token instead of ending it.
    EXPECT_EQ(tokensOf("a:b", false, true), std::vector<std::string> { "a:b" });
    EXPECT_TRUE(tokensOf("").empty());

    // A long token splits at 127 characters.
    const std::string longName(200, 'x');
    // The rest of a long name is not dropped but comes back as the next token: 200 characters give
    // 127 and then 73.
    const std::vector<std::string> split = tokensOf(longName);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].size(), 127u);
    EXPECT_EQ(split[1].size(), 73u);
}

TEST(TargetPathText, LevelNames)
{
    struct Case {
        const char* token;
        bool caseSensitive;
        bool lax;
        int32_t level;
    };
    // "_zolvo" works as a prefix beside "_level", even with case-sensitive names. A prefix without
    // digits is level 0, a fraction is cut off (1.5 gives 1) and one final slash is allowed. Other
    // trailing text gives -1 unless the lax flag is set, in which case "_level0x" is 0. A minus
    // sign is read too, so a negative result such as -2 can be a parsed level.
    const Case cases[] = {
        { "_level0", false, false, 0 },
        { "_LEVEL0", false, false, 0 },
        { "_LEVEL0", true, false, -1 },
        { "_zolvo0", true, false, 0 },
        { "_zolvo12", false, false, 12 },
        { "_level0x", false, true, 0 },
        { "_level0x", false, false, -1 },
        { "_levelx", false, true, 0 },
        { "_level", false, false, 0 },
        { "_level3/", false, false, 3 },
        { "_level3/a", false, false, -1 },
        { "_level1.5", false, false, 1 },
        { "_level1.5.5", false, false, -1 },
        { "_level-2", false, false, -2 },
        { "_leve", false, true, -1 },
        { "clip", false, true, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelNumberFromName(c.token, c.caseSensitive, c.lax), c.level) << c.token;
    std::string text;
    // The name is appended and the text already there stays, so the two calls run together.
    appendLevelName(text, kGlobalLevel);
    appendLevelName(text, 7);
    EXPECT_EQ(text, "_global_level7");
}

TEST(TargetPathText, Separators)
{
    struct Case {
        const char* name;
        bool version4;
        size_t at;
    };
    const size_t none = std::string_view::npos;
    // The last separator wins: "a:b.c" splits at index 3, not 1. With the version-4 flag a dot
    // counts when a name such as "scroll" follows it, so "x.y" has no separator and "a:x.y" falls
    // back to the colon at 1.
    const Case cases[] = {
        { "a:b", false, 1 },
        { "a.b.c", false, 3 },
        { "a:b.c", false, 3 },
        { "plain", false, none },
        { "x.scroll", true, 1 },
        { "x.MAXSCROLL", true, 1 },
        { "x.y", true, none },
        { "a:x.y", true, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(findPathSeparator(c.name, c.version4, false), c.at) << c.name;
    // With case-sensitive names the upper-case spelling no longer matches, so the dot is ordinary
    // again.
    EXPECT_EQ(findPathSeparator("x.MAXSCROLL", true, true), none);
}

TEST(TargetPathText, CanonicalVariablePaths)
{
    struct Case {
        const char* path;
        int32_t version;
        const char* expected;
    };
    // Paths start from _level0/outer/inner. Each ".." or "_parent" removes one name and stops at
    // the level, so three steps up from two names still give "_level0". "_root" and a leading
    // slash clear the names but keep the level. "_global" is special from version 6 on and an
    // ordinary child name in version 5.
    const Case cases[] = {
        { "", 7, "_level0/outer/inner:v" },
        { "child", 7, "_level0/outer/inner/child:v" },
        { "..", 7, "_level0/outer:v" },
        { "_parent._parent._parent", 7, "_level0:v" },
        { "_root.a", 7, "_level0/a:v" },
        { "/a/b", 7, "_level0/a/b:v" },
        { "_level2.a", 7, "_level2/a:v" },
        { "_global.g", 6, "_global/g:v" },
        { "_global.g", 5, "_level0/outer/inner/_global/g:v" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonicalPathFromText(0, { "outer", "inner" }, c.path, "v", false, c.version, false), c.expected) << c.path;
    // Version-4 code has no "_root"; components past 256 are dropped.
    EXPECT_EQ(canonicalPathFromText(1, {}, "_root", "v", true, 4, false), "_level1/_root:v");
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "/c";
    // Each kept component adds two characters, "/c", and ":v" adds the last two: 7 + 512 + 2 =
    // 521.
    const std::string path = canonicalPathFromText(0, {}, deep, "v", false, 7, false);
    EXPECT_EQ(path.size(), std::string("_level0").size() + 256 * 2 + 2);
}

TEST(TargetPathText, ClipPaths)
{
    const std::vector<std::optional<std::string>> clip { std::string("clip") };
    // With the slash separator level 0 is implied, giving "/clip", while other levels are written
    // out. Without a level the dotted form starts at "_root". A clip without a name appears as
    // "?".
    EXPECT_EQ(targetPathText(0, clip, '.'), "_level0.clip");
    EXPECT_EQ(targetPathText(0, clip, '/'), "/clip");
    EXPECT_EQ(targetPathText(2, clip, '/'), "_level2/clip");
    EXPECT_EQ(targetPathText(std::nullopt, clip, '.'), "_root.clip");
    EXPECT_EQ(targetPathText(std::nullopt, { std::string("a"), std::nullopt }, '/'), "/a/?");
    EXPECT_EQ(targetPathText(std::nullopt, {}, '.'), "_root");
    EXPECT_EQ(targetPathText(0, {}, '/'), "/");
    EXPECT_EQ(targetPathText(3, {}, '.'), "_level3");
    EXPECT_EQ(levelTargetPath(0, '/'), "/");
    EXPECT_EQ(levelTargetPath(0, '.'), "_level0");
    EXPECT_EQ(levelTargetPath(kGlobalLevel, '/'), "_global");
}

} // namespace
} // namespace legacy
