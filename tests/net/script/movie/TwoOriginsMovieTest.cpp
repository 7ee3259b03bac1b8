// A parent movie from nginx on 127.0.0.1 loads child movies from the same
// nginx on 127.0.0.2, run by qvxrun's movie mode in process: what each
// movie's code may reach of the other's display list and code, with and
// without the other side's Security.allowDomain, what LoaderInfo's
// sameDomain, parentAllowsChild and childAllowsParent answer on both
// sides, where LoaderContext.requestedContentParent puts the content, and
// what LoaderInfo.parameters holds (the host's variables and the URL's
// query for the parent, the URL's query or the LoaderContext's parameters
// for a child). The movies' code is the urltest block's OriginParent and
// OriginChild (OriginRootBodies.cpp).

#include "tools/qvxrun/MovieRun.h"
#include "tests/net/script/movie/UrlBlockMovie.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/urltest/UrltestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

// A movie of the older engine's content: no script-code flag, one frame.
std::vector<uint8_t> legacyMovie()
{
    qvx::QvxWriter w(8, qvx::Rect {0, 2000, 0, 2000}, 12 << 8);
    w.showFrame();
    w.end();
    return w.finish();
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class TwoOriginsMovie : public ::testing::Test {
protected:
    TwoOriginsMovie() : folder(std::filesystem::path(testing::TempDir()) / ("twoorigins-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder / "sandbox");
    }
    ~TwoOriginsMovie() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The "vm: " lines of a run of the parent from 'url' with the host's
    // variables 'variables'.
    std::vector<std::string> run(const qnet::testing::NginxServer& server, const std::string& url, const std::string& variables)
    {
        writeFile(server.root() / "parent.qvx", urlBlockMovie("OriginParent"));
        writeFile(server.root() / "child.qvx", urlBlockMovie("OriginChild"));
        writeFile(server.root() / "legacy.qvx", legacyMovie());
        qorex::ScopedCompiledBlock code(&qorex::scriptblocks::urltest::descriptor);
        MovieRunOptions options;
        options.path = (server.root() / "parent.qvx").string();
        options.url = url;
        options.hostVariables = variables;
        options.sandbox = (folder / "sandbox").string();
        options.frames = 120;
        const MovieRunOutput out = runMovieCapturing(options);
        EXPECT_EQ(out.status, 0) << out.text;
        text = out.text;
        std::vector<std::string> lines;
        for (const std::string& line : out.lines())
            if (line.rfind("vm: ", 0) == 0)
                lines.push_back(line.substr(4));
        return lines;
    }

    std::filesystem::path folder;
    std::string text;
};

// What the parent and one child read of each other when the parent allows
// the child's origin or not ('parentAllows') and the child allows the
// parent's ('childAllows'): each side reaches the other's objects and code
// only with the other's grant, and both read the same three flags from
// the one LoaderInfo.
struct Reach {
    std::string parentLine;   // after the label and "complete"
    std::string childLine;    // after "child <label>"
};
Reach reachOf(bool parentAllows, bool childAllows, const std::string& label)
{
    const std::string no = "SecurityError #2193";
    const std::string flags = std::string(" sameDomain=false parentAllowsChild=") + (parentAllows ? "true" : "false")
                            + " childAllowsParent=" + (childAllows ? "true" : "false");
    Reach reach;
    reach.parentLine = " content=" + (childAllows ? std::string("OriginChild") : no) + flags
                     + " greet=" + (childAllows ? "child " + label : std::string("-"));
    // The child's parent: the requested one when the content went there.
    const std::string holder = label == "placed" ? "Sprite" : "Loader";
    reach.childLine = " parent=" + (parentAllows ? holder : std::string("SecurityError #2047"))
                    + " stage's child=" + (parentAllows ? std::string("OriginParent") : no)
                    + " loader=" + (parentAllows ? std::string("Loader") : no)
                    + " greet=" + (parentAllows ? std::string("parent") : std::string("-")) + flags;
    return reach;
}

std::vector<std::string> expectedLines(bool parentAllows)
{
    std::vector<std::string> lines = {std::string("parent parameters=") + (parentAllows ? "allow=127.0.0.2," : "")
                                      + "both=url,from=query,origin=ORIGIN"};
    // The child loads of the parent's table, with the child's grant.
    const struct {
        const char* label;
        bool childAllows;
        const char* parameters;
        const char* held;   // the Loader's and the requested parent's children
    } loads[] = {
        {"closed", false, "label=closed", "loader holds 1"},
        {"opened", true, "allow=127.0.0.1,label=opened", "loader holds 1"},
        // The parent reads the content: it goes to the requested parent.
        {"placed", true, "allow=127.0.0.1,label=placed", "loader holds 0, holder 1"},
        // It does not: the content stays in the Loader.
        {"kept", false, "label=kept", "loader holds 1, holder 0"},
        // The LoaderContext's parameters in place of the URL's query.
        {"given", true, "allow=127.0.0.1,label=given", "loader holds 1"},
    };
    for (const auto& load : loads) {
        const std::string label = load.label;
        if (label == "kept")
            lines.push_back("kept securityError 2047");
        if (label == "given")
            lines.push_back("given with a number: IllegalOperationError #2196");
        const Reach reach = reachOf(parentAllows, load.childAllows, label);
        lines.push_back(label + " complete" + reach.parentLine + " " + load.held);
        lines.push_back("child " + label + " parameters=" + load.parameters);
        lines.push_back("child " + label + reach.childLine);
    }
    // Content of the older engine never moves to a requested parent: the
    // attempt fails, and the content stays in the Loader. It allows nobody.
    lines.push_back("legacy asyncError 2180 text=Error #2195 error=ArgumentError #2180");
    lines.push_back("legacy complete content=SecurityError #2193" + std::string(" sameDomain=false parentAllowsChild=")
                    + (parentAllows ? "true" : "false") + " childAllowsParent=false greet=- loader holds 1, holder 0");
    lines.push_back("done");
    return lines;
}

TEST_F(TwoOriginsMovie, EachSideReachesTheOtherOnlyWithItsGrant)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    qnet::testing::NginxServer server(folder / "nginx", "", {"127.0.0.2"});
    ASSERT_NE(server.port(), 0u);
    const std::string origin = server.url("", "127.0.0.2");
    // The host's "both" is overridden by the URL's.
    const std::string url = server.url("/parent.qvx?from=query&both=url");
    for (const bool parentAllows : {false, true}) {
        SCOPED_TRACE(parentAllows ? "the parent allows 127.0.0.2" : "the parent allows nobody");
        const std::string variables = "origin=" + origin + "&both=host" + (parentAllows ? "&allow=127.0.0.2" : "");
        EXPECT_EQ(run(server, url, variables), expectedLines(parentAllows)) << text;
    }
}

} // namespace
} // namespace coreplayer::test
