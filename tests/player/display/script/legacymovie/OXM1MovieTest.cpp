// OXM1Movie as script code sees it: the bridge is unavailable, so calls
// into the legacy movie and registrations are refused, while a call from
// the legacy side still finds its callback, runs it with the arguments read
// from the byte array and writes the result back in their place.

#include "gc/config/GCConfig.h"
#include "player/display/script/legacymovie/OXM1MovieObject.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "scriptblocks/player/classes/OXM1Movie.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "base/HiddenPointerList.h"
#include "player/display/list/SObject.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/script/objects/SpriteObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = tvxrun::Outcome::Kind;
using movie = scriptblocks::player::classes::OXM1Movie;
using Slots = scriptblocks::player::OXM1MovieSlots;

class OXM1MovieProbe : public ::testing::TestWithParam<uint32_t> { };

// In both collector modes: the constructor allocates the callback table
// before the base constructor runs.
TEST_P(OXM1MovieProbe, TheBridgeIsUnavailable)
{
    tvxprobe::Prober prober {tvxprobe::PlayerProbe {false, GetParam()}};
    tvxprobe::test::expectOutcomes(prober, {
        {"new zolvo.display.OXM1Movie()._interopAvailable", Kind::Returned, "false"},
        {R"(new zolvo.display.OXM1Movie().call("f"))", Kind::Raised, "IllegalOperationError #2014"},
        {R"(new zolvo.display.OXM1Movie().call("f", 1, "a", [2]))", Kind::Raised, "IllegalOperationError #2014"},
        {R"(new zolvo.display.OXM1Movie().addCallback("f", null))", Kind::Raised, "IllegalOperationError #2014"},
        // Nothing can be registered, so every legacy call names an unknown callback.
        {R"(new zolvo.display.OXM1Movie()._callTV3("f", null))", Kind::Raised, "ArgumentError #2133"},
        {R"(new zolvo.display.OXM1Movie()._callTV3(null, new zolvo.utils.ByteArray()))", Kind::Raised, "ArgumentError #2133"},
        {R"(new zolvo.display.OXM1Movie()._callTV2("f", new zolvo.utils.ByteArray()))", Kind::Returned, "undefined"},
        {"new zolvo.display.OXM1Movie()._callTV2(null, null)", Kind::Returned, "undefined"},
        {"new zolvo.display.OXM1Movie()._setCallTV3(null)", Kind::Returned, "undefined"},
        // Made by script code, it has no legacy movie behind it.
        {"new zolvo.display.OXM1Movie().parent", Kind::Returned, "null"},
    });
}

INSTANTIATE_TEST_SUITE_P(CollectorModes, OXM1MovieProbe, ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
    [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

class Bridge {
public:
    Bridge() : bound(fixture) { }
    PlayerFixture fixture;
    BoundPlayer bound;

    OxmCore* core() { return bound.core(); }
    Atom text(const char* s) { return core()->strings().newStringUTF8(s)->toAtom(); }
    Atom number(double n) { return core()->doubleToAtom(n); }
    std::string asText(Atom value) { return std::string(StringUtf8Copy(core()->atomToString(value)).data()); }
    Atom get(Atom object, const char* s) { return bound.toplevel()->getPublicProperty(object, core()->strings().internConstantString(s)); }
    void set(Atom object, const char* s, Atom value) { bound.toplevel()->setPublicProperty(object, core()->strings().internConstantString(s), value); }
    Atom fromCharCode() { return get(bound.toplevel()->getBuiltinClass(BuiltinClassId::String)->atom(), "fromCharCode"); }
    // receiver.method(args...): the method closure read by its public name, called.
    Atom call(Atom receiver, const char* method, std::vector<Atom> args)
    {
        Atom closure = get(receiver, method);
        EXPECT_TRUE(isObjectAtom(closure)) << method;
        args.insert(args.begin(), receiver);
        return atomPointer<OxmObject>(closure)->call(int32_t(args.size() - 1), args.data());
    }
    Atom construct(ClassClosure* cls)
    {
        Atom self = cls->atom();
        return cls->construct(0, &self);
    }
    Atom newMovie() { return construct(bound.toplevel()->playerClass(movie::id)); }
    Atom newBytes() { return construct(bound.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray)); }
    Atom array(std::initializer_list<Atom> values)
    {
        std::vector<Atom> v(values);
        return bound.toplevel()->newArray(v.data(), uint32_t(v.size()))->atom();
    }
    // Stands in for the legacy side's registration: the table entry that
    // addCallback would make were the bridge available.
    void registerCallback(Atom self, const char* functionName, Atom function)
    {
        Atom table = Slots::get__callbackTable(atomPointer<OxmObject>(self));
        ASSERT_TRUE(isObjectAtom(table) && !isNullOrUndefinedAtom(table));
        atomPointer<OxmObject>(table)->setAtomProperty(core()->strings().internConstantString(functionName)->toAtom(), function);
    }
};

// String.fromCharCode, a plain function of the builtin library, stands for a
// TV3 callback: its result shows the arguments arrived in order.
TEST(OXM1Movie, ALegacyCallRunsTheCallbackAndWritesItsResultInPlaceOfTheArguments)
{
    Bridge run;
    run.bound.enter([&] {
        Thrown raised = run.bound.raisedBy([&] {
            Atom self = run.newMovie();
            run.registerCallback(self, "spell", run.fromCharCode());
            Atom data = run.newBytes();
            run.call(data, "writeObject", {run.array({run.number(72), run.number(105)})});
            run.call(data, "writeUTFBytes", {run.text("bytes past the arguments")});
            run.set(data, "position", run.number(0));
            run.call(self, "_callTV3", {run.text("spell"), data});
            // Only the result is left: a string marker, its length, "Hi".
            EXPECT_EQ(run.asText(run.get(data, "length")), "4");
            EXPECT_EQ(run.asText(run.get(data, "position")), "4");
            run.set(data, "position", run.number(0));
            EXPECT_EQ(run.asText(run.call(data, "readObject", {})), "Hi");
        });
        EXPECT_FALSE(raised.raised) << "raised #" << raised.id << " " << run.bound.classAndMessageOf(raised).second;
    });
}

TEST(OXM1Movie, ALegacyCallRaisesForAMissingCallbackOrUnreadableArguments)
{
    struct Case {
        const char* what;
        bool registered;   // "f" holds String.fromCharCode, else null
        bool withData;
        double argument;   // written with writeObject when there is data
        int32_t error;
        bool withTable = true;
    };
    const Case cases[] = {
        {"an entry holding null", false, true, 0, 2133},
        {"no byte array", true, false, 0, 1009},
        {"arguments that are no Array", true, true, 5, 1034},
        {"no callback table", true, true, 0, 1009, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bridge run;
        run.bound.enter([&] {
            Thrown raised = run.bound.raisedBy([&] {
                Atom self = run.newMovie();
                run.registerCallback(self, "f", c.registered ? run.fromCharCode() : kNullObjectAtom);
                if (!c.withTable)
                    Slots::set__callbackTable(atomPointer<OxmObject>(self), kNullObjectAtom);
                Atom data = kNullObjectAtom;
                if (c.withData) {
                    data = run.newBytes();
                    run.call(data, "writeObject", {run.number(c.argument)});
                    run.set(data, "position", run.number(0));
                }
                run.call(self, "_callTV3", {run.text("f"), data});
            });
            EXPECT_TRUE(raised.raised);
            EXPECT_EQ(raised.id, c.error);
        });
    }
}

// Each instance has its own table: a callback registered on one is not
// found through another.
TEST(OXM1Movie, EachInstanceHasItsOwnCallbackTable)
{
    Bridge run;
    run.bound.enter([&] {
        Thrown raised = run.bound.raisedBy([&] {
            Atom first = run.newMovie();
            Atom second = run.newMovie();
            run.registerCallback(first, "f", run.fromCharCode());
            Atom data = run.newBytes();
            run.call(data, "writeObject", {run.array({})});
            run.set(data, "position", run.number(0));
            run.call(second, "_callTV3", {run.text("f"), data});
        });
        EXPECT_TRUE(raised.raised);
        EXPECT_EQ(raised.id, 2133);
    });
}

// The node of a loaded legacy movie gets its instance: bound both ways, and
// not left pending for the next display object made.
TEST(OXM1Movie, AnInstanceMadeForANodeIsBoundToIt)
{
    Bridge run;
    run.bound.enter([&] {
        Thrown raised = run.bound.raisedBy([&] {
            // A shape's node stands for the legacy movie's root.
            auto* shape = atomPointer<ShapeObject>(run.construct(run.bound.toplevel()->playerClass(scriptblocks::player::classes::Shape::id)));
            SObject* node = shape->node();
            ASSERT_NE(node, nullptr);
            shape->setSObject(nullptr);
            OXM1MovieObject* made = OXM1MovieObject::newForNode(run.bound.toplevel(), node);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->node(), node);
            EXPECT_EQ(DisplayObject::ofNode(node), made);
            EXPECT_EQ(run.bound.core()->pendingNode(), nullptr);
            EXPECT_EQ(run.asText(run.get(made->atom(), "_interopAvailable")), "false");
            auto* next = atomPointer<ShapeObject>(run.construct(run.bound.toplevel()->playerClass(scriptblocks::player::classes::Shape::id)));
            EXPECT_NE(next->node(), node);
        });
        EXPECT_FALSE(raised.raised) << "raised #" << raised.id;
    });
}

// The core lists its instances newest first, without keeping them.
TEST(OXM1Movie, InstancesAreListedNewestFirst)
{
    Bridge run;
    run.bound.enter([&] {
        Thrown raised = run.bound.raisedBy([&] {
            const size_t before = run.bound.core()->legacyMovieInstances()->size();
            auto* first = atomPointer<OXM1MovieObject>(run.newMovie());
            auto* second = atomPointer<OXM1MovieObject>(run.newMovie());
            const auto& list = *run.bound.core()->legacyMovieInstances();
            EXPECT_EQ(list.size(), before + 2);
            EXPECT_EQ(list.indexOf(second), 0);
            EXPECT_EQ(list.indexOf(first), 1);
        });
        EXPECT_FALSE(raised.raised) << "raised #" << raised.id;
    });
}

// detachLegacyMovie takes a legacy movie's node (one with a timeline) out of
// its parent and unbinds it, and leaves alone what is not such a node or is
// being removed already.
TEST(OXM1Movie, DetachingTheLegacyMovieTakesItsNodeOut)
{
    // The legacy movie's timeline, shared by the nodes that stand for its
    // root; it outlives every node (they go with the test's player).
    static NodeTimeline legacyTimeline;
    Bridge run;
    run.bound.enter([&] {
        Thrown raised = run.bound.raisedBy([&] {
            ClassClosure* sprite = run.bound.toplevel()->playerClass(scriptblocks::player::classes::Sprite::id);
            // Made by script code: no node to detach.
            EXPECT_FALSE(atomPointer<OXM1MovieObject>(run.newMovie())->detachLegacyMovie());
            struct Case {
                const char* what;
                bool timeline;   // the node has the legacy movie's timeline
                bool busy;       // the node is being removed already
                bool detached;
            };
            const Case cases[] = {
                { "a node with a timeline", true, false, true },
                { "a node being removed", true, true, false },
                { "a node without a timeline", false, false, false },
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                Atom parent = run.construct(sprite);
                Atom child = run.construct(sprite);
                run.call(parent, "addChild", {child});
                auto* stand = atomPointer<DisplayObject>(child);
                SObject* node = stand->node();
                ASSERT_NE(node, nullptr);
                ASSERT_EQ(node->parent(), atomPointer<DisplayObject>(parent)->node());
                if (c.timeline)
                    node->setTimeline(&legacyTimeline, false);
                stand->setSObject(nullptr);
                OXM1MovieObject* made = OXM1MovieObject::newForNode(run.bound.toplevel(), node);
                ASSERT_NE(made, nullptr);
                if (c.busy)
                    node->setFlags(SObject::kBusy);
                EXPECT_EQ(made->detachLegacyMovie(), c.detached);
                EXPECT_EQ(made->node() == nullptr, c.detached);
                EXPECT_EQ(node->parent() == nullptr, c.detached);
                EXPECT_EQ((node->flags() & SObject::kBusy) != 0, c.busy || c.detached);
                // Asked again, a detached instance has nothing left to detach.
                EXPECT_FALSE(made->detachLegacyMovie());
            }
        });
        EXPECT_FALSE(raised.raised) << "raised #" << raised.id << " " << run.bound.classAndMessageOf(raised).second;
    });
}

} // namespace
} // namespace coreplayer::test
