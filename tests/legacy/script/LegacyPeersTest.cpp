// The legacy peers of bridged objects: made by the named legacy class (on
// `_global` or in a package object) with the VM arguments converted in
// order, none when the class is missing or answers no object; and the
// native functions of a legacy class by method index.

#include "legacy/script/LegacyPeers.h"

#include "legacy/natives/DateNatives.h"
#include "legacy/objects/DateObject.h"
#include "tests/legacy/script/LegacyVmFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// A legacy constructor that keeps its arguments' text on the new object,
// or refuses the object when asked to.
struct PeerConstructor final : legacy::NativeHandler {
    void call(legacy::NativeCall& call) override
    {
        ++calls;
        if (refuse) {
            call.thisObject = nullptr;
            return;
        }
        std::string seen;
        for (const ScriptAtom& arg : call.args)
            seen += legacy::atomToCString(arg, call.heap.rules()) + "|";
        call.thisObject->setStringMemberByName("seen", seen);
    }
    int calls = 0;
    bool refuse = false;
};

class LegacyPeersTest : public LegacyVmTest {
protected:
    ScriptObject* peerClass(PeerConstructor& handler)
    {
        ScriptObject* function = world().heap.makeNativeFunction(&handler, 0);
        function->setMemberByName("prototype", ScriptAtom::object(world().heap.makeObject()));
        return function;
    }
};

TEST_P(LegacyPeersTest, PeersAreMadeByTheNamedClassWithTheArgumentsInOrder)
{
    PeerConstructor peer;
    ScriptObject* peerFunction = peerClass(peer);
    world().heap.global()->setMemberByName("Peer", ScriptAtom::object(peerFunction));
    const std::vector<Atom> args = { core()->intToAtom(1), str("two") };

    ScriptObject* made = legacy::constructLegacyPeer(bridge(), "Peer", args);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(world().text(made->getMember("seen")), "1|two|");
    EXPECT_EQ(made->getProto(), peerFunction->getMember("prototype").objectValue());

    // In a package object; a package that is not an object leaves `_global`.
    PeerConstructor packaged;
    ScriptObject* package = world().heap.makeObject();
    package->setMemberByName("Peer", ScriptAtom::object(peerClass(packaged)));
    world().heap.global()->setMemberByName("pkg", ScriptAtom::object(package));
    world().heap.global()->setMemberByName("notObject", world().heap.number(3));
    EXPECT_NE(legacy::constructLegacyPeer(bridge(), "Peer", args, "pkg"), nullptr);
    EXPECT_EQ(packaged.calls, 1);
    EXPECT_NE(legacy::constructLegacyPeer(bridge(), "Peer", args, "notObject"), nullptr);
    EXPECT_EQ(peer.calls, 2);

    // No such class, a member that is no function, a constructor that refuses.
    EXPECT_EQ(legacy::constructLegacyPeer(bridge(), "Missing", args), nullptr);
    EXPECT_EQ(legacy::constructLegacyPeer(bridge(), "notObject", args), nullptr);
    peer.refuse = true;
    EXPECT_EQ(legacy::constructLegacyPeer(bridge(), "Peer", args), nullptr);
}

TEST_P(LegacyPeersTest, MethodFunctionsByClassAndIndex)
{
    const ScriptAtom getTime = legacy::legacyMethodFunction(world().heap, world().natives.table(),
        legacy::DateNatives::kClassId, legacy::DateNatives::kGetTime);
    ScriptObject* function = getTime.objectValue();
    ASSERT_TRUE(function && function->isFunction());
    EXPECT_FALSE(function->findVariable("prototype"));
    ScriptAtom result;
    ASSERT_TRUE(legacy::callFunction(function, legacy::makeDateObject(world().heap, 1234.0), {}, result));
    EXPECT_EQ(result.numberValue(), 1234.0);
    EXPECT_TRUE(legacy::legacyMethodFunction(world().heap, world().natives.table(), 9999, 0).isUndefined());
}

QX_CORE_TEST_MODES(LegacyPeersTest);

} // namespace
} // namespace qorex::test
