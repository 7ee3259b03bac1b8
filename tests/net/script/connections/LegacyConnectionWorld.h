#pragma once
// One player's legacy world for driving NetConnection objects from C++
// through the class's natives (row 2100): the heap, the natives with the
// class bound, a list of sessions, and a recorder of the statuses, results
// and calls that reach the objects.

#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/NetConnectionList.h"
#include "net/script/connections/NetConnectionSession.h"

#include "base/Clock.h"
#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace connectiontest {

using namespace coreplayer;
using legacy::ScriptAtom;
using legacy::ScriptObject;

constexpr const char* kMovieUrl = "http://example.test/movies/m.swf";

// Records every call of the methods it is installed as: "NAME VALUE" with
// an info object's code, level and description, or the value's text.
class Recorder final : public legacy::NativeHandler {
public:
    explicit Recorder(legacy::ScriptHeap& heap) : m_heap(heap) { }
    void call(legacy::NativeCall& call) override
    {
        static const char* const kNames[] = {"onStatus", "onResult", "client", "onStatus", "system"};
        std::string line = kNames[call.id];
        const ScriptAtom value = call.arg(0);
        if (ScriptObject* info = value.objectValue()) {
            for (const char* member : {"code", "level", "description"}) {
                const ScriptAtom text = info->getMember(member);
                if (!text.isUndefined())
                    line += " " + legacy::atomToCString(text, m_heap.rules());
            }
        } else {
            line += " " + legacy::atomToCString(value, m_heap.rules());
        }
        lines.push_back(line);
        if (call.id == 2)
            call.result = m_heap.string("answered");
        // A listener that connects and closes again while it runs.
        if (call.id == 3) {
            for (const char* method : {"connect", "close"}) {
                ScriptAtom result;
                const ScriptAtom none[] = {ScriptAtom::null()};
                legacy::callMethod(call.thisObject, method, none, result);
                lines.push_back(std::string(method) + " " + legacy::atomToCString(result, m_heap.rules()));
            }
        }
    }
    void install(ScriptObject* on, const char* name, int id) { on->setMemberByName(name, ScriptAtom::object(m_heap.makeNativeFunction(this, id))); }

    std::vector<std::string> lines;

private:
    legacy::ScriptHeap& m_heap;
};

// The list's frame service ticks until 'done', at most 10 s.
inline bool tickListUntil(NetConnectionList& list, const std::function<bool()>& done, const std::string& what)
{
    return qx::test::waitFor([&] {
        list.serviceConnections();
        return done();
    }, qx::test::Milliseconds(10000), what);
}

// One player's legacy world with the class row bound (before the global
// objects are made of the table) and a list of sessions. Its heap is on
// 'collector' when one is given (which must outlive the world), else on a
// collector that never collects.
struct World {
    explicit World(qnet::RtmpConnection::Settings transport = {}, KKgc::GC* collector = nullptr)
        : heap(collector ? legacy::ScriptHeap(*collector) : legacy::ScriptHeap())
        , natives(path, random)
        , list(base::Clock::system(), std::move(transport))
    {
        natives.table().bind(2100, netConnections);
        natives.makeGlobalObjects(heap);
    }
    ~World() { list.shutdown(); }

    // A new NetConnection whose onStatus records.
    ScriptObject* newConnection()
    {
        ScriptObject* connection = legacy::constructGlobalByName(heap, "NetConnection", heap.makeObject());
        recorder.install(connection, "onStatus", 0);
        return connection;
    }
    ScriptAtom call(ScriptObject* object, const char* method, std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(object, method, args, result)) << method;
        return result;
    }
    ScriptAtom text(const std::string& value) { return heap.string(value); }
    bool tickUntil(const std::function<bool()>& done, const std::string& what) { return tickListUntil(list, done, what); }
    bool connected(ScriptObject* object) { return object->getMember("isConnected").booleanValue(); }

    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    ConnectFacts facts {.movieUrl = kMovieUrl, .versionText = "IOS 21,0,0,157", .pageUrl = {}};
    NetConnectionList list;
    LegacyNetConnectionClass netConnections {list, [this] { return facts; }};
    Recorder recorder {heap};
};

// The lines of a server log that begin with 'prefix', without it.
inline std::vector<std::string> linesOf(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

} // namespace connectiontest
