// Atom vectors (storage, tracing, the natives with their exact types), the
// class statics shared with Array, and the memory visitor handshake.

#include "tests/vm/builtins/vector/VectorToplevel.h"
#include "gc/collector/GCMemoryVisitor.h"
#include "vm/builtins/vector/VectorMethods.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/functions/FunctionObject.h"

#include <functional>
#include <string>

namespace qorex::test {
namespace {

// The body of the test's script functions: (this, arguments).
std::function<Atom(Atom, std::vector<Atom>)>* g_body = nullptr;

// The native entry is a plain function pointer and cannot capture anything, so it reaches the
// current test's body through g_body. argc leaves out the receiver: with argc 3 the arguments are
// argv[1] to argv[3].
Atom runBody(MethodEnv*, int32_t argc, Atom* argv)
{
    return (*g_body)(argv[0], std::vector<Atom>(argv + 1, argv + 1 + argc));
}

// Fixture that builds vectors from C++ lists and wraps lambdas as script functions. A lambda given
// to function() is stored in m_body, g_body points at it, and runBody forwards the calls there.
class ObjectVectorTest : public VectorToplevelTest {
protected:
    void TearDown() override
    {
        // g_body points into this fixture, so it is cleared before the fixture goes away.
        g_body = nullptr;
        VectorToplevelTest::TearDown();
    }
    // Constructs an empty Vector.<*> and appends by writing at the length; ints() does the same
    // for Vector.<int>.
    ObjectVectorObject* any(std::vector<Atom> values = {})
    {
        auto* v = ObjectVectorObject::fromAtom(construct(classOf(BuiltinClassId::VectorObject), {}));
        for (Atom a : values)
            v->setAt(v->length(), a);
        return v;
    }
    IntVectorObject* ints(std::vector<int32_t> values)
    {
        auto* v = IntVectorObject::fromAtom(construct(classOf(BuiltinClassId::VectorInt), {}));
        for (int32_t e : values)
            v->setAt(v->length(), e);
        return v;
    }
    static std::vector<int32_t> elementsOf(IntVectorObject* v)
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < v->length(); ++i)
            out.push_back(v->getAt(i));
        return out;
    }
    // A script function running 'body'; it lives as long as the test.
    FunctionObject* function(std::function<Atom(Atom, std::vector<Atom>)> body)
    {
        // There is a single body at a time. Making a second function redirects the earlier ones to
        // the new body as well, so a test has to finish with one function before it makes the
        // next.
        m_body = std::move(body);
        g_body = &m_body;
        return newFunction(&runBody, kNullObjectAtom);
    }
    Atom num(int32_t value) { return core()->intToAtom(value); }

    std::function<Atom(Atom, std::vector<Atom>)> m_body;
};

TEST_P(ObjectVectorTest, SlotsHoldNullAndEmptyReadsUndefined)
{
    ObjectVectorObject* v = any();
    // Popping or shifting an empty vector gives undefined, whereas a slot that exists but was
    // never written holds null.
    EXPECT_EQ(v->pop(), kUndefinedAtom);
    EXPECT_EQ(v->shift(), kUndefinedAtom);
    v->setLength(3);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(v->getAt(i), kNullObjectAtom);
    // Index 3 is at the length and appends; index 5 with the resulting length of 4 leaves a gap
    // and raises.
    v->setAt(3, str("a"));
    expectScriptError(core(), [&] { v->setAt(5, str("b")); }, BuiltinClassId::RangeError, 1125, {"5", "4"});
    v->setLength(1);
    v->setLength(2);
    EXPECT_EQ(v->getAt(1), kNullObjectAtom);   // a dropped element does not come back
    // Negative positions count from the end: -1 with two nulls inserts at position 1, giving null,
    // "c", null. Removing at -10 clamps to the first slot and returns its null, which leaves "c"
    // in front for removeAt(0).
    v->insertAt(-1, str("c"));
    EXPECT_EQ(v->removeAt(-10), kNullObjectAtom);
    EXPECT_EQ(v->removeAt(0), str("c"));
    EXPECT_EQ(v->length(), 1u);
}

TEST_P(ObjectVectorTest, ElementsSurviveCollectionsAndMoves)
{
    ObjectVectorObject* v = any();
    // This root is the only thing that keeps the vector, and through it the strings, alive across
    // the collections below.
    m_rooted[2] = v;   // the collections do not scan the stack
    constexpr int32_t kCount = 3000;   // beyond one trace slice of the block
    for (int32_t i = 0; i < kCount; ++i) {
        std::string text = "e" + std::to_string(i);
        // The string pointer is tagged by hand to form an atom. The one-element list is a
        // temporary that lives until the end of the statement, long enough for pushValues to read
        // it.
        v->pushValues(1, std::vector<Atom>{Atom(core()->strings().newStringLatin1(text.c_str())) | AtomTag::kString}.data());
    }
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    // At index 10 five elements (e10 to e14) go and 100 copies of e2000 to e2099 come in, a net
    // gain of 95. The insertion shifts the source range itself, so the copied elements must be
    // those from before the move.
    v->_spliceHelper(10, 100, 5, v->atom(), 2000);   // from itself, inserting before the source range
    v->_reverse();
    // The second collection checks that the references are still traced after the block has grown
    // and its elements have been moved.
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    ASSERT_EQ(v->length(), uint32_t(kCount + 95));
    // Undoes the reversal: the element at index i before _reverse now sits at 3094 - i, the last
    // index being 3000 + 94. The checks below can thus use the order after the splice.
    auto text = [&](uint32_t i) { return utf8Of(core()->atomToString(v->getAt(uint32_t(kCount + 94) - i))); };
    EXPECT_EQ(text(9), "e9");
    EXPECT_EQ(text(10), "e2000");
    EXPECT_EQ(text(109), "e2099");
    // The first element after the inserted run of 10 to 109 is e15, since e10 to e14 were deleted.
    EXPECT_EQ(text(110), "e15");
    EXPECT_EQ(text(kCount + 94), "e2999");
}

TEST_P(ObjectVectorTest, RestArgumentsArriveAsAnArray)
{
    IntVectorObject* v = ints({3});
    // The string "5" is coerced to the element type on its way in, and the result is the new
    // length.
    EXPECT_EQ(v->push(array({num(4), str("5")})), 3u);
    // The prepended values keep their order: 1 and 2 go in front of 3.
    EXPECT_EQ(v->unshift(array({num(1), num(2)})), 5u);
    EXPECT_EQ(elementsOf(v), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    v->setFixed(true);
    // A fixed vector refuses a push even when there is nothing to add.
    expectScriptError(core(), [&] { v->push(array({})); }, BuiltinClassId::RangeError, 1126);
}

TEST_P(ObjectVectorTest, MapAndFilterCallScriptFunctions)
{
    IntVectorObject* v = ints({1, 2, 3});
    OxmObject* receiver = instanceOf(BuiltinClassId::Object);
    // Checks the calling convention as well as the result: the given receiver arrives as this, and
    // the vector itself is the third argument.
    FunctionObject* twice = function([&](Atom self, std::vector<Atom> args) {
        EXPECT_EQ(self, receiver->atom());
        EXPECT_EQ(args.size(), 3u);
        EXPECT_EQ(args[2], v->atom());
        return num(core()->atomToInt32(args[0]) * 2);
    });
    auto* mapped = IntVectorObject::fromAtom(v->_map(twice, receiver->atom()));
    EXPECT_EQ(elementsOf(mapped), (std::vector<int32_t>{2, 4, 6}));
    // The result of _map has the class of its source, not a generic one.
    EXPECT_EQ(mapped->vectorClass(), v->vectorClass());
    // Without a callback _map still gives a vector of the same length, here left at zeros, while
    // _filter further down gives an empty one.
    EXPECT_EQ(elementsOf(IntVectorObject::fromAtom(v->_map(nullptr, kNullObjectAtom))), (std::vector<int32_t>{0, 0, 0}));

    // Replaces the body of twice, which is not called again after this.
    FunctionObject* odd = function([&](Atom, std::vector<Atom> args) {
        return booleanAtom(core()->atomToInt32(args[0]) % 2 == 1);
    });
    EXPECT_EQ(elementsOf(IntVectorObject::fromAtom(v->_filter(odd, kNullObjectAtom))), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(IntVectorObject::fromAtom(v->_filter(nullptr, kNullObjectAtom))->length(), 0u);
}

TEST_P(ObjectVectorTest, CallbackStaticsStopAsArraysDo)
{
    auto* cls = static_cast<IntVectorClass*>(classOf(BuiltinClassId::VectorInt));
    IntVectorObject* v = ints({2, 4, 5, 6});
    std::vector<int32_t> seen;
    // The calls are recorded because the result alone would not show where an iteration stopped.
    FunctionObject* even = function([&](Atom, std::vector<Atom> args) {
        seen.push_back(core()->atomToInt32(args[0]));
        return booleanAtom(core()->atomToInt32(args[0]) % 2 == 0);
    });
    // 2 and 4 pass and 5 fails, so the walk ends there and 6 is never visited.
    EXPECT_FALSE(cls->_every(v->atom(), even, kNullObjectAtom));
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 4, 5}));
    seen.clear();
    // The first element already passes, so one call is enough.
    EXPECT_TRUE(cls->_some(v->atom(), even, kNullObjectAtom));
    EXPECT_EQ(seen, (std::vector<int32_t>{2}));
    seen.clear();
    // The callback returns false for 5, yet all four elements are visited: _forEach ignores the
    // result.
    cls->_forEach(v->atom(), even, kNullObjectAtom);
    EXPECT_EQ(seen.size(), 4u);
    // A null vector or callback: true, false and nothing.
    EXPECT_TRUE(cls->_every(kNullObjectAtom, even, kNullObjectAtom));
    EXPECT_FALSE(cls->_some(v->atom(), nullptr, kNullObjectAtom));
    EXPECT_TRUE(cls->_every(v->atom(), nullptr, kNullObjectAtom));
}

TEST_P(ObjectVectorTest, SortTakesAComparatorOrOptionBits)
{
    auto* cls = static_cast<IntVectorClass*>(classOf(BuiltinClassId::VectorInt));
    IntVectorObject* v = ints({10, 9, 100, 1});
    // With option 16 the elements are ordered as numbers, and the sorted vector itself is
    // returned.
    EXPECT_EQ(cls->_sort(v->atom(), array({num(16)})), v->atom());
    EXPECT_EQ(elementsOf(v), (std::vector<int32_t>{1, 9, 10, 100}));
    EXPECT_EQ(cls->_sort(v->atom(), array({})), v->atom());   // the default order compares strings
    // As strings, "100" comes before "9".
    EXPECT_EQ(elementsOf(v), (std::vector<int32_t>{1, 10, 100, 9}));
    FunctionObject* descending = function([&](Atom, std::vector<Atom> args) {
        // Second minus first: for 10 and 9 this is -1, which puts 10 in front, so the order is
        // descending.
        return num(core()->atomToInt32(args[1]) - core()->atomToInt32(args[0]));
    });
    cls->_sort(v->atom(), array({descending->atom()}));
    EXPECT_EQ(elementsOf(v), (std::vector<int32_t>{100, 10, 9, 1}));

    // Adding 8 leaves the vector alone and returns an array of indexes in sorted order. The
    // smallest element, 1, is at index 3 of 100, 10, 9, 1, so the array begins with 3.
    Atom indexes = cls->_sort(v->atom(), array({num(16 | 8)}));
    auto* order = dynamic_cast<ArrayObject*>(atomPointer<OxmObject>(indexes));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->getUintProperty(0), num(3));
    EXPECT_EQ(elementsOf(v), (std::vector<int32_t>{100, 10, 9, 1}));   // left as it was
    // An argument that is present has to be a function or a number; null and undefined do not
    // count as omitted.
    for (Atom bad : {kNullObjectAtom, kUndefinedAtom, str("x")})
        expectScriptError(core(), [&] { cls->_sort(v->atom(), array({bad})); }, BuiltinClassId::TypeError, 1034);
    // A first argument that is no vector gives undefined and raises nothing.
    EXPECT_EQ(cls->_sort(num(3), array({})), kUndefinedAtom);
}

TEST_P(ObjectVectorTest, ScriptMethodsCompareStrictlyAndCheckTheClass)
{
    using Methods = VectorMethods<ObjectVectorStore>;
    ObjectVectorObject* v = any({core()->doubleToAtom(1.5), str("1.5"), kNullObjectAtom, core()->doubleToAtom(1.5)});
    EXPECT_EQ(Methods::indexOf(v, core()->doubleToAtom(1.5), 0), 0);   // another box of the same number
    EXPECT_EQ(Methods::indexOf(v, str("1.5"), 0), 1);
    // The start index is far beyond the end and is clamped, so the search begins at the last
    // element.
    EXPECT_EQ(Methods::lastIndexOf(v, core()->doubleToAtom(1.5), 2147483647), 3);
    // The vector has a null at index 2, which a loose comparison would match with undefined.
    EXPECT_EQ(Methods::indexOf(v, kUndefinedAtom, 0), -1);
    EXPECT_EQ(utf8Of(Methods::join(v, core()->strings().internStringLatin1(","))), "1.5,1.5,null,1.5");

    // Vector.<Date> is a Vector.<*>; a Vector.<*> is no Vector.<Date>.
    ClassClosure* dates = applied(classOf(BuiltinClassId::Date));
    auto* d = ObjectVectorObject::fromAtom(construct(dates, {num(1)}));
    CompatibilityRecord now = core()->defaultCompatibility();
    const Atom items[] = {d->atom()};
    // Four elements of v plus the single one of d.
    EXPECT_EQ(Methods::concat(v, 1, items, now)->length(), 5u);
    const Atom wrong[] = {v->atom()};
    expectScriptError(core(), [&] { Methods::concat(d, 1, wrong, now); }, BuiltinClassId::TypeError, 1034);
    // A slice keeps the applied class, so it is a Vector.<Date> and not a Vector.<*>.
    EXPECT_EQ(Methods::slice(d, 0, 2147483647)->vectorClass(), dates);
}

// Records each report. The lists owners, storages and sizes run in parallel: one index describes
// one visitStorage call.
class RecordingVisitor final : public KKgc::GCMemoryVisitor {
public:
    void visitStorage(const void* owner, const void* storage, size_t bytes) override
    {
        owners.push_back(owner);
        storages.push_back(storage);
        sizes.push_back(bytes);
    }
    void visitConstructed(const void* object) override { constructed.push_back(object); }
    std::vector<const void*> owners, storages, constructed;
    std::vector<size_t> sizes;
};

TEST_P(ObjectVectorTest, VisitsReportTheElementStorage)
{
    RecordingVisitor visitor;
    gc()->setMemoryVisitor(&visitor);
    ObjectVectorObject* v = any({str("a"), str("b")});
    int tables = 0;
    // The callback captures nothing, so its counter travels through the void pointer.
    v->visitDynamicProperties([](AtomHashtable*, void* count) { ++*static_cast<int*>(count); }, &tables);
    // The visitor is a local object, so it is detached before the assertion below, which leaves
    // the test early when it fails.
    gc()->setMemoryVisitor(nullptr);
    ASSERT_EQ(visitor.owners.size(), 1u);
    EXPECT_EQ(visitor.owners[0], v);
    EXPECT_EQ(visitor.storages[0], &v->elements());
    EXPECT_EQ(visitor.sizes[0], v->elements().blockSize());
    EXPECT_TRUE(visitor.constructed.empty());   // nothing was deferred
    // The vector's own size counts the object and its whole element block, the same block size
    // that the visitor was given.
    EXPECT_EQ(v->bytesUsed(), sizeof(ObjectVectorObject) + v->elements().blockSize());
}

// TEST_P only defines the tests; this line instantiates them with the core modes.
QX_CORE_TEST_MODES(ObjectVectorTest);

} // namespace
} // namespace qorex::test
