// Player services: messages to the error report, the policy log and the
// debugger; URL resolution against the player's bases; the thread list.

#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/services/ThreadList.h"
#include "player/core/url/UrlResolution.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::RecordingDebugger;

TEST(PlayerMessageReports, ShownByKindLoggedOnRequestTracedForTheDebugger)
{
    PlayerFixture fixture;
    std::unique_ptr<TestPlayer> player(fixture.makePlayer());
    // Texts by id: 57, 58 and 59 are the prefixes seen for kinds 0, 2 and 3, and 700 is the
    // message itself. Kind 2 with "x" and 3 gives "Warning: " + "bad x at 3" + a newline.
    player->messageTexts = { { 57, "OK: " }, { 58, "Warning: " }, { 59, "Error: " }, { 700, "bad %s at %d" } };
    struct Case {
        int kind;
        bool toLog, debugger;
        const char* logged;   // what the policy log gains
        std::vector<std::string> traces;
    };
    // The two outputs are independent: kind 3 is traced without being asked for in the log, while
    // kind 0 is logged on request but not traced. Kind 1 yields nothing even with both on.
    const Case cases[] = {
        { 2, false, false, "", {} },
        { 2, true, false, "Warning: bad x at 3\n", {} },
        { 0, true, false, "OK: bad x at 3\n", {} },
        { 0, false, true, "", {} },
        { 3, false, true, "", { "Error: bad x at 3\n" } },
        { 2, true, true, "Warning: bad x at 3\n", { "Warning: bad x at 3\n" } },
        { 1, true, true, "", {} },
    };
    const char* log = "Documents/Logs/policyfiles.txt";
    for (const Case& c : cases) {
        // The log keeps growing from case to case and doesn't exist until the first logged
        // message, so only the text gained is compared. The std::min keeps substr in range should
        // the log have become shorter.
        std::string before = fixture.sandbox.sandbox.exists(log) ? fixture.sandbox.sandbox.read(log) : "";
        RecordingDebugger debugger;
        player->setDebuggerConnection(c.debugger ? &debugger : nullptr);
        player->reportPlayerMessage(c.kind, 700, c.toLog, "x", 3);
        std::string after = fixture.sandbox.sandbox.exists(log) ? fixture.sandbox.sandbox.read(log) : "";
        EXPECT_EQ(after.substr(std::min(before.size(), after.size())), c.logged) << "kind " << c.kind;
        EXPECT_EQ(debugger.traces, c.traces) << "kind " << c.kind;
        // The debugger is a local of this iteration, so the player must let go of it before it is
        // destroyed.
        player->setDebuggerConnection(nullptr);
    }
    // An empty template shows nothing, even for the log.
    player->messageTexts[58] = "";
    std::string before = fixture.sandbox.sandbox.read(log);
    // Text 700 is still there; the empty prefix for kind 2 alone silences the message.
    player->reportPlayerMessage(2, 700, true, "x", 3);
    EXPECT_EQ(fixture.sandbox.sandbox.read(log), before);
}

TEST(PlayerURLs, ResolvedAgainstTheContextOrThePlayersBase)
{
    PlayerFixture fixture;
    std::unique_ptr<TestPlayer> player(fixture.makePlayer());
    LoaderContext loader { &player->security().securityContexts().applicationContext(), 2 };
    // Gives the player its own base, app:/levels/, which the cases with a null context or a forced
    // own base resolve against.
    player->requests().loadMovie("app:/levels/one.qvx", true, loader, false, nullptr);
    SecurityContext& remote =
        *player->security().securityContexts().makeContext("http://www.example.com/dir/m.qvx", SandboxType::Remote, 10);
    struct Case {
        const char* url;
        SecurityContext* context;
        bool forcesOwnBase;
        const char* resolved;
    };
    // A relative URL replaces the last path segment of its base: "../up.qvx" against /dir/m.qvx
    // drops m.qvx, then dir, leaving /up.qvx. An absolute URL ignores the base.
    const Case cases[] = {
        { "x.qvx", &remote, false, "http://www.example.com/dir/x.qvx" },
        { "../up.qvx", &remote, false, "http://www.example.com/up.qvx" },
        { "x.qvx", nullptr, false, "app:/levels/x.qvx" },
        { "x.qvx", &remote, true, "app:/levels/x.qvx" },
        { "https://other.example.com/a", &remote, false, "https://other.example.com/a" },
    };
    for (const Case& c : cases) {
        // The setting stays on the player, so each case sets it anew.
        player->setForcesOwnBase(c.forcesOwnBase);
        UrlResolution out;
        player->resolveURL(out, c.url, c.context);
        EXPECT_EQ(out.url(), c.resolved) << c.url;
    }
}

TEST(ThreadList, HoldsAtMost31AndShiftsOnRemove)
{
    ThreadList list;
    // Stand-in identities: the list never touches the threads.
    char slots[40];
    // Only the addresses matter, as distinct values; these pointers must not be dereferenced.
    auto thread = [&](int i) { return reinterpret_cast<platform::TSafeThread*>(&slots[i]); };
    for (int i = 0; i < 32; ++i)
        list.add(thread(i));
    ASSERT_EQ(list.size(), 31u);
    EXPECT_EQ(list.at(30), thread(30)) << "the 32nd add is ignored";
    // The list is still full, so this adds nothing: after one removal the size is 30, not 31.
    list.add(thread(1));
    list.remove(thread(0));
    EXPECT_EQ(list.size(), 30u);
    EXPECT_EQ(list.at(0), thread(1));
    // Removal closes the gap and keeps the order, so thread 30 moves from index 30 to 29.
    EXPECT_EQ(list.at(29), thread(30));
    list.remove(thread(35));
    EXPECT_EQ(list.size(), 30u) << "a thread not in the list";
}

} // namespace
} // namespace coreplayer
