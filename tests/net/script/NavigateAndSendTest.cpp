// navigateToURL and sendToURL as movie code calls them: the refusals in
// their order, the navigation record the player queues, and the request a
// send hands its URL stream provider (its response is dropped).

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/streams/SendOnlyURLStream.h"
#include "tests/net/script/NetScriptRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

// The two movies differ in what they may do: the app: one runs as application content, the http:
// one as remote content. Most tables below set the same request against both.
constexpr const char* kApplication = "app:/lab.qvx";
constexpr const char* kRemote = "http://example.com/lab.qvx";
// The header text of a request without custom headers: its content type line.
constexpr const char* kForm = "application/x-www-form-urlencoded";

// How a request is set up before the call.
struct RequestSetup {
    // A null url builds a request whose url is null, which is a different case from passing no
    // request at all.
    const char* url;
    const char* header = nullptr;   // "Name: value", one custom header
    const char* method = nullptr;
    const char* data = nullptr;
    bool digest = false;
};

// Builds the URLRequest through script, so that the property setters run as they would for a
// movie. It must be called inside an entry with the program loaded, and each setter is expected to
// accept its value: what a table expects as refused must be refused by the later call, not here.
Atom request(NetScriptRun& run, const RequestSetup& s)
{
    Atom r = run.make(s.url);
    if (s.header) {
        const std::string h = s.header;
        // Splits at the first ": ", so "Accept: text/plain" gives the name "Accept" and the value
        // "text/plain". The setup text must contain that separator, as the value is cut two
        // characters after it.
        const size_t colon = h.find(": ");
        Atom header = run.header(h.substr(0, colon).c_str(), h.substr(colon + 2).c_str());
        // The property takes an array, so the one header is wrapped in an array of length 1.
        EXPECT_EQ(run.put(r, "requestHeaders", run.bound.toplevel()->newArray(&header, 1)->atom()), "");
    }
    if (s.method) {
        EXPECT_EQ(run.put(r, "method", run.text(s.method)), "");
    }
    if (s.data) {
        EXPECT_EQ(run.put(r, "data", run.text(s.data)), "");
    }
    if (s.digest) {
        // The setter accepts these 64 hex digits; the refusal the tables expect, #2042, comes only
        // when the request is used.
        EXPECT_EQ(run.put(r, "digest", run.text("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff")), "");
    }
    return r;
}

// What a call gives: "queued" (one navigation waits in the player's
// queue), "dropped" (no error, nothing queued: the cross-domain check of a
// request with custom headers refused it) or the error raised.
TEST(NavigateToURL, Refusals)
{
    // The two modes are plain ints so that a row can leave them out; the loop casts them to the
    // player's enumerations, and 0 is what an omitted field gives.
    struct Case {
        const char* movie;
        RequestSetup setup;
        const char* window;
        const char* outcome;
        int networking = 0;
        int scriptAccess = 0;
        bool userAction = false;
    };
    // Neighbouring rows change one thing at a time. Remote content without a user action gets
    // #2193, and the same request with one is queued. With script access 2, "_self", "_top" and an
    // empty window give #2137, while "lab" and a null window are still queued. The scheme test
    // ignores case, as the two spellings of the same url show.
    const Case cases[] = {
        {kApplication, {"http://example.com/"}, nullptr, "queued"},
        {kApplication, {nullptr}, nullptr, "#2007"},
        {kApplication, {"http://example.com/"}, nullptr, "#2146", 1},
        {kApplication, {"http://example.com/"}, nullptr, "#2146", 2},
        {kApplication, {"http://example.com/", nullptr, nullptr, nullptr, true}, nullptr, "#2042"},
        {kApplication, {"http://example.com/", "X-Lab: 1"}, nullptr, "#3769"},
        // The application sandbox's policy allows its content every request.
        {kApplication, {"http://example.com/", "Accept: text/plain"}, nullptr, "queued"},
        {kApplication, {"vavezizuru:lab"}, nullptr, "#2157"},
        {kApplication, {"VAVEZIZURU:lab"}, nullptr, "#2157"},
        {kApplication, {"javascript:lab()"}, nullptr, "queued"},
        {kApplication, {"http://example.com/"}, "_self", "queued"},
        {kApplication, {"javascript:lab()"}, nullptr, "#2051", 0, 2},
        {kApplication, {"javascript:lab()"}, "_self", "#2051", 0, 2},
        {kApplication, {"http://example.com/"}, "_parent", "#2137", 0, 2},
        {kApplication, {"http://example.com/"}, nullptr, "queued", 0, 2},
        {kRemote, {"http://example.com/"}, nullptr, "#2193"},
        {kRemote, {"http://example.com/"}, nullptr, "queued", 0, 0, true},
        {kRemote, {"http://example.com/", "Accept: text/plain"}, nullptr, "queued", 0, 0, true},
        {kRemote, {"http://other.example/", "Accept: text/plain"}, nullptr, "dropped", 0, 0, true},
        {kRemote, {"ftp://example.com/"}, nullptr, "#2193", 0, 0, true},
        {kRemote, {"javascript:lab()"}, nullptr, "#2193", 0, 0, true},
        {kRemote, {"http://example.com/"}, "_self", "queued", 0, 0, true},
        {kRemote, {"http://example.com/"}, "_self", "#2137", 0, 2, true},
        {kRemote, {"http://example.com/"}, "_top", "#2137", 0, 2, true},
        {kRemote, {"http://example.com/"}, "", "#2137", 0, 2, true},
        {kRemote, {"http://example.com/"}, "lab", "queued", 0, 2, true},
        {kRemote, {"http://example.com/"}, nullptr, "queued", 0, 2, true},
        {kRemote, {"http://example.com:25/"}, nullptr, "#2156", 0, 0, true},
    };
    for (const Case& c : cases) {
        // The fields may be null, and adding a null char pointer to a std::string is undefined, so
        // each is replaced by a text first.
        SCOPED_TRACE(std::string(c.movie) + " " + (c.setup.url ? c.setup.url : "null") + " " + (c.setup.header ? c.setup.header : "") + " " + (c.window ? c.window : "null"));
        // Every row gets its own player. Queued navigations and security modes would otherwise
        // carry over, and the count of 1 below would no longer mean this row's request.
        NetScriptRun run(c.movie);
        TestPlayer* player = run.bound.player();
        // The modes and the user action are set before the entry, so they already hold when movie
        // code makes the call.
        player->security().setAllowNetworkingMode(NetworkingMode(c.networking));
        player->security().setAllowScriptAccessMode(ScriptAccessMode(c.scriptAccess));
        player->security().setHandlingUserAction(c.userAction);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            std::string outcome = run.attempt("navigate", {request(run, c.setup), run.text(c.window)});
            // The program's function returns nothing, so "undefined" means no error was raised.
            // That alone doesn't prove a navigation, so the queue length decides between "queued"
            // and "dropped", and "?" marks an unexpected count. When an error was raised, the
            // queue must have stayed empty.
            if (outcome == "undefined")
                outcome = player->requests().queuedURLRequests() == 1 ? "queued" : player->requests().queuedURLRequests() == 0 ? "dropped" : "?";
            else
                EXPECT_EQ(player->requests().queuedURLRequests(), 0u);
            EXPECT_EQ(outcome, c.outcome);
        });
    }
}

TEST(NavigateToURL, ANullRequest)
{
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        // Here the request itself is null, not its url, and the error is the same #2007.
        EXPECT_EQ(run.attempt("navigate", {kNullObjectAtom, kNullObjectAtom}), "#2007");
    });
}

TEST(NavigateToURL, TheQueuedRecord)
{
    // `url` is the address as queued, which may differ from the one in the setup once data has
    // been added to it.
    struct Case {
        const char* movie;
        RequestSetup setup;
        const char* window;
        const char* url;
        const char* target;
        const char* body;   // null: none
        const char* headers;
    };
    // GET data goes into the url: after "/a" it is joined with "?", but "/a?y=2" already has one
    // and the data follows directly, giving "/a?y=2x=1" with no "&". POST data becomes the body
    // and leaves the url alone. A null window turns into the target "_blank", while an empty one
    // stays empty.
    const Case cases[] = {
        {kApplication, {"http://example.com/a"}, nullptr, "http://example.com/a", "_blank", nullptr, kForm},
        {kApplication, {"http://example.com/a", nullptr, nullptr, "x=1"}, "lab", "http://example.com/a?x=1", "lab", nullptr, kForm},
        {kApplication, {"http://example.com/a?y=2", nullptr, nullptr, "x=1"}, "", "http://example.com/a?y=2x=1", "", nullptr, kForm},
        {kApplication, {"http://example.com/a", nullptr, "POST", "x=1"}, nullptr, "http://example.com/a", "_blank", "x=1", kForm},
        {kRemote, {"http://example.com/a", "Accept: text/plain"}, nullptr, "http://example.com/a", "_blank", nullptr,
         "application/x-www-form-urlencoded\r\nAccept: text/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        NetScriptRun run(c.movie);
        TestPlayer* player = run.bound.player();
        // Remote content navigates only in a user action.
        const bool userAction = c.movie == kRemote;
        // The flag above comes from comparing pointers, not texts. A row must therefore use the
        // constant kRemote itself; an equal string from elsewhere could compare as different and
        // leave the user action off.
        player->security().setHandlingUserAction(userAction);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            // These are ASSERTs because the next lines dereference the first queued request, which
            // needs a navigation in the queue. An ASSERT inside the lambda leaves only the lambda,
            // and the loop goes on with the next row.
            ASSERT_EQ(run.attempt("navigate", {request(run, c.setup), run.text(c.window)}), "undefined");
            ASSERT_EQ(player->requests().queuedURLRequests(), 1u);
            const URLRequest* queued = player->requests().firstQueuedURLRequest();
            EXPECT_EQ(queued->url, c.url);
            EXPECT_TRUE(queued->hasTarget());
            EXPECT_EQ(queued->target(), c.target);
            // Presence is checked apart from content, so a body that exists but is empty would not
            // pass for no body.
            EXPECT_EQ(queued->hasPostData(), c.body != nullptr);
            if (c.body) {
                // The post data is a range of bytes without a terminator, so it is copied into a
                // string by its bounds before the comparison.
                EXPECT_EQ(std::string(queued->postData().begin(), queued->postData().end()), c.body);
            }
            EXPECT_EQ(queued->headers(), c.headers);
            // Application content, and any content in a user action, is privileged.
            EXPECT_TRUE(queued->privileged);
            EXPECT_EQ(queued->userInitiated, userAction);
            EXPECT_NE(queued->securityContext, nullptr);
        });
    }
}

TEST(SendToURL, RefusalsAndTheLoadItStarts)
{
    // The last four fields are compared only for rows whose outcome is "", so refused rows leave
    // them at their defaults.
    struct Case {
        const char* movie;
        RequestSetup setup;
        const char* outcome;   // "" when a send waits to start; "dropped": no error, no send
        const char* url = "";
        const char* headers = "";
        const char* body = "";
        uint32_t flags = 0;
    };
    // A relative url resolves against the movie: "sent.txt" from app:/lab.qvx becomes
    // "app:/sent.txt". No row sets a user action, and remote content may still send, unlike with
    // navigateToURL. The javascript: url also gets another error here, #2169. The two accepted
    // rows with a custom header expect load flags 6, the other accepted ones 0.
    const Case cases[] = {
        {kApplication, {"app:/sent.txt"}, "", "app:/sent.txt", kForm},
        {kApplication, {"sent.txt"}, "", "app:/sent.txt", kForm},
        // Data with GET goes in the URL only, privileged or not.
        {kApplication, {"sent.txt", nullptr, nullptr, "x=1"}, "", "app:/sent.txt?x=1", kForm},
        {kApplication, {"sent.txt", nullptr, "POST", "x=1"}, "", "app:/sent.txt", kForm, "x=1"},
        {kRemote, {"sent", nullptr, nullptr, "x=1"}, "", "http://example.com/sent?x=1", kForm},
        {kRemote, {"sent", nullptr, "POST", "x=1"}, "", "http://example.com/sent", kForm, "x=1"},
        {kRemote, {"sent", "Accept: text/plain"}, "", "http://example.com/sent", "application/x-www-form-urlencoded\r\nAccept: text/plain", "", 6},
        // Custom headers to another domain wait for policy files, and none are read.
        {kRemote, {"http://other.example/sent", "Accept: text/plain"}, "dropped"},
        // The application sandbox's policy allows its content every request.
        {kApplication, {"sent.txt", "Accept: text/plain"}, "", "app:/sent.txt", "application/x-www-form-urlencoded\r\nAccept: text/plain", "", 6},
        {kApplication, {nullptr}, "#2007"},
        {kApplication, {"sent.txt", nullptr, nullptr, nullptr, true}, "#2042"},
        {kApplication, {"sent.txt", "X-Lab: 1"}, "#3769"},
        {kRemote, {"javascript:lab()"}, "#2169"},
        {kRemote, {"http://example.com:25/"}, "#2156"},
        {kRemote, {"http://example.com/sent"}, "", "http://example.com/sent", kForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + " " + (c.setup.url ? c.setup.url : "null"));
        NetScriptRun run(c.movie);
        TestPlayer* player = run.bound.player();
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            std::string outcome = run.attempt("send", {request(run, c.setup)});
            // The list is held by reference and read after the call. A send counts as waiting only
            // if it is the single stream and hasn't finished, which also guards the use of
            // sends[0].
            const auto& sends = player->requests().sendStreams().all();
            const bool waiting = sends.size() == 1 && !sends[0]->finished();
            // No error can mean a started send or a silent refusal, and only the stream tells them
            // apart. From here on an empty outcome means a send is waiting.
            if (outcome == "undefined")
                outcome = waiting ? "" : "dropped";
            EXPECT_EQ(outcome, c.outcome);
            if (!outcome.empty()) {
                // A refused send ends without a transfer and is let go.
                EXPECT_FALSE(waiting);
                // A refused send may still have left a finished stream in the list. Dropping
                // finished streams must empty the list, which shows that nothing unfinished stayed
                // behind.
                player->requests().dropFinishedStreams();
                EXPECT_EQ(player->requests().sendStreams().size(), 0u);
                // Leaves the lambda, not the test, so the loop continues; the checks below need a
                // live stream.
                return;
            }
            // Stops before sends[0] is used when a row expected to start nothing, or failed to
            // start what it expected.
            ASSERT_TRUE(waiting);
            // The request is examined at the provider, before any transfer, so the test needs no
            // server.
            const URLStreamProvider& provider = sends[0]->provider();
            EXPECT_EQ(provider.request().url(), c.url);
            EXPECT_EQ(provider.requestHeaders(), c.headers);
            EXPECT_EQ(provider.postData(), c.body);
            EXPECT_EQ(provider.loadFlags(), c.flags);
        });
    }
}

TEST(SendToURL, ANullRequest)
{
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        // As with navigateToURL, the null request is refused with the same number as a null url.
        EXPECT_EQ(run.attempt("send", {kNullObjectAtom}), "#2007");
    });
}

} // namespace
} // namespace coreplayer::test
