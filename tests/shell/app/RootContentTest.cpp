// The root content's start: the namespace table and the invoke arguments.

#include "shell/app/RootContent.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(RootContent, NamespaceVersionCodes)
{
    const std::string stem = std::string(kNamespacePrefix) + "/qri/application/";
    const struct {
        std::string uri;
        int32_t code;
    } cases[] = {
        { stem + "1.0", 1 }, { stem + "1.1", 1 }, { stem + "1.5.1", 4 }, { stem + "1.5.2", 6 }, { stem + "1.5.3", 6 },
        { stem + "2.7", 13 }, { stem + "3.9", 33 }, { stem + "4.0", 35 }, { stem + "13.0", 37 }, { stem + "21.0", 53 },
        // Not in the table: code 1.
        { stem + "3.10", 1 }, { stem + "22.0", 1 }, { stem + "3.9/", 1 }, { "http://example.com/qri/application/3.9", 1 }, { "", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(namespaceVersionCode(c.uri), c.code) << c.uri;
}

TEST(RootContent, InvokeArgumentsFollowTheFirstDoubleDash)
{
    using List = std::vector<std::string>;
    const struct {
        List launch;
        List invoke;
    } cases[] = {
        { { "qrishell", "b.bundle", "--headless" }, {} },
        { { "qrishell", "b.bundle", "--" }, {} },
        { { "qrishell", "b.bundle", "--", "a", "--", "b", "--", "c" }, { "a", "--", "b", "--", "c" } },
        { { "qrishell", "--", "--" }, { "--" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(invokeArguments(c.launch), c.invoke);
}

// The launch's directories: the working folder unless it is the root,
// and the initial content's folder below it (a remote content's from the
// runtime's fixed test path).
TEST(RootContent, LaunchDirectories)
{
    EXPECT_EQ(launchStartDirectory("/work/run", "/sandbox"), "/work/run");
    EXPECT_EQ(launchStartDirectory("/", "/sandbox"), "/sandbox");
    EXPECT_EQ(launchStartDirectory("", "/sandbox"), "/sandbox");
    const struct {
        const char* start;
        const char* content;
        const char* folder;
    } cases[] = {
        { "/work/run", "main.qvx", "/work/run" },
        { "/work/run/", "movies/main.qvx", "/work/run/movies" },
        { "/work/run", "/movies/main.qvx", "/work/run/movies" },   // one "/" between
        { "/work/run", "http://example.com/main.qvx", "/work/run/QRI.app/TestApps/URL" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(launchContentDirectory(c.start, c.content), c.folder) << c.content;
}

} // namespace
} // namespace shell
