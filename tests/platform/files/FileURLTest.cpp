/*
 * Checks the conversion between POSIX paths and file URLs in three stages. Fixed tables pin the
 * free functions, then the file manager's wrappers are compared with those functions under a
 * sandbox root, along with the last error they leave. Finally, generated names go through the free
 * functions and through one Python process, and the two results are compared by index, so both
 * sides must keep the order of the list.
 */
#include "platform/files/CTFileManager.h"
#include "platform/files/FileURL.h"
#include "tests/platform/files/TempSandbox.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

using qorex::testing::hexBytes;
using qorex::testing::runTool;
using qorex::testing::toolAvailable;

// The two functions differ in two ways that the table pins: pathToFileURL drops a trailing slash
// except on the root, and it also escapes ! ' ( ) and *, which pathToURL leaves alone. Both escape
// byte by byte, so the two bytes of one accented letter become %C3%A9.
TEST(FileURL, ConvertsPathsAndURLs)
{
    struct Case {
        const char* path;
        const char* url;       // pathToURL
        const char* fileURL;   // pathToFileURL
    } cases[] = {
        { "/a b/c#d", "file:///a%20b/c%23d", "file:///a%20b/c%23d" },
        { "/var/tmp/", "file:///var/tmp/", "file:///var/tmp" },
        { "/", "file:///", "file:///" },
        { "/;?:@&=+$,", "file:///%3B%3F%3A%40%26%3D%2B%24%2C", "file:///%3B%3F%3A%40%26%3D%2B%24%2C" },
        { "/it's(1)*!~-._", "file:///it's(1)*!~-._", "file:///it%27s%281%29%2A%21~-._" },
        { "/100%/\xC3\xA9", "file:///100%25/%C3%A9", "file:///100%25/%C3%A9" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathToURL(c.path), c.url) << c.path;
        EXPECT_EQ(pathToFileURL(c.path), c.fileURL) << c.path;
    }
}

TEST(FileURL, URLsGiveTheirPathsAndRefuseADecodedNul)
{
    struct Case {
        const char* url;
        // Strict cuts at the first "#" of the decoded text, so "a%23b#c?d" ends as "/a" and not
        // "/a#b". A "?" stays in both modes.
        bool strict;
        // Decoding is a single pass: "%2500" becomes the text "%00" and is accepted, while "%00"
        // becomes a real NUL and is refused. Malformed escapes such as "%zz" stay as written.
        URLPathStatus status;
        const char* path;
    } cases[] = {
        { "file:///a%20b", false, URLPathStatus::Ok, "/a b" },
        { "file://localhost/a/b/", false, URLPathStatus::Ok, "/a/b" },
        { "file:///", false, URLPathStatus::Ok, "/" },
        { "file:///a%23b#c?d", false, URLPathStatus::Ok, "/a#b#c?d" },
        { "file:///a%23b#c?d", true, URLPathStatus::Ok, "/a" },
        { "file:///a?b", true, URLPathStatus::Ok, "/a?b" },
        { "/plain%2Fpath", false, URLPathStatus::Ok, "/plain/path" },
        { "relative%20name", false, URLPathStatus::Ok, "relative name" },
        { "file:///%zz%4", false, URLPathStatus::Ok, "/%zz%4" },
        { "file:///a%2500", false, URLPathStatus::Ok, "/a%00" },
        { "file:///a%00.txt", false, URLPathStatus::DecodedNul, "" },
        { "file:///a%00.txt", true, URLPathStatus::DecodedNul, "" },
        { "", false, URLPathStatus::Empty, "" },
        { "file://host", false, URLPathStatus::Empty, "" },
    };
    for (const Case& c : cases) {
        // The old value shows that a refused URL empties the output; leaving it untouched would
        // fail the rows that expect "".
        std::string path = "stale";
        EXPECT_EQ(fileURLToPath(c.url, c.strict, path), c.status) << c.url << " strict " << c.strict;
        EXPECT_EQ(path, c.path) << c.url << " strict " << c.strict;
    }
}

TEST(FileURL, TheManagerExpandsTildeAndSetsIllegalPathForNul)
{
    test::TempSandbox sandbox;
    CTFileManager files(sandbox.root());
    std::string url;
    ASSERT_TRUE(files.pathToFileURL("~/Documents/a b", url));
    EXPECT_EQ(url, pathToFileURL(sandbox.path("Documents/a b")));
    ASSERT_TRUE(files.pathToURL("Documents", url));
    EXPECT_EQ(url, pathToURL(sandbox.path("Documents")));
    // The refused empty path must leave url as it was, because the urlToPath call below still
    // reads the Documents URL from it.
    EXPECT_FALSE(files.pathToURL("", url));
    std::string path;
    ASSERT_TRUE(files.urlToPath(url, path));
    EXPECT_EQ(path, sandbox.path("Documents"));
    EXPECT_EQ(files.getLastError(), 0);
    EXPECT_FALSE(files.urlToPathStrict("file:///etc/passwd%00.txt", path));
    EXPECT_EQ(files.getLastError(), 3000);
    // Cleared first, since 3000 would otherwise remain and hide that an empty URL fails without
    // setting an error.
    files.setLastError(0);
    EXPECT_FALSE(files.urlToPath("", path));
    EXPECT_EQ(files.getLastError(), 0);
}

// Names of every kind: ASCII punctuation the URL syntax reserves, spaces,
// "%", multi-byte and four-byte UTF-8, combining marks (kept as given).
std::vector<std::string> generatedPaths(size_t count)
{
    // No piece is empty or holds a "/", so a path never has an empty component or a trailing
    // slash, which pathToFileURL would drop. "%20" and "%00" are plain text here: their "%" must
    // become "%25" to survive the way back.
    static const char* const kPieces[] = {
        "a", "Z", "0", "-", ".", "_", "~", " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",",
        ":", ";", "<", "=", ">", "?", "@", "[", "\\", "]", "^", "`", "{", "|", "}", "\t", "\x7f",
        "\xC3\xA9", "e\xCC\x81", "\xE2\x82\xAC", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "%20", "%00", "%zz",
    };
    // The fixed seed repeats the same names on each run with one standard library; the
    // distributions may map the numbers differently in another.
    std::mt19937 random(20261229);
    std::uniform_int_distribution<size_t> pieceOf(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> componentsOf(1, 4), lengthOf(1, 8);
    std::vector<std::string> paths;
    while (paths.size() < count) {
        std::string path;
        for (int c = componentsOf(random); c > 0; --c) {
            std::string component;
            for (int n = lengthOf(random); n > 0; --n)
                component += kPieces[pieceOf(random)];
            // "." and ".." are path syntax, not names.
            if (component == "." || component == "..")
                component += "x";
            path += "/" + component;
        }
        paths.push_back(path);
    }
    return paths;
}

TEST(FileURL, AgreesWithPythonOnAThousandNames)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed";
    std::vector<std::string> paths = generatedPaths(1000);
    std::vector<std::string> input;
    // Hex keeps each name on one line and protects a tab at its end, which strip() would remove
    // from the raw text.
    for (const std::string& path : paths)
        input.push_back(hexBytes(path));
    // Per line: the hex of as_uri(), then the hex of unquote() of what
    // follows "file://" in it.
    const std::string script = "import sys, pathlib, urllib.parse\n"
                               "for line in sys.stdin:\n"
                               "    path = bytes.fromhex(line.strip()).decode('utf-8')\n"
                               "    uri = pathlib.PurePosixPath(path).as_uri()\n"
                               "    back = urllib.parse.unquote(uri[len('file://'):])\n"
                               "    print(uri.encode().hex(), back.encode('utf-8').hex())\n";
    // The script is wrapped in double quotes for the command line, so its own strings use single
    // quotes.
    auto lines = runTool("python3 -c \"" + script + "\"", input);
    ASSERT_TRUE(lines.has_value());
    // Checked before the loop, which indexes both lists with the same i.
    ASSERT_EQ(lines->size(), paths.size());
    int mismatches = 0;
    // Stops after ten differences from Python, so one systematic error doesn't print a thousand
    // failures.
    for (size_t i = 0; i < paths.size() && mismatches < 10; ++i) {
        std::string url = pathToFileURL(paths[i]);
        std::string path;
        ASSERT_EQ(fileURLToPath(url, false, path), URLPathStatus::Ok) << url;
        std::string expected = hexBytes(url) + " " + hexBytes(path);
        if ((*lines)[i] != expected) {
            ++mismatches;
            ADD_FAILURE() << "path " << paths[i] << "\n ours:   " << url << " -> " << path << "\n python: " << (*lines)[i];
        }
        // The round trip must also restore the input itself, a check that doesn't depend on
        // Python's answer.
        EXPECT_EQ(path, paths[i]);
    }
}

} // namespace
} // namespace platform
