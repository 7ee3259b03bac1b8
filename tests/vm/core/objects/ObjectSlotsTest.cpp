// Slots by binding: storage kinds and their conversions, the binding
// errors, and slot values surviving collection.

#include "tests/vm/core/objects/ObjectTestSupport.h"

#include "gc/barriers/GCWeakRef.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/BindingAccess.h"

#include <cmath>

namespace qorex::test {
namespace {

using ObjectSlotsTest = ObjectTest;

// Values are stored and read by name through the bindings of Shape and Sub, then the same storage
// is checked against the collector. A store finds the binding, converts the value to the slot's
// declared type or raises, and a name without a binding falls through to the object's ordinary
// property access. The collection tests put their objects in root memory and collect without
// scanning the stack, so survival depends on tracing from those roots through slots and dynamic
// tables. Weak references show what was freed.
TEST_P(ObjectSlotsTest, EachStorageKindConvertsOnStore)
{
    OxmObject* o = newInstance(makeClass(type(kShape)));
    double big = 3e9;
    struct Case {
        const char* slot;
        Atom in;
        Atom out;   // 0: compared as a number
        double number;
    };
    // Integer slots wrap modulo 2^32: 4294967297 is 2^32 + 1 and stores as 1, while -1 in the uint
    // slot reads back as 4294967295. Results beyond the integer atom range are compared as
    // numbers.
    const Case cases[] = {
        {"i", str("12"), integer(12), 0},
        {"i", core()->doubleToAtom(4294967297.0), integer(1), 0},
        {"u", integer(-1), 0, 4294967295.0},
        {"u", core()->doubleToAtom(big), 0, big},
        {"num", str("1.5"), 0, 1.5},
        {"num", kUndefinedAtom, 0, NAN},
        {"flag", str(""), kFalseAtom, 0},
        {"flag", integer(3), kTrueAtom, 0},
        {"text", integer(42), str("42"), 0},
        {"text", kUndefinedAtom, kNullStringAtom, 0},
        {"any", kUndefinedAtom, kUndefinedAtom, 0},
        {"obj", kUndefinedAtom, kNullObjectAtom, 0},   // a typed atom slot keeps null for undefined
        {"obj", str("s"), str("s"), 0},
        {"dyn", kUndefinedAtom, kNullObjectAtom, 0},
    };
    for (const Case& c : cases) {
        Multiname name = publicName(c.slot);
        setPropertyByBinding(o, name, c.in);
        Atom got = getPropertyByBinding(o, name);
        // Strict equality is accepted besides identity because a converted value, such as the text
        // "42" made from a number, may be a different String from the interned one.
        if (c.out) {
            EXPECT_TRUE(got == c.out || core()->strictEquals(got, c.out) == kTrueAtom) << c.slot;
        } else {
            double d = core()->atomToNumber(got);
            // NaN differs from itself, so the second half accepts NaN exactly where NaN is
            // expected.
            EXPECT_TRUE(d == c.number || (d != d && c.number != c.number)) << c.slot << " " << d;
        }
    }
    // An object slot takes the declared type and its subtypes only.
    OxmObject* d = newInstance(makeClass(type(kDyn)));
    setPropertyByBinding(o, publicName("dyn"), d->atom());
    // Reading by slot index bypasses the name lookup and shows that the object pointer itself is
    // stored.
    EXPECT_EQ(o->getSlotObject(slotIndex(type(kShape), "dyn")), d);
    EXPECT_EQ(getPropertyByBinding(o, publicName("dyn")), d->atom());
    expectScriptError(core(), [&] { setPropertyByBinding(o, publicName("dyn"), o->atom()); }, BuiltinClassId::TypeError,
                      1034);
    expectScriptError(core(), [&] { setPropertyByBinding(o, publicName("dyn"), integer(1)); }, BuiltinClassId::TypeError,
                      1034, {"1", "Dyn"});
    // Both refused stores raised before changing the slot, so the earlier object is still there.
    EXPECT_EQ(getPropertyByBinding(o, publicName("dyn")), d->atom());
}

TEST_P(ObjectSlotsTest, BindingsRefuseWritesTheyCannotTake)
{
    // Sub declares no members of its own: the bindings come from Shape, while the errors name Sub,
    // the type of the instance.
    ClassClosure* sub = makeClass(type(kSub));
    OxmObject* o = newInstance(sub);
    // Inherited bindings: a method, a constant, a getter without setter.
    expectScriptError(core(), [&] { setPropertyByBinding(o, publicName("run"), integer(1)); },
                      BuiltinClassId::ReferenceError, 1037, {"run", "Sub"});
    // A constant and a getter without setter share error 1074, while the method above raises 1037.
    expectScriptError(core(), [&] { setPropertyByBinding(o, publicName("c"), integer(1)); },
                      BuiltinClassId::ReferenceError, 1074, {"c", "Sub"});
    expectScriptError(core(), [&] { setPropertyByBinding(o, publicName("g"), integer(1)); },
                      BuiltinClassId::ReferenceError, 1074);
    // Names without binding fall through to the sealed object.
    expectScriptError(core(), [&] { setPropertyByBinding(o, publicName("zzz"), integer(1)); },
                      BuiltinClassId::ReferenceError, 1056);
    expectScriptError(core(), [&] { getPropertyByBinding(o, publicName("zzz")); }, BuiltinClassId::ReferenceError, 1069);
    // A declared slot cannot be removed; the delete answers false and does not raise.
    EXPECT_FALSE(deletePropertyByBinding(o, publicName("i")));
    EXPECT_TRUE(hasPropertyByBinding(o, publicName("run")));
    EXPECT_FALSE(hasPropertyByBinding(o, publicName("zzz")));
    sub->prototype()->setAtomProperty(str("zzz"), integer(5));
    // Unlike hasAtomProperty, which looks at the object's own table, this lookup also counts a
    // name found on the prototype.
    EXPECT_TRUE(hasPropertyByBinding(o, publicName("zzz")));
    EXPECT_EQ(getPropertyByBinding(o, publicName("zzz")), integer(5));
    // The constant slot still reads.
    EXPECT_EQ(getPropertyByBinding(o, publicName("c")), integer(0));
}

// Collected pointers the test keeps, in root memory.
struct Kept {
    OxmObject* object;
    KKgc::GCWeakRef* watch[5];   // weak references are collected objects too
};

// A new string stored only in the slot (made here so no other reference stays near the caller).
[[gnu::noinline]] KKgc::GCWeakRef* storeFreshString(OxmCore* core, OxmObject* o, const Multiname& slot, int n)
{
    // The text is joined at run time and not taken from str(), which interns: the slot should be
    // the only holder of the result.
    String* s = core->strings().concatStrings(core->strings().newStringLatin1("slot value "), core->intToString(n));
    setPropertyByBinding(o, slot, Atom(s) | AtomTag::kString);
    // The weak reference does not keep the string alive, but it is itself collected, so the caller
    // must store it in root memory.
    return core->gc()->getWeakRef(s);
}

TEST_P(ObjectSlotsTest, SlotValuesSurviveCollectionWhileTheObjectLives)
{
    // With the stack left out of the scan, pointers held only in locals would not protect their
    // objects; root memory does.
    auto* kept = static_cast<Kept*>(gc()->allocRootMemory(sizeof(Kept)));
    KKgc::GCWeakRef** watch = kept->watch;
    KKgc::test::runHidden([&] {
        ClassClosure* shape = makeClass(type(kShape));
        kept->object = newInstance(shape);
        // The three slots cover separate storage kinds that must each be traced: a String, an
        // untyped atom and an atom typed Object.
        watch[0] = storeFreshString(core(), kept->object, publicName("text"), 1);
        watch[1] = storeFreshString(core(), kept->object, publicName("any"), 2);
        watch[2] = storeFreshString(core(), kept->object, publicName("obj"), 3);
        // This object is not written to kept, only a weak reference to it is, so nothing holds it
        // after the block returns.
        OxmObject* dropped = newInstance(shape);
        watch[3] = storeFreshString(core(), dropped, publicName("text"), 4);
        watch[4] = gc()->getWeakRef(dropped);
        return uintptr_t(0);
    });
    // Skipping the stack keeps leftover words there from holding the dropped object by chance.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(watch[i]->peek(), nullptr) << i;
    EXPECT_EQ(utf8Of(core()->atomToString(getPropertyByBinding(kept->object, publicName("text")))), "slot value 1");
    EXPECT_EQ(utf8Of(core()->atomToString(getPropertyByBinding(kept->object, publicName("any")))), "slot value 2");
    EXPECT_EQ(utf8Of(core()->atomToString(getPropertyByBinding(kept->object, publicName("obj")))), "slot value 3");
    // An object nothing holds goes, and what only its slots held goes with it.
    EXPECT_EQ(watch[3]->peek(), nullptr);
    EXPECT_EQ(watch[4]->peek(), nullptr);
    gc()->freeRootMemory(kept);
}

TEST_P(ObjectSlotsTest, DynamicValuesSurviveCollection)
{
    auto* kept = static_cast<Kept*>(gc()->allocRootMemory(sizeof(Kept)));
    kept->object = newInstance(makeClass(type(kDyn)));
    // Enough entries that the table grows past one trace slice.
    for (int i = 0; i < 400; ++i)
        kept->object->setUintProperty(uint32_t(i), Atom(core()->intToString(i * 3)) | AtomTag::kString);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    // Samples eleven entries, from 0 to 370; entry 37, for instance, must still read "111".
    for (int i = 0; i < 400; i += 37)
        EXPECT_EQ(utf8Of(core()->atomToString(kept->object->getUintProperty(uint32_t(i)))), std::to_string(i * 3));
    gc()->freeRootMemory(kept);
}

TEST_P(ObjectSlotsTest, TablesGrownWhileMarkingKeepTheirEntries)
{
    constexpr int kObjects = 12;
    constexpr int kKeys = 200;
    auto* kept = static_cast<OxmObject**>(gc()->allocRootMemory(sizeof(OxmObject*) * kObjects));
    for (int o = 0; o < kObjects; ++o)
        kept[o] = newInstance(makeClass(type(kDyn)));
    // Tables made and grown in turn across the objects, so that growth meets
    // owners already marked by the increments that allocation runs.
    for (int k = 0; k < kKeys; ++k)
        for (int o = 0; o < kObjects; ++o) {
            // The key is the object's number followed by k, so it is unique within one object.
            // Object 3 with k = 17 uses "317", an index name, while object 0 uses "017", which
            // stays a string key; the growing tables thus hold both sorts. Interning is required
            // because an uninterned string never matches a key.
            String* key = core()->strings().internString(core()->strings().concatStrings(core()->intToString(o), core()->intToString(k)));
            kept[o]->setAtomProperty(key->toAtom(), Atom(core()->intToString(k + o)) | AtomTag::kString);
        }
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    for (int o = 0; o < kObjects; ++o)
        for (int k = 0; k < kKeys; k += 17) {
            // Building the text again and interning it gives the same String as before, so the
            // lookup matches by identity. For object 3 and k = 17 the value must be "20".
            String* key = core()->strings().internString(core()->strings().concatStrings(core()->intToString(o), core()->intToString(k)));
            ASSERT_EQ(utf8Of(core()->atomToString(kept[o]->getAtomProperty(key->toAtom()))), std::to_string(k + o)) << o << " " << k;
        }
    // The objects lose their root here, so kept must not be read after this call.
    gc()->freeRootMemory(kept);
}

QX_CORE_TEST_MODES(ObjectSlotsTest);

} // namespace
} // namespace qorex::test
