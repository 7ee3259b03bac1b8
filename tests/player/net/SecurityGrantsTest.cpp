// Security.allowDomain, allowInsecureDomain and loadPolicyFile called by
// movie code: the errors script sees and what the caller's context records.

#include "player/core/security/SecurityContextTable.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/player/net/NetScriptRun.h"
#include "vm/core/classes/ClassClosure.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Works in two stages: script calls inside enter make the grants, then the caller's context is
// looked up by the movie's URL and its entries are compared in call order. Calls that fail with an
// error leave no entry behind.
TEST(SecurityGrants, RemoteContentGrantsAndAsksForPolicyFiles)
{
    NetScriptRun run("http://example.com/lab.qvx");
    TestPlayer* player = run.bound.player();
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom security = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::Security::id)->atom();
        EXPECT_EQ(run.attempt("call0", {security, run.text("allowDomain")}), "#2001");
        EXPECT_EQ(run.attempt("call0", {security, run.text("allowInsecureDomain")}), "#2001");
        EXPECT_EQ(run.attempt("call2", {security, run.text("allowDomain"), run.text("data.example.org"), run.text("*")}),
            "undefined");
        EXPECT_EQ(run.attempt("call1", {security, run.text("allowInsecureDomain"), run.text("10.0.0.001")}), "undefined");
        // An empty URL is accepted without an error, yet adds nothing to the requested policy
        // files.
        EXPECT_EQ(run.attempt("call1", {security, run.text("loadPolicyFile"), run.text("")}), "undefined");
        // The leading zero is dropped and the number stays decimal: 010 becomes 10, where an octal
        // reading would give 8.
        EXPECT_EQ(run.attempt("call1", {security, run.text("loadPolicyFile"), run.text("010.0.0.1")}), "undefined");
        // Unlike the empty string, null is an error.
        EXPECT_EQ(run.attempt("call1", {security, run.text("loadPolicyFile"), qorex::kNullObjectAtom}), "#2007");
        EXPECT_EQ(run.show(run.bound.call("get", {security, run.text("sandboxType")})), "remote");
    });
    SecurityContext* context = player->securityContexts().contextForMovieURL("http://example.com/lab.qvx", 0);
    ASSERT_NE(context, nullptr);
    const std::vector<SecurityPermission>& granted = context->permissions().entries();
    ASSERT_EQ(granted.size(), 3u) << "newer content keeps its grants itself";
    EXPECT_EQ(granted[0].url.url(), "http://data.example.org");
    EXPECT_FALSE(granted[0].insecure);
    EXPECT_TRUE(granted[1].any);
    EXPECT_EQ(granted[2].url.url(), "http://10.0.0.1");
    EXPECT_TRUE(granted[2].insecure);
    EXPECT_EQ(player->requestedPolicyFiles(), (std::vector<std::string> {"http://10.0.0.1"}));
    EXPECT_EQ(player->currentSecurityContext(), nullptr) << "the natives' scopes are gone";

    // The grant lets the named domain's content in.
    SecurityContext* other = player->securityContexts().getContextForContent(
        UrlResolution("http://data.example.org/d.qvx"), 10, true, 1, nullptr, false, nullptr, true);
    // The grants belong to context, the argument; other stands for content from data.example.org,
    // the host named in granted[0].
    EXPECT_TRUE(other->allowsAccess(context, true));
}

TEST(SecurityGrants, ApplicationContentMayNotGrant)
{
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom security = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::Security::id)->atom();
        // The same call without arguments gives #2001 for remote content, so #3207 here shows that
        // the refusal precedes the count.
        EXPECT_EQ(run.attempt("call0", {security, run.text("allowDomain")}), "#3207") << "before the argument check";
        // A well-formed argument changes nothing.
        EXPECT_EQ(run.attempt("call1", {security, run.text("allowInsecureDomain"), run.text("a.example")}), "#3207");
    });
}

} // namespace
} // namespace coreplayer::test
