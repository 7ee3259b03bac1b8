/*
 * Checks how a movie's header turns into the content version the player runs with. One test pins
 * the number mapping by itself; the other writes small movie files into a temporary sandbox and
 * hands their URLs to the check, which lowers the caller's version in place. The second test's
 * numbers build on the mapping: header byte 31 gives 51.
 */
#include "shell/app/ContentVersion.h"

#include "platform/files/CTFileManager.h"
#include "tests/platform/files/TempSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(ContentVersion, ApiVersionsOfContentVersions)
{
    // The mapping levels off at both ends: 1, 5 and 9 share the answer 1, and 40 gets the same 53
    // as 32.
    const std::pair<int32_t, int32_t> rows[] = { { 1, 1 }, { 5, 1 }, { 9, 1 }, { 10, 9 }, { 20, 29 }, { 31, 51 }, { 32, 53 }, { 40, 53 } };
    for (auto [version, api] : rows)
        EXPECT_EQ(apiVersionForContent(version), api) << version;
}

TEST(ContentVersion, TheCheckLowersThePlayersContentVersionOnly)
{
    platform::test::TempSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    platform::CTFileManager files(sandbox.root());
    auto movie = [&](const char* name, const std::string& header) { sandbox.write(std::string("bundle/") + name, header + "rest"); };
    movie("v31.qvx", std::string("XVQ") + char(31));
    movie("v33.qvx", std::string("CVQ") + char(33));
    movie("v5.qvx", std::string("ZVQ") + char(5));
    movie("v0.qvx", std::string("XVQ") + char(0));
    movie("bad.qvx", std::string("ABC") + char(20));
    // This header is valid and would lower the version to 9, so the expected 53 shows that the
    // file was not read.
    sandbox.write("Documents/outside.qvx", std::string("XVQ") + char(10));
    struct Case {
        std::string url;
        int32_t namespaceVersion, startVersion;
        bool accepted;
        int32_t contentVersion;
    } cases[] = {
        { "app:/v31.qvx", 53, 54, true, 51 },
        { "app:/v33.qvx", 53, 54, false, 54 },        // newer than CTMaxQVXMajorVersion 32: 3311
        { "app:/v5.qvx", 53, 54, true, 1 },
        { "http://example.com/v5.qvx", 53, 54, true, 53 },   // not "app:": the maximum, 32
        { "app:/none.qvx", 53, 54, true, 53 },
        { "app:/v0.qvx", 53, 54, true, 53 },
        { "app:/bad.qvx", 53, 54, true, 53 },
        { "app:/../Documents/outside.qvx", 53, 54, true, 53 },  // only the bundle's files
        { "app:/v31.qvx", 20, 54, true, 20 },          // the namespace allows less
        { "app:/v31.qvx", 53, 40, true, 40 },          // never raised
        { "app:/v%33%31.qvx", 53, 54, true, 51 },
        { "app://localhost/v31.qvx", 53, 54, true, 51 },  // the file manager's rule for app URLs
        { "APP:/v31.qvx", 53, 54, true, 53 },             // only "app:" as written
        { "app:/", 53, 54, true, 53 },                    // the bundle folder is no movie
    };
    for (const Case& c : cases) {
        // The check writes into this variable, so each case starts from a fresh copy. With start
        // 54, namespace 53 and header byte 31 (51), the smallest of the three remains: 51.
        int32_t contentVersion = c.startVersion;
        EXPECT_EQ(checkContentVersion(files, c.url, c.namespaceVersion, 32, contentVersion), c.accepted) << c.url;
        EXPECT_EQ(contentVersion, c.contentVersion) << c.url;
    }
}

} // namespace
} // namespace shell
