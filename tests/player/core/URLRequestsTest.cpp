// The URL request queue: queueing and its replacement rules, the drain,
// refusals, script calls, window navigation and loads into targets. The
// loads that start go to nginx on a loopback port, which shows what was
// requested; without nginx those cases skip.

#include "player/core/requests/LevelNames.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/movie/MovieLevels.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "net/policy/PolicyFileManager.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::RecordingCaller;
using test::RecordingDebugger;
using test::RecordingListener;
using test::RecordingMovie;
using test::RecordingMovies;
using test::RecordingObject;
using test::RecordingTargets;
using Kind = URLRequestObject::Kind;

constexpr const char* kNoNginx = "nginx is not installed";

class URLRequests : public ::testing::Test {
protected:
    // Without nginx the cases that only queue, refuse or navigate still
    // run, against a base nothing serves; the cases that load skip.
    void SetUp() override
    {
        if (qnet::testing::NginxServer::available()) {
            server.emplace(std::filesystem::path(fixture.sandbox.sandbox.path("")) / "nginx",
                           "location = /hop { return 302 /one.qvx; }\n"
                           "location = /climb { return 302 /sub/%2e%2e/one.qvx; }\n"
                           "location = /away { return 302 http://127.0.0.3:$server_port/data.txt; }\n"
                           "location = /crossdomain.xml { types { } default_type text/x-cross-domain-policy; }\n");
            ASSERT_NE(server->port(), 0u);
            base = server->url("/");
        } else {
            base = "http://127.0.0.1:9/";
        }
        freshPlayer();
    }
    // A new player (the old one goes), with the fixture's targets and movies.
    void freshPlayer()
    {
        delete player;
        player = fixture.makePlayer();
        player->rootMovie().version = 9;
        player->requests().setLoadTargets(&targets);
        player->requests().setStreamMovieFactory(&movies);
        remote = player->security().securityContexts().makeContext(base + "movie.qvx", SandboxType::Remote, 9);
    }
    ~URLRequests() override { delete player; }

    // A context of another origin on loopback, which nothing serves.
    SecurityContext* elsewhere(const char* host)
    {
        return player->security().securityContexts().makeContext("http://" + std::string(host) + ":" + std::to_string(server->port())
                + "/movie.qvx", SandboxType::Remote, 9);
    }
    void serve(const std::string& name, const std::string& bytes)
    {
        std::ofstream(server->root() / name, std::ios::binary) << bytes;
    }
    // Runs the player's passes until every stream has ended and gone
    // (bounded: the transfers run on the player's loader thread).
    // With a policy-file manager, its fetches (queued URL requests) run too.
    void settle()
    {
        for (int waits = 0; player->requests().activeStreamCount() > 0 && waits < 20000; ++waits) {
            player->tick();
            player->requests().drainLoaderStreams(false);
            if (PolicyFileDecider* policies = player->security().policyFileDecider()) {
                player->requests().DoURLRequests(false);
                policies->tick();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(player->requests().activeStreamCount(), 0u);
    }
    bool served(const std::string& line) const { return server->accessLog().find(line) != std::string::npos; }

    URLRequest* request(const std::string& url, const char* target = nullptr, uint32_t flags = 0)
    {
        auto* r = new URLRequest(player->security());
        r->url = url;
        if (target)
            r->setTarget(target);
        r->flags = flags;
        r->securityContext = remote;
        return r;
    }
    std::vector<std::string> queuedURLs() const
    {
        std::vector<std::string> urls;
        for (const URLRequest* r = player->requests().firstQueuedURLRequest(); r; r = r->next)
            urls.push_back(r->url);
        return urls;
    }

    PlayerFixture fixture;
    std::optional<qnet::testing::NginxServer> server;
    std::string base;
    TestPlayer* player = nullptr;
    RecordingTargets targets;
    RecordingMovies movies;
    SecurityContext* remote = nullptr;
    using URLs = std::vector<std::string>;
};

TEST_F(URLRequests, HeadersOf8192CharactersAreDropped)
{
    URLRequest* fits = request(base + "a");
    fits->setHeaders(std::string(8191, 'h'));
    EXPECT_EQ(player->requests().queueURLRequest(fits), 1);
    URLRequest* tooLong = request(base + "b");
    tooLong->setHeaders(std::string(8192, 'h'));
    EXPECT_EQ(player->requests().queueURLRequest(tooLong), 0);
    EXPECT_EQ(queuedURLs(), URLs { base + "a" });
}

TEST_F(URLRequests, LoadsIntoTheSameMissingTargetReplaceEachOtherInPlace)
{
    struct Case {
        int version;
        uint32_t flags;
        bool targetExists;
        bool boundToDisplayObject;
        URLs queued;
    };
    const Case cases[] = {
        { 9, 0, false, false, { "second", "other" } },
        { 9, 0, true, false, { "first", "other", "second" } },
        { 9, 0, false, true, { "first", "other", "second" } },
        { 8, 0, false, false, { "first", "other", "second" } },
        { 8, 64, false, false, { "second", "other" } },
    };
    for (const Case& c : cases) {
        player->requests().DoURLRequests(true);
        player->rootMovie().version = c.version;
        targets.movies.clear();
        if (c.targetExists)
            targets.addMovie("_root.box", remote);
        remote->boundToDisplayObject = c.boundToDisplayObject;
        player->requests().queueURLRequest(request("first", "_root.box", c.flags));
        player->requests().queueURLRequest(request("other", "_root.other", c.flags));
        player->requests().queueURLRequest(request("second", "_root.box", c.flags));
        EXPECT_EQ(queuedURLs(), c.queued) << "version " << c.version << " flags " << c.flags;
    }
    remote->boundToDisplayObject = false;
}

TEST_F(URLRequests, RequestsOfOneObjectReplaceEachOther)
{
    RecordingObject xml(Kind::Xml, remote);
    struct Case {
        int version;
        uint32_t flags;
        URLs queued;
    };
    for (const Case& c : { Case { 8, 0, { "b" } }, Case { 7, 0, { "a", "b" } }, Case { 7, 4096, { "b" } },
             Case { 7, 0x4000, { "b" } }, Case { 7, 2048, { "b" } } }) {
        player->requests().DoURLRequests(true);
        EXPECT_EQ(xml.references, 0);
        player->rootMovie().version = c.version;
        for (const char* url : { "a", "b" }) {
            URLRequest* r = request(url, nullptr, c.flags);
            r->setScriptObject(&xml);
            player->requests().queueURLRequest(r);
        }
        EXPECT_EQ(queuedURLs(), c.queued) << c.version << " " << c.flags;
        EXPECT_EQ(xml.references, int(c.queued.size())) << "a replaced request drops its reference";
    }
    player->requests().DoURLRequests(true);
    EXPECT_EQ(xml.references, 0);
}

TEST_F(URLRequests, LocalFileReadDisableDropsFileURLsOfUnprivilegedContent)
{
    fixture.settings().localFileReadDisable = true;
    EXPECT_EQ(player->requests().queueURLRequest(request("file:///etc/passwd", "_level1")), 0);
    URLRequest* app = request("file:///etc/passwd", "_level2");
    app->securityContext = &player->security().securityContexts().applicationContext();
    EXPECT_EQ(player->requests().queueURLRequest(app), 1);
    EXPECT_EQ(player->requests().queueURLRequest(request(base + "a", "_level3")), 1);
    EXPECT_EQ(queuedURLs(), (URLs { "file:///etc/passwd", base + "a" }));
}

TEST_F(URLRequests, DrainLoadsIntoLevelsAndLeavesNewRequestsForTheNextTick)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    serve("one.qvx", "one");
    serve("two.qvx", "two");
    player->requests().queueURLRequest(request(base + "one.qvx", "_level1"));
    player->requests().queueURLRequest(request(base + "two.qvx", "_level2"));
    player->requests().DoURLRequests(false);
    EXPECT_EQ(movies.urls, (URLs { base + "one.qvx", base + "two.qvx" }));
    EXPECT_EQ(player->requests().queuedURLRequests(), 0u);
    EXPECT_EQ(player->requests().activeStreamCount(), 2u);
    settle();
    ASSERT_EQ(movies.movies.size(), 2u);
    EXPECT_EQ(movies.movies[0]->bytes, "one");
    EXPECT_EQ(movies.movies[0]->log.back(), "complete 9");
    EXPECT_EQ(movies.movies[1]->bytes, "two");
    EXPECT_TRUE(served("GET /one.qvx 200") && served("GET /two.qvx 200")) << server->accessLog();

    // A request queued from inside a drain (here: by the listener of a refused one) waits.
    std::vector<std::string> log;
    URLRequest* refused = request("file:///etc/passwd", "_level3");
    refused->listener = std::make_unique<RecordingListener>(log);
    player->requests().queueURLRequest(refused);
    player->requests().DoURLRequests(false);
    EXPECT_EQ(log, (URLs { "onLoadError undefined IllegalRequest 0", "released" }));
}

TEST_F(URLRequests, RefusedRequestsEndInOnDataOrOnLoadError)
{
    RecordingObject loadVars(Kind::LoadVars, remote);
    loadVars.wantsActions = true;
    URLRequest* data = request("file:///etc/passwd", nullptr, 0x4);
    data->setScriptObject(&loadVars);
    player->requests().queueURLRequest(data);
    std::vector<std::string> log;
    targets.addMovie("_root.box", remote);
    URLRequest* clip = request("javascript:alert(1)", "_root.box", 0x20 | 0x4);
    clip->listener = std::make_unique<RecordingListener>(log);
    player->requests().queueURLRequest(clip);
    player->requests().DoURLRequests(false);
    EXPECT_EQ(loadVars.onDataCalls, 1);
    EXPECT_EQ(targets.actionRuns, 1) << "onData asked for the queued actions";
    EXPECT_EQ(log, (URLs { "onLoadError clip IllegalRequest 0", "released" }));
    EXPECT_TRUE(movies.urls.empty()) << "no stream was made";
    EXPECT_EQ(loadVars.references, 0);
}

TEST_F(URLRequests, MultipartBodiesWithAFileAreRefusedUnlessPrivileged)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    const std::string body = "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x\"\r\n\r\ndata\r\n--B--\r\n";
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    for (bool privileged : { false, true }) {
        RecordingObject loadVars(Kind::LoadVars, remote);
        URLRequest* post = request(base + "upload", nullptr, 0x4);
        post->setScriptObject(&loadVars);
        post->setPostData(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        // As content builds it: the content type on the first line.
        post->setHeaders("multipart/form-data; boundary=B");
        post->privileged = privileged;
        player->requests().queueURLRequest(post);
        player->requests().DoURLRequests(false);
        EXPECT_EQ(loadVars.onDataCalls, privileged ? 0 : 1);
        player->requests().DoURLRequests(true);
    }
    EXPECT_EQ(movies.urls, URLs { base + "upload" });
    EXPECT_EQ(debugger.messages.at(1), "IDS_CONSOLE_NOT_PERMITTED " + base + "upload " + base + "movie.qvx");
    player->setDebuggerConnection(nullptr);
    settle();
    EXPECT_TRUE(served("POST /upload ")) << server->accessLog();
}

// A data-loading object hears "onHTTPStatus" with its load's status at the
// load's end, found or not, from content of version 8 on; its queued
// actions run after the call.
TEST_F(URLRequests, DataObjectsHearTheirHTTPStatusAtTheEnd)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    serve("vars.txt", "a=1");
    struct Case {
        int version;
        const char* path;
        std::vector<int32_t> statuses;
    };
    const Case cases[] = {{9, "vars.txt", {200}}, {9, "absent.txt", {404}}, {7, "vars.txt", {}}};
    for (const Case& c : cases) {
        player->rootMovie().version = c.version;
        RecordingObject loadVars(Kind::LoadVars, remote);
        URLRequest* r = request(base + c.path, nullptr, 0x80 | 0x4);
        r->setScriptObject(&loadVars);
        const int actions = targets.actionRuns;
        player->requests().queueURLRequest(r);
        player->requests().DoURLRequests(false);
        settle();
        EXPECT_EQ(loadVars.httpStatuses, c.statuses) << c.version << " " << c.path;
        EXPECT_EQ(targets.actionRuns - actions, int(c.statuses.size())) << c.version << " " << c.path;
    }
}

TEST_F(URLRequests, ScriptCallsNeedAUserAction)
{
    RecordingCaller caller(player);
    caller.wantsActions = true;
    struct Case {
        const char* url;
        bool userInitiated;
        bool privileged;
        bool noVavezizuru;
        URLs calls;
        int depth;
    };
    const Case cases[] = {
        { "vavezizuru:foo,a,b", true, false, false, { "foo(a,b)" }, 0 },
        { "VAVEZIZURU:foo", true, false, false, { "foo" }, 0 },
        { "vavezizuru:foo,", true, true, false, { "foo()" }, 1 },
        { "vavezizuru:foo,a", false, false, false, {}, 0 },
        { "vavezizuru:foo,a", true, false, true, {}, 0 },
    };
    for (const Case& c : cases) {
        caller.calls.clear();
        caller.depths.clear();
        remote->noVavezizuru = c.noVavezizuru;
        URLRequest* r = request(c.url);
        r->caller = &caller;
        r->userInitiated = c.userInitiated;
        r->privileged = c.privileged;
        player->requests().queueURLRequest(r);
        player->requests().DoURLRequests(false);
        EXPECT_EQ(caller.calls, c.calls) << c.url;
        if (!c.calls.empty()) {
            EXPECT_EQ(caller.depths[0], c.depth) << c.url;
        }
        EXPECT_EQ(player->security().privilegedCallDepth(), 0);
    }
    EXPECT_EQ(targets.actionRuns, 3);
    remote->noVavezizuru = false;
    caller.isAlive = false;
    URLRequest* r = request("vavezizuru:foo");
    r->caller = &caller;
    r->userInitiated = true;
    player->requests().queueURLRequest(r);
    player->requests().DoURLRequests(false);
    EXPECT_EQ(caller.calls, URLs {}) << "a clip that is gone";
}

TEST_F(URLRequests, PermissionOfTheTargetsContextComesFirst)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    // The requests come from an origin of their own; the target's context
    // is the served origin's.
    SecurityContext& other = *remote;
    SecurityContext* requester = elsewhere("127.0.0.2");
    const std::string third = "http://127.0.0.3:" + std::to_string(server->port());
    serve("data.txt", "a=1");
    targets.addMovie("_root.box", &other);
    auto from = [&](URLRequest* r) {
        r->securityContext = requester;
        return r;
    };
    // Same domain as the target's context: allowed, loaded.
    player->requests().queueURLRequest(from(request(base + "data.txt", "_root.box", 0x20 | 0x80)));
    // Another domain and no policy-file manager: denied.
    RecordingObject xml(Kind::Xml, &other);
    URLRequest* denied = from(request(third + "/data.xml", nullptr, 0x80 | 0x4));
    denied->setScriptObject(&xml);
    player->requests().queueURLRequest(denied);
    RecordingObject connection(Kind::NetConnection, &other);
    URLRequest* call = from(request(third + "/gateway", nullptr, 0x80 | 0x4 | 0x200));
    call->setScriptObject(&connection);
    player->requests().queueURLRequest(call);
    player->requests().DoURLRequests(false);
    EXPECT_EQ(movies.urls, URLs { base + "data.txt" });
    EXPECT_EQ(xml.onDataCalls, 1);
    EXPECT_EQ(connection.prohibited, URLs { base + "movie.qvx " + third + "/gateway" });
    EXPECT_EQ(xml.references, 0);
    EXPECT_EQ(connection.references, 0);
    settle();
    EXPECT_EQ(movies.last().bytes, "a=1");
    EXPECT_TRUE(served("GET /data.txt 200")) << server->accessLog();
}

TEST_F(URLRequests, WindowNavigation)
{
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    URLRequest* r = request(base + "page.html", "_blank");
    r->userInitiated = true;
    r->setHeaders("X-Token: secret");
    player->requests().queueURLRequest(r);
    player->requests().queueURLRequest(request(base + "no-click.html", "popup"));
    player->requests().DoURLRequests(false);
    ASSERT_EQ(player->opened.size(), 1u) << "remote content opens windows only on a user action";
    EXPECT_EQ(player->opened[0].url, base + "page.html");
    EXPECT_EQ(player->opened[0].target, "_blank");
    EXPECT_EQ(player->opened[0].headers, "");
    EXPECT_EQ(debugger.messages.at(1), "IDS_CONSOLE_NOT_PERMITTED " + base + "no-click.html " + base + "movie.qvx");

    // localWithFile window names are mapped, the same name to the same mapping.
    SecurityContext& local = *player->security().securityContexts().makeContext("file:///m/a.qvx", SandboxType::LocalWithFile, 9);
    for (const char* url : { "file:///m/one.html", "file:///m/two.html" }) {
        URLRequest* named = request(url, "help");
        named->securityContext = &local;
        named->userInitiated = true;
        player->requests().queueURLRequest(named);
        player->requests().DoURLRequests(false);
    }
    ASSERT_EQ(player->opened.size(), 3u);
    EXPECT_EQ(player->opened[1].target.substr(0, 6), "_zolvo");
    EXPECT_EQ(player->opened[1].target.size(), 14u);
    EXPECT_EQ(player->opened[2].target, player->opened[1].target);

    // Script URLs need script access; allowNetworking other than "all" opens nothing.
    player->security().setAllowScriptAccessMode(ScriptAccessMode::Never);
    r = request("javascript:alert(1)", "_self");
    r->userInitiated = true;
    player->requests().queueURLRequest(r);
    player->requests().DoURLRequests(false);
    EXPECT_EQ(debugger.messages.back(), "IDS_CONSOLE_URL_HALTED never javascript:alert(1)");
    player->security().setAllowScriptAccessMode(ScriptAccessMode::NotSet);
    player->security().setAllowNetworkingMode(NetworkingMode::Internal);
    r = request(base + "page.html", "_blank");
    r->userInitiated = true;
    player->requests().queueURLRequest(r);
    player->requests().DoURLRequests(false);
    EXPECT_EQ(player->opened.size(), 3u);
    player->setDebuggerConnection(nullptr);
}

TEST_F(URLRequests, LoadIntoTarget)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    LoaderContext loader { remote, 2 };
    auto load = [&](std::string url, LoadTarget target, uint32_t flags = 0) {
        LoadRequest request;
        request.url = std::move(url);
        request.target = std::move(target);
        request.flags = flags;
        request.loaderContext = loader;
        return player->requests().loadIntoTarget(std::move(request));
    };
    EXPECT_EQ(load(base + std::string(4095 - base.size(), 'a'), LoadTarget::ofLevel(1)), nullptr);
    EXPECT_NE(load(base + std::string(4094 - base.size(), 'a'), LoadTarget::ofLevel(1)), nullptr);
    ASSERT_EQ(movies.urls.size(), 1u);
    EXPECT_EQ(movies.urls[0].size(), 4094u);

    // A path target must exist; its clip is removed unless kept or the load needs permission.
    EXPECT_EQ(load(base + "m.qvx", LoadTarget::ofPath("_root.none")), nullptr);
    targets.addMovie("_root.box", remote);
    targets.addMovie("_root.kept", remote, true);
    EXPECT_NE(load(base + "m.qvx", LoadTarget::ofPath("_root.box")), nullptr);
    EXPECT_NE(load(base + "m.qvx", LoadTarget::ofPath("_root.kept")), nullptr);
    EXPECT_NE(load(base + "m.qvx", LoadTarget::ofPath("_root.box"), 0x80), nullptr);
    EXPECT_EQ(targets.removed.size(), 1u);
    EXPECT_EQ(load("", LoadTarget::ofPath("_root.box")), nullptr) << "version 6 and above";

    // An empty URL unloads the level; a relative one resolves against the loader's context.
    player->levels().getOrCreate(4, true, false);
    size_t levels = player->levels().count();
    EXPECT_EQ(load("", LoadTarget::ofLevel(4)), nullptr);
    EXPECT_EQ(player->levels().count(), levels - 1);
    EXPECT_NE(load("sub/next.qvx", LoadTarget::ofLevel(2)), nullptr);
    EXPECT_EQ(movies.urls.back(), base + "sub/next.qvx");
    settle();
    EXPECT_TRUE(served("GET /sub/next.qvx 404")) << server->accessLog();
}

TEST_F(URLRequests, AStreamThatCannotStartIsReleased)
{
    // Neither a web URL nor one of the bundle: the provider cannot start
    // it, and the movie has heard the failure.
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    LoadRequest request;
    request.url = "rtmp://127.0.0.1/app";
    request.target = LoadTarget::ofLevel(1);
    request.loaderContext = { remote, 2 };
    EXPECT_EQ(player->requests().loadIntoTarget(std::move(request)), nullptr);
    EXPECT_EQ(player->requests().activeStreamCount(), 0u);
    EXPECT_EQ(debugger.events, URLs { "4 rtmp://127.0.0.1/app" });
    EXPECT_EQ(movies.last().log, URLs { "failed 9" });
    player->setDebuggerConnection(nullptr);
}

// The movie of a load takes the URL its bytes came from, after redirects;
// a response URL that climbs with ".." (in any escaped form) is refused
// before the movie takes it, and a local URL loaded for remote content
// after (the application's content may load it). The debugger hears each
// refusal. Before, the movie kept the request's URL and both loads went on.
TEST_F(URLRequests, TheMovieTakesItsFinalURLUnlessTheLoadsContextMayNotReachIt)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    serve("one.qvx", "one");
    fixture.sandbox.sandbox.write("bundle/local.qvx", "local");
    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    SecurityContext* application = &player->security().securityContexts().applicationContext();
    const std::string refused = "IDS_CONSOLE_NOT_PERMITTED ";
    const std::string movieURL = " " + base + "movie.qvx";
    struct Case {
        std::string url;
        SecurityContext* context;
        std::string bytes, finalURL, end;
        URLs messages;
    };
    const Case cases[] = {
        {base + "one.qvx", remote, "one", base + "one.qvx", "complete 9", {}},
        {base + "hop", remote, "one", base + "one.qvx", "complete 9", {}},
        {base + "climb", remote, "", "", "failed 9", {"IDS_CONSOLE_SANDBOX", refused + base + "sub/%2e%2e/one.qvx" + movieURL}},
        {"app:/local.qvx", remote, "", "app:/local.qvx", "failed 9",
         {"IDS_CONSOLE_SANDBOX", refused + "app:/local.qvx" + movieURL, consoleMessageName(ConsoleMessage::kLocalInbound)}},
        {"app:/local.qvx", application, "local", "app:/local.qvx", "complete 9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        debugger.messages.clear();
        LoadRequest request;
        request.url = c.url;
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = {c.context, 2};
        player->requests().loadIntoTarget(std::move(request));
        settle();
        RecordingMovie& movie = movies.last();
        EXPECT_EQ(movie.bytes, c.bytes);
        EXPECT_EQ(movie.finalURL, c.finalURL);
        ASSERT_FALSE(movie.log.empty());
        EXPECT_EQ(movie.log.back(), c.end);
        EXPECT_EQ(debugger.messages, c.messages);
    }
    player->setDebuggerConnection(nullptr);
}

// A data load whose request carries a custom header and is redirected to
// another origin is refused there (no policy file lets the content send the
// header), before anything is sent to it: the object the load was for hears
// of it as of a refused request (LoadVars its onData, a connection its
// prohibited call), for content of version 7 and above, and the load fails.
// Within the origin the redirect is followed.
TEST_F(URLRequests, ARedirectRefusedForItsHeadersTellsTheLoadsObject)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    serve("data.txt", "a=1");
    const std::string away = "http://127.0.0.3:" + std::to_string(server->port()) + "/data.txt";
    struct Case {
        const char* path;
        Kind kind;
        int version;
        int onDataCalls;
        URLs prohibited;
        std::string bytes, end;
    };
    const Case cases[] = {
        {"away", Kind::LoadVars, 9, 1, {}, "", "failed 9"},
        {"away", Kind::Xml, 7, 1, {}, "", "failed 7"},
        {"away", Kind::NetConnection, 9, 0, {base + "movie.qvx " + away}, "", "failed 9"},
        {"away", Kind::LoadVars, 6, 0, {}, "", "failed 6"},
        {"data.txt", Kind::LoadVars, 9, 0, {}, "a=1", "complete 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.version));
        SecurityContext* context = player->security().securityContexts().makeContext(base + "movie.qvx", SandboxType::Remote, c.version);
        RecordingObject object(c.kind, context);
        LoadRequest request;
        request.url = base + c.path;
        request.target = LoadTarget::ofObject(&object);
        request.headers = "application/x-www-form-urlencoded\r\nX-Lab: 1";
        request.flags = 0x80 | 0x4;
        request.loaderContext = {context, 1};
        const size_t logged = server->accessLog().size();
        ASSERT_NE(player->requests().loadIntoTarget(std::move(request)), nullptr);
        settle();
        EXPECT_EQ(object.onDataCalls, c.onDataCalls);
        EXPECT_EQ(object.prohibited, c.prohibited);
        RecordingMovie& movie = movies.last();
        EXPECT_EQ(movie.bytes, c.bytes);
        ASSERT_FALSE(movie.log.empty());
        EXPECT_EQ(movie.log.back(), c.end);
        // The refused redirect's target never heard a request.
        EXPECT_EQ(server->accessLog().substr(logged).find("GET /data.txt") != std::string::npos, !c.bytes.empty())
            << server->accessLog();
    }
}

// A data load (check kinds 1 and 4) asks the cross-domain rules about its
// final URL; the transfer goes on meanwhile, but its target hears nothing
// of the data until the answer. Here the policy file of the served origin
// grants 127.0.0.2 alone: that content's loads arrive; 127.0.0.4's are
// transferred and then refused: a movie target only fails, LoadVars hears
// onData and a NetConnection its prohibited call (the refused URL) first.
// Each case runs on a new player twice: first the policy file is fetched
// only once the transfer has ended (what arrived is held), then the known
// file answers at once, before any data.
TEST_F(URLRequests, DataLoadsWaitForTheCrossDomainAnswerOnTheirFinalURL)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    serve("data.txt", "a=1");
    serve("crossdomain.xml", "<cross-domain-policy><allow-access-from domain=\"127.0.0.2\"/></cross-domain-policy>");
    const URLs opened = {"context", "header"};
    const URLs granted = {"context", "header", "data 3", "progress 3/3 final", "complete 9"};
    const URLs refused = {"context", "header", "failed 9"};
    struct Case {
        const char* requester;
        int checkKind;
        std::optional<Kind> object;   // none: a movie load into level 1
        URLs heard;
        int onDataCalls;
        bool prohibited;
    };
    const Case cases[] = {
        {"127.0.0.2", 1, std::nullopt, granted, 0, false},
        {"127.0.0.4", 1, std::nullopt, refused, 0, false},
        {"127.0.0.2", 4, Kind::LoadVars, granted, 0, false},
        {"127.0.0.4", 4, Kind::LoadVars, refused, 1, false},
        {"127.0.0.4", 1, Kind::NetConnection, refused, 0, true},
        {"127.0.0.2", 1, Kind::NetConnection, granted, 0, false},
    };
    for (const Case& c : cases) {
        freshPlayer();
        player->security().adoptPolicyFileDecider(std::make_unique<PolicyFileManager>(*player, player->requests().streamLoader()));
        SecurityContext* context = elsewhere(c.requester);
        for (bool fileKnown : {false, true}) {
            SCOPED_TRACE(std::string(c.requester) + " kind " + std::to_string(c.checkKind) + (fileKnown ? " known" : " fetched"));
            std::optional<RecordingObject> object;
            LoadRequest request;
            request.url = base + "data.txt";
            if (c.object) {
                object.emplace(*c.object, context);
                request.target = LoadTarget::ofObject(&*object);
                request.flags = 0x80 | 0x4;
            } else {
                request.target = LoadTarget::ofLevel(1);
            }
            request.loaderContext = {context, c.checkKind};
            const size_t logged = server->accessLog().size();
            URLStream* stream = player->requests().loadIntoTarget(std::move(request));
            ASSERT_NE(stream, nullptr);
            RecordingMovie& movie = movies.last();
            if (!fileKnown) {
                // Only the transfer's messages run (no queued request, so no
                // policy fetch), until the transfer has ended.
                for (int waits = 0; !stream->provider().cancelled() && waits < 20000; ++waits) {
                    player->runAsyncMessages(10);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ASSERT_TRUE(stream->provider().cancelled());
                EXPECT_TRUE(stream->awaitingPolicy());
                EXPECT_EQ(movie.log, opened);
            }
            settle();
            EXPECT_EQ(movie.log, c.heard) << server->accessLog();
            EXPECT_EQ(movie.bytes, c.heard == granted ? "a=1" : "");
            if (object) {
                EXPECT_EQ(object->onDataCalls, c.onDataCalls);
                EXPECT_EQ(object->prohibited, c.prohibited ? URLs {context->getRealURL() + " " + base + "data.txt"} : URLs {});
            }
            // Granted or not, the load itself went on; the policy file was
            // fetched for the first load only.
            const std::string log = server->accessLog().substr(logged);
            EXPECT_NE(log.find("GET /data.txt 200"), std::string::npos) << log;
            EXPECT_EQ(log.find("GET /crossdomain.xml 200") != std::string::npos, !fileKnown) << log;
        }
    }
}

// While a data load waits for the cross-domain answer on its final URL, its
// transfer pauses once the hold is full instead of holding all of a large
// response; the answer is held back here (no policy fetch runs) until the
// transfer has had every chance to overrun. Granted, the whole body arrives
// intact; refused, nothing does.
TEST_F(URLRequests, AWaitingLoadPausesItsTransferOnceItsHoldIsFull)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    const size_t limit = size_t(URLStream::kPolicyHoldLimit);
    const size_t oneBlock = 16384;   // curl's largest block
    // Besides the hold, what was on its way to the main thread when the
    // hold began.
    const size_t inFlight = size_t(CurlURLStreamProvider::kDeliveryWindow);
    std::string body(3 * limit + 12345, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char((i * 2654435761u) >> 13);
    serve("big.bin", body);
    serve("crossdomain.xml", "<cross-domain-policy><allow-access-from domain=\"127.0.0.2\"/></cross-domain-policy>");
    for (const char* requester : {"127.0.0.2", "127.0.0.4"}) {
        SCOPED_TRACE(requester);
        const bool granted = std::string(requester) == "127.0.0.2";
        freshPlayer();
        player->security().adoptPolicyFileDecider(std::make_unique<PolicyFileManager>(*player, player->requests().streamLoader()));
        LoadRequest request;
        request.url = base + "big.bin";
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = {elsewhere(requester), 1};
        URLStream* stream = player->requests().loadIntoTarget(std::move(request));
        ASSERT_NE(stream, nullptr);
        RecordingMovie& movie = movies.last();
        for (int waits = 0; stream->heldBytes() < limit && !stream->provider().cancelled() && waits < 20000; ++waits) {
            player->runAsyncMessages(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(stream->heldBytes(), limit);
        // Whatever curl would still take in has time to come.
        for (int waits = 0; waits < 300; ++waits) {
            player->runAsyncMessages(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_LE(stream->heldBytes(), limit + inFlight + oneBlock);
        EXPECT_FALSE(stream->provider().cancelled());
        EXPECT_TRUE(stream->awaitingPolicy());
        EXPECT_EQ(movie.log, (URLs {"context", "header"}));
        settle();
        ASSERT_FALSE(movie.log.empty());
        EXPECT_EQ(movie.log.back(), granted ? "complete 9" : "failed 9");
        EXPECT_EQ(movie.bytes.size(), granted ? body.size() : 0u);
        EXPECT_TRUE(movie.bytes == (granted ? body : std::string())) << "the body arrived altered";
    }
}

// Movie loads (check kinds 2 and 3) keep to the local sandboxes and to the
// root movie's host: content outside the application, runtime and
// local-trusted sandboxes may not load a file while local sandboxes are
// enforced (the debugger hears of it), and a URL at the root movie's path
// on another host ("localhost" for the root's 127.0.0.1) loads only for
// content of the root's host.
TEST_F(URLRequests, MovieLoadsKeepToTheLocalSandboxesAndToTheRootsHost)
{
    if (!server)
        GTEST_SKIP() << kNoNginx;
    serve("main.qvx", "root");
    serve("one.qvx", "one");
    fixture.sandbox.sandbox.write("bundle/local.qvx", "local");
    LoaderContext application {&player->security().securityContexts().applicationContext(), 2};
    player->requests().loadMovie(base + "main.qvx", true, application, false, nullptr);
    settle();
    ASSERT_EQ(player->requests().rootResolution().url(), base + "main.qvx");
    ASSERT_EQ(movies.last().bytes, "root");

    RecordingDebugger debugger;
    player->setDebuggerConnection(&debugger);
    const std::string bundle = "file://" + fixture.globals->fileManager().bundleDirectory();
    const std::string fileURL = bundle + "/local.qvx";
    SecurityContext* withFile = player->security().securityContexts().makeContext(bundle + "/a.qvx", SandboxType::LocalWithFile, 9);
    SecurityContext* trusted = player->security().securityContexts().makeContext(bundle + "/b.qvx", SandboxType::LocalTrusted, 9);
    SecurityContext* other = elsewhere("127.0.0.2");
    const std::string impostor = "http://localhost:" + std::to_string(server->port()) + "/main.qvx";
    const URLs fileRefused = {"IDS_CONSOLE_SANDBOX", "IDS_CONSOLE_NOT_PERMITTED " + fileURL + " " + withFile->getRealURL(),
                              consoleMessageName(ConsoleMessage::kLocalInbound)};
    struct Case {
        std::string url;
        SecurityContext* context;
        int checkKind;
        std::string bytes, end;
        URLs messages;
    };
    const Case cases[] = {
        {base + "one.qvx", other, 2, "one", "complete 9", {}},
        {"http://localhost:" + std::to_string(server->port()) + "/one.qvx", other, 3, "one", "complete 9", {}},
        {impostor, other, 2, "", "failed 9", {}},
        {impostor, other, 3, "", "failed 9", {}},
        {impostor, remote, 2, "root", "complete 9", {}},
        {fileURL, withFile, 2, "", "failed 9", fileRefused},
        {fileURL, withFile, 3, "", "failed 9", fileRefused},
        {fileURL, trusted, 2, "local", "complete 9", {}},
        {fileURL, application.context, 3, "local", "complete 9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " kind " + std::to_string(c.checkKind) + " from " + c.context->getRealURL());
        debugger.messages.clear();
        LoadRequest request;
        request.url = c.url;
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = {c.context, c.checkKind};
        player->requests().loadIntoTarget(std::move(request));
        settle();
        RecordingMovie& movie = movies.last();
        EXPECT_EQ(movie.bytes, c.bytes);
        ASSERT_FALSE(movie.log.empty());
        EXPECT_EQ(movie.log.back(), c.end);
        EXPECT_EQ(debugger.messages, c.messages);
    }
    player->setDebuggerConnection(nullptr);
}

TEST(LevelNames, StrictAndLenientForms)
{
    struct Case {
        const char* target;
        bool lenient, caseSensitive;
        int32_t level;
    };
    const Case cases[] = {
        { "_level0", false, true, 0 }, { "_level-1/", false, true, -1 }, { "_level12/", false, true, 12 },
        { "_level1x", false, true, -1 }, { "_level1x", true, true, 1 }, { "_level1.5", false, true, 1 },
        { "_level1.5.2", false, true, -1 }, { "_level1//", false, true, -1 }, { "_level", false, true, -1 },
        { "_zolvo3", false, true, 3 }, { "_LEVEL2", false, false, 2 }, { "_LEVEL2", false, true, -1 },
        { "_root", false, false, -1 }, { "_level99999999999", false, true, 2147483647 },
    };
    for (const Case& c : cases) {
        std::string_view text = c.target;
        std::u16string wide(text.begin(), text.end());
        EXPECT_EQ(levelNumberFromName(text, c.lenient, c.caseSensitive), c.level) << c.target;
        EXPECT_EQ(levelNumberFromTarget(wide, c.lenient, c.caseSensitive), c.level) << c.target;
    }
}

} // namespace
} // namespace coreplayer
