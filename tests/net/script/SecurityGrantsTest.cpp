// Security.allowDomain, allowInsecureDomain and loadPolicyFile called by
// movie code: the errors script sees and what the caller's context records.

#include "player/core/globals/CTGlobals.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "scriptblocks/player/ids/SecurityDomainIds.h"
#include "scriptblocks/player/ids/SecurityIds.h"
#include "tests/net/script/NetScriptRun.h"
#include "vm/core/classes/ClassClosure.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Calls the grant methods from remote content, then reads what they left in the context of the
// calling movie. The calls need an entry, but the records are read after it has ended.
TEST(SecurityGrants, RemoteContentGrantsAndAsksForPolicyFiles)
{
    NetScriptRun run("http://example.com/lab.qvx");
    TestPlayer* player = run.bound.player();
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        // The methods are static, so the class object itself is the receiver that the call
        // functions get.
        Atom security = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::Security::id)->atom();
        // Without an argument both methods raise #2001, and these two calls must leave no grant:
        // the count of three below depends on it.
        EXPECT_EQ(run.attempt("call0", {security, run.text("allowDomain")}), "#2001");
        EXPECT_EQ(run.attempt("call0", {security, run.text("allowInsecureDomain")}), "#2001");
        // One call with two domains adds two entries, in the order given: the named domain and
        // then "*", which is recorded as `any`.
        EXPECT_EQ(run.attempt("call2", {security, run.text("allowDomain"), run.text("data.example.org"), run.text("*")}),
            "undefined");
        EXPECT_EQ(run.attempt("call1", {security, run.text("allowInsecureDomain"), run.text("10.0.0.001")}), "undefined");
        // An empty address raises nothing and asks for nothing, while the null one two calls
        // further down raises #2007.
        EXPECT_EQ(run.attempt("call1", {security, run.text("loadPolicyFile"), run.text("")}), "undefined");
        EXPECT_EQ(run.attempt("call1", {security, run.text("loadPolicyFile"), run.text("010.0.0.1")}), "undefined");
        EXPECT_EQ(run.attempt("call1", {security, run.text("loadPolicyFile"), qorex::kNullObjectAtom}), "#2007");
        EXPECT_EQ(run.show(run.bound.call("get", {security, run.text("sandboxType")})), "remote");
    });
    // Looks the context up by the same url the movie was started with, so this is the context the
    // calls above ran in.
    SecurityContext* context = player->security().securityContexts().contextForMovieURL("http://example.com/lab.qvx", 0);
    ASSERT_NE(context, nullptr);
    const std::vector<SecurityPermission>& granted = context->permissions().entries();
    // An ASSERT, because the entries are then indexed: two from allowDomain and one from
    // allowInsecureDomain.
    ASSERT_EQ(granted.size(), 3u) << "newer content keeps its grants itself";
    EXPECT_EQ(granted[0].url.url(), "http://data.example.org");
    EXPECT_FALSE(granted[0].insecure);
    EXPECT_TRUE(granted[1].any);
    EXPECT_EQ(granted[2].url.url(), "http://10.0.0.1");
    EXPECT_TRUE(granted[2].insecure);
    // Of the three loadPolicyFile calls only the one with a usable address left a request.
    EXPECT_EQ(player->security().requestedPolicyFiles(), (std::vector<std::string> {"http://10.0.0.1"}));
    EXPECT_EQ(player->security().currentSecurityContext(), nullptr) << "the natives' scopes are gone";

    // The grant lets the named domain's content in.
    SecurityContext* other = player->security().securityContexts().getContextForContent(
        UrlResolution("http://data.example.org/d.qvx"), 10, true, 1, nullptr, false, nullptr, true);
    // The direction matters: the content from data.example.org asks for access to the context that
    // granted it.
    EXPECT_TRUE(other->allowsAccess(context, true));
}

TEST(SecurityGrants, ApplicationContentMayNotGrant)
{
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom security = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::Security::id)->atom();
        // The call has no argument, which gives remote content #2001. Getting #3207 instead shows
        // that the sandbox is tested first.
        EXPECT_EQ(run.attempt("call0", {security, run.text("allowDomain")}), "#3207") << "before the argument check";
        EXPECT_EQ(run.attempt("call1", {security, run.text("allowInsecureDomain"), run.text("a.example")}), "#3207");
    });
}

TEST(SecurityGrants, ExactSettingsPageDomainAndTheOlderEngineSwitch)
{
    NetScriptRun run("http://example.com/lab.qvx");
    TestPlayer* player = run.bound.player();
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom security = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::Security::id)->atom();
        // The property starts as true and can be changed as long as the value isn't locked.
        EXPECT_EQ(run.get(security, "exactSettings"), "true");
        EXPECT_EQ(run.put(security, "exactSettings", qorex::kFalseAtom), "");
        EXPECT_EQ(run.get(security, "exactSettings"), "false");
        // The first use of the domain name locks the value.
        SecurityContext* context = player->security().securityContexts().contextForMovieURL("http://example.com/lab.qvx", 0);
        ASSERT_NE(context, nullptr);
        // Locks the value directly, in place of an operation that would use the domain name. The
        // write after it must fail with #2054 and leave the stored false in place.
        context->lockExactSettings();
        EXPECT_EQ(run.put(security, "exactSettings", qorex::kTrueAtom), "#2054");
        EXPECT_EQ(run.get(security, "exactSettings"), "false");

        EXPECT_EQ(run.attempt("call1", {security, run.text("showSettings"), run.text("privacy")}), "undefined");
        EXPECT_EQ(run.get(security, "pageDomain"), "null") << "no page hosts the player";

        // Only content that may reach the root movie's context sets the
        // switch; this movie is not the player's root.
        EXPECT_EQ(run.get(security, "disableOXM1Loading"), "false");
        // No root context has been set at this point, so the movie has nothing it may reach and
        // the write is refused.
        EXPECT_EQ(run.put(security, "disableOXM1Loading", qorex::kTrueAtom), "#2110");
        // Makes the movie's own context the root; the same write then succeeds.
        player->security().setRootSecurityContext(context);
        EXPECT_EQ(run.put(security, "disableOXM1Loading", qorex::kTrueAtom), "");
        EXPECT_TRUE(player->security().oxm1LoadingDisabled());
        EXPECT_EQ(run.get(security, "disableOXM1Loading"), "true");
        // The administrator's setting wins over the flag.
        player->globals().settings().disableOXM1Loading = 2;
        // The flag is still true from the write above, but the setting of 2 makes the property
        // read false.
        EXPECT_EQ(run.get(security, "disableOXM1Loading"), "false");
        player->globals().settings().disableOXM1Loading = 0;
        // Takes back the root context set above, so the player doesn't keep pointing at the
        // movie's context after this part of the test.
        player->security().setRootSecurityContext(nullptr);
    });
}

TEST(SecurityGrants, CurrentDomainIsOneObjectPerRealmAndScriptCannotConstructIt)
{
    NetScriptRun run("http://example.com/lab.qvx");
    TestPlayer* player = run.bound.player();
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom domainClass
            = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::SecurityDomain::id)->atom();
        // Tried once before the realm has its object and again after it, because having one must
        // not open the constructor to script.
        EXPECT_EQ(run.attempt("new0", {domainClass}), "#2012") << "script's own new is refused";
        Atom first = run.bound.call("get", {domainClass, run.text("currentDomain")});
        Atom second = run.bound.call("get", {domainClass, run.text("currentDomain")});
        EXPECT_NE(first, qorex::kNullObjectAtom);
        // Equal atoms here mean the very same object, not two objects with equal contents.
        EXPECT_EQ(first, second);
        EXPECT_EQ(run.get(first, "domainID"), "null");
        EXPECT_EQ(run.attempt("new0", {domainClass}), "#2012") << "still refused once the realm has its object";
        SecurityContext* context = player->security().securityContexts().contextForMovieURL("http://example.com/lab.qvx", 0);
        ASSERT_NE(context, nullptr);
        // The object script received is the one the context's security domain holds, so later
        // reads can answer with it again.
        EXPECT_EQ(context->getSecurityDomain(0)->scriptSecurityDomain(), qorex::atomPointer<void>(first));
        // The flag must read false once the property reads and the refused constructions are over.
        EXPECT_FALSE(context->getSecurityDomain(0)->scriptSecurityDomainAllowed);
    });
}

} // namespace
} // namespace coreplayer::test
