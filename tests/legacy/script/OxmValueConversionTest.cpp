// Values crossing between the script VM and the legacy engine, on the real
// builtin block and a legacy heap with its built-in classes: primitives at
// the integer-word edges, copies that keep sharing and cycles, Arrays and
// Dates (the time's range and the missing time), left-out members, clip
// references, and nesting too deep for the native stack.

#include "legacy/script/OxmValueConversion.h"

#include "base/vmpi/VMPITime.h"
#include "legacy/objects/DateObject.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "tests/legacy/script/LegacyVmFixture.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/core/arrays/ArrayObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

namespace qorex::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// Wraps both directions of the conversion around the bridge of the base fixture, with helpers that
// turn a result of the wrong kind into a value the tests can reject.
class OxmValueConversionTest : public LegacyVmTest {
protected:
    // Each call makes a new bridge with null carriers, so objects are copied unless a test builds
    // its own bridge.
    Atom toOxm(const ScriptAtom& value) { return legacy::convertScriptAtomToOxmAtom(bridge(), value); }
    ScriptAtom toLegacy(Atom atom) { return legacy::convertOxmAtomToScriptAtom(bridge(), atom); }
    // The pointer cast has a meaning only for object atoms; others give null, which dynamic_cast
    // passes on as null.
    OxmObject* object(Atom atom) { return isObjectAtom(atom) ? atomPointer<OxmObject>(atom) : nullptr; }
    Atom member(Atom object, const char* name) { return get(object, name); }
    // A result that is no Date gives -1, which no case here expects. NaN would not do, since it is
    // the correct time for some of them.
    double dateTime(Atom atom)
    {
        auto* date = dynamic_cast<DateObject*>(object(atom));
        return date ? date->getTime() : -1;
    }
};

TEST_P(OxmValueConversionTest, PrimitivesBothWays)
{
    // VM to legacy: the integer word holds 29 bits.
    struct ToLegacyCase {
        Atom atom;
        // Signed 29 bits reach from -268435456 to 268435455. So 268435456 must become a number,
        // while -268435456 still becomes an integer although it is made with doubleToAtom: the
        // value decides, not the way the atom was made.
        ScriptAtom::Type type;
        // Also the expected boolean, where nonzero is true, and the label of a failure. Null and
        // undefined are checked by type alone.
        double number;
    } toLegacyCases[] = {
        { core()->intToAtom(268435455), ScriptAtom::kIntegerType, 268435455 },
        { core()->doubleToAtom(268435456), ScriptAtom::kNumberType, 268435456 },
        { core()->doubleToAtom(-268435456), ScriptAtom::kIntegerType, -268435456 },
        { core()->doubleToAtom(0.5), ScriptAtom::kNumberType, 0.5 },
        { kTrueAtom, ScriptAtom::kBooleanType, 1 },
        { kFalseAtom, ScriptAtom::kBooleanType, 0 },
        { kNullObjectAtom, ScriptAtom::kNullType, 0 },
        { kUndefinedAtom, ScriptAtom::kUndefinedType, 0 },
    };
    for (const ToLegacyCase& c : toLegacyCases) {
        const ScriptAtom out = toLegacy(c.atom);
        EXPECT_EQ(out.typeCode(), c.type) << c.number;
        if (out.isNumber()) {
            EXPECT_EQ(out.numberValue(), c.number);
        }
        if (out.isBoolean()) {
            EXPECT_EQ(out.booleanValue(), c.number != 0);
        }
    }
    // The accented letter is one character in two UTF-8 bytes, so a conversion that took bytes for
    // characters would change the text.
    EXPECT_EQ(world().text(toLegacy(str("h\xc3\xa9"))), "h\xc3\xa9");

    // Legacy to VM, and the primitive-only form, which gives undefined for objects.
    EXPECT_EQ(toOxm(world().heap.number(7)), core()->intToAtom(7));
    // Compared by its numeric value, unlike the integer above, whose value lies in the atom itself
    // so that equal integers are equal atoms.
    EXPECT_EQ(numberAtomValue(toOxm(world().heap.number(-2.5))), -2.5);
    EXPECT_EQ(toOxm(ScriptAtom::boolean(true)), kTrueAtom);
    EXPECT_EQ(toOxm(ScriptAtom::null()), kNullObjectAtom);
    EXPECT_EQ(toOxm(ScriptAtom()), kUndefinedAtom);
    EXPECT_TRUE(String::equals(core()->atomToString(toOxm(world().heap.string("h\xc3\xa9"))), atomPointer<String>(str("h\xc3\xa9"))));
    ScriptAtom plain = ScriptAtom::object(world().make("Object"));
    // This form takes only the core, with no bridge, heap or map of copies, and so has nothing to
    // build an object copy with.
    EXPECT_EQ(legacy::convertScriptAtomToOxmPrimitive(core(), plain), kUndefinedAtom);
    EXPECT_EQ(legacy::convertScriptAtomToOxmPrimitive(core(), world().heap.number(3)), core()->intToAtom(3));
}

TEST_P(OxmValueConversionTest, LegacyObjectsCopyWithTheirSharingAndCycles)
{
    ScriptObject* shared = world().make("Object");
    shared->setMemberByName("v", world().heap.number(1));
    ScriptObject* self = world().make("Object");
    self->setMemberByName("me", ScriptAtom::object(self));
    self->setMemberByName("a", ScriptAtom::object(shared));
    self->setMemberByName("b", ScriptAtom::object(shared));
    self->setMemberByName("f", ScriptAtom::object(world().at("Object")));
    self->setMemberByName("hidden", world().heap.number(2));
    // The flag belongs to an existing variable, so the member has to be set before it can be found
    // and hidden.
    self->findVariable("hidden")->addFlags(ScriptObject::kDontEnum);

    const Atom out = toOxm(ScriptAtom::object(self));
    ASSERT_NE(object(out), nullptr);
    // This holds only if the copy is already known when its own members are converted; otherwise
    // the cycle would be followed again and again.
    EXPECT_EQ(member(out, "me"), out);
    // Atom equality is identity for objects: two separate copies of shared would have the same
    // members and still fail here.
    EXPECT_EQ(member(out, "a"), member(out, "b"));
    EXPECT_EQ(member(member(out, "a"), "v"), core()->intToAtom(1));
    // A function member and a DontEnum one are left out.
    EXPECT_EQ(member(out, "f"), kUndefinedAtom);
    EXPECT_EQ(member(out, "hidden"), kUndefinedAtom);

    // [1, "a", true] is a VM Array of the same elements.
    ScriptObject* list = world().make("Array");
    list->pushElement(world().heap.number(1));
    list->pushElement(world().heap.string("a"));
    list->pushElement(ScriptAtom::boolean(true));
    const Atom array = toOxm(ScriptAtom::object(list));
    // The cast tells a real VM Array from a plain object that merely has members named 0, 1 and 2.
    auto* vmArray = dynamic_cast<ArrayObject*>(object(array));
    ASSERT_NE(vmArray, nullptr);
    EXPECT_EQ(vmArray->getLength(), 3u);
    EXPECT_EQ(vmArray->getUintProperty(0), core()->intToAtom(1));
    EXPECT_TRUE(String::equals(core()->atomToString(vmArray->getUintProperty(1)), atomPointer<String>(str("a"))));
    EXPECT_EQ(vmArray->getUintProperty(2), kTrueAtom);
}

TEST_P(OxmValueConversionTest, DatesKeepTheirTimeWithinTheRange)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double time;
        // The range is 8.64e15 milliseconds either way, ends included, and one more gives NaN.
        // Fractions are cut toward zero, so 1234.75 gives 1234 and -0.5 gives 0, not -1.
        double want;
    } cases[] = {
        { 8.64e15, 8.64e15 },
        { -8.64e15, -8.64e15 },
        { 8.64e15 + 1, kNaN },
        { 1234.75, 1234 },
        { -0.5, 0 },
        { kNaN, kNaN },
    };
    for (const Case& c : cases) {
        const double got = dateTime(toOxm(ScriptAtom::object(legacy::makeDateObject(world().heap, c.time))));
        // NaN is unequal even to itself, so EXPECT_EQ could not check it.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(got)) << c.time;
        else
            EXPECT_EQ(got, c.want) << c.time;
        // Cutting -0.5 can leave negative zero, which compares equal to 0 and would pass above.
        // The second condition lets real negative times keep their sign.
        EXPECT_FALSE(std::signbit(got) && got == 0) << c.time;
    }
    // A Date object without a time converts to the current time.
    ScriptObject* bare = world().heap.makeObject();
    // Only the kind is set, without makeDateObject, so the object counts as a Date but has no
    // time.
    bare->setKind(ScriptObject::kDateKind);
    const double before = VMPI_getDateMilliseconds();
    const double now = dateTime(toOxm(ScriptAtom::object(bare)));
    // The converted time has no fraction, so it may lie just under the first reading: a clock at
    // 1000.7 can give 1000. Truncating the lower bound allows for that.
    EXPECT_GE(now, std::trunc(before));
    EXPECT_LE(now, VMPI_getDateMilliseconds());
}

TEST_P(OxmValueConversionTest, VmObjectsCopyIntoLegacyObjects)
{
    // Reached through both "one" and "two", so the copy has to show one legacy object in both
    // places.
    Atom inner = construct(BuiltinClassId::Object, {});
    set(inner, "x", num(2.5));
    Atom outer = construct(BuiltinClassId::Object, {});
    set(outer, "one", inner);
    set(outer, "two", inner);
    set(outer, "self", outer);
    set(outer, "text", str("t"));

    ScriptObject* copy = toLegacy(outer).objectValue();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getMember("self").objectValue(), copy);
    ScriptObject* one = copy->getMember("one").objectValue();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(copy->getMember("two").objectValue(), one);
    EXPECT_EQ(one->getMember("x").numberValue(), 2.5);
    EXPECT_EQ(world().text(copy->getMember("text")), "t");
    // Two conversions make two copies.
    EXPECT_NE(toLegacy(outer).objectValue(), copy);
}

// The objects a player answers for convert to what it answers, at any
// depth of a copy and uncopied: the same legacy object each time it is
// met, undefined for one that carries nothing; the rest are copied as
// before, and without the player's answers everything is.
TEST_P(OxmValueConversionTest, ObjectsThePlayerAnswersForConvertToWhatTheyStandFor)
{
    // Answers from a table keyed by object. False means no answer, and the object is copied; true
    // with an undefined atom is an answer too, and the member becomes undefined.
    class Carriers final : public legacy::LegacyCarriers {
    public:
        std::unordered_map<OxmObject*, ScriptAtom> answers;
        bool legacyValueOf(Toplevel*, OxmObject* object, ScriptAtom& out) const override
        {
            const auto found = answers.find(object);
            if (found == answers.end())
                return false;
            out = found->second;
            return true;
        }
    } carriers;
    ScriptObject* carried = world().make("Object");
    const Atom carrier = construct(BuiltinClassId::Object, {});
    const Atom empty = construct(BuiltinClassId::Object, {});
    const Atom plain = construct(BuiltinClassId::Object, {});
    set(plain, "n", num(3));
    // The default ScriptAtom is undefined, so empty is answered for with nothing, while plain is
    // absent from the table and must be copied.
    carriers.answers = {{object(carrier), ScriptAtom::object(carried)}, {object(empty), ScriptAtom()}};
    Atom outer = construct(BuiltinClassId::Object, {});
    set(outer, "a", carrier);
    set(outer, "b", carrier);
    set(outer, "empty", empty);
    set(outer, "plain", plain);
    set(outer, "self", outer);
    // The bridge holds only the address of carriers, which is declared earlier in this scope and
    // so outlives it.
    const legacy::OxmBridge answered {world().heap, toplevel(), &carriers};

    EXPECT_EQ(legacy::convertOxmAtomToScriptAtom(answered, carrier).objectValue(), carried);
    ScriptObject* copy = legacy::convertOxmAtomToScriptAtom(answered, outer).objectValue();
    ASSERT_NE(copy, nullptr);
    // Pointer equality shows that the answer itself is stored in the copy, not a copy of it.
    EXPECT_EQ(copy->getMember("a").objectValue(), carried);
    EXPECT_EQ(copy->getMember("b").objectValue(), carried);
    EXPECT_TRUE(copy->getMember("empty").isUndefined());
    EXPECT_EQ(copy->getMember("self").objectValue(), copy);
    ScriptObject* plainCopy = copy->getMember("plain").objectValue();
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_NE(plainCopy, carried);
    EXPECT_EQ(plainCopy->getMember("n").numberValue(), 3);

    // The same graph through a bridge without carriers: carrier and empty are now copied like any
    // other object.
    ScriptObject* unanswered = toLegacy(outer).objectValue();
    ASSERT_NE(unanswered, nullptr);
    // Null would also differ from carried, so the next check means something only after this one.
    ASSERT_NE(unanswered->getMember("a").objectValue(), nullptr);
    EXPECT_NE(unanswered->getMember("a").objectValue(), carried);
    EXPECT_TRUE(unanswered->getMember("empty").isObject());
}

TEST_P(OxmValueConversionTest, NestingTooDeepRaisesTheStackOverflowError)
{
    // The test thread's core has no limit of its own: 256 KiB below here
    // (64 KiB and a shallower nesting when collecting on every allocation).
    const bool greedy = GetParam() == KKgc::GCConfig::kModeGreedy;
    // The limit is an address below the current frame, as the stack grows downward. 262144 bytes
    // over 100000 levels leave under 3 bytes a level, and 65536 over 4000 about 16, too little for
    // a native call per level, so recursion must reach the limit.
    core()->interrupts().setStackLimit(uintptr_t(__builtin_frame_address(0)) - (greedy ? 64 : 256) * 1024);
    const int depth = greedy ? 4000 : 100000;
    // The chain is built from the top down in a loop, so only the conversion uses stack in
    // proportion to the depth.
    Atom top = construct(BuiltinClassId::Object, {});
    Atom at = top;
    for (int i = 0; i < depth; ++i) {
        Atom next = construct(BuiltinClassId::Object, {});
        set(at, "a", next);
        at = next;
    }
    expectScriptError(core(), [&] { toLegacy(top); }, BuiltinClassId::Error, 1023, {});

    // The other direction, at the same depth and under the same limit, which still stands after
    // the first error.
    ScriptObject* deep = world().make("Object");
    ScriptObject* tail = deep;
    for (int i = 0; i < depth; ++i) {
        ScriptObject* next = world().heap.makeObject();
        tail->setMemberByName("a", ScriptAtom::object(next));
        tail = next;
    }
    expectScriptError(core(), [&] { toOxm(ScriptAtom::object(deep)); }, BuiltinClassId::Error, 1023, {});
    // Zero takes the limit away again. It was reckoned from this test's frame and would mean
    // nothing to code that runs after it returns.
    core()->interrupts().setStackLimit(0);
}

// TEST_P bodies run only once instantiated; the mode given here is what GetParam() returns in the
// nesting test.
QX_CORE_TEST_MODES(OxmValueConversionTest);

} // namespace
} // namespace qorex::test
