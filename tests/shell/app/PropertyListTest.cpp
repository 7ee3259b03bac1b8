/*
 * Feeds property list texts to parsePropertyList and checks either the tree it builds or the one
 * line that describes its error. Good texts are compared through shape, which flattens a tree into
 * a string, so a single comparison covers kinds, values and nesting. Bad texts are checked by
 * their exact message and line number, which depend on the fixed header that plist puts before a
 * body. The last test sends one source through plistutil to binary and back and expects the same
 * tree, or is skipped where the tool cannot be found.
 */
#include "shell/app/PropertyList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace shell {
namespace {

using Kind = PropertyValue::Kind;

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
        + body + "\n</plist>\n";
}

// A one-line text of a value, for comparing trees.
std::string shape(const PropertyValue& value)
{
    switch (value.kind) {
    case Kind::String:
        return "s(" + value.text + ")";
    case Kind::Date:
        return "d(" + value.text + ")";
    // Compared as decoded bytes, not as base64: "aGk=" gives b(hi).
    case Kind::Data:
        return "b(" + value.text + ")";
    case Kind::Integer:
        return "i(" + std::to_string(value.integer) + ")";
    case Kind::Real: {
        char text[32];
        // 17 significant digits tell any two different doubles apart, while 2.5 still prints as
        // "2.5". The longest result, with sign and exponent, fits in 32 characters.
        std::snprintf(text, sizeof text, "%.17g", value.real);
        return std::string("r(") + text + ")";
    }
    case Kind::Boolean:
        return value.boolean ? "true" : "false";
    case Kind::Array: {
        std::string out = "[";
        // The comma follows each item, the last one too, so an array of one true gives "[true,]"
        // and an empty one "[]".
        for (const PropertyValue& item : value.items)
            out += shape(item) + ",";
        return out + "]";
    }
    case Kind::Dictionary: {
        std::string out = "{";
        for (const auto& [key, item] : value.entries)
            out += key + "=" + shape(item) + ",";
        return out + "}";
    }
    }
    return "?";
}

TEST(PropertyList, ReadsEveryKindOfValue)
{
    // References are expected as UTF-8: &#233; becomes two bytes and &#x1F600; four. A CDATA
    // section keeps its markup as text and joins what follows it, and blanks around an integer are
    // dropped.
    struct Case {
        std::string body;
        std::string shape;
    } cases[] = {
        { "<dict/>", "{}" },
        { "<string>a &amp; b &lt;c&gt; &#233;&#x1F600;</string>", "s(a & b <c> \xC3\xA9\xF0\x9F\x98\x80)" },
        { "<string><![CDATA[<raw> & ]]>tail</string>", "s(<raw> & tail)" },
        { "<string/>", "s()" },
        { "<integer> -42 </integer>", "i(-42)" },
        { "<real>2.5</real>", "r(2.5)" },
        { "<array><true/><false/><date>2026-12-29T00:00:00Z</date><data>aGk=</data></array>",
            "[true,false,d(2026-12-29T00:00:00Z),b(hi),]" },
        { "<dict>\n  <key>A</key> <!-- a comment -->\n  <string>1</string>\n  <key>B</key><dict><key>C</key><array/></dict>\n</dict>",
            "{A=s(1),B={C=[],},}" },
    };
    for (const Case& c : cases) {
        PropertyValue value;
        PropertyListError error;
        ASSERT_TRUE(parsePropertyList(plist(c.body), value, error)) << c.body << ": " << describePropertyListError(error);
        EXPECT_EQ(shape(value), c.shape) << c.body;
    }
    // A repeated key: the last value counts.
    PropertyValue value;
    PropertyListError error;
    ASSERT_TRUE(parsePropertyList(plist("<dict><key>k</key><string>1</string><key>k</key><string>2</string></dict>"), value, error));
    // Stops the test before the next line would read through a null pointer.
    ASSERT_NE(value.find("k"), nullptr);
    EXPECT_EQ(value.find("k")->text, "2");
    EXPECT_EQ(value.find("none"), nullptr);
}

TEST(PropertyList, MalformedTextGivesOneLineWithItsNumber)
{
    struct Case {
        std::string text;
        std::string line;
    } cases[] = {
        { plist("<dict>\n<string>no key</string>\n</dict>"), "line 5: expected <key> in <dict>, found <string>" },
        { "<plist version=\"1.0\">\n<dict>\n<key>a</key>\n<string>open\nmore", "line 5: unterminated <string>" },
        { plist("<dict>\n<key>a</key>\n<string>open"), "line 7: expected </string>" },
        { plist("<array><integer>12x</integer></array>"), "line 4: bad <integer> \"12x\"" },
        { plist("<integer>99999999999999999999</integer>"), "line 4: bad <integer> \"99999999999999999999\"" },
        { plist("<string>&bogus;</string>"), "line 4: unknown entity &bogus;" },
        { plist("<string>&#xD800;</string>"), "line 4: bad character reference &#xD800;" },
        { plist("<data>a===</data>"), "line 4: bad length of <data>" },
        { plist("<set/>"), "line 4: unknown element <set>" },
        { plist("<array><true>x</true></array>"), "line 4: <true> holds text" },
        { plist("<dict></array>"), "line 4: expected <key> in <dict>, found </array>" },
        { "<dict/>", "line 1: expected <plist>" },
        { plist("<dict/>") + "<dict/>", "line 6: text after </plist>" },
        { "", "line 1: unexpected end of the text" },
        { "bplist00\xD0\x08", "a binary property list; convert it to XML (plistutil -f xml)" },
    };
    for (const Case& c : cases) {
        PropertyValue value;
        PropertyListError error;
        EXPECT_FALSE(parsePropertyList(c.text, value, error)) << c.text;
        EXPECT_EQ(describePropertyListError(error), c.line) << c.text;
        EXPECT_EQ(describePropertyListError(error).find('\n'), std::string::npos);
    }
    // Nesting is bounded.
    std::string deep;
    // None of these arrays is closed, so the text is malformed in a second way. Checking the
    // message shows that the depth limit stopped the parser before it reached the missing end
    // tags.
    for (int i = 0; i < 1000; ++i)
        deep += "<array>";
    PropertyValue value;
    PropertyListError error;
    EXPECT_FALSE(parsePropertyList(plist(deep), value, error));
    EXPECT_EQ(error.message, "values nested too deeply");
}

std::string readFile(const std::string& path)
{
    // Reads the bytes as they are, zeros included. A file that cannot be opened gives an empty
    // string, which parsePropertyList refuses, so a missing output still fails the test.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PropertyList, ABinaryListConvertedToXMLByPlistutilReadsTheSame)
{
    // The installed tool, else the copy the set-up unpacks with its library.
    std::string plistutil = "plistutil";
    if (qx::test::shell("command -v plistutil >/dev/null 2>&1") != 0) {
        const char* debs = std::getenv("QX_DEBS");
        // A std::string must not be built from a null pointer, so an unset QX_DEBS becomes ""
        // here; the check of debs below then skips the test before either path is used.
        std::string unpacked = std::string(debs ? debs : "") + "/libplist-utils/usr/bin/plistutil";
        std::string library = std::string(debs ? debs : "") + "/libplist3/usr/lib/x86_64-linux-gnu";
        if (!debs || access(unpacked.c_str(), X_OK) != 0 || access(library.c_str(), R_OK) != 0)
            GTEST_SKIP() << "plistutil (libplist-utils) is neither installed nor unpacked (scripts/setup)";
        // The assignment in front holds for this one command only, so plistutil has to stay the
        // first thing in each command line built from it.
        plistutil = "LD_LIBRARY_PATH=" + library + " " + unpacked;
    }
    std::string folderText = qx::test::temporaryPath("qx-plist-XXXXXX");
    // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer;
    // base copies the name afterwards.
    char* folder = folderText.data();
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string base = folder;
    const std::string source = plist("<dict>\n"
                                     "  <key>CFBundleIdentifier</key><string>com.example.lab &amp; more</string>\n"
                                     "  <key>CTMaxQVXMajorVersion</key><integer>31</integer>\n"
                                     "  <key>UIStatusBarHidden</key><true/>\n"
                                     "  <key>Extensions</key><array><string>com.mirel.Vibration</string><string>\xC3\xA9t\xC3\xA9</string></array>\n"
                                     "  <key>Scale</key><real>0.75</real>\n"
                                     "  <key>Blob</key><data>AAEC/w==</data>\n"
                                     "  <key>Nested</key><dict><key>Empty</key><string></string></dict>\n"
                                     "</dict>");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // plistutil reads it.
    std::ofstream(base + "/Info.plist", std::ios::binary) << source;
    ASSERT_EQ(qx::test::shell((plistutil + " -i " + base + "/Info.plist -o " + base + "/binary.plist -f bin").c_str()), 0);
    ASSERT_EQ(qx::test::shell((plistutil + " -i " + base + "/binary.plist -o " + base + "/back.plist -f xml").c_str()), 0);

    PropertyValue original, converted, binary;
    PropertyListError error;
    ASSERT_TRUE(parsePropertyList(source, original, error)) << describePropertyListError(error);
    EXPECT_FALSE(parsePropertyList(readFile(base + "/binary.plist"), binary, error));
    EXPECT_EQ(error.line, 0);
    EXPECT_NE(error.message.find("binary"), std::string::npos);
    std::string back = readFile(base + "/back.plist");
    ASSERT_TRUE(parsePropertyList(back, converted, error)) << describePropertyListError(error) << "\n" << back;
    // The trees are compared rather than the texts, since the tool may lay out its XML differently
    // from the source.
    EXPECT_EQ(shape(converted), shape(original));
    EXPECT_EQ(qx::test::shell(("rm -rf " + base).c_str()), 0);
}

} // namespace
} // namespace shell
