#include "net/bytesregex/BufferRegex.h"

#include "vm/core/pcre/PcreRegex.h"

#include <gtest/gtest.h>

using namespace qnet;

namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::vector<std::string> split(const std::string& subject, const char* pattern, const char* flags, int* rc)
{
    PieceList pieces;
    *rc = bufferRegexSplit(bytesOf(subject), int32_t(subject.size()), pattern, flags, pieces);
    std::vector<std::string> out;
    for (int32_t i = 0; i < pieces.count(); ++i)
        out.push_back(pieces.at(i).text());
    return out;
}

} // namespace

TEST(BufferRegex, SplitsAtMatches)
{
    struct Case {
        std::string subject;
        const char* pattern;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        { "x--y--z", "--", { "x", "y", "z" } },
        { "x--y--z", "==", { "x--y--z" } },
        { "--a--", "--", { "", "a", "" } },
        { "", "--", { "" } },
        // An empty match steps one byte on: the split ends, and the pieces
        // still join to the subject.
        { "abc", "", { "", "a", "b", "c" } },
        { "abc", "x*", { "", "a", "b", "c" } },
    };
    for (const Case& c : cases) {
        int rc = 0;
        EXPECT_EQ(split(c.subject, c.pattern, "", &rc), c.pieces) << c.subject << " / " << c.pattern;
        EXPECT_EQ(rc, int(c.pieces.size()));
    }
}

TEST(BufferRegex, SplitsBinaryBodyAtQuotedBoundary)
{
    const std::string boundary = "a.b+c";
    std::string quoted;
    ASSERT_EQ(bufferRegexQuote(bytesOf(boundary), int32_t(boundary.size()), &quoted), 1);
    EXPECT_EQ(quoted, "a\\.b\\+c");
    const std::string file("\x00\xff\xfe\x80 ab\x00", 8);   // not UTF-8, with NULs
    const std::string body = "--a.b+c\r\n" + file + "\r\n--a.b+c\r\n" + "xy" + "\r\n--a.b+c--";
    int rc = 0;
    PieceList pieces;
    rc = bufferRegexSplit(bytesOf(body), int32_t(body.size()), R"( ( \x0D\x0A )? -- %s (--)? ( \x0D\x0A )? )", "sx",
        pieces, quoted.c_str());
    ASSERT_EQ(rc, 4);
    EXPECT_EQ(pieces.at(0).text(), "");
    EXPECT_EQ(pieces.at(1).text(), file);
    EXPECT_EQ(pieces.at(2).text(), "xy");
    EXPECT_EQ(pieces.at(3).text(), "");
    // "a.b+c" unquoted would also match "aXbbc".
    const std::string other = "1aXbbc2";
    EXPECT_EQ(split(other, "a.b+c", "", &rc).size(), 2u);
    EXPECT_EQ(split(other, quoted.c_str(), "", &rc).size(), 1u);
}

TEST(BufferRegex, QuotesEveryByteKind)
{
    const std::string in("Az_9.+\n\xff ", 9);
    std::string out = "stale";
    ASSERT_EQ(bufferRegexQuote(bytesOf(in), int32_t(in.size()), &out), 1);
    EXPECT_EQ(out, "Az_9\\.\\+\\x0A\\xFF\\ ");
    ASSERT_EQ(bufferRegexQuote(nullptr, 0, &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(bufferRegexQuote(bytesOf(in), 3, nullptr), -1);
    // The quoted text matches exactly the original bytes.
    const std::string all = [] { std::string s; for (int b = 0; b < 256; ++b) s.push_back(char(b)); return s; }();
    ASSERT_EQ(bufferRegexQuote(bytesOf(all), 256, &out), 1);
    BufferRegexMatch match;
    EXPECT_EQ(bufferRegexMatch(bytesOf(all), 256, "^%s$", "", nullptr, &match, out.c_str()), 1);
}

TEST(BufferRegex, MatchAndGroup)
{
    const std::string subject = "Content-Type: multipart/form-data; boundary=XyZ";
    BufferRegexMatch match;
    CompiledPattern compiled;
    int rc = bufferRegexMatch(bytesOf(subject), int32_t(subject.size()), "boundary=(%s)(q)?", "i", &compiled, &match,
        "[a-z]+");
    ASSERT_EQ(rc, 2);
    EXPECT_EQ(match.captures, 2);
    EXPECT_TRUE(compiled);
    ByteBuffer group;
    EXPECT_EQ(bufferRegexGroup(bytesOf(subject), match, 1, group), 3);
    EXPECT_EQ(group.text(), "XyZ");
    EXPECT_EQ(bufferRegexGroup(bytesOf(subject), match, 2, group), -1) << "a group that did not take part";
    EXPECT_EQ(group.text(), "XyZ") << "left as it was";
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), int32_t(subject.size()), "nothere", "", nullptr, &match), 0);
    EXPECT_EQ(bufferRegexGroup(bytesOf(subject), match, 0, group), -1) << "no match held";
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 0, "x", "", nullptr, &match), 0);
    const char* empty = "";
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 5, empty, "", nullptr, &match), -1);
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 5, "x", "", nullptr, nullptr), -1);
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 5, "(", "", nullptr, &match), -1);
}

TEST(BufferRegex, ReplaceCountsMatches)
{
    const std::string subject = "a--b--c";
    ByteBuffer out;
    EXPECT_EQ(bufferRegexReplace(bytesOf(subject), 7, "--", "", nullptr, 0, out), 2);
    EXPECT_EQ(out.text(), "abc");
    const std::string with = "<>";
    EXPECT_EQ(bufferRegexReplace(bytesOf(subject), 7, "-+", "", bytesOf(with), 2, out), 2);
    EXPECT_EQ(out.text(), "a<>b<>c");
    EXPECT_EQ(bufferRegexReplace(bytesOf(subject), 7, "z", "", bytesOf(with), 2, out), 0);
    EXPECT_EQ(out.text(), subject);
    EXPECT_EQ(bufferRegexReplace(bytesOf(subject), 0, "-", "", bytesOf(with), 2, out), 0);
    EXPECT_EQ(out.length(), 0);
}

TEST(BufferRegex, FlagsAreChecked)
{
    const std::string subject = "ABC\nabc";
    CompiledPattern compiled;
    EXPECT_EQ(bufferRegexCompile("abc", compiled, "g"), 0);
    EXPECT_FALSE(compiled);
    EXPECT_EQ(bufferRegexCompile("a b c", compiled, "imsx"), 1);
    BufferRegexMatch match;
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 7, "abc", "g", nullptr, &match), -1);
    PieceList pieces;
    EXPECT_EQ(bufferRegexSplit(bytesOf(subject), 7, "\n", "g", pieces), -1);
    ByteBuffer out;
    EXPECT_EQ(bufferRegexReplace(bytesOf(subject), 7, "\n", "g", nullptr, 0, out), -1);
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 7, "^abc$", "m", nullptr, &match), 1);
    EXPECT_EQ(match.vector[0], 4);
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 7, "C.a", "s", nullptr, &match), 1);
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 7, "C.a", "", nullptr, &match), 0);
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), 3, "a b c", "ix", nullptr, &match), 1);
}

TEST(BufferRegex, PieceListGrowsInSteps)
{
    std::string subject;
    for (int i = 0; i < 25; ++i)
        subject += "p,";
    PieceList pieces;
    EXPECT_EQ(bufferRegexSplit(bytesOf(subject), int32_t(subject.size()), ",", "", pieces), 26);
    EXPECT_EQ(pieces.capacity(), 30u);
    // A second split appends to the same list.
    EXPECT_EQ(bufferRegexSplit(bytesOf(subject), 4, ",", "", pieces), 29);
}

// A pattern that backtracks without end over a large subject fails
// instead of taking the stack down.
TEST(BufferRegex, RunawayMatchFailsCleanly)
{
    std::string subject(200000, 'a');
    BufferRegexMatch match;
    EXPECT_EQ(bufferRegexMatch(bytesOf(subject), int32_t(subject.size()), "(a|aa)*(a|aa)*b", "", nullptr, &match), -1);
}
