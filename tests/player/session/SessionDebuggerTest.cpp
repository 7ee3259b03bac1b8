// A session's debugger driving its player: the test debugger
// (tools/debugger/dbgclient.py) stops a playing legacy movie's root
// timeline with message 5 and plays it on with the next 5, and rewinds it
// with 7; sets the quality and hears the menu state; hears the legacy
// clips registered and removed, and the objects that go; and on a
// debugging host the queued legacy lists go to the action thread while it
// is there; the movie information over three movies served with their
// hand-written debug-information files, one of them unloaded; a second
// file for a movie and breakpoints placed and refused; and a load that
// cannot start as the fault "break_on_fault" stops for.

#include "tests/player/session/SessionRun.h"
#include "tests/services/debugger/TestDbgclient.h"
#include "tests/player/session/LegacyClipsMovie.h"
#include "tests/services/debugger/DebugInfoWriter.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StackScrub.h"
#include "tests/support/TestFolders.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/requests/LoadRequest.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/display/actions/ActionContext.h"
#include "player/display/actions/ActionThreadManager.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/runner/ScriptThread.h"
#include "gc/collector/GC.h"
#include "gc/collector/ZeroCountTable.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "services/debugger/player/DebuggerSetup.h"
#include "services/debugger/player/PlayerDebugger.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

std::vector<uint8_t> framesMovie()
{
    qvx::QvxWriter w(8, { 0, 4000, 0, 3000 }, 12 << 8);
    w.enableDebugger2("pw");
    for (int f = 0; f < 8; ++f)
        w.showFrame();
    w.end();
    return w.movieBytes();
}

// The test debugger sends 'sends' after its greeting with an option request
// behind them; the session on 'movie' connects to it. Once the option is
// answered (and the debugger ends, finish), the sends were carried out.
// Each of 'after' is sent once the first message of its type arrived.
struct DebuggedRun {
    using After = std::vector<std::pair<std::string, std::string>>;
    DebuggedRun(const std::vector<std::string>& sends, const std::vector<uint8_t>& movie, bool debuggingHost = false,
                bool legacyTrace = false, const char* until = "32", const std::string& url = {}, const After& after = {})
        : dbgclient(QX_DBGCLIENT, argumentsFor(sends, until, after))
        , run(movie, true, {}, setupFor(dbgclient.port()), debuggingHost, legacyTrace, url)
    {
    }
    static std::vector<std::string> argumentsFor(const std::vector<std::string>& sends, const char* until, const After& after)
    {
        std::vector<std::string> arguments;
        for (const std::string& send : sends)
            arguments.insert(arguments.end(), { "--send", send });
        for (const auto& [type, send] : after)
            arguments.insert(arguments.end(), { "--after", type, send });
        arguments.insert(arguments.end(), { "--send", "27 s:trace", "--until", until, "--seconds", "60" });
        return arguments;
    }
    static services::debugger::DebuggerSetup setupFor(uint16_t port)
    {
        services::debugger::DebuggerSetup setup;
        EXPECT_NE(port, 0);
        EXPECT_TRUE(services::debugger::debuggerConnectSetup("127.0.0.1:" + std::to_string(port), setup));
        return setup;
    }
    // Ticks the session until the debugger has ended, well.
    void finish()
    {
        qx::test::ChildProcess& client = dbgclient.child();
        ASSERT_TRUE(qx::test::waitFor([&] {
            run.tick();
            return !client.running();
        }, std::chrono::seconds(30), "the debugger's end")) << client.output();
        ASSERT_TRUE(client.waitForExit(std::chrono::seconds(10))) << client.failure();
        ASSERT_EQ(client.status(), 0) << client.output();
    }
    const std::string& output() { return dbgclient.child().output(); }
    services::debugger::PlayerDebugger* playerDebugger()
    {
        return dynamic_cast<services::debugger::PlayerDebugger*>(run.player().debuggerConnection());
    }
    // Ticks the session until what the debugger printed so far is 'seen'
    // (at most 30 s; a failure names 'what' with the output).
    ::testing::AssertionResult tickUntil(const std::function<bool(const std::string& output)>& seen, const std::string& what)
    {
        qx::test::ChildProcess& client = dbgclient.child();
        if (client.waitUntil([&] {
                run.tick();
                return seen(client.output());
            }, std::chrono::seconds(30), what))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << client.failure() << "\n" << client.output();
    }

    services::debugger::testing::Dbgclient dbgclient;
    test::SessionRun run;
};

// The debugger's controls, and what the root timeline does afterwards.
struct Control {
    const char* what;
    std::vector<const char*> sends;
    bool playing;      // the root plays on afterwards
    int32_t frame;     // where it stands (-1: anywhere)
    bool loops;
};

TEST(SessionDebugger, TheDebuggersPlayerControlStopsPlaysLoopsAndRewindsTheRootTimeline)
{
    const Control controls[] = {
        { "5 stops a playing root", { "5" }, false, -1, true },
        { "6 flips the loop bit", { "6" }, true, -1, false },
        { "5 again plays it on", { "5", "5" }, true, -1, true },
        { "7 goes to the first frame (and stops)", { "8", "8", "7" }, false, 0, true },
        { "8 goes one on, 9 one back", { "8", "8", "8", "9" }, false, 2, true },
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.what);
        DebuggedRun debugged(std::vector<std::string>(c.sends.begin(), c.sends.end()), framesMovie());
        test::SessionRun& run = debugged.run;
        ScriptThread& root = run.session().movie();
        const bool loopedBefore = root.hasFlag(ScriptThread::kLoop);
        ASSERT_NO_FATAL_FAILURE(debugged.finish());
        EXPECT_EQ(root.playing(), c.playing);
        EXPECT_EQ(root.hasFlag(ScriptThread::kLoop), c.loops == loopedBefore);
        const int32_t frame = root.currentFrame();
        if (c.frame >= 0) {
            EXPECT_EQ(frame, c.frame);
        }
        // A root that no longer loops may have played to its last frame
        // while the debugger talked: there it has nowhere to go.
        const bool atItsEnd = !root.hasFlag(ScriptThread::kLoop) && frame + 1 >= root.frameCount();
        run.ticks(2);
        if (!atItsEnd) {
            EXPECT_EQ(root.currentFrame() != frame, c.playing) << "a stopped root stays where it is";
        }
    }
}

TEST(SessionDebugger, TheDebuggerSetsThePlayersQualityAndHearsTheMenuState)
{
    // quality name -> the player's render quality afterwards
    const std::pair<const char*, int> cases[] = { { "LOW", 0 }, { "high", 2 }, { "NONSENSE", 1 } };
    for (const auto& [name, quality] : cases) {
        SCOPED_TRACE(name);
        DebuggedRun debugged({ std::string("4 s:") + name }, framesMovie());
        test::SessionRun& run = debugged.run;
        ASSERT_EQ(run.player().framePacing().renderQuality(), 1);
        ASSERT_NO_FATAL_FAILURE(debugged.finish());
        EXPECT_EQ(run.player().framePacing().renderQuality(), quality);
        // The first menu state: eight frames not ended (0x15FF); playing,
        // looping, medium quality (0x1A0).
        EXPECT_NE(debugged.output().find(R"({"type": 0, "fields": [5631, 416])"), std::string::npos) << debugged.output();
    }
}

// The fields of each message of 'type' the test debugger printed, as text.
std::vector<std::string> fieldsOf(const std::string& output, uint32_t type)
{
    std::vector<std::string> found;
    const std::string head = "{\"type\": " + std::to_string(type) + ", \"fields\": [";
    for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
        const size_t from = at + head.size();
        found.push_back(output.substr(from, output.find("], \"short\"", from) - from));
    }
    return found;
}

TEST(SessionDebugger, SquelchedTheDebuggerHearsTheClipsAndTheGlobalRegisteredAndOnlyVersion)
{
    DebuggedRun debugged({}, test::legacyClipsMovie());
    ASSERT_NO_FATAL_FAILURE(debugged.finish());
    const std::string& out = debugged.output();
    // The root at the greeting (then "_global"), "ball" when it is placed.
    const std::vector<std::string> clips = fieldsOf(out, 13);
    ASSERT_GE(clips.size(), 3u) << out;
    EXPECT_TRUE(clips[0].ends_with(R"(, "/")")) << out;
    EXPECT_EQ(clips[1], R"(4294967294, "_global")") << out;
    EXPECT_TRUE(std::any_of(clips.begin(), clips.end(), [](const std::string& f) { return f.ends_with(R"(, "/ball")"); }))
        << out;
    // Squelched: no new, removed or deleted objects, and of the variables
    // only "$version" (the player's root variables' member).
    for (const uint32_t type : { 3u, 4u, 11u })
        EXPECT_TRUE(fieldsOf(out, type).empty()) << type << "\n" << out;
    std::vector<std::string> variables = fieldsOf(out, 10);
    const std::vector<std::string> values = fieldsOf(out, 28);
    variables.insert(variables.end(), values.begin(), values.end());
    ASSERT_FALSE(variables.empty()) << out;
    for (const std::string& v : variables)
        EXPECT_NE(v.find(R"(, "$version", )"), std::string::npos) << v;
}

TEST(SessionDebugger, UnsquelchedARemovedClipIsMessage4WithTheIdItWasRegisteredUnder)
{
    // The debugger turns squelch off and waits for the first removal: the
    // looping movie removes "ball" again on each of its third frames.
    DebuggedRun debugged({ "24 0" }, test::legacyClipsMovie(), false, false, "4");
    ASSERT_NO_FATAL_FAILURE(debugged.finish());
    const std::string& out = debugged.output();
    const size_t removal = out.find(R"({"type": 4, "fields": [)");
    ASSERT_NE(removal, std::string::npos) << out;
    const std::vector<std::string> removed = fieldsOf(out, 4);
    ASSERT_EQ(removed.size(), 1u) << out;
    // The last registration of "ball" before the removal names the same id.
    const std::vector<std::string> before = fieldsOf(out.substr(0, removal), 13);
    const auto ball = std::find_if(before.rbegin(), before.rend(), [](const std::string& f) { return f.ends_with(R"(, "/ball")"); });
    ASSERT_NE(ball, before.rend()) << out;
    EXPECT_EQ(ball->substr(0, ball->find(',')), removed[0]) << out;
    EXPECT_NE(removed[0], "4294967294");
}

// Objects named by nothing, each with its id (the heap's 3 gave it one).
__attribute__((noinline)) std::vector<uint32_t> looseObjects(legacy::ScriptHeap& heap,
                                                             services::debugger::LegacyReports& reports, int count)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(reports.idOf(heap.makeObject()));
    return ids;
}

TEST(SessionDebugger, UnsquelchedTheObjectsThatGoLeaveTheObjectTableAndTheDebuggerHearsEachGo)
{
    // The debugger turns squelch off; the test makes objects nothing keeps,
    // collects, and marks the end with a trace line.
    DebuggedRun debugged({ "24 0" }, framesMovie(), false, false, "5=swept");
    test::SessionRun& run = debugged.run;
    auto* debugger = dynamic_cast<services::debugger::PlayerDebugger*>(run.player().debuggerConnection());
    ASSERT_NE(debugger, nullptr);
    ASSERT_TRUE(qx::test::waitFor([&] {
        run.tick();
        return debugger->isConnected() && !debugger->squelched();
    }, std::chrono::seconds(30), "squelch turned off")) << debugged.output();
    services::debugger::LegacyReports& reports = *debugger->legacyReports();
    const size_t before = reports.objectTableSize();
    constexpr int kObjects = 500;
    std::vector<uint32_t> ids;
    run.session().enter([&] {
        // Counting may free some of them while the others are made.
        ids = looseObjects(run.player().legacyHeap(), reports, kObjects);
        test_support::clearStackBelow();
        run.player().gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        run.player().gc()->zeroCountTable().reap(false);
    });
    EXPECT_EQ(reports.objectTableSize(), before) << "the table keeps nothing of the objects that went";
    for (const uint32_t id : ids)
        ASSERT_EQ(reports.objectOf(id), nullptr) << id;
    debugger->sendTrace("swept");
    ASSERT_NO_FATAL_FAILURE(debugged.finish());
    // Each object: one 3 when made, then one 4 when it went.
    const std::string& out = debugged.output();
    const std::vector<std::string> made = fieldsOf(out, 3);
    const std::vector<std::string> gone = fieldsOf(out, 4);
    const std::multiset<std::string> madeIds(made.begin(), made.end());
    const std::multiset<std::string> goneIds(gone.begin(), gone.end());
    for (const uint32_t id : ids) {
        const std::string text = std::to_string(id);
        ASSERT_EQ(madeIds.count(text), 1u) << text << "\n" << out;
        ASSERT_EQ(goneIds.count(text), 1u) << text << "\n" << out;
        EXPECT_LT(out.find(R"({"type": 3, "fields": [)" + text + "]"), out.find(R"({"type": 4, "fields": [)" + text + "]"));
    }
}

TEST(SessionDebugger, TheDebuggerReadsAndWritesLegacyMembersPathsAndFrames)
{
    // Once the root's registration (the first 13) names its id: writes by
    // id and by path, reads of them, the root with its members, an id never
    // handed out; the frame of a running context and one past the chain.
    DebuggedRun debugged({}, test::legacyClipsMovie(), false, false, "32=zzdone", {},
                         { { "13", "11 {0} s:score s:number s:xyz" },
                           { "13", "11 0 s:level s:String s:hi" },
                           { "13", "25 {0} s:score 0" },
                           { "13", "25 0 s:level 0" },
                           { "13", "25 {0} s: 2" },
                           { "13", "25 7996 s:score 0" },
                           { "13", "26 0" },
                           { "13", "26 1" },
                           { "13", "27 s:zzdone" } });
    test::SessionRun& run = debugged.run;
    LegacyActions& actions = *run.player().displayTree().legacyActions;
    run.session().enter([&] {
        actions.pushActionContext(std::make_unique<ActionContext>(actions, 0));
        actions.currentContext()->locals()->setNumberMemberByName("hp", 3);
    });
    ASSERT_NO_FATAL_FAILURE(debugged.finish());
    const std::string& out = debugged.output();
    // The writes landed on the root's clip object: by id and by path.
    run.session().enter([&] {
        actions.popActionContext();
        legacy::ScriptObject* root = run.session().movie().clipObject();
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(std::isnan(root->getMember("score").numberValue()));
        EXPECT_EQ(root->getMember("level").toUTF8Dup(), "hi");
    });
    const std::vector<std::string> clips = fieldsOf(out, 13);
    ASSERT_FALSE(clips.empty()) << out;
    const std::string r = clips[0].substr(0, clips[0].find(','));
    const std::vector<std::string> values = fieldsOf(out, 30);
    ASSERT_EQ(values.size(), 4u) << out;
    EXPECT_EQ(values[0], "[[" + r + R"(, "score", 0, 0, "NaN"]])") << "\"number\" \"xyz\" is NaN";
    EXPECT_EQ(values[1], R"([[0, "level", 2, 0, "hi"]])") << "id 0 reads the path from the root";
    // The root clip itself, then its members, children and properties
    // ("_" and the property's name); a root has no "_parent".
    EXPECT_TRUE(values[2].starts_with("[[" + r + R"(, "", 4, 0, )" + r + R"(, 0, 0, "MovieClip"], [)" + r
                                      + R"(, "score", 0, 0, "NaN"], [)" + r + R"(, "level", 2, 0, "hi"])"))
        << values[2];
    for (const char* property : { R"(, "__totalframes", 0, 0, "5"])", R"(, "__target", 2, 0, "/"])", R"(, "__visible", 1, 0, 1])" })
        EXPECT_NE(values[2].find("[" + r + property), std::string::npos) << property << "\n" << values[2];
    EXPECT_EQ(values[2].find("\"_parent\""), std::string::npos) << values[2];
    EXPECT_EQ(values[3], "[]") << "an id never handed out is no value";
    // The running context's locals as "frame", then their members; one
    // step up is past the chain: -1 alone.
    const std::vector<std::string> frames = fieldsOf(out, 31);
    ASSERT_EQ(frames.size(), 2u) << out;
    ASSERT_TRUE(frames[0].starts_with("0, 0, [[")) << frames[0];
    const std::string a = frames[0].substr(8, frames[0].find(',', 8) - 8);
    EXPECT_EQ(frames[0], "0, 0, [[" + a + R"(, "frame", 3, 0, )" + a + R"(, 0, 0, 0, "Object"], [)" + a + R"(, "hp", 0, 0, "3"]])");
    EXPECT_EQ(frames[1], "4294967295");
}

TEST(SessionDebugger, ALegacyMovieAsksForItsDebugInformationFileAndTheDebuggerHearsItsModules)
{
    // The movie's address is on a web server on loopback whose folder holds
    // its debug-information file (one module, code on line 7, a breakpoint
    // there): m.qvx?v=1 asks for m.qvd?v=1.
    const std::filesystem::path site = qx::test::temporaryPath("site");
    std::filesystem::create_directories(site);
    services::debugger::testing::FileWriter file;
    file.u32(0).u32(3).u32(0x11).text("Main.qs").text("trace(1)");
    file.u32(1).u32(3).u32(7).u32(40);
    file.u32(2).u32(7u << 16 | 3);
    std::ofstream(site / "m.qvd", std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                          std::streamsize(file.bytes.size()));
    qx::test::LoopbackServer server([&](uint16_t port) {
        return qx::test::ChildOptions { .argv = { "python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                                                  "--directory", site.string() } };
    });
    ASSERT_NE(server.port(), 0) << server.failure();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/m.qvx?v=1";
    DebuggedRun debugged({}, framesMovie(), false, false, "19", url);
    ASSERT_NO_FATAL_FAILURE(debugged.finish());
    const std::string& out = debugged.output();
    // The file's movie comes after the greeting: its one module under the
    // first debug-information id (0x8000), then its breakpoint.
    const std::vector<std::string> modules = fieldsOf(out, 14);
    ASSERT_EQ(modules.size(), 1u) << out;
    EXPECT_TRUE(modules[0].starts_with(R"x(32768, 17, "Main.qs", "trace(1)", )x")) << out;
    EXPECT_EQ(fieldsOf(out, 20).size(), 1u) << out;
    const std::vector<std::string> breakpoints = fieldsOf(out, 19);
    ASSERT_EQ(breakpoints.size(), 1u) << out;
    EXPECT_NE(breakpoints[0].find(std::to_string(7u << 16 | 0x8000)), std::string::npos) << out;
}

// A hand-written debug-information file: one module (file id 3) named
// 'name' with code on lines 7 and 8 and a breakpoint on 8.
std::vector<uint8_t> moduleFile(const std::string& name, const std::string& text)
{
    services::debugger::testing::FileWriter file;
    file.u32(0).u32(3).u32(0x11).text(name).text(text);
    file.u32(1).u32(3).u32(7).u32(40);
    file.u32(1).u32(3).u32(8).u32(52);
    file.u32(2).u32(8u << 16 | 3);
    return file.bytes;
}

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t b : bytes)
        hex.append({ digits[b >> 4], digits[b & 15] });
    return hex;
}

// A load of 'url' into 'level' in the root's security context (an empty
// address unloads the level); its stream, or null.
URLStream* loadIntoLevel(test::SessionRun& run, const std::string& url, int32_t level)
{
    URLStream* stream = nullptr;
    run.session().enter([&] {
        LoadRequest request;
        request.url = url;
        request.target = LoadTarget::ofLevel(level);
        request.loaderContext = { run.player().security().rootSecurityContext(), 2 };
        stream = run.player().requests().loadIntoTarget(std::move(request));
    });
    return stream;
}

// Whether the test debugger printed a 14 announcing a module named 'name'.
bool announced(const std::string& output, const std::string& name)
{
    for (const std::string& module : fieldsOf(output, 14))
        if (module.find(", \"" + name + "\", ") != std::string::npos)
            return true;
    return false;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(SessionDebugger, TheMovieInformationOfThreeMoviesListsAnUnloadedLevelAsAnEmptySlot)
{
    // A web server on loopback serves the root movie and two movies the
    // test loads into levels 1 and 2, each with its debug-information file
    // (a module named after the movie). The levels are loaded in no
    // security context (the session's player has neither a root nor a
    // current one), so each level's file is asked for in the context its
    // address gives. Once all three are registered, level 1 is unloaded:
    // its module and breakpoint go (21, 22), and 38 for every movie
    // answers three records, the unloaded one its index and identity 0
    // alone.
    const std::filesystem::path site = qx::test::temporaryPath("site");
    std::filesystem::create_directories(site);
    for (const char* name : { "m", "a", "b" }) {
        writeFile(site / (std::string(name) + ".qvx"), framesMovie());
        writeFile(site / (std::string(name) + ".qvd"), moduleFile(std::string(name) + ".qs", "trace(1)"));
    }
    qx::test::LoopbackServer server([&](uint16_t port) {
        return qx::test::ChildOptions { .argv = { "python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                                                  "--directory", site.string() } };
    });
    ASSERT_NE(server.port(), 0) << server.failure();
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    DebuggedRun debugged({}, framesMovie(), false, false, "32=zzdone", base + "m.qvx",
                         { { "21", "38 65535 0" }, { "21", "27 s:zzdone" } });
    test::SessionRun& run = debugged.run;
    ASSERT_TRUE(debugged.tickUntil([](const std::string& out) { return announced(out, "m.qs"); }, "the root's file"));
    ASSERT_EQ(run.player().security().rootSecurityContext(), nullptr);
    const auto load = [&](const std::string& url, int32_t level) { (void)loadIntoLevel(run, url, level); };
    for (const auto& [name, level] : { std::pair { "a", 1 }, std::pair { "b", 2 } }) {
        load(base + name + ".qvx", level);
        const std::string module = std::string(name) + ".qs";
        ASSERT_TRUE(debugged.tickUntil([&](const std::string& out) { return announced(out, module); }, module + " fetched"));
    }
    // An empty address unloads the level.
    load("", 1);
    ASSERT_NO_FATAL_FAILURE(debugged.finish());
    const std::string& out = debugged.output();

    const uint32_t first = services::debugger::DebuggerMovies::kFirstModuleId;
    EXPECT_EQ(fieldsOf(out, 21), std::vector<std::string> { std::to_string(first + 1) }) << "level 1's module\n" << out;
    EXPECT_EQ(fieldsOf(out, 22), std::vector<std::string> { "[[" + std::to_string(8u << 16 | (first + 1)) + "]]" }) << out;
    const std::vector<std::string> infos = fieldsOf(out, 42);
    ASSERT_EQ(infos.size(), 1u) << out;
    const std::string& all = infos[0];
    ASSERT_TRUE(all.starts_with("[[0, ")) << all;
    const size_t middle = all.find("], [1, 0], [2, ");
    ASSERT_NE(middle, std::string::npos) << all;
    EXPECT_NE(all.find("\"" + base + "m.qvx\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"" + base + "b.qvx\"", middle), std::string::npos) << all;
    EXPECT_EQ(all.find("a.qvx"), std::string::npos) << all;
}

TEST(SessionDebugger, ASecondFileForAMovieSendsNoSecond42AndARefusedBreakpointIsAnsweredOnlyWhenAsked)
{
    // Once "qvx_load_messages" is on, the root movie's hand-written file
    // arrives, then a second, longer one. The first 42 sets the tool asking:
    // the kept bytes, a breakpoint on a line without code (refused), one on
    // a line with code, then the refused one again with "notify_on_failure".
    const uint32_t first = services::debugger::DebuggerMovies::kFirstModuleId;
    const std::string refused = std::to_string(9u << 16 | first);
    const std::string placed = std::to_string(7u << 16 | first);
    DebuggedRun debugged({ "28 s:qvx_load_messages s:on" }, framesMovie(), false, false, "32=zzdone", {},
                         { { "42", "33 0" },
                           { "42", "17 1 " + refused },
                           { "42", "17 1 " + placed },
                           { "42", "28 s:notify_on_failure s:on" },
                           { "42", "17 1 " + refused },
                           { "42", "27 s:zzdone" } });
    test::SessionRun& run = debugged.run;
    services::debugger::PlayerDebugger* debugger = debugged.playerDebugger();
    ASSERT_NE(debugger, nullptr);
    ASSERT_TRUE(debugged.tickUntil([](const std::string& out) {
        return out.find(R"({"type": 32, "fields": ["qvx_load_messages", "true"])") != std::string::npos;
    }, "qvx_load_messages on"));
    const std::vector<uint8_t> firstFile = moduleFile("Main.qs", "trace(1)");
    const std::vector<uint8_t> second = moduleFile("Main.qs", "trace(2) // longer");
    run.session().enter([&] {
        ScriptThread* root = &run.session().movie();
        ASSERT_TRUE(debugger->loadDebugInfo(root, "app:/main.qvx", firstFile.data(), firstFile.size()));
        ASSERT_TRUE(debugger->loadDebugInfo(root, "app:/main.qvx", second.data(), second.size()));
    });
    ASSERT_NO_FATAL_FAILURE(debugged.finish());
    const std::string& out = debugged.output();

    EXPECT_EQ(fieldsOf(out, 42).size(), 1u) << "one 42 for the movie\n" << out;
    EXPECT_EQ(fieldsOf(out, 20).size(), 2u) << "each file announces the modules\n" << out;
    EXPECT_EQ(fieldsOf(out, 35), std::vector<std::string> { "\"" + hexOf(second) + "\"" }) << "the kept bytes\n" << out;
    // A 19 with the file's breakpoint after each file (the module keeps its
    // id), then the placed one; the refusal is answered (empty) only once
    // "notify_on_failure" is on.
    const std::string fileBreakpoint = "[[" + std::to_string(8u << 16 | first) + "]]";
    EXPECT_EQ(fieldsOf(out, 19), (std::vector<std::string> { fileBreakpoint, fileBreakpoint, "[[" + placed + "]]", "[]" }))
        << out;
}

TEST(SessionDebugger, AUrlThatCannotLoadIsMessage24AndWithBreakOnFaultAFaultStopsReason)
{
    // "break_on_fault" on or off -> the break reason once a load that
    // cannot start was told as 24 (3: a fault; its stop waits for the next
    // line check). The movie's own debug-information file cannot load
    // either (its 24 comes first): the tool's continue (15) clears what it
    // set before the test's load.
    for (const auto& [setting, reason] : { std::pair { "on", 3 }, std::pair { "off", 0 } }) {
        SCOPED_TRACE(setting);
        DebuggedRun debugged({ std::string("28 s:break_on_fault s:") + setting }, framesMovie(), false, false, "32=zzdone",
                             {}, { { "24", "15" }, { "24", "35" }, { "5", "35" }, { "5", "27 s:zzdone" } });
        test::SessionRun& run = debugged.run;
        services::debugger::PlayerDebugger* debugger = debugged.playerDebugger();
        ASSERT_NE(debugger, nullptr);
        const std::string answer = std::string(R"({"type": 32, "fields": ["break_on_fault", ")")
            + (reason ? "true" : "false") + "\"]";
        ASSERT_TRUE(debugged.tickUntil([&](const std::string& out) {
            return out.find(answer) != std::string::npos && out.find(R"({"type": 40, )") != std::string::npos;
        }, "break_on_fault set, the first reason answered"));
        // Neither a web address nor the bundle's: the load cannot start.
        EXPECT_EQ(loadIntoLevel(run, "rtmp://127.0.0.1/app", 1), nullptr);
        run.session().enter([&] { debugger->sendTrace("loaded"); });
        ASSERT_NO_FATAL_FAILURE(debugged.finish());
        const std::string& out = debugged.output();
        const std::vector<std::string> failures = fieldsOf(out, 24);
        ASSERT_EQ(failures.size(), 2u) << out;
        EXPECT_EQ(failures[0], R"("app:/main.qvd")") << out;
        EXPECT_EQ(failures[1], R"("rtmp://127.0.0.1/app")") << out;
        const std::vector<std::string> reasons = fieldsOf(out, 40);
        ASSERT_EQ(reasons.size(), 2u) << out;
        EXPECT_TRUE(reasons[0].starts_with("0, ")) << "cleared by 15: " << reasons[0];
        EXPECT_TRUE(reasons[1].starts_with(std::to_string(reason) + ", ")) << reasons[1];
    }
}

// A setter that loads what cannot load (the fault 24 tells), counting its
// calls.
struct FaultingSetter final : legacy::NativeHandler {
    explicit FaultingSetter(test::SessionRun& run) : run(run) { }
    void call(legacy::NativeCall&) override
    {
        ++calls;
        LoadRequest request;
        request.url = "rtmp://127.0.0.1/app";
        request.target = LoadTarget::ofLevel(1);
        request.loaderContext = { run.player().security().rootSecurityContext(), 2 };
        EXPECT_EQ(run.player().requests().loadIntoTarget(std::move(request)), nullptr);
    }
    test::SessionRun& run;
    int calls = 0;
};

TEST(SessionDebugger, AFaultInASetterTheToolsWriteRunsStopsOnlyWithoutInvokeSetters)
{
    // "invoke_setters" on or off -> the break reason after the tool writes
    // a root member whose setter faults, with "break_on_fault" on (the
    // movie's own debug-information file cannot load: the tool's continue
    // (15) clears what its 24 set first).
    for (const auto& [setting, reason] : { std::pair { "on", 0 }, std::pair { "off", 3 } }) {
        SCOPED_TRACE(setting);
        DebuggedRun debugged({ "28 s:break_on_fault s:on", std::string("28 s:invoke_setters s:") + setting }, framesMovie(),
                             false, false, "32=zzdone", {},
                             { { "24", "15" }, { "24", "11 0 s:x s:number s:5" }, { "24", "35" }, { "24", "27 s:zzdone" } });
        test::SessionRun& run = debugged.run;
        FaultingSetter setter(run);
        run.session().enter([&] {
            legacy::ScriptObject* root = run.session().movie().clipObject();
            ASSERT_NE(root, nullptr);
            legacy::ScriptHeap& heap = run.player().legacyHeap();
            legacy::ScriptAtom name;
            name.setName(heap, "x");
            ASSERT_TRUE(root->addProperty(name, legacy::ScriptAtom::object(heap.makeNativeFunction(&setter, 0)),
                                          legacy::ScriptAtom::object(heap.makeNativeFunction(&setter, 0))));
        });
        ASSERT_NO_FATAL_FAILURE(debugged.finish());
        const std::string& out = debugged.output();
        EXPECT_EQ(setter.calls, 1) << "the write ran the setter\n" << out;
        const std::vector<std::string> failures = fieldsOf(out, 24);
        ASSERT_EQ(failures.size(), 2u) << out;
        EXPECT_EQ(failures[1], R"("rtmp://127.0.0.1/app")") << out;
        const std::vector<std::string> reasons = fieldsOf(out, 40);
        ASSERT_EQ(reasons.size(), 1u) << out;
        EXPECT_TRUE(reasons[0].starts_with(std::to_string(reason) + ", ")) << reasons[0];
    }
}

TEST(SessionDebugger, AHiddenMemberIsAlwaysInTheAnswersAndReportedOnlyWithEnumerateOverride)
{
    // "enumerate_override" on or off, squelch off: the tool lists the
    // root's members (a DontEnum one among them, its flags bit 0 set), then
    // writes the hidden one; the store's report (28) goes out only with the
    // override, the answer lists it either way.
    for (const bool override : { true, false }) {
        SCOPED_TRACE(override ? "override" : "no override");
        DebuggedRun debugged({ "24 0", std::string("28 s:enumerate_override s:") + (override ? "on" : "off") },
                             test::legacyClipsMovie(), false, false, "32=zzdone", {},
                             { { "13", "25 {0} s: 2" }, { "13", "11 {0} s:hidden s:number s:7" }, { "13", "27 s:zzdone" } });
        test::SessionRun& run = debugged.run;
        run.session().enter([&] {
            legacy::ScriptObject* root = run.session().movie().clipObject();
            ASSERT_NE(root, nullptr);
            root->setMemberByName("hidden", run.player().legacyHeap().number(1), legacy::ScriptObject::kDontEnum);
        });
        ASSERT_NO_FATAL_FAILURE(debugged.finish());
        const std::string& out = debugged.output();
        const std::vector<std::string> clips = fieldsOf(out, 13);
        ASSERT_FALSE(clips.empty()) << out;
        const std::string r = clips[0].substr(0, clips[0].find(','));
        const std::vector<std::string> values = fieldsOf(out, 30);
        ASSERT_EQ(values.size(), 1u) << out;
        EXPECT_NE(values[0].find("[" + r + R"(, "hidden", 0, 1, "1"])"), std::string::npos) << values[0];
        int written = 0;
        for (const std::string& report : fieldsOf(out, 28))
            written += report == r + R"(, "hidden", 0, 1, 7.0)" ? 1 : 0;
        EXPECT_EQ(written, override ? 1 : 0) << out;
    }
}

// A frame's legacy blocks on every frame.
std::vector<uint8_t> actionsMovie()
{
    qvx::QvxWriter w(8, { 0, 4000, 0, 3000 }, 12 << 8);
    w.enableDebugger2("pw");
    const uint8_t endOnly[] = { 0 };
    for (int f = 0; f < 8; ++f) {
        w.doAction(endOnly);
        w.showFrame();
    }
    w.end();
    return w.movieBytes();
}

TEST(SessionDebugger, OnADebuggingHostTheQueuedBlocksGoToTheActionThreadWhileConnected)
{
    // debugging host -> an action thread runs the lists (none dropped while
    // the debugger is there); else every queued block is dropped.
    for (const bool debuggingHost : { true, false }) {
        SCOPED_TRACE(debuggingHost ? "a debugging host" : "a plain host");
        DebuggedRun debugged({}, actionsMovie(), debuggingHost, true);
        test::SessionRun& run = debugged.run;
        auto* manager = dynamic_cast<ActionThreadManager*>(&run.player().displayTree().legacyActions->manager());
        EXPECT_EQ(manager != nullptr, debuggingHost);
        ASSERT_NO_FATAL_FAILURE(debugged.finish());
        int ranFrames = 0;
        ASSERT_GT(run.legacyLines.size(), 2u);
        for (size_t i = 1; i < run.legacyLines.size(); ++i) {
            const std::string& line = run.legacyLines[i];
            // Each later frame queues its own block: an emptied list never
            // carries one over (the first frame's step also has the load's).
            EXPECT_NE(line.find(" queued 1 "), std::string::npos) << line;
            ranFrames += line.find(" dropped 0") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(ranFrames > 0, debuggingHost) << ranFrames;
        if (manager) {
            EXPECT_TRUE(manager->isActive());
            EXPECT_EQ(manager->replyTimeouts(), 0u);
        }
    }
}

} // namespace
} // namespace coreplayer
