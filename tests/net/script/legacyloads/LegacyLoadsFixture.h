#pragma once
// The legacy loads of a player that shows the clip fixture movie, with the
// built-in classes made on the player's heap (classes 301 and 300 bound),
// requests made in a context of the data server's origin, and the data
// server (data_server.py) on a free loopback port recording each request.

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/legacyloads/ClipLoadTargets.h"
#include "net/script/legacyloads/LegacyLoads.h"
#include "player/core/platform/TestPlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/player/display/legacyclip/ClipMovie.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace coreplayer::test {

// One request as the server saw it.
struct ServedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The values of the headers named 'name' exactly, in order.
    std::vector<std::string> values(const std::string& name) const
    {
        std::vector<std::string> found;
        for (const auto& [n, v] : headers)
            if (n == name)
                found.push_back(v);
        return found;
    }
};

// Records each call's arguments as text joined by " | " ("undefined"
// for an undefined one or none; a clip as its dotted path), after the
// name of the call's native index and ": " when names are given.
class ArgumentLog final : public legacy::NativeHandler {
public:
    explicit ArgumentLog(LegacyClips* clips = nullptr, std::vector<std::string> names = {})
        : m_clips(clips)
        , m_names(std::move(names))
    {
    }
    void call(legacy::NativeCall& call) override
    {
        std::string line;
        if (call.id >= 0 && size_t(call.id) < m_names.size())
            line = m_names[size_t(call.id)] + ": ";
        for (size_t i = 0; i < std::max<size_t>(call.args.size(), 1); ++i) {
            line += i ? " | " : "";
            const legacy::ScriptAtom value = call.arg(i);
            if (value.isUndefined())
                line += "undefined";
            else if (legacy::ScriptTimeline* clip = value.toScriptThread(); clip && value.isMovieClip() && m_clips)
                line += m_clips->targetPath(*static_cast<ScriptThread*>(clip), '.');
            else
                line += legacy::atomToCString(value, call.heap.rules());
        }
        calls.push_back(line);
    }
    std::vector<std::string> calls;

private:
    LegacyClips* m_clips;
    std::vector<std::string> m_names;
};

class LegacyLoadsFixture : public ::testing::Test {
protected:
    explicit LegacyLoadsFixture(int32_t version = 8)
        : f(version)
        , natives(path, random)
    {
    }

    void SetUp() override
    {
        control = qx::test::temporaryPath("data-server");
        std::filesystem::create_directories(control);
        server = std::make_unique<qx::test::LoopbackServer>([&](uint16_t port) {
            return qx::test::ChildOptions { .argv = { "python3", DATA_SERVER, std::to_string(port), control } };
        });
        ASSERT_NE(server->port(), 0);
        base = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
        root = f.load(clipMovie(uint8_t(f.tree.player->rootMovie().version)));
        ASSERT_TRUE(root);
        advance(root);
        player().requests().setStreamMovieFactory(&loads);
        player().requests().setLoadTargets(&targets);
        context = player().security().securityContexts().makeContext(base + "movie.qvx", SandboxType::Remote, version());
        player().security().setCurrentSecurityContext(context);
        heap().setContentVersion(version());
        heap().setCaseSensitive(version() >= 7);
        loads.serveIn(natives.table());
        for (const legacy::LibraryError& e : natives.makeGlobalObjects(heap()))
            ADD_FAILURE() << "library line " << e.line << ": " << e.message;
    }
    void TearDown() override
    {
        player().security().setCurrentSecurityContext(nullptr);
        player().requests().setStreamMovieFactory(nullptr);
        player().requests().setLoadTargets(nullptr);
    }

    TestPlayer& player() { return static_cast<TestPlayer&>(*f.tree.player); }
    legacy::ScriptHeap& heap() { return player().legacyHeap(); }
    int32_t version() { return f.tree.player->rootMovie().version; }
    std::string url(const std::string& path) const { return base + path; }

    legacy::ScriptAtom s(const std::string& text) { return heap().string(text); }
    std::string text(const legacy::ScriptAtom& value) { return legacy::atomToCString(value, heap().rules()); }
    legacy::ScriptObject* make(const char* className)
    {
        return legacy::constructGlobalByName(heap(), className, heap().makeObject());
    }
    legacy::ScriptAtom method(legacy::ScriptObject* self, const char* name, std::vector<legacy::ScriptAtom> args = {})
    {
        legacy::ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(self, name, args, result)) << name;
        return result;
    }
    // A LoadVars object whose "onData" calls go to 'log'.
    legacy::ScriptObject* loadVars(ArgumentLog& log)
    {
        legacy::ScriptObject* object = make("LoadVars");
        object->setMemberByName("onData", legacy::ScriptAtom::object(heap().makeNativeFunction(&log, 0)));
        return object;
    }
    // An Array of the given strings.
    legacy::ScriptObject* strings(const std::vector<std::string>& items)
    {
        legacy::ScriptObject* array = heap().makeArray();
        for (const std::string& item : items)
            array->pushElement(s(item));
        return array;
    }

    // Runs the player's request queue and streams until nothing is queued,
    // streaming or collecting (bounded: the transfers run on the loader thread).
    void settle()
    {
        for (int waits = 0; waits < 20000; ++waits) {
            player().requests().DoURLRequests(false);
            player().tick();
            player().requests().drainLoaderStreams(false);
            if (player().requests().queuedURLRequests() == 0 && player().requests().activeStreamCount() == 0
                && loads.pendingDataLoads() == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the loads did not end";
    }

    std::vector<ServedRequest> served() const
    {
        std::vector<ServedRequest> requests;
        std::ifstream in(std::filesystem::path(control) / "requests.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("> ", 0) == 0) {
                ServedRequest r;
                const size_t space = line.find(' ', 2);
                r.method = line.substr(2, space - 2);
                r.path = line.substr(space + 1);
                requests.push_back(r);
            } else if (line.rfind("H ", 0) == 0 && !requests.empty()) {
                const size_t colon = line.find(": ");
                requests.back().headers.emplace_back(line.substr(2, colon - 2), line.substr(colon + 2));
            } else if (line.rfind("B ", 0) == 0 && !requests.empty()) {
                for (size_t i = 2; i + 1 < line.size(); i += 2)
                    requests.back().body.push_back(char(std::stoi(line.substr(i, 2), nullptr, 16)));
            }
        }
        return requests;
    }

    RunnerFixture f;
    LegacyClips clips { *f.tree.player };
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    LegacyLoads loads { *f.tree.player, path, &clips };
    ClipLoadTargets targets { clips, path, &loads };
    std::string control;
    std::unique_ptr<qx::test::LoopbackServer> server;
    std::string base;
    ScriptPlayer* root = nullptr;
    SecurityContext* context = nullptr;
};

} // namespace coreplayer::test
