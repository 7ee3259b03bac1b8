// URL and navigation security: classification, domains, script access,
// privileged contexts and the cross-domain permission decision.

#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/NavigationTables.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/SecurityHost.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::RecordingDebugger;

// Checks a player's URL security decisions against tables of expected results: how a navigation is
// classified, which domains match, who may script the host page, and whether a cross-domain
// request may go ahead. Each test starts with a new player and sets its modes, user-action flag,
// host page or policy-file decider before asking for a decision. These settings and the violation
// list stay with the player for the whole test, so the order of steps matters. Contexts come from
// that player's own table. A local debugger or decider is detached before it goes out of scope,
// because the player outlives it.
class URLSecurity : public ::testing::Test {
protected:
    URLSecurity() { player = fixture.makePlayer(); }
    // The destructor body runs before members are destroyed, so the player goes while the fixture
    // that made it still exists.
    ~URLSecurity() override { delete player; }

    // Takes the sandbox first because it is what most tests vary, then passes the URL first to
    // makeContext. The result is dereferenced without a check, so makeContext must not return null
    // here. The player's table makes the context and tests do not delete it. Tests about older
    // content pass their own version, such as 6 or 8.
    SecurityContext& context(SandboxType sandbox, const char* url = "http://www.example.com/movie.qvx", int version = 10)
    {
        return *player->security().securityContexts().makeContext(url, sandbox, version);
    }
    // Refers to the live list, which keeps growing during a test. Code that wants the reports of a
    // single step must note the size first and compare afterwards.
    const std::vector<SecurityViolationReport>& violations() { return player->security().securityContexts().violations(); }

    PlayerFixture fixture;
    TestPlayer* player;
};

TEST_F(URLSecurity, ClassificationTable)
{
    constexpr unsigned kData = 1, kMovie = 2, kSound = 3, kOther = 4, kWindow = 5;
    struct Case {
        const char* url;
        SandboxType sandbox;
        unsigned kind;
        // 1 is the allowed result. The refusals differ by reason: 7 for a malformed scheme, 9 for
        // a restricted port, 10 for a script-like URL, 5 and 6 for sandbox rules on local and
        // outbound targets.
        int expected;
    };
    using S = SandboxType;
    const Case cases[] = {
        { "", S::Remote, kMovie, 0 },
        // A scheme with a character other than letters, digits and '-'.
        { "ht+tp://www.example.com/a.qvx", S::Remote, kMovie, 7 },
        { "web.cal:x", S::Remote, kMovie, 7 },
        { "x-y:z", S::Remote, kMovie, 1 },
        { "http://www.example.com/a:b", S::Remote, kMovie, 1 },
        // Restricted ports: not for application and localTrusted content;
        // 20 and 21 only for ftp.
        { "http://www.example.com:25/", S::Remote, kData, 9 },
        { "http://www.example.com:25/", S::Application, kData, 1 },
        { "http://www.example.com:25/", S::LocalTrusted, kData, 1 },
        { "ftp://www.example.com:21/f", S::Remote, kData, 1 },
        { "ftp://www.example.com:20/f", S::Remote, kData, 1 },
        { "ftp://www.example.com:22/f", S::Remote, kData, 9 },
        { "http://www.example.com:21/", S::Remote, kData, 9 },
        { "https://www.example.com:6000/", S::Remote, kData, 9 },
        { "http://www.example.com:8080/", S::Remote, kData, 1 },
        { "http://www.example.com:025/", S::Remote, kData, 9 },
        // Script-like URLs in anything but a window navigation.
        { "javascript:alert(1)", S::Remote, kData, 10 },
        { "java script:alert(1)", S::Remote, kData, 10 },
        { "vbscript:msgbox(1)", S::Remote, kMovie, 10 },
        { "vbscript:msgbox(1)", S::Remote, kData, 10 },
        { "data:text/html,x", S::Remote, kSound, 10 },
        { "feed:JavaScript:x", S::Remote, kData, 10 },
        { "javascript:alert(1)", S::Remote, kWindow, 1 },
        // Local sandboxes.
        { "file:///home/u/link.url", S::LocalWithFile, kMovie, 6 },
        { "file:///home/u/link.URL?x=1", S::LocalWithFile, kMovie, 6 },
        { "file:///home/u/movie.qvx", S::LocalWithFile, kMovie, 1 },
        { "http://www.example.com/", S::LocalWithFile, kData, 6 },
        { "telnet://host", S::LocalWithFile, kWindow, 6 },
        { "file:///a.qvx", S::LocalWithNetwork, kData, 5 },
        { "file:///a.qvx", S::LocalWithNetwork, kWindow, 5 },
        { "file:///a.qvx", S::LocalWithNetwork, kMovie, 1 },
        { "file:///a.qvx", S::LocalWithNetwork, kSound, 1 },
        { "file:///a.qvx", S::LocalWithNetwork, kOther, 0 },
        { "http://www.example.com/", S::LocalWithNetwork, kData, 1 },
        { "file:///a.qvx", S::LocalTrusted, kData, 1 },
        { "file:///a.qvx", S::Remote, kMovie, 5 },
        { "file:///a.qvx", S::Application, kMovie, 1 }, // the application policy allows
        { "http://www.example.com/a", S::Remote, kMovie, 1 },
        // Not usable (no host): allowed here, decided by whoever serves it.
        { "app:/main.qvx", S::Remote, kMovie, 1 },
    };
    for (const Case& c : cases) {
        // Each row gets a new context with the default http URL, even for local sandboxes, so
        // these results depend on the sandbox type and not on the context's own address.
        SecurityContext& ctx = context(c.sandbox);
        EXPECT_EQ(player->security().classifyNavigationURL(c.url, &ctx, c.kind, false), c.expected)
            << c.url << " " << sandboxTypeName(c.sandbox) << " kind " << c.kind;
    }
}

TEST_F(URLSecurity, ClassificationOfContextsNetworkingAndBodies)
{
    // Without a context the answer is 0, even for an http URL that a remote context may load.
    EXPECT_EQ(player->security().classifyNavigationURL("http://www.example.com/", nullptr, 1, false), 0);

    SecurityContext& remote = context(SandboxType::Remote);
    // The last argument is the only change from an allowed request, and it turns 1 into 11 for a
    // remote context. An application context is exempt, and so is a remote one during a user
    // action.
    EXPECT_EQ(player->security().classifyNavigationURL("http://www.example.com/", &remote, 1, true), 11);
    EXPECT_EQ(player->security().classifyNavigationURL("http://www.example.com/", &context(SandboxType::Application), 1, true), 1);
    player->security().setHandlingUserAction(true);
    EXPECT_EQ(player->security().classifyNavigationURL("http://www.example.com/", &remote, 1, true), 1) << "a user action";
    // The flag belongs to the player, not to the call, so it is cleared to keep the networking
    // checks below free of user-action rights.
    player->security().setHandlingUserAction(false);

    // With networking set to None even a plain http request from a remote context gives 8. The
    // mode stays in force for the next check, which shows that the settings-host context is not
    // bound by it.
    player->security().setAllowNetworkingMode(NetworkingMode::None);
    EXPECT_EQ(player->security().classifyNavigationURL("http://www.example.com/", &remote, 1, false), 8);
    SecurityContext* settingsHost = player->security().securityContexts().getSettingsHostContext();
    EXPECT_EQ(player->security().classifyNavigationURL("http://www.example.com/", settingsHost, 1, false), 1);
}

TEST_F(URLSecurity, RefusalsReachTheDebuggerAndTheViolationReport)
{
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    SecurityContext& remote = context(SandboxType::Remote);
    EXPECT_EQ(player->security().classifyNavigationURL("javascript:x", &remote, 1, false), 10);
    // Compares the whole list, so order matters and an extra message fails the test. The middle
    // message names the refused target first and then the URL of the calling context.
    EXPECT_EQ(debugger.messages, (std::vector<std::string> { "IDS_CONSOLE_SANDBOX",
                                     "IDS_CONSOLE_NOT_PERMITTED javascript:x http://www.example.com/movie.qvx",
                                     "IDS_CONSOLE_QUESTIONABLE_SCRIPTING" }));

    // Clears only the debugger's messages. The violation list is not cleared, so the single report
    // expected below also proves that the script refusal above filed none.
    debugger.messages.clear();
    SecurityContext& local = context(SandboxType::LocalWithFile, "file:///home/u/m.qvx", 8);
    EXPECT_EQ(player->security().classifyNavigationURL("http://data.example.com/x", &local, 1, false), 6);
    // An assertion that stops the test, because the next lines index the first report and would
    // read past the end of an empty list.
    ASSERT_EQ(violations().size(), 1u);
    EXPECT_EQ(violations()[0].callerURL, "file:///home/u/m.qvx");
    // The report holds just the host of the target, while the caller is given as a full URL.
    EXPECT_EQ(violations()[0].other, "data.example.com");
    EXPECT_EQ(violations()[0].contentVersion, 8);
    EXPECT_EQ(debugger.messages.back(), "IDS_CONSOLE_LOCAL_OUTBOUND");
    // The debugger is a local object and the player is deleted later, in the fixture's destructor,
    // so the connection must be dropped here.
    player->setDebuggerConnection(nullptr);
}

TEST_F(URLSecurity, SandboxPolicyDecidesFirst)
{
    // The runtime and application policies allow every navigation; a local
    // realm's policy lets the sandbox rules decide; a remote realm has none.
    struct Case {
        SandboxType sandbox;
        const char* url;
        int expected;
    };
    for (Case c : { Case { SandboxType::Remote, "file:///a", 5 }, Case { SandboxType::Runtime, "file:///a", 1 },
             Case { SandboxType::Application, "file:///a", 1 }, Case { SandboxType::LocalWithFile, "file:///a", 1 },
             Case { SandboxType::LocalWithFile, "http://www.example.com/", 6 } }) {
        EXPECT_EQ(player->security().classifyNavigationURL(c.url, &context(c.sandbox), 2, false), c.expected)
            << sandboxTypeName(c.sandbox) << " " << c.url;
    }
    // Two of the five rows are refused, with 5 and with 6, but only the refusal with 6 adds a
    // report.
    EXPECT_EQ(violations().size(), 1u) << "the outbound case reports";
}

TEST_F(URLSecurity, DomainsExactAndNonExact)
{
    struct Case {
        const char* url;
        const char* exact;
        const char* nonExact;
    };
    const Case cases[] = {
        { "http://www.example.com/x", "www.example.com", "example.com" },
        { "http://example.com/", "example.com", "example.com" },
        { "https://a.b.c.example.com:8443/", "a.b.c.example.com", "b.c.example.com" },
        { "http://www.example.com./", "www.example.com.", "example.com." },
        { "http://a%2Eb.example.com/", "a%2Eb.example.com", "a%2Eb.example.com" },
        { "http://10.1.2.3/data", "10.1.2.3", "10.1.2.3" },
        { "http://[2001:DB8:0::0:1]:80/", "[2001:db8:0:0:0:0:0:1]", "[2001:db8:0:0:0:0:0:1]" },
        { "http://010.0.0.1/", "10.0.0.1", "10.0.0.1" },
        { "ftp://files.example.org/f", "files.example.org", "example.org" },
        { "xmlsocket://chat.example.com:1024", "chat.example.com", "example.com" },
        { "//cdn.example.com/lib.qvx", "cdn.example.com", "example.com" },
        { "app:/main.qvx", "app:/main.qvx", "app:/main.qvx" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player->security().getURLDomain(c.url, true), c.exact) << c.url;
        EXPECT_EQ(player->security().getURLDomain(c.url, false), c.nonExact) << c.url;
    }
    // Domain comparison ignores letter case and also the scheme, so http and https on one host
    // count as the same domain here. Callers that care about a downgrade need a separate check.
    EXPECT_TRUE(player->security().isSameURLDomain("http://WWW.Example.com/a", "https://www.example.COM/b", true));
    EXPECT_FALSE(player->security().isSameURLDomain("http://www.example.com/a", "http://img.example.com/b", true));
    // Both hosts reduce to example.com in the non-exact form, which is why the pair refused just
    // above now matches.
    EXPECT_TRUE(player->security().isSameURLDomain("http://www.example.com/a", "http://img.example.com/b", false));
    EXPECT_TRUE(player->security().isSameURLDomainForRequest("http://www.example.com/", UrlResolution("http://www.example.com/x"), true));
    // Even identical URLs do not match when the scheme is not a network one, so this check is
    // stricter than comparing the two domain strings.
    EXPECT_FALSE(player->security().isSameURLDomainForRequest("app:/a", UrlResolution("app:/a"), true)) << "no network scheme";
}

TEST_F(URLSecurity, NavigationSchemesBySandboxAndUserAction)
{
    struct Case {
        SandboxType sandbox;
        const char* url;
        bool withoutAction, withAction;
    };
    using S = SandboxType;
    // For remote and local sandboxes a user action is necessary but not sufficient: file: and
    // javascript: from Remote stay refused with one, as does http from LocalWithFile. Application
    // and Runtime need no action. MAILTO in capitals shows that scheme matching ignores case.
    for (Case c : { Case { S::Remote, "http://www.example.com/", false, true },
             Case { S::Remote, "MAILTO:someone@example.com", false, true },
             Case { S::Remote, "file:///a.html", false, false }, Case { S::Remote, "javascript:x", false, false },
             Case { S::LocalWithFile, "file:///a.html", false, true },
             Case { S::LocalWithFile, "http://www.example.com/", false, false },
             Case { S::LocalWithNetwork, "file:a.html", false, true },
             Case { S::LocalTrusted, "https://www.example.com/", false, true },
             Case { S::Application, "sms:123", true, true }, Case { S::Runtime, "tel:123", true, true } }) {
        SecurityContext& ctx = context(c.sandbox);
        // The user action is passed as an argument here, and the player's own flag is never set in
        // this test.
        EXPECT_EQ(player->security().isNavigationSchemeAllowed(c.url, &ctx, false), c.withoutAction) << c.url;
        EXPECT_EQ(player->security().isNavigationSchemeAllowed(c.url, &ctx, true), c.withAction) << c.url;
    }
}

TEST_F(URLSecurity, PrivilegedContexts)
{
    EXPECT_TRUE(player->security().isPrivilegedContext(&player->security().securityContexts().applicationContext()));
    SecurityContext& remote = context(SandboxType::Remote);
    EXPECT_FALSE(player->security().isPrivilegedContext(&remote));
    EXPECT_FALSE(player->security().isPrivilegedContext(nullptr));
    EXPECT_TRUE(player->security().isPrivilegedContext(&player->security().securityContexts().runtimeContext())) << "the runtime realm";
    player->security().setHandlingUserAction(true);
    EXPECT_TRUE(player->security().isPrivilegedContext(&remote));
    // Cleared so that the last check can succeed only through the override setting.
    player->security().setHandlingUserAction(false);
    fixture.settings().overrideUserInvokedActions = true;
    // The override applies before any context is needed: null was refused above and is privileged
    // once the setting is on.
    EXPECT_TRUE(player->security().isPrivilegedContext(nullptr));
}

TEST_F(URLSecurity, ScriptAccessWithoutAKnownHostPage)
{
    EXPECT_FALSE(player->security().canScriptAccess(nullptr, true));
    SecurityContext& remote = context(SandboxType::Remote);
    EXPECT_TRUE(player->security().canScriptAccess(&remote, false));
    SecurityContext& local = context(SandboxType::LocalWithFile, "file:///m.qvx");
    // The second argument says whether the access is for a navigation. A local file context passes
    // with it and is refused without it, and only the refusal is reported.
    EXPECT_TRUE(player->security().canScriptAccess(&local, true));
    EXPECT_FALSE(player->security().canScriptAccess(&local, false));
    ASSERT_EQ(violations().size(), 1u);
    // With no host page URL to name, the report carries this placeholder as the other party.
    EXPECT_EQ(violations()[0].other, "<unknown>");
    player->security().setAllowScriptAccessMode(ScriptAccessMode::Never);
    EXPECT_FALSE(player->security().canScriptAccess(&remote, true)) << "never";
    // Lifts the Never mode, so that the next refusal can come only from the networking mode.
    player->security().setAllowScriptAccessMode(ScriptAccessMode::NotSet);
    player->security().setAllowNetworkingMode(NetworkingMode::Internal);
    EXPECT_FALSE(player->security().canScriptAccess(&remote, true)) << "internal networking";
    // Internal networking is still in force here, so this shows an exemption from the mode that
    // has just refused the remote context.
    EXPECT_TRUE(player->security().canScriptAccess(player->security().securityContexts().getSettingsHostContext(), false))
        << "the settings-host realm passes everything";
}

TEST_F(URLSecurity, ScriptAccessToAHostPage)
{
    // Status 0 means the host page query succeeded, so the URL set for each row is used. Another
    // value makes the query count as failed, as the end of this test shows.
    player->hostPageStatus = 0;
    struct Case {
        const char* page;
        SandboxType caller;
        const char* callerURL;
        // Kept as a number and cast to ScriptAccessMode in the loop; 1 is the "always" mode.
        int mode;
        bool forNavigation;
        bool expected;
        // Number of new violation reports this row must add, since a refusal may be silent.
        int reports;
    };
    using S = SandboxType;
    // The letters after some rows are decision-table answers: D and d refuse with a report, N
    // refuses silently and Y allows. Mode 1 turns N into Y for a networked local caller on an http
    // page, but for a remote caller on a local page it turns N into d, which is still a refusal.
    // For navigation that same pair is allowed in mode 1.
    const Case cases[] = {
        // Both remote: same exact domain, no downgrade from https; "always" allows.
        { "http://www.example.com/page.html", S::Remote, "http://www.example.com/m.qvx", 0, false, true, 0 },
        { "http://www.example.com/page.html", S::Remote, "http://img.example.com/m.qvx", 0, false, false, 0 },
        { "http://www.example.com/page.html", S::Remote, "http://img.example.com/m.qvx", 1, false, true, 0 },
        { "https://www.example.com/page.html", S::Remote, "http://www.example.com/m.qvx", 0, false, false, 0 },
        // The page's own URL.
        { "http://www.example.com/m.qvx", S::Remote, "http://www.example.com/m.qvx", 0, false, true, 0 },
        { "file:///p/m.qvx", S::LocalWithFile, "file:///p/m.qvx", 0, false, false, 0 },
        { "file:///p/m.qvx", S::LocalWithFile, "file:///p/m.qvx", 0, true, true, 0 },
        // Local callers: the decision table.
        { "file:///p/page.html", S::LocalWithFile, "file:///p/m.qvx", 0, false, false, 1 },   // D
        { "http://www.example.com/p", S::LocalWithNetwork, "file:///p/m.qvx", 0, false, false, 0 },   // N
        { "http://www.example.com/p", S::LocalWithNetwork, "file:///p/m.qvx", 1, false, true, 0 },    // Y
        { "file:///p/page.html", S::Remote, "http://www.example.com/m.qvx", 1, false, false, 1 },      // d
        { "file:///p/page.html", S::Remote, "http://www.example.com/m.qvx", 0, false, false, 0 },      // N
        // Navigation between sandboxes: "always" or the same sandbox.
        { "file:///p/page.html", S::Remote, "http://www.example.com/m.qvx", 0, true, false, 0 },
        { "file:///p/page.html", S::LocalWithFile, "file:///p/m.qvx", 0, true, true, 0 },
        { "file:///p/page.html", S::Remote, "http://www.example.com/m.qvx", 1, true, true, 0 },
    };
    for (const Case& c : cases) {
        // Reports pile up over the rows, so each row is judged by the growth of the list and not
        // by its size.
        size_t before = violations().size();
        player->hostPageURL = c.page;
        player->security().setAllowScriptAccessMode(ScriptAccessMode(c.mode));
        SecurityContext& caller = context(c.caller, c.callerURL);
        EXPECT_EQ(player->security().canScriptAccess(&caller, c.forNavigation), c.expected) << c.page << " " << c.callerURL;
        EXPECT_EQ(int(violations().size() - before), c.reports) << c.page << " " << c.callerURL;
    }
    // 'd' reports the page's URL and the caller's host.
    EXPECT_EQ(violations().back().callerURL, "file:///p/page.html");
    // The last report is still the one from the 'd' row, because none of the rows after it files
    // any. The roles are swapped in it: the page stands as the caller.
    EXPECT_EQ(violations().back().other, "www.example.com");
    player->hostPageStatus = 2;
    // The mode left by the last row is "always" and the access is for navigation, yet a failed
    // query still refuses.
    EXPECT_FALSE(player->security().canScriptAccess(&context(SandboxType::Remote), true)) << "a failed host-page query";
}

// What the security asks of the player goes through the host the player
// installs: the host page's first and second queries stay apart, and an
// aborted movie, not only a closing player, stops permissions completing.
TEST_F(URLSecurity, TheSecurityHostAnswersFromThePlayer)
{
    SecurityHost& host = player->security().host();
    EXPECT_EQ(host.collector(), player->gc());
    player->hostPageStatus = 0;
    player->hostPageURL = "http://www.example.com/page.html";
    // Starts at a value the query is not expected to give, so the 0 below proves that it was
    // written.
    int status = -1;
    std::string url;
    host.queryHostPageURL(status, url, false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(url, "http://www.example.com/page.html");
    host.queryHostPageURL(status, url, true);
    EXPECT_EQ(status, 1) << "the test player answers no second query";
    // The string still held the page's URL from the first query, so the empty result shows that a
    // failed query clears it and leaves no old address behind.
    EXPECT_EQ(url, "");

    SecurityContext& local = context(SandboxType::LocalTrusted, "file:///p/m.qvx");
    int completions = 0;
    // Builds a new request for each check, because checkURLRequestSecurity takes ownership of the
    // one it is given.
    auto request = [&] {
        return std::make_unique<CrossDomainRequest>(host, &local, local.getRealURL(), "http://www.example.com/d.xml",
            DomainMatch::Exact, [&](CrossDomainRequest&, bool) { ++completions; });
    };
    EXPECT_EQ(player->security().checkURLRequestSecurity(request()), 1);
    // The completion has already run when the call returns, so a caller must be ready for it
    // before checkURLRequestSecurity comes back.
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(host.closingOrAborted());
    player->setContentAborted();
    EXPECT_TRUE(host.closingOrAborted());
    // The decision is still 1 after the abort; only the callback is held back. Code that waits for
    // the completion cannot count on it once content is aborted.
    EXPECT_EQ(player->security().checkURLRequestSecurity(request()), 1);
    EXPECT_EQ(completions, 1) << "no completion once the content is aborted";
}

TEST(ScriptAccessTable, IndexedByAlwaysRowAndColumn)
{
    // Arguments are the "always" flag, the row and the column. The letters are case-sensitive: D
    // and d are separate answers, which the host page test tells apart by who is named as the
    // caller.
    EXPECT_EQ(scriptAccessDecision(false, 0, 0), 'D');
    EXPECT_EQ(scriptAccessDecision(true, 0, 1), 'Y');
    EXPECT_EQ(scriptAccessDecision(false, 1, 1), 'N');
    EXPECT_EQ(scriptAccessDecision(true, 2, 0), 'd');
    EXPECT_EQ(scriptAccessDecision(true, 2, 2), 'X');
}

// A policy-file manager that answers as told and keeps what it must wait for.
class AnsweringPolicyFiles final : public PolicyFileDecider {
public:
    // Takes the owning pointer by reference so that it can choose whether to take the request.
    // With 1 or 4 it completes the request before returning and leaves it with the caller. Any
    // other answer means pending and returns 3, and then a request that is not synchronous is
    // moved into kept, which empties the caller's pointer.
    int decide(std::unique_ptr<CrossDomainRequest>& request) override
    {
        ++asked;
        if (answer == 1 || answer == 4) {
            request->complete(answer == 1);
            return answer;
        }
        // A synchronous request stays with its caller, which gets 3 as its answer and no later
        // completion from here.
        if (!request->synchronous)
            kept.push_back(std::move(request));
        return 3;
    }
    int answer = 3;
    int asked = 0;
    // Owns the waiting requests, so a test can complete them later by hand.
    std::vector<std::unique_ptr<CrossDomainRequest>> kept;
};

TEST_F(URLSecurity, CrossDomainPermissionTable)
{
    struct Case {
        SandboxType sandbox;
        const char* requester;
        const char* target;
        // Result when no policy-file decider is installed. Rows that would have to ask one are
        // then denied with 4.
        int withoutManager;
        bool asksManager;
    };
    using S = SandboxType;
    const Case cases[] = {
        { S::Remote, "http://www.example.com/m.qvx", "http://www.example.com/data.txt", 1, false },
        { S::Remote, "http://www.example.com/m.qvx", "data/list.txt", 1, false },
        { S::Remote, "http://www.example.com/m.qvx", "http://img.example.com/a.png", 4, true },
        { S::Remote, "http://www.example.com/m.qvx", "https://www.example.com/secure.txt", 4, true },
        { S::Remote, "https://www.example.com/m.qvx", "https://www.example.com/secure.txt", 1, false },
        { S::Remote, "http://www.example.com/m.qvx", "xmlsocket://www.example.com:1024", 4, true },
        { S::Remote, "http://www.example.com/m.qvx", "mailto:a@example.com", 4, false },
        { S::LocalWithFile, "file:///m.qvx", "http://www.example.com/", 1, false },
        { S::LocalTrusted, "file:///m.qvx", "http://www.example.com/", 1, false },
        { S::LocalWithNetwork, "file:///m.qvx", "file:///data.txt", 1, false },
        { S::LocalWithNetwork, "file:///m.qvx", "http://www.example.com/", 4, true },
        // The application and runtime policies allow every request.
        { S::Application, "app:/main.qvx", "http://www.example.com/", 1, false },
        { S::Runtime, "http://runtime.example/r.qvx", "http://www.example.com/", 1, false },
    };
    AnsweringPolicyFiles manager;
    for (const Case& c : cases) {
        SecurityContext& ctx = context(c.sandbox, c.requester);
        player->security().setPolicyFileDecider(nullptr);
        EXPECT_EQ(player->security().checkURLRequestSecuritySync(&ctx, c.target), c.withoutManager) << c.requester << " " << c.target;
        player->security().setPolicyFileDecider(&manager);
        // One manager serves all rows and its counter is never reset, so the row's own calls are
        // counted from this value.
        int asked = manager.asked;
        manager.answer = 1;
        EXPECT_EQ(player->security().checkURLRequestSecuritySync(&ctx, c.target), c.asksManager ? 1 : c.withoutManager) << c.target;
        manager.answer = 3;
        // A synchronous check does not wait for the manager: it returns 3 at once and leaves the
        // caller to deal with an undecided request.
        int pending = player->security().checkURLRequestSecuritySync(&ctx, c.target);
        EXPECT_EQ(pending, c.asksManager ? 3 : c.withoutManager) << c.target;
        // Two checks are made per row with the manager installed, so a row that asks adds 2 and a
        // row decided earlier adds 0.
        EXPECT_EQ(manager.asked - asked, c.asksManager ? 2 : 0) << c.target;
    }
    EXPECT_TRUE(manager.kept.empty()) << "a synchronous request is never kept";
    // Detaches the local manager before it is destroyed, and makes sure that the settings-host
    // result below does not come from it.
    player->security().setPolicyFileDecider(nullptr);
    EXPECT_EQ(player->security().checkURLRequestSecuritySync(player->security().securityContexts().getSettingsHostContext(),
                  "http://other.example.net/"), 1);
}

TEST_F(URLSecurity, PermissionCompletionRunsOnceAndDenialsAreNoticed)
{
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    AnsweringPolicyFiles manager;
    player->security().setPolicyFileDecider(&manager);
    SecurityContext& remote = context(SandboxType::Remote);
    std::vector<bool> decisions;
    auto completion = [&](CrossDomainRequest&, bool allowed) { decisions.push_back(allowed); };
    // Ownership passes to the check and from there to the manager, so the test can reach the
    // request only through kept.
    int rc = player->security().checkURLRequestSecurity(std::make_unique<CrossDomainRequest>(player->security().host(), &remote, remote.getRealURL(),
        "http://img.example.com/a.png", DomainMatch::Exact, completion));
    EXPECT_EQ(rc, 3);
    ASSERT_EQ(manager.kept.size(), 1u) << "the manager owns the waiting request";
    EXPECT_TRUE(decisions.empty());
    manager.kept[0]->complete(true);
    // A second answer is ignored even when it contradicts the first, so decisions holds just the
    // true.
    manager.kept[0]->complete(false);
    EXPECT_EQ(decisions, (std::vector<bool> { true }));

    player->security().setPolicyFileDecider(nullptr);
    rc = player->security().checkURLRequestSecurity(std::make_unique<CrossDomainRequest>(player->security().host(), &remote, remote.getRealURL(),
        "http://img.example.com/a.png", DomainMatch::Exact, completion));
    // The same target that was pending with a manager is denied at once without one, and the
    // completion still runs, with false.
    EXPECT_EQ(rc, 4);
    EXPECT_EQ(decisions, (std::vector<bool> { true, false }));
    // Messages are not cleared in this test, so the index counts from its start. The refused
    // target comes first, then the requesting content.
    EXPECT_EQ(debugger.messages.at(1), "IDS_CONSOLE_NOT_PERMITTED http://img.example.com/a.png http://www.example.com/movie.qvx");
    player->setDebuggerConnection(nullptr);
}

TEST_F(URLSecurity, SchemeChangeOfOldContent)
{
    // The return value and the decisions list tell different things: true covers both a pending
    // question and an allowed request, and only a finished request adds to the list. The request
    // is handed over as a named pointer so that the check can take it and keep it waiting.
    auto ask = [&](SecurityContext& ctx, const char* target, std::vector<bool>& decisions, bool question = true) {
        auto request = std::make_unique<CrossDomainRequest>(player->security().host(), &ctx, ctx.getRealURL(), target, DomainMatch::NonExact,
            [&decisions](CrossDomainRequest&, bool allowed) { decisions.push_back(allowed); });
        request->askSchemeChange = question;
        return player->security().checkSchemeChangePermission(request);
    };
    // Content version 6 makes this old content, and its domain object holds the remembered answer
    // for the requests below.
    SecurityContext& old = context(SandboxType::Remote, "http://www.example.com/m.qvx", 6);
    std::vector<bool> decisions;
    // Never asked: the question is pending and stays so.
    EXPECT_TRUE(ask(old, "https://example.com/data.txt", decisions));
    EXPECT_TRUE(ask(old, "https://img.example.com/data.txt", decisions));
    EXPECT_EQ(old.getSecurityDomain()->legacyAccessState, LegacyAccessState::Asking);
    // The second request joins the first under the requester's domain, although its target is
    // another host.
    EXPECT_EQ(old.getSecurityDomain()->waitingRequestCount(), 2u);
    EXPECT_TRUE(decisions.empty());
    // Remembered answers, the administrator's setting, and requests the question does not concern.
    old.getSecurityDomain()->legacyAccessState = LegacyAccessState::Denied;
    EXPECT_FALSE(ask(old, "https://example.com/x", decisions));
    old.getSecurityDomain()->legacyAccessState = LegacyAccessState::Allowed;
    EXPECT_TRUE(ask(old, "https://example.com/x", decisions));
    // The setting outranks the remembered answer: the domain still says Allowed, yet 2 refuses.
    // Below, 3 allows.
    fixture.settings().legacyDomainMatching = 2;
    EXPECT_FALSE(ask(old, "https://example.com/x", decisions));
    fixture.settings().legacyDomainMatching = 3;
    EXPECT_TRUE(ask(old, "https://example.com/x", decisions));
    // Setting 3 is still in force, so the permission does not reach beyond a matching domain.
    EXPECT_FALSE(ask(old, "https://other.org/x", decisions)) << "another domain";
    EXPECT_FALSE(ask(old, "https://example.com/x", decisions, false)) << "no question flag";
    // Eight requests were made and six are decided. The first two are still waiting, so changing
    // the stored state by hand did not complete them.
    EXPECT_EQ(decisions, (std::vector<bool> { false, true, false, true, false, false }));

    using Sites = std::pair<std::string, std::string>;
    // The scheme is put before each host only when the two schemes differ; for two http URLs the
    // pair is just the hosts. Paths are left out either way.
    EXPECT_EQ(player->security().schemeChangeSites("http://www.example.com/m.qvx", "https://example.com/d"),
        Sites("http:www.example.com", "https:example.com"));
    EXPECT_EQ(player->security().schemeChangeSites("ftp://www.example.com/m.qvx", "https://example.com/d"),
        Sites("ftp:www.example.com", "https:example.com"));
    EXPECT_EQ(player->security().schemeChangeSites("http://www.example.com/m", "http://example.com/d"),
        Sites("www.example.com", "example.com"));
}

TEST_F(URLSecurity, UrlPathsDifferAfterDecodingAndATrailingSlash)
{
    EXPECT_FALSE(player->security().urlPathsDiffer("http://www.example.com/a%20b/", "HTTP://www.example.com/a b"));
    EXPECT_FALSE(player->security().urlPathsDiffer("http://www.example.com/x/../y", "http://www.example.com/x/../y/"));
    // The decoded zero byte must take part in the comparison. Treated as a C string, the first
    // path would end at that byte and wrongly equal /a.
    EXPECT_TRUE(player->security().urlPathsDiffer("http://www.example.com/a%00", "http://www.example.com/a"));
    EXPECT_TRUE(player->security().urlPathsDiffer("http://www.example.com/a", "http://www.example.com/b"));
}

} // namespace
} // namespace coreplayer
