// didareruv from script code: which commands need script access, what the
// root player's queue receives and that request processing then drops the
// command scheme in any letter case; the refusals of XMLUI and
// CustomActions in their order; ApplicationInstaller's inert answers.

#include "player/core/requests/PlayerRequests.h"
#include "tests/player/vm/HostScript.h"
#include "player/core/security/PlayerSecurity.h"

#include "player/core/requests/URLRequest.h"
#include "vm/core/classes/ClassClosure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;

constexpr const char* kChildURL = "http://remote.example/child.qvx";
constexpr const char* kPageURL = "http://page.example/index.html";

// The child runs the script, but accepted commands must land on the root player's queue. The first
// part fills that queue case by case, and the second processes it together with two more requests.
TEST(HostCommands, CommandsFromARemoteChildAreQueuedOnTheRootOrRefused)
{
    PlayerFixture fixture;
    BoundPlayer root(fixture);
    // Declared after the root because it takes the root's player as parent; it is therefore also
    // destroyed first.
    BoundPlayer child(fixture, {.parent = root.player(), .debugging = true, .movieURL = kChildURL});
    HostRun run(child);
    TestPlayer* player = root.player();
    // The page that hosts the root player, on another site than the child's.
    player->hostPageStatus = 0;
    // A refusal has to name this page, so the value is checked again in the error messages below.
    player->hostPageURL = kPageURL;
    child.enter([&] {
        ASSERT_TRUE(child.load(kHostProgram, true));
        struct Case {
            const char* command;
            const char* args;   // null: the default argument
            int32_t error;      // 0: queued
            const char* target;
        };
        // The first five are accepted although the child is remote to the page; the rest raise
        // 2149. The command decides this, not the argument: "fullscreen" passes where "showmenu"
        // does not.
        const Case cases[] = {
            {"quit", nullptr, 0, ""},
            {"fullscreen", "true", 0, "true"},
            {"allowscale", "false", 0, "false"},
            {"trapAllKeys", "keys", 0, "keys"},
            {"exec", "app", 0, "app"},
            {"Quit", nullptr, 2149, nullptr},          // exact comparison
            {"showmenu", "false", 2149, nullptr},
            {"anything", "x", 2149, nullptr},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            // Taken anew for each case, as accepted commands stay queued: it is 0 for the first
            // and 5 once all accepted ones are in.
            const size_t before = player->requests().queuedURLRequests();
            // The one-argument function leaves out the second argument, so the default applies;
            // the expected target for "quit" is then an empty text.
            Thrown raised = c.args ? child.raisedBy([&] { child.call("didareruv2", {run.text(c.command), run.text(c.args)}); })
                                   : child.raisedBy([&] { child.call("didareruv1", {run.text(c.command)}); });
            EXPECT_EQ(raised.id, c.error);
            // Checked for accepted and refused commands alike.
            EXPECT_EQ(child.player()->requests().queuedURLRequests(), 0u) << "nothing on the child's own queue";
            if (c.error) {
                // A refusal must happen before anything is queued.
                EXPECT_EQ(player->requests().queuedURLRequests(), before);
                const std::string message = run.asText(run.get(raised.exception->atom(), "message"));
                EXPECT_NE(message.find(kChildURL), std::string::npos) << message;
                EXPECT_NE(message.find(kPageURL), std::string::npos) << message;
                // Besides the two URLs, the message gives the name of the script access setting in
                // force on the root player.
                EXPECT_NE(message.find(player->rootPlayer()->security().allowScriptAccessName()), std::string::npos) << message;
                continue;
            }
            ASSERT_EQ(player->requests().queuedURLRequests(), before + 1);
            // New requests are appended, so the one just queued is the tail of the linked list;
            // the count asserted above guarantees that there is a first entry.
            const URLRequest* last = player->requests().firstQueuedURLRequest();
            while (last->next)
                last = last->next;
            // The command becomes part of the URL and its argument becomes the target, as in
            // "DIDareruv:exec" with target "app".
            EXPECT_EQ(last->url, std::string("DIDareruv:") + c.command);
            // Holds for "quit" too: an empty target is still a target that was set.
            EXPECT_TRUE(last->hasTarget());
            EXPECT_EQ(last->target(), c.target);
            EXPECT_NE(last->securityContext, nullptr);
            EXPECT_FALSE(last->privileged) << "remote content";
        }
        // A null command raises 2007, a different error from the access refusal.
        EXPECT_EQ(child.raisedBy([&] { child.call("didareruv1", {kNullObjectAtom}); }).id, 2007);
    });
    // Processing hands none of them to the platform, whatever the case of the scheme.
    for (const char* url : {"didareruv:QUIT", "DIDAreruv:fullscreen"}) {
        // Built by hand, because script can only produce the scheme in the one spelling checked
        // above.
        auto request = std::make_unique<URLRequest>(player->security());
        request->url = url;
        request->setTarget("");
        // Borrowed from a request that the child's commands left in the queue, so this part
        // depends on the first one having queued something.
        request->securityContext = player->requests().firstQueuedURLRequest()->securityContext;
        // release gives up the pointer as the request is handed to the queue; the expected result
        // is 1.
        ASSERT_EQ(player->requests().queueURLRequest(request.release()), 1) << url;
    }
    // The five commands from script and the two added here are all consumed, yet neither the
    // player's command list nor its list of opened URLs receives an entry.
    root.enter([&] { player->requests().DoURLRequests(false); });
    EXPECT_EQ(player->requests().queuedURLRequests(), 0u);
    EXPECT_TRUE(player->commands.empty());
    EXPECT_TRUE(player->opened.empty());
}

// Covers three classes: two whose members raise an error, and an installer that can be constructed
// and called but does nothing.
TEST(HostCommands, AuthoringToolClassesRefuseAfterTheirNullChecks)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture, {.debugging = true});
    HostRun run(bound);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kHostProgram, true));
        Atom xmlui = bound.call("classOf", {run.text("mirel.utils.XMLUI")});
        Atom actions = bound.call("classOf", {run.text("mirel.utils.CustomActions")});
        const Atom name = run.text("n");
        struct Case {
            const char* what;
            Atom cls;
            const char* member;
            std::vector<Atom> args;
            int32_t id;
            // Rows that give no text of their own expect this one; only the null refusals override
            // it.
            const char* message = "Feature can only be used in Zolvo Authoring.";
        };
        // XMLUI gives 2013 for a null argument as well, so it has no null check that comes first.
        // CustomActions reports a null parameter by name with 2007 and reaches 2013 only when its
        // arguments are non-null.
        const Case cases[] = {
            {"XMLUI.getProperty(null)", xmlui, "getProperty", {kNullObjectAtom}, 2013},
            {"XMLUI.getProperty", xmlui, "getProperty", {name}, 2013},
            {"XMLUI.setProperty", xmlui, "setProperty", {name, name}, 2013},
            {"XMLUI.accept", xmlui, "accept", {}, 2013},
            {"XMLUI.cancel", xmlui, "cancel", {}, 2013},
            {"installActions(null, data)", actions, "installActions", {kNullObjectAtom, name}, 2007, "Parameter name must be non-null."},
            {"installActions(name, null)", actions, "installActions", {name, kNullObjectAtom}, 2007, "Parameter data must be non-null."},
            {"installActions", actions, "installActions", {name, name}, 2013},
            {"uninstallActions(null)", actions, "uninstallActions", {kNullObjectAtom}, 2007, "Parameter name must be non-null."},
            {"uninstallActions", actions, "uninstallActions", {name}, 2013},
            {"getActions(null)", actions, "getActions", {kNullObjectAtom}, 2007, "Parameter name must be non-null."},
            {"getActions", actions, "getActions", {name}, 2013},
        };
        for (const Case& c : cases) {
            // The class object itself is the receiver, so these are static methods.
            Thrown raised = bound.raisedBy([&] { run.call(c.cls, c.member, c.args); });
            EXPECT_EQ(raised.id, c.id) << c.what;
            // If nothing was raised, the id check above has already failed and there is no
            // exception to read a message from.
            if (raised.raised) {
                const std::string message = run.asText(run.get(raised.exception->atom(), "message"));
                EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
            }
        }
        // A property, not a method: merely reading it raises the error.
        EXPECT_EQ(bound.raisedBy([&] { run.get(actions, "actionsList"); }).id, 2013);

        Atom installerClass = bound.call("classOf", {run.text("zolvo.system.ApplicationInstaller")});
        Atom argv[1] = {installerClass};
        Atom installer = atomPointer<ClassClosure>(installerClass)->construct(0, argv);
        // Read before and after install to show that the call changes nothing.
        EXPECT_EQ(run.get(installer, "isInstalled"), kFalseAtom);
        EXPECT_EQ(run.call(installer, "install"), kUndefinedAtom);
        EXPECT_EQ(run.get(installer, "isInstalled"), kFalseAtom);
        // Both digest functions accept null without raising and answer with null.
        EXPECT_EQ(run.call(installerClass, "stringsDigest", {kNullObjectAtom}), kNullObjectAtom);
        EXPECT_EQ(run.call(installerClass, "iconDigest", {kNullObjectAtom}), kNullObjectAtom);
        // Only the presence of an answer matters here, not whether a listener exists.
        EXPECT_NE(run.call(installer, "hasEventListener", {run.text("complete")}), kUndefinedAtom) << "an event dispatcher";
    });
}

} // namespace
} // namespace coreplayer::test
