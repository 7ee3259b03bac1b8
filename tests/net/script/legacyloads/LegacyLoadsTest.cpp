// LoadVars and XML loads and sends against the data server on loopback:
// what a load, a send-and-load by GET and by POST put into the request,
// the custom headers as the server received them, the refusals that queue
// nothing, the text onData receives (a byte-order mark taken off, undefined
// for a failure), and URL-encoded variables into a clip and a level.

#include "tests/net/script/legacyloads/LegacyLoadsFixture.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "net/policy/PolicyFileManager.h"
#include "net/script/legacyloads/SpecialLoads.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"

#include <fstream>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Texts = std::vector<std::string>;

class LegacyLoads : public LegacyLoadsFixture {
protected:
    // A LoadVars holding v=1 and the custom header pairs (hidden, as the
    // script side's addRequestHeader leaves them); the server's record is
    // cleared first.
    ScriptObject* headerSender(const Texts& pairs)
    {
        std::filesystem::remove(std::filesystem::path(control) / "requests.txt");
        ScriptObject* sender = make("LoadVars");
        sender->setStringMemberByName("v", "1");
        sender->setMemberByName("_customHeaders", ScriptAtom::object(strings(pairs)), ScriptObject::kDontEnum);
        return sender;
    }
};

TEST_F(LegacyLoads, ALoadGetsTheRawTextAndTheStatusMembersFollowIt)
{
    ArgumentLog log;
    ScriptObject* lv = loadVars(log);
    EXPECT_TRUE(method(lv, "load", { s(url("text")) }).booleanValue());
    // Until the response: not loaded, nothing counted, no total; hidden.
    EXPECT_FALSE(lv->getMember("loaded").booleanValue());
    EXPECT_TRUE(lv->getMember("loaded").isBoolean());
    EXPECT_EQ(lv->getMember("_bytesLoaded").numberValue(), 0);
    EXPECT_TRUE(lv->getMember("_bytesTotal").isUndefined());
    EXPECT_TRUE(lv->findVariable("_bytesTotal")->flags() & legacy::ScriptVariable::kDontEnum);
    EXPECT_TRUE(lv->findVariable("loaded")->flags() & legacy::ScriptVariable::kDontDelete);
    settle();
    EXPECT_EQ(log.calls, Texts { "raw text & more=1" });
    EXPECT_EQ(lv->getMember("_bytesLoaded").numberValue(), 17);
    EXPECT_EQ(lv->getMember("_bytesTotal").numberValue(), 17);
    const std::vector<ServedRequest> requests = served();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/text");
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(LegacyLoads, SendAndLoadByGetAppendsTheDataAndByPostSendsItAsTheBody)
{
    struct Case {
        const char* what;
        std::string address;
        std::vector<ScriptAtom> extra;
        const char* method;
        const char* path;
        const char* body;
    };
    const Case cases[] = {
        { "get in lower case", "echo", { s("get") }, "GET", "/echo?a=1&b=x%20y", "" },
        { "a query already there gets a second '?'", "echo?q=2", { s("GET") }, "GET", "/echo?q=2?a=1&b=x%20y", "" },
        { "no method: POST", "echo", {}, "POST", "/echo", "a=1&b=x%20y" },
        { "another method: POST", "echo", { s("PUT") }, "POST", "/echo", "a=1&b=x%20y" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(std::filesystem::path(control) / "requests.txt");
        ArgumentLog log;
        ScriptObject* sender = make("LoadVars");
        sender->setStringMemberByName("a", "1");
        sender->setStringMemberByName("b", "x y");
        ScriptObject* target = loadVars(log);
        std::vector<ScriptAtom> args { s(url(c.address)), ScriptAtom::object(target) };
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_TRUE(method(sender, "sendAndLoad", args).booleanValue());
        settle();
        const std::vector<ServedRequest> requests = served();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(requests[0].body, c.body);
        if (std::string(c.method) == "POST") {
            EXPECT_EQ(requests[0].values("Content-Type"), Texts { "application/x-www-form-urlencoded" });
        }
        // The target heard the response; the sender was not touched.
        EXPECT_EQ(log.calls, Texts { "ok" });
        EXPECT_FALSE(sender->hasMember("loaded"));
    }
}

TEST_F(LegacyLoads, CustomHeadersAsTheServerReceivedThem)
{
    struct Case {
        const char* what;
        Texts pairs;
        const char* contentType;
        // The headers of interest as "Name: value", in the order received
        // (the transfer puts the content type before the custom lines).
        Texts expected;
    };
    const Texts ofInterest { "X-A", "x-a", "X-B", "Content_Length", "X_Custom", "X-Bad", "X-Tab", "X-Ok", "Content-Type" };
    const Case cases[] = {
        { "a repeated name keeps its place and takes the last value", { "X-A", "1", "x-a", "2", "X-B", "3" }, nullptr,
            { "Content-Type: application/x-www-form-urlencoded", "X-B: 3", "X-A: 2" } },
        { "a reserved name with an underscore is refused, another is sent as given",
            { "Content_Length", "5", "X_Custom", "y" }, nullptr,
            { "Content-Type: application/x-www-form-urlencoded", "X_Custom: y" } },
        { "values with a byte of 0x80 or a tab are refused", { "X-Bad", "a\x80", "X-Tab", "a\tb", "X-Ok", "fine" }, nullptr,
            { "Content-Type: application/x-www-form-urlencoded", "X-Ok: fine" } },
        { "a Content-Type entry beats contentType", { "Content-Type", "text/winner", "X-Ok", "1" }, "text/loser",
            { "Content-Type: text/winner", "X-Ok: 1" } },
        { "a final name without a value is left out", { "X-Ok", "1", "X-A" }, "text/given",
            { "Content-Type: text/given", "X-Ok: 1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArgumentLog log;
        ScriptObject* sender = headerSender(c.pairs);
        if (c.contentType)
            sender->setMemberByName("contentType", s(c.contentType), ScriptObject::kDontEnum);
        EXPECT_TRUE(method(sender, "sendAndLoad", { s(url("echo")), ScriptAtom::object(loadVars(log)) }).booleanValue());
        settle();
        const std::vector<ServedRequest> requests = served();
        ASSERT_EQ(requests.size(), 1u);
        Texts seen;
        for (const auto& [name, value] : requests[0].headers)
            if (std::find(ofInterest.begin(), ofInterest.end(), name) != ofInterest.end())
                seen.push_back(name + ": " + value);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(requests[0].body, "v=1");
        EXPECT_EQ(log.calls, Texts { "ok" });
    }
}

// Custom header lines to another origin ask that origin's policy file
// first: a header the file grants goes out; one it does not is refused,
// onData hears undefined and the server sees nothing but the file's fetch.
TEST_F(LegacyLoads, HeadersToAnotherOriginAskItsPolicyFileFirst)
{
    std::ofstream(std::filesystem::path(control) / "crossdomain.xml")
        << "<cross-domain-policy><allow-access-from domain=\"localhost\"/>"
           "<allow-http-request-headers-from domain=\"localhost\" headers=\"X-Ok\"/></cross-domain-policy>";
    PolicyFileManager manager(player(), player().requests().streamLoader());
    player().security().setPolicyFileDecider(&manager);
    SecurityContext* other = player().security().securityContexts().makeContext(
        "http://localhost:" + std::to_string(server->port()) + "/movie.qvx", SandboxType::Remote, version());
    player().security().setCurrentSecurityContext(other);
    struct Case {
        const char* what;
        const char* header;
        Texts calls;
        bool sent;
    };
    const Case cases[] = {
        { "a granted header", "X-Ok", { "ok" }, true },
        { "a header the file does not grant", "X-Other", { "undefined" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArgumentLog log;
        ScriptObject* sender = headerSender({ c.header, "1" });
        EXPECT_TRUE(method(sender, "sendAndLoad", { s(url("echo")), ScriptAtom::object(loadVars(log)) }).booleanValue());
        for (int waits = 0; waits < 20000 && log.calls.empty(); ++waits) {
            manager.tick();
            player().requests().DoURLRequests(false);
            player().tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        settle();
        EXPECT_EQ(log.calls, c.calls);
        std::vector<ServedRequest> echoes;
        for (const ServedRequest& request : served())
            if (request.path != "/crossdomain.xml")
                echoes.push_back(request);
        ASSERT_EQ(echoes.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(echoes[0].path, "/echo");
            EXPECT_EQ(echoes[0].values(c.header), Texts { "1" });
        }
    }
    EXPECT_EQ(manager.fetchesStarted(), 1u) << "the file is read once";
    player().security().setCurrentSecurityContext(context);
    player().security().setPolicyFileDecider(nullptr);
}

// Answers every call with one text (an object's "toString": the body a
// send makes of it).
class FixedText final : public legacy::NativeHandler {
public:
    explicit FixedText(std::string text) : m_text(std::move(text)) { }
    void call(legacy::NativeCall& call) override { call.result = call.heap.string(m_text); }

private:
    std::string m_text;
};

// A multipart body the body check refuses (a file upload) asks the other
// origin's policy file before it is queued, and a body it accepts goes at
// once; the queue then refuses a refused body unless the request was made
// while handling a user action. What the server received tells.
TEST_F(LegacyLoads, ARefusedMultipartBodyToAnotherOriginAsksItsPolicyFileFirst)
{
    const std::string field = "--XyZ\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nvalue\r\n--XyZ--\r\n";
    const std::string upload
        = "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.txt\"\r\n\r\nsecret\r\n--XyZ--\r\n";
    SecurityContext* other = player().security().securityContexts().makeContext(
        "http://localhost:" + std::to_string(server->port()) + "/movie.qvx", SandboxType::Remote, version());
    player().security().setCurrentSecurityContext(other);
    struct Case {
        const char* what;
        const std::string& body;
        bool granted;       // the other origin's policy file lets localhost in
        bool userAction;    // the request is made while handling one
        bool asked;         // the policy file was fetched
        bool sent;
    };
    const Case cases[] = {
        { "an accepted body goes without asking", field, false, false, false, true },
        { "a file upload the policy grants is still refused", upload, true, false, true, false },
        { "a file upload in a user action, granted", upload, true, true, true, true },
        { "a file upload in a user action the policy does not grant", upload, false, true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(std::filesystem::path(control) / "requests.txt");
        std::filesystem::remove(std::filesystem::path(control) / "crossdomain.xml");
        if (c.granted)
            std::ofstream(std::filesystem::path(control) / "crossdomain.xml")
                << "<cross-domain-policy><allow-access-from domain=\"localhost\"/></cross-domain-policy>";
        PolicyFileManager manager(player(), player().requests().streamLoader());
        player().security().setPolicyFileDecider(&manager);
        FixedText body(c.body);
        ScriptObject* sender = make("LoadVars");
        sender->setMemberByName("toString", ScriptAtom::object(heap().makeNativeFunction(&body, 0)), ScriptObject::kDontEnum);
        sender->setMemberByName("contentType", s("multipart/form-data; boundary=XyZ"), ScriptObject::kDontEnum);
        player().security().setHandlingUserAction(c.userAction);
        EXPECT_TRUE(method(sender, "send", { s(url("echo")) }).booleanValue());
        player().security().setHandlingUserAction(false);
        // Until the policy file (when asked for) has been read and let go.
        for (int waits = 0; waits < 20000 && c.asked && !(manager.fetchesStarted() == 1 && manager.liveLoaders() == 0); ++waits) {
            manager.tick();
            player().requests().DoURLRequests(false);
            player().tick();
            player().requests().drainLoaderStreams(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        settle();
        EXPECT_EQ(manager.fetchesStarted(), c.asked ? 1u : 0u);
        Texts paths;
        for (const ServedRequest& request : served())
            paths.push_back(request.method + " " + request.path);
        Texts expected;
        if (c.asked)
            expected.push_back("GET /crossdomain.xml");
        if (c.sent)
            expected.push_back("POST /echo");
        EXPECT_EQ(paths, expected);
        if (c.sent) {
            const ServedRequest echo = served().back();
            EXPECT_EQ(echo.body, c.body);
            EXPECT_EQ(echo.values("Content-Type"), Texts { "multipart/form-data; boundary=XyZ" });
        }
        player().security().setPolicyFileDecider(nullptr);
    }
    player().security().setCurrentSecurityContext(context);
}

TEST_F(LegacyLoads, RefusedCallsAnswerFalseAndQueueNothing)
{
    ArgumentLog log;
    ScriptObject* lv = loadVars(log);
    struct Case {
        const char* what;
        const char* name;
        std::vector<ScriptAtom> args;
    };
    const Case cases[] = {
        { "the script-call scheme in upper case", "load", { s("TVFUNCTION:run") } },
        { "the script-call scheme for a send", "send", { s("tvfunction:run") } },
        { "no URL", "load", {} },
        { "a send-and-load without a target", "sendAndLoad", { s(url("echo")) } },
        { "a send-and-load to a text", "sendAndLoad", { s(url("echo")), s("target") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptAtom result = method(lv, c.name, c.args);
        EXPECT_TRUE(result.isBoolean());
        EXPECT_FALSE(result.booleanValue());
        EXPECT_EQ(player().requests().queuedURLRequests(), 0u);
    }
    settle();
    EXPECT_TRUE(served().empty());
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(LegacyLoads, OnDataHearsTheTextWithoutItsMarkAndUndefinedForAFailure)
{
    struct Case {
        const char* what;
        std::string address;
        Texts calls;
    };
    const Case cases[] = {
        { "UTF-16 with the little-endian mark", url("utf16le"), { "h\xC3\xA9llo" } },
        { "no body", url("empty"), { "undefined" } },
        // Nothing listens on a free port: the load fails before it opens.
        { "a load that fails before it opens", "http://127.0.0.1:" + std::to_string(qx::test::freePort("127.0.0.1")) + "/none",
            { "undefined" } },
        // Content may not reach port 9: the request is refused.
        { "a refused load", "http://127.0.0.1:9/none", { "undefined" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArgumentLog log;
        ScriptObject* lv = loadVars(log);
        EXPECT_TRUE(method(lv, "load", { s(c.address) }).booleanValue());
        settle();
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST_F(LegacyLoads, VariablesGoIntoTheClipOrLevelTheTargetNames)
{
    struct Case {
        const char* what;
        const char* target;
        const char* address;
        bool set;
    };
    const Case cases[] = {
        { "a clip by its path", "/clip", "vars", true },
        { "a level", "_level0", "vars", true },
        { "a failed load changes nothing", "/clip", "missing-port", false },
    };
    // What loadVariables queues: a target path, the response read by script.
    const auto loadVariables = [&](const char* target, const std::string& address) {
        auto* request = new URLRequest(player().security());
        request->url = address;
        request->setTarget(target);
        request->flags = URLRequestFlags::kStringTarget | URLRequestFlags::kNeedsPermission;
        request->securityContext = context;
        ASSERT_EQ(player().requests().queueURLRequest(request), 1);
        settle();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptThread* timeline = std::string(c.target) == "_level0" ? root : timelineOf(childNamed(root->displayNode(), "clip"));
        ASSERT_TRUE(timeline);
        legacy::ClipScriptObject* object = timeline->ensureClipObject(heap());
        object->deleteVariable("a");
        object->deleteVariable("b");
        loadVariables(c.target, std::string(c.address) == "missing-port"
                ? "http://127.0.0.1:" + std::to_string(qx::test::freePort("127.0.0.1")) + "/vars"
                : url(c.address));
        if (c.set) {
            EXPECT_EQ(text(object->getMember("a")), "1");
            EXPECT_EQ(text(object->getMember("b")), "x y");
        } else {
            EXPECT_FALSE(object->hasMember("a"));
        }
    }
    // A missing level above 0 is made for them (an empty movie); a failed
    // load makes none.
    loadVariables("_level7", "http://127.0.0.1:" + std::to_string(qx::test::freePort("127.0.0.1")) + "/vars");
    EXPECT_FALSE(clips.levelNode(7));
    loadVariables("_level6", url("vars"));
    SObject* level = clips.levelNode(6);
    ASSERT_TRUE(level);
    EXPECT_EQ(clips.levelOf(level), 6);
    EXPECT_FALSE(level->firstChild());
    legacy::ClipScriptObject* object = timelineOf(level)->ensureClipObject(heap());
    EXPECT_EQ(text(object->getMember("a")), "1");
    EXPECT_EQ(text(object->getMember("b")), "x y");
    EXPECT_EQ(clips.levelNode(0), root->displayNode());
}

TEST_F(LegacyLoads, ASendWithoutAWindowGoesOutAndNobodyReadsTheResponse)
{
    ArgumentLog log;
    ScriptObject* lv = loadVars(log);
    lv->setStringMemberByName("a", "1");
    EXPECT_TRUE(method(lv, "send", { s(url("text")) }).booleanValue());
    settle();
    const std::vector<ServedRequest> requests = served();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "a=1");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_FALSE(lv->hasMember("loaded")) << "a send has no receiver";
}

// Records what the debug-information loads hand over.
class RecordingDebugInformation final : public DebugInformationSink {
public:
    void debugInformation(ScriptThread* movie, const std::string& bytes, bool success) override
    {
        deliveries.push_back({ movie, bytes, success });
    }
    struct Delivery {
        ScriptThread* movie;
        std::string bytes;
        bool success;
    };
    std::vector<Delivery> deliveries;
};

TEST_F(LegacyLoads, DebugInformationReachesItsSinkIntact)
{
    RecordingDebugInformation sink;
    loads.setDebugInformationSink(&sink);
    struct Case {
        const char* what;
        std::string address;
        const char* bytes;
        bool success;
    };
    const Case cases[] = {
        { "UTF-16 bytes arrive as they were sent", url("utf16le"), "\xFF\xFEh\0\xE9\0l\0l\0o\0", true },
        { "a failed load hands nothing", "http://127.0.0.1:" + std::to_string(qx::test::freePort("127.0.0.1")) + "/d", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.deliveries.clear();
        auto* request = new URLRequest(player().security());
        request->url = c.address;
        request->setTarget("_level0");
        request->flags = URLRequestFlags::kDebugInformation;
        request->securityContext = context;
        ASSERT_EQ(player().requests().queueURLRequest(request), 1);
        settle();
        ASSERT_EQ(sink.deliveries.size(), 1u);
        EXPECT_EQ(sink.deliveries[0].movie, root);
        EXPECT_EQ(sink.deliveries[0].bytes, std::string(c.bytes, c.success ? 12 : 0));
        EXPECT_EQ(sink.deliveries[0].success, c.success);
    }
    loads.setDebugInformationSink(nullptr);
}

// A response nobody reads: its pieces are counted, the total is stored as
// given, and the load has ended once it completes or fails.
TEST(DiscardingLoad, CountsThePiecesAndStoresTheTotalOnly)
{
    for (const bool completes : { true, false }) {
        SCOPED_TRACE(completes ? "completes" : "fails");
        DiscardingLoad load;
        const std::string piece(1000, 'x');
        load.streamData(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        load.progress(1000, -1, false);
        EXPECT_EQ(load.bytesTotal(), -1);
        load.streamData(reinterpret_cast<const uint8_t*>(piece.data()), 500);
        load.progress(1500, 1500, true);
        EXPECT_FALSE(load.ended());
        if (completes)
            load.complete(10);
        else
            load.failed(10);
        EXPECT_TRUE(load.ended());
        EXPECT_EQ(load.bytesReceived(), 1500u);
        EXPECT_EQ(load.bytesTotal(), 1500);
    }
}

TEST(DebugInformationUrl, TheMoviesPathEndsInQvdAndTheQueryFollowsUnchanged)
{
    const std::pair<const char*, const char*> cases[] = {
        { "http://h/m.qvx", "http://h/m.qvd" },
        { "http://h/m.qvx?a=1&b=.qvx", "http://h/m.qvd?a=1&b=.qvx" },
        { "http://h/m.swf?x", "http://h/m.swf.qvd?x" },
        { "http://h/dir/", "http://h/dir/.qvd" },
        { "file:///a/b.QVX", "file:///a/b.QVX.qvd" },
        { "http://h/m.qvx?", "http://h/m.qvd?" },
        { "?only", ".qvd?only" },
    };
    for (const auto& [movie, expected] : cases)
        EXPECT_EQ(debugInformationUrl(movie), expected) << movie;
}

TEST_F(LegacyLoads, ALegacyMovieAsksForItsDebugInformationOnceAtItsAddressWithQvd)
{
    RecordingDebugInformation sink;
    loads.setDebugInformationSink(&sink);
    // The request goes in the movie's own context.
    const std::string address = root->url();
    const void* ownContext = root->movieSecurityContext();
    root->setMovieSecurityContext(context, false);
    std::filesystem::remove(std::filesystem::path(control) / "requests.txt");
    // No address, a resource's, and a movie running VM code ask nothing
    // (and leave the one request to come).
    for (const std::string& refused : { std::string(), std::string("res://RESOURCE_ID_7/m.qvx") }) {
        root->setUrl(refused);
        EXPECT_FALSE(loads.requestDebugInformation(*root)) << refused;
    }
    root->setUrl(url("movie.qvx?v=2"));
    root->setRunsVmCode(true);
    EXPECT_FALSE(loads.requestDebugInformation(*root));
    root->setRunsVmCode(false);
    EXPECT_TRUE(loads.requestDebugInformation(*root));
    EXPECT_FALSE(loads.requestDebugInformation(*root)) << "asked once";
    settle();
    ASSERT_EQ(sink.deliveries.size(), 1u);
    EXPECT_EQ(sink.deliveries[0].movie, root);
    EXPECT_EQ(sink.deliveries[0].bytes, "ok");
    const std::vector<ServedRequest> requests = served();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/movie.qvd?v=2");
    std::filesystem::remove(std::filesystem::path(control) / "requests.txt");
    root->setUrl(address);
    root->setMovieSecurityContext(ownContext, false);
    loads.setDebugInformationSink(nullptr);
}

TEST_F(LegacyLoads, DecodeAndTheTextFormOfTheVariables)
{
    ScriptObject* lv = make("LoadVars");
    method(lv, "decode", { s("a=1&b=x%20y&c") });
    EXPECT_EQ(text(lv->getMember("a")), "1");
    EXPECT_EQ(text(lv->getMember("b")), "x y");
    // Hidden members and functions stay out of the text form.
    ArgumentLog log;
    lv->setMemberByName("onData", ScriptAtom::object(heap().makeNativeFunction(&log, 0)));
    lv->setMemberByName("hidden", s("h"), ScriptObject::kDontEnum);
    lv->setStringMemberByName("d", "&=%");
    EXPECT_EQ(text(method(lv, "toString")), "a=1&b=x%20y&c=&d=%26%3D%25");
    // decode works on plain objects and LoadVars objects only.
    ScriptObject* array = heap().makeArray();
    legacy::ScriptAtom ignored;
    legacy::ScriptAtom decode = lv->getMember("decode");
    legacy::callFunction(decode.objectValue(), array, std::vector<ScriptAtom> { s("z=1") }, ignored);
    EXPECT_FALSE(array->hasMember("z"));
}

} // namespace
} // namespace coreplayer::test
