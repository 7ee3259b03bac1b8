// Sandbox bridges between two toplevels of one VM core: the movie's and a
// second one with its own copy of the player library, standing for content
// of another security domain. The builtin classes (Object, Array, Error) are
// the core's and shared by both, so what crosses is told apart by identity:
// every value arrives as a new object, errors raised on the far side arrive
// as new Errors, functions as new proxy functions.

#include "player/system/script/SecurityClass.h"
#include "player/loading/bridge/SandboxBridge.h"
#include "player/loading/bridge/SandboxBridgeObject.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"
#include "scriptblocks/player/ids/SecurityIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/BuiltinType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

class TwoToplevels {
public:
    TwoToplevels() : bound(fixture) { }
    PlayerFixture fixture;
    BoundPlayer bound;

    // Inside an entry: the movie's toplevel (the reader) and a second one.
    void enter(const std::function<void(PlayerToplevel* here, PlayerToplevel* there)>& body)
    {
        bound.enter([&] {
            PlayerToplevel* here = bound.toplevel();
            PlayerToplevel* there = bound.core()->newToplevel(nullptr);
            ASSERT_NE(here, there);
            body(here, there);
        });
    }

    OxmCore* core() { return bound.core(); }
    Atom text(const char* s) { return core()->strings().newStringUTF8(s)->toAtom(); }
    Atom number(double n) { return core()->doubleToAtom(n); }
    Multiname name(const char* s) { return Multiname(core()->namespaces().getPublicNamespace(kApiVersionCount - 1), core()->strings().internConstantString(s)); }
    std::string asText(Atom value) { return std::string(StringUtf8Copy(core()->atomToString(value)).data()); }
    Atom get(Toplevel* top, Atom object, const char* s) { return top->getPublicProperty(object, core()->strings().internConstantString(s)); }
    void set(Toplevel* top, Atom object, const char* s, Atom value) { top->setPublicProperty(object, core()->strings().internConstantString(s), value); }
    Atom plainObject(Toplevel* top) { return ClassClosure::newInstanceObject(top->objectClass())->atom(); }
    Atom array(Toplevel* top, std::initializer_list<Atom> values)
    {
        std::vector<Atom> v(values);
        return top->newArray(v.data(), uint32_t(v.size()))->atom();
    }
    Atom construct(Toplevel* top, BuiltinClassId id, std::vector<Atom> args)
    {
        ClassClosure* cls = top->getBuiltinClass(id);
        args.insert(args.begin(), cls->atom());
        return cls->construct(int32_t(args.size() - 1), args.data());
    }
    bool isA(Atom value, Toplevel* top, BuiltinClassId id)
    {
        return isObjectAtom(value) && !isNullOrUndefinedAtom(value) &&
               atomPointer<OxmObject>(value)->traits()->isSubtypeOf(top->getBuiltinClass(id)->ivtable()->traits());
    }
};

TEST(SandboxBridge, AMethodCallCopiesAnArrayArgumentIntoTheCalleesToplevel)
{
    TwoToplevels run;
    run.enter([&](PlayerToplevel* here, PlayerToplevel* there) {
        Atom door = run.array(there, {run.number(1), run.number(2)});
        SandboxBridgeObject* bridge = SandboxBridgeObject::create(here, atomPointer<OxmObject>(door), there);
        EXPECT_EQ(bridge->toplevel(), here);
        Atom sent = run.array(here, {run.text("x"), run.text("y")});
        Atom argv[2] = {bridge->atom(), sent};
        Atom length = bridge->callProperty(run.name("push"), 1, argv);
        EXPECT_EQ(run.asText(length), "3");
        Atom received = atomPointer<OxmObject>(door)->getUintProperty(2);
        EXPECT_NE(received, sent);
        EXPECT_EQ(run.asText(received), "x,y");
        // The result is copied back: a new array of the caller's.
        Atom argv2[2] = {bridge->atom(), run.number(9)};
        Atom joined = bridge->callProperty(run.name("concat"), 1, argv2);
        EXPECT_NE(joined, door);
        EXPECT_EQ(run.asText(joined), "1,2,x,y,9");
        // More arguments than the native stack buffer holds.
        std::vector<Atom> many(601, run.number(5));
        many[0] = bridge->atom();
        EXPECT_EQ(run.asText(bridge->callProperty(run.name("push"), 600, many.data())), "603");
        EXPECT_EQ(run.asText(atomPointer<OxmObject>(door)->getUintProperty(602)), "5");
    });
}

// A method of a player class, found by its binding on the far object.
TEST(SandboxBridge, CallsReachMethodsByBinding)
{
    TwoToplevels run;
    run.enter([&](PlayerToplevel* here, PlayerToplevel* there) {
        ClassClosure* dispatchers = there->playerClass(scriptblocks::player::classes::EventDispatcher::id);
        ASSERT_NE(dispatchers, here->playerClass(scriptblocks::player::classes::EventDispatcher::id));
        Atom argv[2] = {dispatchers->atom(), kNullObjectAtom};
        Atom door = dispatchers->construct(1, argv);
        auto* bridge = SandboxBridgeObject::create(here, atomPointer<OxmObject>(door), there);
        Atom call[2] = {bridge->atom(), run.text("tick")};
        EXPECT_EQ(bridge->callProperty(run.name("hasEventListener"), 1, call), kFalseAtom);
        // A missing argument is raised over there and arrives as an ArgumentError copy.
        Thrown thrown = run.bound.raisedBy([&] {
            Atom none[1] = {bridge->atom()};
            bridge->callProperty(run.name("hasEventListener"), 0, none);
        });
        ASSERT_TRUE(thrown.raised);
        EXPECT_TRUE(run.isA(thrown.exception->atom(), here, BuiltinClassId::Error));
        EXPECT_EQ(run.asText(run.get(here, thrown.exception->atom(), "name")), "ArgumentError");
    });
}

TEST(SandboxBridge, ReadsCopyValuesAndTurnFunctionsIntoProxies)
{
    TwoToplevels run;
    run.enter([&](PlayerToplevel* here, PlayerToplevel* there) {
        Atom door = run.plainObject(there);
        Atom nested = run.array(there, {run.number(4)});
        run.set(there, door, "nested", nested);
        run.set(there, door, "label", run.text("far"));
        run.set(there, door, "list", run.array(there, {}));
        Atom bridge = SandboxBridgeObject::create(here, atomPointer<OxmObject>(door), there)->atom();
        Atom copy = run.get(here, bridge, "nested");
        EXPECT_NE(copy, nested);
        EXPECT_EQ(run.asText(copy), "4");
        EXPECT_EQ(run.asText(run.get(here, bridge, "label")), "far");
        EXPECT_EQ(run.get(here, bridge, "missing"), kUndefinedAtom);

        // A function read through a bridge calls the original on its object,
        // with the arguments copied there and the result copied back.
        Atom list = run.get(there, door, "list");
        Atom bridgedList = SandboxBridgeObject::create(here, atomPointer<OxmObject>(list), there)->atom();
        Atom push = run.get(here, bridgedList, "push");
        ASSERT_TRUE(isObjectAtom(push) && !isNullOrUndefinedAtom(push));
        EXPECT_NE(push, run.get(there, list, "push"));
        Atom sent = run.array(here, {run.text("z")});
        Atom argv[2] = {kNullObjectAtom, sent};
        EXPECT_EQ(run.asText(atomPointer<OxmObject>(push)->call(1, argv)), "1");
        Atom received = atomPointer<OxmObject>(list)->getUintProperty(0);
        EXPECT_NE(received, sent);
    });
}

TEST(SandboxBridge, AThrownErrorArrivesAsAnErrorOfTheCallersToplevel)
{
    TwoToplevels run;
    run.enter([&](PlayerToplevel* here, PlayerToplevel* there) {
        Atom door = run.array(there, {});
        Atom bridge = SandboxBridgeObject::create(here, atomPointer<OxmObject>(door), there)->atom();
        // Calling what is no function raises TypeError 1006 over there.
        Thrown thrown = run.bound.raisedBy([&] {
            Atom argv[1] = {bridge};
            atomPointer<OxmObject>(bridge)->callProperty(run.name("nothing"), 0, argv);
        });
        ASSERT_TRUE(thrown.raised);
        Atom error = thrown.exception->atom();
        EXPECT_TRUE(run.isA(error, here, BuiltinClassId::Error));
        EXPECT_EQ(run.asText(run.get(here, error, "name")), "TypeError");
        EXPECT_NE(run.asText(run.get(here, error, "message")).find("1006"), std::string::npos);
    });
}

TEST(SandboxBridge, EnumerationListsThePublishedNamesAndWritesDoNothing)
{
    TwoToplevels run;
    run.enter([&](PlayerToplevel* here, PlayerToplevel* there) {
        Atom door = run.plainObject(there);
        for (const char* key : {"alpha", "beta", "gamma"})
            run.set(there, door, key, run.text(key));
        auto* bridge = SandboxBridgeObject::create(here, atomPointer<OxmObject>(door), there);
        std::vector<std::string> names;
        for (int32_t i = bridge->nextNameIndex(0); i > 0; i = bridge->nextNameIndex(i))
            names.push_back(run.asText(bridge->nextName(i)));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> {"alpha", "beta", "gamma"}));

        run.set(here, bridge->atom(), "alpha", run.text("changed"));
        run.set(here, bridge->atom(), "delta", run.text("new"));
        EXPECT_FALSE(bridge->deleteMultinameProperty(run.name("beta")));
        EXPECT_FALSE(bridge->deleteAtomProperty(run.text("beta")));
        EXPECT_EQ(run.asText(run.get(there, door, "alpha")), "alpha");
        EXPECT_EQ(run.get(there, door, "delta"), kUndefinedAtom);
        EXPECT_TRUE(bridge->hasMultinameProperty(run.name("beta")));
        EXPECT_TRUE(bridge->hasAtomProperty(run.text("gamma")));
        EXPECT_FALSE(bridge->hasAtomProperty(run.text("delta")));
    });
}

// Each kind of value as it arrives on the other side.
TEST(SandboxBridge, CopiesByKind)
{
    TwoToplevels run;
    run.enter([&](PlayerToplevel* here, PlayerToplevel* there) {
        Atom nested = run.plainObject(there);
        run.set(there, nested, "inner", run.array(there, {run.text("deep")}));
        Atom rangeError = run.construct(there, BuiltinClassId::RangeError, {run.text("out of range")});
        Atom pattern = run.construct(there, BuiltinClassId::RegExp, {run.text("a+"), run.text("g")});
        Atom function = run.get(there, run.array(there, {}), "push");
        const std::vector<Atom> values = {run.number(7.5), run.text("s"), kTrueAtom, kNullObjectAtom, kUndefinedAtom,
                                          nested, rangeError, pattern, function};
        std::vector<Atom> out(values.size(), kUndefinedAtom);
        SandboxBridge::duplicateValues(uint32_t(values.size()), values.data(), there, here, out.data());
        EXPECT_EQ(run.asText(out[0]), "7.5");
        EXPECT_EQ(run.asText(out[1]), "s");
        EXPECT_EQ(out[2], kTrueAtom);
        EXPECT_EQ(out[3], kNullObjectAtom);
        EXPECT_EQ(out[4], kUndefinedAtom);
        // Objects deep: new objects of the receiving toplevel all the way down.
        ASSERT_NE(out[5], nested);
        Atom inner = run.get(here, out[5], "inner");
        EXPECT_EQ(run.asText(inner), "deep");
        // An error becomes an Error of the receiver carrying its fields.
        EXPECT_TRUE(run.isA(out[6], here, BuiltinClassId::Error));
        EXPECT_EQ(run.asText(run.get(here, out[6], "message")), "out of range");
        EXPECT_EQ(run.asText(run.get(here, out[6], "name")), "RangeError");
        EXPECT_TRUE(run.isA(out[7], here, BuiltinClassId::RegExp));
        // A function becomes a proxy function of the receiver.
        EXPECT_TRUE(run.isA(out[8], here, BuiltinClassId::Function));
        EXPECT_NE(out[8], function);
        // What is no function gives no proxy, nor does a side without the
        // player library (the builtin toplevel, which Array's objects answer).
        EXPECT_EQ(SandboxBridge::makeProxyFunction(nested, kNullObjectAtom, there, here), kNullObjectAtom);
        Toplevel* builtins = atomPointer<OxmObject>(nested)->toplevel();
        ASSERT_NE(builtins, there);
        EXPECT_EQ(SandboxBridge::makeProxyFunction(function, kNullObjectAtom, builtins, here), kNullObjectAtom);
        EXPECT_EQ(SandboxBridge::makeProxyFunction(function, kNullObjectAtom, there, builtins), kNullObjectAtom);
    });
}

TEST(SandboxBridge, SecurityNativesCopyTowardTheContextsToplevel)
{
    TwoToplevels run;
    run.enter([&](PlayerToplevel* here, PlayerToplevel* there) {
        auto* security = static_cast<SecurityClass*>(here->playerClass(scriptblocks::player::classes::Security::id));
        // A player class tells its toplevel; the builtin ones are shared.
        Atom farContext = there->playerClass(scriptblocks::player::classes::Security::id)->atom();
        ASSERT_EQ(atomPointer<OxmObject>(farContext)->toplevel(), there);
        Atom element = run.array(here, {run.number(1)});
        OxmObject* args = atomPointer<OxmObject>(run.array(here, {element, run.text("t")}));
        OxmObject* copied = security->duplicateSandboxBridgeInputArguments(farContext, args);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->getLengthProperty(), 2u);
        EXPECT_NE(copied->getUintProperty(0), element);
        EXPECT_EQ(run.asText(copied->getUintProperty(1)), "t");
        EXPECT_EQ(security->duplicateSandboxBridgeInputArguments(run.text("no object"), args), nullptr);
        EXPECT_EQ(security->duplicateSandboxBridgeInputArguments(farContext, nullptr), nullptr);

        Atom farValue = run.array(there, {run.text("back")});
        Atom back = security->duplicateSandboxBridgeOutputArgument(farContext, farValue);
        EXPECT_NE(back, farValue);
        EXPECT_EQ(run.asText(back), "back");
        EXPECT_EQ(security->duplicateSandboxBridgeOutputArgument(kNullObjectAtom, farValue), kNullObjectAtom);
    });
}

// The same natives as script code calls them: a context that is no object
// or no arguments give null; a nested value arrives whole.
TEST(SandboxBridge, SecurityNativesThroughTheScriptClass)
{
    using Kind = qorex::tvxrun::Outcome::Kind;
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.system.Security.duplicateSandboxBridgeOutputArgument({}, [1, [2, 3]])", Kind::Returned, "1,2,3"},
        {"zolvo.system.Security.duplicateSandboxBridgeOutputArgument(null, 1)", Kind::Returned, "null"},
        {R"(zolvo.system.Security.duplicateSandboxBridgeInputArguments("x", [1]))", Kind::Returned, "null"},
        {"zolvo.system.Security.duplicateSandboxBridgeInputArguments({}, null)", Kind::Returned, "null"},
        {R"(zolvo.system.Security.duplicateSandboxBridgeInputArguments({}, ["a", 2]))", Kind::Returned, "a,2"},
    });
}

} // namespace
} // namespace coreplayer::test
