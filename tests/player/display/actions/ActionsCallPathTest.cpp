// The built-in classes on the player's call path: a sort's compare function
// and a broadcast's listeners are called through the player's call protocol
// (its native depth, its recursion limit and abort), Object.registerClass
// binds in the running security context's registry, and without the
// player's runtime the natives are called straight.

#include "tests/player/display/actions/LegacyActionsFixture.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/actions/ActionsCallPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test::actions {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// Installs the built-in classes on a player and watches how their natives call script functions
// back. The natives are built on an ActionsCallPath, which goes through the runtime that the
// player's display tree points to, or calls straight when that pointer is null. Each test puts a
// body into a scripted native, hands that function to a built-in such as sort, broadcastMessage or
// call, and records what the body sees: the native depth, the this object or the movie. The last
// test sets up the same parts by hand because it needs a loaded movie.
struct NativesOnThePlayer : LegacyActionsFixture {
    NativesOnThePlayer()
        : path(player())
        , classes(path, random)
    {
        EXPECT_TRUE(classes.makeGlobalObjects(heap()).empty());
    }
    // The object is dereferenced without a check, so in a chain of lookups only the last member
    // may be missing; the tests assert on such results before they use them.
    ScriptObject* at(ScriptObject* object, const char* name) { return object->getMember(name).objectValue(); }
    ScriptAtom method(ScriptObject* self, const char* name, std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(self, name, args, result)) << name;
        return result;
    }
    // Built with the global Array constructor, so the classes must be installed on the heap before
    // this is called.
    ScriptObject* numbers(std::vector<double> values)
    {
        ScriptObject* array = legacy::constructGlobalByName(heap(), "Array", heap().makeObject(), {});
        for (double v : values)
            array->pushElement(heap().number(v));
        return array;
    }
    std::string text(const ScriptAtom& v) { return legacy::atomToCString(v, heap().rules()); }

    // The order of these three members matters: members are constructed as declared, and classes
    // is built from path and random. Declared above them, it would be handed objects that do not
    // exist yet.
    ActionsCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives classes;
};

TEST(ActionsCallPath, ASortsCompareFunctionRunsThroughThePlayer)
{
    NativesOnThePlayer f;
    std::vector<int32_t> depths;
    // Second argument minus first sorts downwards: for 3 and 1 it gives 1 - 3 = -2, so 3 stays in
    // front. The expected "3,2,1" differs from the ascending order, which shows that the compare's
    // answers are really used.
    f.natives.body = [&](legacy::NativeCall& call) {
        depths.push_back(f.runtime.nativeDepth());
        call.result = call.heap.number(call.arg(1).numberValue() - call.arg(0).numberValue());
    };
    ScriptObject* array = f.numbers({ 3, 1, 2 });
    f.method(array, "sort", { ScriptAtom::object(f.function()) });
    EXPECT_EQ(f.text(f.method(array, "join", { f.heap().string(",") })), "3,2,1");
    // Guards the loop below, which would pass without checking anything if no compare had been
    // called.
    ASSERT_FALSE(depths.empty());
    // Each compare was a call of the player's protocol, not a direct one.
    for (int32_t depth : depths)
        EXPECT_EQ(depth, 1);
    EXPECT_EQ(f.runtime.argumentStack().size(), 0u);

    // Once the player's script is aborted no compare function is called,
    // and the sort still ends.
    f.runtime.heap().prototypeLimitReached(false);
    // The prototype limit just reported to the heap is what aborts the runtime's script. Asserted
    // first, so that the unchanged call count below can be put down to the abort.
    ASSERT_TRUE(f.runtime.scriptAborted());
    const int before = f.natives.calls;
    // The order this array ends in is not checked, only that sort returns with no compare made and
    // nothing left on the argument stack.
    ScriptObject* other = f.numbers({ 1, 2, 3 });
    f.method(other, "sort", { ScriptAtom::object(f.function()) });
    EXPECT_EQ(f.natives.calls, before);
    EXPECT_EQ(f.runtime.argumentStack().size(), 0u);
}

TEST(ActionsCallPath, BroadcastListenersAreCalledThroughThePlayer)
{
    NativesOnThePlayer f;
    std::vector<std::string> heard;
    // The listener's argument 0 is "x": broadcastMessage uses its own first argument as the name
    // of the method to call and passes on just the ones after it.
    f.natives.body = [&](legacy::NativeCall& call) {
        heard.push_back(f.text(call.arg(0)) + "@" + std::to_string(f.runtime.nativeDepth()));
    };
    ScriptObject* source = f.heap().makeObject();
    ScriptObject* listeners = f.heap().makeArray();
    for (int i = 0; i < 2; ++i) {
        ScriptObject* listener = f.heap().makeObject();
        listener->setMemberByName("onPing", ScriptAtom::object(f.function()));
        listeners->pushElement(ScriptAtom::object(listener));
    }
    source->setMemberByName("_listeners", ScriptAtom::object(listeners));
    ScriptObject* broadcaster = f.at(f.heap().global(), "AsBroadcaster");
    ASSERT_NE(broadcaster, nullptr);
    ScriptAtom sent;
    // broadcastMessage is taken from AsBroadcaster and called with source as its this object. That
    // is enough for it to find the _listeners array set by hand above.
    ASSERT_TRUE(legacy::callFunction(f.at(broadcaster, "broadcastMessage"), source,
        std::vector { f.heap().string("onPing"), f.heap().string("x") }, sent));
    // Both listeners run at depth 1, not 1 and 2: the first call has been left again before the
    // second begins.
    EXPECT_EQ(heard, (std::vector<std::string> { "x@1", "x@1" }));
}

TEST(ActionsCallPath, AConnectedDebuggerHearsOfConstructedObjects)
{
    NativesOnThePlayer f;
    ScriptObject* number = f.at(f.heap().global(), "Number");
    ASSERT_NE(number, nullptr);
    ScriptObject* before = legacy::constructWith(number, f.heap().makeObject(), std::vector { f.heap().number(1) });
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(f.debugger.constructed.empty());
    f.connectDebugger();
    ScriptObject* made = legacy::constructWith(number, f.heap().makeObject(), std::vector { f.heap().number(2) });
    ASSERT_NE(made, nullptr);
    // Exactly one report is expected, naming the same object that constructWith returned; the
    // Number built before the connection is not reported afterwards.
    EXPECT_EQ(f.debugger.constructed, std::vector<ScriptObject*> { made });
}

TEST(ActionsCallPath, RegisterClassBindsInTheRunningContext)
{
    NativesOnThePlayer f;
    ScriptObject* object = f.at(f.heap().global(), "Object");
    ScriptObject* constructor = f.function();
    // No running security context: refused.
    PlayerSecurity& security = f.player().security();
    // The binding goes into the running context's own class table. With no context there is no
    // table to write to, and registerClass answers false.
    security.setCurrentSecurityContext(nullptr);
    EXPECT_FALSE(f.method(object, "registerClass", { f.heap().string("Ball"), ScriptAtom::object(constructor) }).booleanValue());

    SecurityContext& context = security.securityContexts().applicationContext();
    security.setCurrentSecurityContext(&context);
    EXPECT_TRUE(f.method(object, "registerClass", { f.heap().string("Ball"), ScriptAtom::object(constructor) }).booleanValue());
    EXPECT_EQ(context.getLegacyClassTable().find("Ball", true), constructor);
    // The table is read in both directions, from name to constructor and from constructor to name,
    // since a registration has to fill both.
    EXPECT_EQ(context.getLegacyClassTable().registrationName(constructor), "Ball");
    // null unbinds.
    EXPECT_TRUE(f.method(object, "registerClass", { f.heap().string("Ball"), ScriptAtom::null() }).booleanValue());
    EXPECT_EQ(context.getLegacyClassTable().find("Ball", true), nullptr);
    security.setCurrentSecurityContext(nullptr);
}

TEST(ActionsCallPath, WithoutThePlayersRuntimeNativesAreCalledStraight)
{
    NativesOnThePlayer f;
    // The call path finds the runtime through this pointer. The runtime object itself lives on in
    // the fixture, so its depth can still be read and stays 0 during the compares.
    f.player().displayTree().legacyActions = nullptr;
    int calls = 0;
    f.natives.body = [&](legacy::NativeCall& call) {
        ++calls;
        EXPECT_EQ(f.runtime.nativeDepth(), 0);
        call.result = call.heap.number(call.arg(0).numberValue() - call.arg(1).numberValue());
    };
    ScriptObject* array = f.numbers({ 3, 1, 2 });
    f.method(array, "sort", { ScriptAtom::object(f.function()) });
    // Needed beside the order check: 1,2,3 is also what a sort without any compare function would
    // give, so the order alone would not show that the body ran.
    EXPECT_GT(calls, 0);
    EXPECT_EQ(f.text(f.method(array, "join", { f.heap().string(",") })), "1,2,3");
}

TEST(ActionsCallPath, CallApplyAndShiftReachOnlyWhatTheRunningContextMayAccess)
{
    NativesOnThePlayer f;
    SecurityContextTable& contexts = f.player().security().securityContexts();
    SecurityContext* a = contexts.contextForMovieURL("http://a.example/one.qvx", 8);
    SecurityContext* sameHost = contexts.contextForMovieURL("http://a.example/two.qvx", 8);
    SecurityContext* b = contexts.contextForMovieURL("http://b.example/three.qvx", 8);
    SecurityContext* granting = contexts.contextForMovieURL("http://c.example/four.qvx", 8);
    ASSERT_TRUE(a && sameHost && b && granting);
    // The permission is held by the owner of the objects: this context lets in the first movie's,
    // which is the running one in the matching row.
    granting->addPermission(UrlResolution("http://a.example/one.qvx"), false);
    f.runtime.setObjectAccessJudge([&](const void* running, const void* owner) {
        return contextMayReach(f.player(), running, owner);
    });
    ScriptObject* seen = nullptr;
    f.natives.body = [&](legacy::NativeCall& call) { seen = call.thisObject; };
    ScriptObject* functionPrototype = f.at(f.at(f.heap().global(), "Function"), "prototype");
    ASSERT_NE(functionPrototype, nullptr);
    ScriptObject* callee = f.function();
    const struct {
        const char* name;
        SecurityContext* maker;
        SecurityContext* running;
        bool reached;
    } cases[] = {
        { "the same context", a, a, true },
        { "a context of the same host", sameHost, a, true },
        { "another host's context", b, a, false },
        { "another host that allowed the caller's", granting, a, true },
        { "an object made outside any context", nullptr, a, true },
        { "code of no context", b, nullptr, true },
    };
    for (const auto& c : cases) {
        // An object belongs to the context that is current on the heap when it is made. So the
        // maker is set before the target and the queue are created, and the running context only
        // afterwards; the other way round, every object would belong to the caller.
        f.heap().setCurrentSecurityContext(c.maker);
        ScriptObject* target = f.heap().makeObject();
        EXPECT_EQ(target->securityContext(), c.maker) << c.name;
        // shift answers the first element either way; it moves the rest
        // only for code that may access the array.
        f.heap().setCurrentSecurityContext(c.maker);
        ScriptObject* queue = f.numbers({ 4, 5 });
        f.heap().setCurrentSecurityContext(c.running);
        EXPECT_EQ(f.method(queue, "shift", {}).numberValue(), 4) << c.name;
        // The queue starts as 4 and 5. With access the 5 moves down and the length becomes 1;
        // without it the array is left as it was, at 2, although 4 was answered.
        EXPECT_EQ(queue->getLength(), c.reached ? 1u : 2u) << c.name;
        // Made under the running context, so the argument array is the caller's own and the target
        // is the only object whose owner varies.
        ScriptObject* empty = f.heap().makeArray();
        for (const char* method : { "call", "apply" }) {
            seen = nullptr;
            ScriptAtom result;
            ASSERT_TRUE(legacy::callFunction(f.at(functionPrototype, method), callee,
                std::vector { ScriptAtom::object(target), ScriptAtom::object(empty) }, result));
            EXPECT_EQ(seen == target, c.reached) << c.name << " " << method;
            if (!c.reached) {
                EXPECT_TRUE(result.isUndefined()) << c.name << " " << method;
            }
        }
    }
    f.heap().setCurrentSecurityContext(nullptr);
}

TEST(ActionsCallPath, CompareFunctionsAndCallsRunForTheCallersMovie)
{
    RunnerFixture f;
    legacy::ScriptHeap& heap = f.tree.player->legacyHeap();
    LegacyActions runtime(*f.tree.player, heap, f.registry());
    // Without this the path would call the natives straight and the runtime would take no part.
    f.tree.player->displayTree().legacyActions = &runtime;
    qvx::QvxWriter writer(8, { 0, 4000, 0, 3000 }, 12 << 8);
    writer.showFrame().end();
    ScriptPlayer* movie = f.load(writer);
    ASSERT_NE(movie, nullptr);
    ActionsCallPath path(*f.tree.player);
    base::FastRandomState random;
    legacy::LegacyNatives classes(path, random);
    ASSERT_TRUE(classes.makeGlobalObjects(heap).empty());

    std::vector<legacy::ScriptTimeline*> seen;
    ScriptedNatives natives;
    natives.body = [&](legacy::NativeCall& call) {
        seen.push_back(call.movie);
        call.result = call.heap.number(call.arg(0).numberValue() - call.arg(1).numberValue());
    };
    // Rooted because only this local refers to the function while the cases go on allocating. The
    // natives it points to are declared earlier and so outlive it.
    legacy::ScriptObjectRoot compare(heap.makeNativeFunction(&natives, 1));
    ScriptObject* arrayClass = heap.global()->getMember("Array").objectValue();
    ScriptObject* functionClass = heap.global()->getMember("Function").objectValue();
    ASSERT_TRUE(arrayClass && functionClass);
    ScriptObject* sort = arrayClass->getMember("prototype").objectValue()->getMember("sort").objectValue();
    ScriptObject* callOf = functionClass->getMember("prototype").objectValue()->getMember("call").objectValue();
    ScriptObject* applyOf = functionClass->getMember("prototype").objectValue()->getMember("apply").objectValue();
    ASSERT_TRUE(sort && callOf && applyOf);

    // The movie the calling native ran for reaches every function it calls;
    // a native running for no movie calls for none.
    const struct {
        const char* name;
        ScriptObject* native;
        legacy::ScriptTimeline* movie;
    } cases[] = {
        { "sort for the movie", sort, movie },
        { "sort for no movie", sort, nullptr },
        { "call for the movie", callOf, movie },
        { "apply for the movie", applyOf, movie },
    };
    for (const auto& c : cases) {
        seen.clear();
        legacy::ScriptObjectRoot array(legacy::constructGlobalByName(heap, "Array", heap.makeObject(), {}));
        for (double v : { 3.0, 1.0, 2.0 })
            array.get()->pushElement(heap.number(v));
        const bool sorting = c.native == sort;
        ScriptObject* self = sorting ? array.get() : compare.get();
        // sort takes the array as this and the compare function as its argument. call and apply
        // take the function as this, then the this object to use, then the array: apply spreads it
        // into 3, 1 and 2, call passes it as one argument. The body's result matters only to sort;
        // the other cases check just the movie.
        const std::vector<ScriptAtom> args = sorting ? std::vector { ScriptAtom::object(compare.get()) }
                                                     : std::vector { ScriptAtom::object(heap.global()), ScriptAtom::object(array.get()) };
        ScriptAtom result;
        ASSERT_TRUE(legacy::callFunction(c.native, self, args, result, c.movie)) << c.name;
        ASSERT_FALSE(seen.empty()) << c.name;
        for (legacy::ScriptTimeline* each : seen)
            EXPECT_EQ(each, c.movie) << c.name;
        if (sorting) {
            // First argument minus second sorts upwards, so 3, 1, 2 must now start with 1.
            EXPECT_EQ(legacy::atomToCString(array.get()->getElement(0), heap.rules()), "1") << c.name;
        }
        EXPECT_EQ(runtime.argumentStack().size(), 0u) << c.name;
    }
    // The runtime is a local of this test and is destroyed before the fixture that owns the
    // player, so the display tree must let go of it first.
    f.tree.player->displayTree().legacyActions = nullptr;
}

} // namespace
} // namespace coreplayer::test::actions
