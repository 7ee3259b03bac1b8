// The class table and its cache, functions made by TVnative and
// TVconstructor, and the Object, Function, Number and Boolean natives on
// them.

#include "tests/legacy/natives/LegacyWorld.h"
#include "tests/legacy/natives/NativesFixture.h"

#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/SharedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>

namespace legacy::test {
namespace {

// Each call runs 'body'.
class Scripted final : public NativeHandler {
public:
    // The table and the functions refer to the handler object itself, so a test may replace `body`
    // at any moment without making its functions again.
    void call(NativeCall& call) override { body(call); }
    // The default is an empty lambda rather than an empty std::function, which would throw
    // std::bad_function_call if it were called before a test set it.
    std::function<void(NativeCall&)> body = [](NativeCall&) { };
};

TEST(NativeClassTable, HoldsEachIdOnceAndCachesEveryAnswer)
{
    // A set drops duplicates, so an id listed twice would make it smaller than the array and fail
    // here. Two rows for one id would leave it unclear which one a binding reaches.
    EXPECT_EQ(std::set<uint32_t>(kNativeClassIds.begin(), kNativeClassIds.end()).size(), kNativeClassIds.size());
    NativeClassTable table;
    EXPECT_EQ(table.rowOf(1), 0);
    EXPECT_EQ(table.rowOf(2205), int32_t(kNativeClassIds.size()) - 1);
    // -1 stands for an id with no row. It must be checked before it is used as a row, since real
    // rows start at 0.
    EXPECT_EQ(table.rowOf(5555), -1);
    // Three different ids cost three searches. The two repeated lookups below must leave the count
    // at 3, which shows that the miss (5555) is remembered as well as the hits.
    EXPECT_EQ(table.searchCount(), 3u);
    EXPECT_EQ(table.rowOf(5555), -1);
    EXPECT_EQ(table.rowOf(2205), int32_t(kNativeClassIds.size()) - 1);
    EXPECT_EQ(table.searchCount(), 3u);
    Scripted handler;
    // An id without a row cannot be bound: bind() answers false and leaves it to the caller to
    // notice.
    EXPECT_FALSE(table.bind(5555, handler));
    EXPECT_TRUE(table.bind(2150, handler));
    EXPECT_EQ(&table.handlerOfRow(table.rowOf(2150)), &handler);
    // Binding touches one row only, so the lookup for 2151 must still lead to a different handler.
    EXPECT_NE(&table.handlerOfRow(table.rowOf(2151)), &handler);
}

TEST(TVnative, AnUnknownClassAnswersUndefinedAndIsSearchedOnce)
{
    NativesFixture f;
    // The fixture may have searched while it was set up, so the checks compare with this starting
    // count instead of a fixed number.
    const uint32_t before = f.table.searchCount();
    EXPECT_TRUE(f.make(false, 5555, 0).isUndefined());
    EXPECT_EQ(f.table.searchCount(), before + 1);
    EXPECT_TRUE(f.make(false, 5555, 0).isUndefined());
    // The constructor form (first argument true) uses the same cache as the plain form, so asking
    // for the unknown class this way adds no search either.
    EXPECT_TRUE(f.make(true, 5555, 0).isUndefined());
    EXPECT_EQ(f.table.searchCount(), before + 1);
}

TEST(TVnative, ActsOnlyOnTwoArgumentsConvertedToUnsignedIntegers)
{
    NativesFixture f;
    // The argument count must be exactly two: one argument is not completed with a default, and
    // three are refused rather than cut down.
    EXPECT_TRUE(f.tvCall(false, { f.heap.number(101) }).isUndefined());
    EXPECT_TRUE(f.tvCall(false, { f.heap.number(101), f.heap.number(4), f.heap.number(0) }).isUndefined());
    // Text converts as numbers do; 101.9 is class 101.
    ScriptObject* toString = f.tvCall(false, { f.heap.string("101.9"), f.heap.number(4) }).objectValue();
    ASSERT_NE(toString, nullptr);
    // The answer proves that class 101, function 4 was really reached; a non-null function alone
    // would not tell which native is behind it.
    EXPECT_EQ(f.text(f.call(toString, f.heap.makeObject())), "[object Object]");

    struct Case {
        double value;
        uint32_t expected;
    };
    // Fractions are dropped (101.9 gives 101), negatives and NaN become 0, and anything above the
    // 32-bit range stays at the maximum. So 1e20 gives 4294967295 and does not wrap around to a
    // small id.
    for (const Case& c : {
             // Casting NaN or an out-of-range double to an unsigned integer is undefined behaviour
             // in C++, so these values have to be settled before any cast.
             Case { std::nan(""), 0 },
             Case { -5, 0 },
             Case { 0.7, 0 },
             Case { 101.9, 101 },
             Case { 4294967295.5, 4294967295u },
             Case { 1e20, 4294967295u },
             Case { std::numeric_limits<double>::infinity(), 4294967295u },
         })
        EXPECT_EQ(clampToUint32(c.value), c.expected) << c.value;
}

TEST(TVnative, FunctionsAreOfTheFunctionClassAndConstructorsHaveAPrototype)
{
    NativesFixture f;
    ScriptObject* functionClass = f.heap.global()->getMember("Function").objectValue();
    ScriptObject* objectProto = f.heap.global()->getMember("Object").objectValue()->getMember("prototype").objectValue();
    ASSERT_NE(objectProto, nullptr);

    ScriptObject* plain = f.function(101, 4);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isFunction());
    // Natives carry the same links as any other function, so a script finds the members of
    // Function on them.
    EXPECT_EQ(plain->getMember("constructor").objectValue(), functionClass);
    EXPECT_EQ(plain->getProto(), functionClass->getMember("prototype").objectValue());
    EXPECT_TRUE(plain->findVariable("__proto__")->attributes & ScriptVariable::kHiddenBelow6);
    // Only the constructor form gets a `prototype`; a function made in the plain form has no such
    // variable at all.
    EXPECT_EQ(plain->findVariable("prototype"), nullptr);

    // Class and prototype point at each other through `prototype` and `constructor`, and the
    // prototype in turn inherits from Object's. An object made by this class therefore reaches the
    // Number methods first and the Object methods after them.
    ScriptObject* numberClass = f.make(true, 106, 2).objectValue();
    ScriptObject* proto = numberClass->getMember("prototype").objectValue();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->getMember("constructor").objectValue(), numberClass);
    EXPECT_EQ(proto->getProto(), objectProto);
    // Masking and then comparing with the whole mask requires both bits. A plain truth test on the
    // masked value would pass with only one of them set.
    const uint16_t fixed = ScriptVariable::kDontEnum | ScriptVariable::kDontDelete;
    EXPECT_EQ(proto->findVariable("constructor")->attributes & fixed, fixed);
    EXPECT_EQ(numberClass->findVariable("prototype")->attributes & fixed, fixed);

    // `new` on it makes a Number whose valueOf (106, 0) answers the number.
    ScriptObject* made = constructWith(numberClass, f.heap.makeObject(), std::vector { f.heap.number(7.5) });
    ASSERT_NE(made, nullptr);
    // The new object takes its prototype from the constructor's `prototype` member, although it
    // was created beforehand as an ordinary object.
    EXPECT_EQ(made->getProto(), proto);
    EXPECT_EQ(made->kind(), ScriptObject::kNumberKind);
    EXPECT_EQ(f.call(f.function(106, 0), made).numberValue(), 7.5);
}

TEST(TVnative, AClassNotBuiltYetGivesFunctionsThatDoNothing)
{
    NativesFixture f;
    for (double classId : { 2100.0, 2107.0 }) {
        ScriptObject* function = f.function(classId, 0);
        // A class that has a row but no working natives still gives a function, unlike an unknown
        // class, for which the answer is undefined. Scripts can store and call it, and each call
        // answers undefined.
        ASSERT_NE(function, nullptr) << classId;
        EXPECT_TRUE(f.call(function, f.heap.makeObject(), { f.heap.number(1) }).isUndefined());
    }
}

TEST(NativeClassTable, AServedRowForwardsUntilItsHandlerIsWithdrawn)
{
    NativesFixture f;
    Scripted handler;
    int calls = 0;
    // Returning the function id lets the checks below see which id was passed on: a function made
    // as (2100, 4) must answer 4.
    handler.body = [&](NativeCall& call) {
        ++calls;
        call.result = f.heap.number(double(call.id));
    };
    // Serving follows the same rule as binding: an id without a row is refused with false.
    EXPECT_FALSE(f.table.serve(5555, &handler));
    ASSERT_TRUE(f.table.serve(2100, &handler));
    // Made while served, called after: the handler answers.
    ScriptObject* early = f.function(2100, 4);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(f.call(early, f.heap.makeObject()).numberValue(), 4);
    // Withdrawn: the same function does nothing.
    f.table.serve(2100, nullptr);
    // The row is consulted when the function is called, not when it is made. Withdrawing the
    // handler therefore also takes effect on functions that scripts already hold.
    EXPECT_TRUE(f.call(early, f.heap.makeObject()).isUndefined());
    // Served again after an unbind: the row is the forwarding one again.
    f.table.unbind(2100);
    f.table.serve(2100, &handler);
    EXPECT_EQ(f.call(early, f.heap.makeObject()).numberValue(), 4);
    // Three calls were made through `early`, but the one during the withdrawal must not reach the
    // handler, which leaves two.
    EXPECT_EQ(calls, 2);
}

TEST(ObjectNatives, ToStringValueOfAndTheObjectConstructor)
{
    NativesFixture f;
    ScriptObject* toString = f.function(101, 4);
    EXPECT_EQ(f.text(f.call(toString, f.heap.makeObject())), "[object Object]");
    // The text depends on the receiver: a function passed as its own `this` is named as a
    // function, while a plain object gets the general text.
    EXPECT_EQ(f.text(f.call(toString, toString)), "[type Function]");
    ScriptObject* self = f.heap.makeObject();
    EXPECT_EQ(f.call(f.function(101, 3), self).objectValue(), self);

    // Called as a function: the argument as an object (a Number made by
    // the global Number class), or a new plain object.
    ScriptObject* objectClass = f.heap.global()->getMember("Object").objectValue();
    ScriptObject* wrapped = f.call(objectClass, nullptr, { f.heap.number(3) }).objectValue();
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->kind(), ScriptObject::kNumberKind);
    EXPECT_EQ(atomToNumber(ScriptAtom::object(wrapped)), 3);
    // A default ScriptAtom is undefined, which has no object form, so the call makes a new plain
    // object instead of wrapping anything.
    ScriptObject* fresh = f.call(objectClass, nullptr, { ScriptAtom() }).objectValue();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isPlainObject());
    // `new Object(x)`: the object x converts to replaces the new one.
    ScriptObject* given = f.heap.makeObject();
    // The result can be a different object from the one passed in, so callers of constructWith()
    // must go on with the returned pointer.
    EXPECT_EQ(constructWith(objectClass, f.heap.makeObject(), std::vector { ScriptAtom::object(given) }), given);
    ScriptObject* blank = f.heap.makeObject();
    // Null converts to no object, so nothing replaces the new one and `blank` itself comes back.
    EXPECT_EQ(constructWith(objectClass, blank, std::vector { ScriptAtom::null() }), blank);
}

TEST(ObjectNatives, OwnMemberQueries)
{
    NativesFixture f;
    ScriptObject* parent = f.heap.makeObject();
    ScriptObject* child = f.heap.makeObject();
    // The child gets one inherited member, one ordinary member of its own and one of its own
    // marked DontEnum, so the two queries differ in exactly one case below.
    child->setProto(parent);
    parent->setNumberMemberByName("inherited", 1);
    child->setNumberMemberByName("own", 1);
    child->setMemberByName("hidden", f.heap.number(2), ScriptVariable::kDontEnum);
    ScriptObject* hasOwn = f.function(101, 5);
    ScriptObject* enumerable = f.function(101, 7);
    struct Case {
        const char* name;
        bool own;
        bool enumerable;
    };
    // Both queries look at the object itself and not at its prototype chain, so "inherited"
    // answers false twice. "hidden" is the case that separates them: it is owned but not
    // enumerable.
    for (const Case& c : { Case { "own", true, true }, Case { "hidden", true, false }, Case { "inherited", false, false },
             Case { "missing", false, false } }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.call(hasOwn, child, { f.heap.string(c.name) }).booleanValue(), c.own);
        EXPECT_EQ(f.call(enumerable, child, { f.heap.string(c.name) }).booleanValue(), c.enumerable);
    }
    // The search starts at the argument's prototype, not at the argument, so an object is not its
    // own prototype. Swapping parent and child must also give false.
    ScriptObject* isPrototypeOf = f.function(101, 6);
    EXPECT_TRUE(f.call(isPrototypeOf, parent, { ScriptAtom::object(child) }).booleanValue());
    EXPECT_FALSE(f.call(isPrototypeOf, child, { ScriptAtom::object(child) }).booleanValue());
    EXPECT_FALSE(f.call(isPrototypeOf, child, { ScriptAtom::object(parent) }).booleanValue());
}

TEST(ObjectNatives, WatchNeedsANameAndAFunction)
{
    NativesFixture f;
    ScriptObject* self = f.heap.makeObject();
    ScriptObject* watch = f.function(101, 0);
    // Any function will do as the callback, because these checks register it but never change the
    // watched member.
    ScriptObject* callback = f.function(101, 3);
    ScriptObject* notAFunction = f.heap.makeObject();
    // Too few arguments answer undefined, while two arguments with an unusable name or callback
    // answer false. Scripts can tell the two apart.
    EXPECT_TRUE(f.call(watch, self, { f.heap.string("a") }).isUndefined());
    EXPECT_FALSE(f.call(watch, self, { f.heap.string(""), ScriptAtom::object(callback) }).booleanValue());
    EXPECT_FALSE(f.call(watch, self, { f.heap.string("a"), ScriptAtom::object(notAFunction) }).booleanValue());
    EXPECT_TRUE(f.call(watch, self, { f.heap.string("a"), ScriptAtom::object(callback) }).booleanValue());
    // The first removal finds the watch set just above and answers true; the second finds nothing
    // left and answers false. The order of these lines matters.
    EXPECT_TRUE(f.call(f.function(101, 1), self, { f.heap.string("a") }).booleanValue());
    EXPECT_FALSE(f.call(f.function(101, 1), self, { f.heap.string("a") }).booleanValue());
    // Without a registry registerClass answers false.
    EXPECT_FALSE(f.call(f.function(101, 8), self, { f.heap.string("x"), ScriptAtom::object(callback) }).booleanValue());
}

// A routine that throws (as a VM error raised inside a native does) still
// counts its call off the nesting limit: past that many throws, calls are
// still made.
TEST(NativeCalls, AThrowingRoutineLeavesTheNestingLimitAsFound)
{
    NativesFixture f;
    Scripted throwing;
    throwing.body = [](NativeCall&) { throw std::runtime_error("thrown"); };
    Scripted answering;
    answering.body = [](NativeCall& call) { call.result = call.heap.number(7); };
    ScriptObject* thrower = f.heap.makeNativeFunction(&throwing, 0);
    ScriptObject* answerer = f.heap.makeNativeFunction(&answering, 0);
    for (int i = 0; i < 600; ++i) {
        ScriptAtom result;
        // The exception must pass through callFunction() to its caller. This also checks the limit
        // inside the loop: a call refused for nesting would not run the routine, so nothing would
        // be thrown and the check would fail.
        EXPECT_THROW(callFunction(thrower, nullptr, {}, result), std::runtime_error);
    }
    ScriptAtom result;
    // True means the call was really made. If each throw left one level behind, the count would
    // already stand at 600 here.
    EXPECT_TRUE(callFunction(answerer, nullptr, {}, result));
    EXPECT_EQ(result.numberValue(), 7);
}

TEST(ObjectNatives, CallAndApplyPassThisAndArguments)
{
    NativesFixture f;
    Scripted target;
    ScriptObject* seenThis = nullptr;
    std::vector<double> seen;
    // The list is cleared on each run, so `seen` holds the arguments of the latest call only. The
    // checks below rely on that.
    target.body = [&](NativeCall& call) {
        seenThis = call.thisObject;
        seen.clear();
        for (const ScriptAtom& a : call.args)
            seen.push_back(a.numberValue());
        call.result = call.heap.number(99);
    };
    ScriptObject* function = f.heap.makeNativeFunction(&target, 0);
    ScriptObject* self = f.heap.makeObject();

    // The function to run is the receiver of the native. Its first argument becomes the `this` of
    // the target, the rest become the arguments, and the target's own result (99) is passed back.
    EXPECT_EQ(f.call(f.function(101, 10), function, { ScriptAtom::object(self), f.heap.number(1), f.heap.number(2) }).numberValue(), 99);
    EXPECT_EQ(seenThis, self);
    EXPECT_EQ(seen, (std::vector<double> { 1, 2 }));
    // A missing or unconvertible `this` is `_global`.
    f.call(f.function(101, 10), function);
    EXPECT_EQ(seenThis, f.heap.global());

    ScriptObject* array = f.heap.makeArray();
    for (double v : { 4.0, 5.0, 6.0 })
        array->pushElement(f.heap.number(v));
    // Here the arguments come from the elements of an array, in order, so the target sees three
    // numbers and not one array.
    EXPECT_EQ(f.call(f.function(101, 11), function, { ScriptAtom::object(self), ScriptAtom::object(array) }).numberValue(), 99);
    EXPECT_EQ(seenThis, self);
    EXPECT_EQ(seen, (std::vector<double> { 4, 5, 6 }));
    f.call(f.function(101, 11), function, { ScriptAtom::object(self), f.heap.number(3) });
    // A second argument that is not an array counts as no arguments, but the call is still made:
    // `seen` held 4, 5, 6 before and is empty only because the target ran again.
    EXPECT_TRUE(seen.empty());
    // Only a function can be called.
    seenThis = nullptr;
    EXPECT_TRUE(f.call(f.function(101, 10), self, { ScriptAtom::object(self) }).isUndefined());
    // `seenThis` was set to null before the call, so a null here shows that the target did not
    // run.
    EXPECT_EQ(seenThis, nullptr);
}

// Listener "first" adds listener "late" to the array during the broadcast.
std::vector<std::string> broadcastWithALateListener(int32_t version)
{
    NativesFixture f(version);
    std::vector<std::string> heard;
    ScriptObject* broadcaster = f.heap.makeObject();
    ScriptObject* listeners = f.heap.makeArray();
    broadcaster->setMemberByName("_listeners", ScriptAtom::object(listeners));
    ScriptObject* first = f.heap.makeObject();
    ScriptObject* late = f.heap.makeObject();
    Scripted onEvent;
    onEvent.body = [&](NativeCall& call) {
        // Both listeners share one handler, so `this` is the only way to tell which of them was
        // called.
        heard.push_back(call.thisObject == first ? "first" : "late");
        // The event name is used up by the broadcast, so the listener's first argument is the one
        // that followed the name.
        EXPECT_EQ(f.text(call.arg(0)), "payload");
        // Only "first" adds a listener. If "late" did so too, a broadcast that reads the array as
        // it grows would never end.
        if (call.thisObject == first)
            listeners->pushElement(ScriptAtom::object(late));
    };
    // "late" gets its method now although it is not in the array yet, so whether it is heard
    // depends only on how the broadcast walks the list.
    for (ScriptObject* listener : { first, late })
        listener->setMemberByName("onEvent", ScriptAtom::object(f.heap.makeNativeFunction(&onEvent, 0)));
    listeners->pushElement(ScriptAtom::object(first));
    listeners->pushElement(f.heap.number(3)); // no such method on a Number: nothing heard
    const ScriptAtom answer = f.call(f.function(101, 12), broadcaster, { f.heap.string("onEvent"), f.heap.string("payload") });
    EXPECT_TRUE(answer.booleanValue());
    return heard;
}

TEST(ObjectNatives, BroadcastSeesALateListenerOnlyBeforeVersion7)
{
    // Before version 7 the walk notices the array growing from two to three elements and reaches
    // "late". From 7 on it covers only the listeners present at the start.
    EXPECT_EQ(broadcastWithALateListener(6), (std::vector<std::string> { "first", "late" }));
    EXPECT_EQ(broadcastWithALateListener(7), (std::vector<std::string> { "first" }));
    // No listener array, or a name that is not a string: undefined.
    NativesFixture f;
    ScriptObject* lonely = f.heap.makeObject();
    EXPECT_TRUE(f.call(f.function(101, 12), lonely, { f.heap.string("onEvent") }).isUndefined());
    lonely->setMemberByName("_listeners", ScriptAtom::object(f.heap.makeArray()));
    EXPECT_TRUE(f.call(f.function(101, 12), lonely, { f.heap.number(1) }).isUndefined());
}

TEST(NumberNatives, ToStringByRadix)
{
    NativesFixture f;
    struct Case {
        double value;
        // An empty optional means that no argument is passed at all, which is not the same call as
        // one with an undefined argument.
        std::optional<double> radix;
        const char* expected;
    };
    ScriptObject* toString = f.function(106, 1);
    for (const Case& c : {
             // A radix other than 10 works on the integer part, so 255.9 becomes 255 and prints as
             // "ff", and a negative value keeps a minus sign before its digits. The radix is
             // truncated too: 2.9 counts as 2, and 5 prints as "101". Radix 10, a radix outside 2
             // to 36 or none gives the ordinary text with its fraction.
             Case { 255.9, 16, "ff" },
             Case { -255, 16, "-ff" },
             Case { 0, 2, "0" },
             Case { 5, 2.9, "101" },
             Case { 35, 36, "z" },
             Case { 255.9, 10, "255.9" },
             Case { 255.9, 1, "255.9" },
             Case { 255.9, 37, "255.9" },
             Case { 255.9, std::nullopt, "255.9" },
             // The value's 32-bit truncation wraps around.
             Case { 4294967296.0 + 5, 16, "5" },
         }) {
        SCOPED_TRACE(c.expected);
        // The native reads the number from its receiver, so each value has to be wrapped in a
        // Number object first.
        ScriptObject* number = f.construct("Number", { f.heap.number(c.value) });
        std::vector<ScriptAtom> args;
        if (c.radix)
            args.push_back(f.heap.number(*c.radix));
        EXPECT_EQ(f.text(f.call(toString, number, args)), c.expected);
    }
}

TEST(NumberNatives, ConstructorAndWrongReceivers)
{
    NativesFixture f;
    ScriptObject* numberClass = f.heap.global()->getMember("Number").objectValue();
    EXPECT_EQ(f.call(numberClass, nullptr, { f.heap.string("12") }).numberValue(), 12);
    // Without an argument the call gives 0 and not NaN, and the constructor below starts from the
    // same value.
    EXPECT_EQ(f.call(numberClass, nullptr).numberValue(), 0);
    ScriptObject* zero = f.construct("Number");
    EXPECT_EQ(f.call(f.function(106, 0), zero).numberValue(), 0);
    // An object argument is converted (through its valueOf, bound as the
    // library binds it) before the native reads it.
    numberClass->getMember("prototype").objectValue()->setMemberByName("valueOf", f.make(false, 106, 0));
    ScriptObject* four = f.construct("Number", { f.heap.number(4) });
    EXPECT_EQ(f.call(numberClass, nullptr, { ScriptAtom::object(four) }).numberValue(), 4);
    // Not plain: no payload. Wrong kind: undefined.
    ScriptObject* function = f.function(106, 0);
    EXPECT_EQ(constructWith(numberClass, function, std::vector { f.heap.number(1) }), function);
    // A function also reports kPlainKind, so the kind alone does not show that an object is plain.
    // Here the unchanged kind shows that the constructor gave it no number.
    EXPECT_EQ(function->kind(), ScriptObject::kPlainKind);
    EXPECT_TRUE(f.call(f.function(106, 0), f.heap.makeObject()).isUndefined());
    EXPECT_TRUE(f.call(f.function(106, 1), f.heap.makeObject()).isUndefined());
    // Even a proper Number object gets undefined for function id 7 of this class.
    EXPECT_TRUE(f.call(f.function(106, 7), zero).isUndefined());
}

TEST(BooleanNatives, ConstructorValueOfAndToString)
{
    NativesFixture f;
    ScriptObject* booleanClass = f.heap.global()->getMember("Boolean").objectValue();
    // Boolean called without an argument answers undefined, whereas Number answers 0 in the same
    // situation.
    EXPECT_TRUE(f.call(booleanClass, nullptr).isUndefined());
    EXPECT_TRUE(f.call(booleanClass, nullptr, { f.heap.number(2) }).booleanValue());
    struct Case {
        std::vector<ScriptAtom> args;
        bool value;
    };
    // With `new`, a missing argument gives an object holding false, unlike the plain call above,
    // which answers undefined.
    for (const Case& c : { Case { {}, false }, Case { { f.heap.number(1) }, true }, Case { { f.heap.number(0) }, false } }) {
        ScriptObject* made = f.construct("Boolean", c.args);
        // The kind is asserted because the two natives below answer undefined for any receiver
        // that is not a Boolean.
        ASSERT_EQ(made->kind(), ScriptObject::kBooleanKind);
        EXPECT_EQ(f.call(f.function(107, 0), made).booleanValue(), c.value);
        EXPECT_EQ(f.text(f.call(f.function(107, 1), made)), c.value ? "true" : "false");
    }
    EXPECT_TRUE(f.call(f.function(107, 1), f.heap.makeObject()).isUndefined());
}

// The debugger's construction hook hears each object a constructor gave
// its native state, and String's `this` whenever it is an object.
TEST(ConstructionHook, HearsWhatTheConstructorsMade)
{
    World w;
    std::vector<ScriptObject*> heard;
    // The hook is set after the world is built, so the objects made during start-up are not
    // recorded. It takes a plain function and a context pointer, so the lambda captures nothing
    // and gets the list through its first parameter.
    w.heap.setConstructionHook([](void* list, ScriptObject& object) {
        static_cast<std::vector<ScriptObject*>*>(list)->push_back(&object);
    }, &heard);
    ScriptObject* shared = w.heap.makeObject();
    shared->setKind(ScriptObject::kSharedDataKind);
    // A plain object that shared-object data holds.
    ScriptObject* held = w.heap.makeObject();
    shared->setMemberByName("held", ScriptAtom::object(held));
    // The link to its owner is what sets `held` apart from any other plain object: `new String`
    // turns a plain object into a String but must leave this one at its kind.
    linkSharedDataOwner(*held, *shared);
    ScriptObject* array = w.make("Array");
    const struct {
        const char* name;
        const char* className;
        bool construct;
        ScriptObject* self;   // null: a new plain object
        bool heard;
        uint8_t kind;         // the kind `this` has after the call
    } cases[] = {
        { "new Number", "Number", true, nullptr, true, ScriptObject::kNumberKind },
        { "Number called", "Number", false, nullptr, false, ScriptObject::kPlainKind },
        { "new Number on an Array", "Number", true, array, false, ScriptObject::kArrayKind },
        { "new Boolean", "Boolean", true, nullptr, true, ScriptObject::kBooleanKind },
        { "Boolean called", "Boolean", false, nullptr, false, ScriptObject::kPlainKind },
        { "new String", "String", true, nullptr, true, ScriptObject::kStringKind },
        { "String called on an object", "String", false, nullptr, true, ScriptObject::kPlainKind },
        { "new String on shared-object data", "String", true, shared, true, ScriptObject::kSharedDataKind },
        { "new String on what shared-object data holds", "String", true, held, true, ScriptObject::kPlainKind },
    };
    // Being heard and changing kind are separate results. String called on an object is reported
    // although the object stays plain, while `new Number` on an Array is neither reported nor
    // changed.
    for (const auto& c : cases) {
        // Clearing also drops whatever the setup recorded, such as the array made after the hook
        // was set.
        heard.clear();
        // Each case without a receiver of its own gets a fresh object, so a kind set by an earlier
        // case cannot carry over.
        ScriptObject* self = c.self ? c.self : w.heap.makeObject();
        ScriptObject* function = w.at(c.className);
        ASSERT_NE(function, nullptr) << c.name;
        const std::vector<ScriptAtom> args { w.heap.string("1") };
        if (c.construct) {
            // The returned object is ignored because the checks are about the object passed in.
            constructWith(function, self, args);
        } else {
            ScriptAtom result;
            ASSERT_TRUE(callFunction(function, self, args, result)) << c.name;
        }
        // Comparing whole lists also catches a hook that fires twice for one object or reports a
        // different one.
        EXPECT_EQ(heard, c.heard ? std::vector<ScriptObject*> { self } : std::vector<ScriptObject*> {}) << c.name;
        EXPECT_EQ(self->kind(), c.kind) << c.name;
    }
}

} // namespace
} // namespace legacy::test
