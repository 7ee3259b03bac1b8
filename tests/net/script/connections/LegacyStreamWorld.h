#pragma once
// One player's legacy world for driving NetConnection and NetStream objects
// from C++ through their natives (rows 2100 and 2101): the heap, the
// natives with both classes bound, the list of sessions whose frame
// service the test runs, and the client methods that record what reaches
// the objects.

#include "net/script/connections/LegacyNetConnectionClass.h"
#include "net/script/connections/LegacyNetStreamClass.h"
#include "net/script/connections/NetConnectionList.h"

#include "base/Clock.h"
#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "tests/media/stream/core/ClientMethods.h"
#include "tests/net/script/connections/LegacyConnectionWorld.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace connectiontest {

using namespace coreplayer;
using legacy::ScriptAtom;
using legacy::ScriptObject;

struct StreamWorld {
    StreamWorld()
        : natives(path, random)
    {
        natives.table().bind(2100, netConnections);
        natives.table().bind(2101, netStreams);
        natives.makeGlobalObjects(heap);
    }
    ~StreamWorld() { list.shutdown(); }

    ScriptObject* newConnection()
    {
        ScriptObject* connection = legacy::constructGlobalByName(heap, "NetConnection", heap.makeObject());
        recorder.install(connection, "onStatus");
        return connection;
    }
    ScriptObject* newStream(ScriptObject* connection, std::vector<ScriptAtom> extra = {})
    {
        std::vector<ScriptAtom> args {ScriptAtom::object(connection)};
        args.insert(args.end(), extra.begin(), extra.end());
        return legacy::constructGlobalByName(heap, "NetStream", heap.makeObject(), args);
    }
    ScriptAtom call(ScriptObject* object, const char* method, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(object, method, args, result)) << method;
        return result;
    }
    ScriptAtom text(const std::string& value) { return heap.string(value); }
    bool tickUntil(const std::function<bool()>& done, const std::string& what) { return tickListUntil(list, done, what); }

    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    ConnectFacts facts {.movieUrl = "http://example.test/m.swf", .versionText = "IOS 21,0,0,157", .pageUrl = {}};
    NetConnectionList list {base::Clock::system()};
    LegacyNetConnectionClass netConnections {list, [this] { return facts; }};
    LegacyNetStreamClass netStreams;
    qx::test::ClientMethods recorder {heap};
};

inline std::string rtmpUrl(int32_t port) { return "rtmp://127.0.0.1:" + std::to_string(port) + "/app"; }

// The test server's answer to connect: Connect Success with every
// capability (in-buffer seeks and switch targets among them).
inline const std::string kConnected = R"([["_result", 1, {"t": "object", "m": {"fmsVer": "test", "capabilities": 255}},
    {"t": "object", "m": {"level": "status", "code": "NetConnection.Connect.Success"}}]])";


} // namespace connectiontest
