// The Array natives: construction, the element operations and their
// clamping, and the sorts, against the sort model's cases (sort_cases.txt,
// written by sort_model.py) and the rules around them.

#include "tests/legacy/natives/NativesFixture.h"

#include "legacy/objects/SharedData.h"
#include "legacy/objects/ScriptVariable.h"

#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/ArraySorter.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace legacy::test {
namespace {

// Calls the Array natives directly on small hand-built arrays and compares what they answer, and
// what they leave in the array, with expected text. Arrays come from `array`, go through `run`
// with a chosen `this`, and are read back with `contents`, which is itself the join native, so a
// broken join shows up in many other tests too. Sorting is checked against a file of model cases
// and then by rules of its own. One sort test needs a heap that really collects, so a second
// fixture builds a collector and heap in place of the shared `f`.
class ArrayNativesTest : public ::testing::Test {
protected:
    ArrayNativesTest()
        : arrays(f.path)
    {
        // The class is bound before the constructor function is made and stored as the global
        // `Array`. The tests that call `f.construct("Array", ...)` or read that global depend on
        // both steps having run.
        f.table.bind(ArrayNatives::kClassId, arrays);
        f.heap.global()->setMemberByName("Array", f.make(true, 252, 0));
    }
    ScriptAtom run(ArrayNatives::Method method, ScriptObject* self, std::vector<ScriptAtom> args = {})
    {
        // Functions are addressed as (252, method) while the fixture binds `arrays` under
        // kClassId, so the two numbers have to agree for a call to arrive here. A null `self`
        // stands for a call without an object `this`.
        return f.call(f.function(252, method), self, std::move(args));
    }
    using Item = std::variant<double, const char*>;
    ScriptObject* array(std::vector<Item> items)
    {
        // Numbers in the item lists are written 1.0, not 1: int to double is a narrowing
        // conversion, which the variant's converting constructor does not accept. Texts stay plain
        // C strings until they become heap strings here.
        ScriptObject* out = newArray(f.heap);
        for (const Item& item : items)
            out->pushElement(std::holds_alternative<double>(item) ? f.heap.number(std::get<double>(item)) : f.heap.string(std::get<const char*>(item)));
        return out;
    }
    // Elements as text joined by ',' ("undefined" for holes, at version 10).
    std::string contents(ScriptObject* a) { return f.text(run(ArrayNatives::kJoin, a)); }
    ScriptAtom number(double v) { return f.heap.number(v); }

    // Must stay declared before `arrays`, which is constructed from `f.path`; members are
    // initialised in declaration order.
    NativesFixture f;
    ArrayNatives arrays;
};

TEST_F(ArrayNativesTest, Construction)
{
    // hasElementZero separates an argument taken as a length from one stored as an element. Both
    // the number 3 and the text "3" give an array, but the first has length 3 and no member "0",
    // the second length 1 and a member "0".
    struct Case {
        const char* name;
        std::vector<ScriptAtom> args;
        uint32_t length;
        bool hasElementZero;
    };
    // A lone number is a length and loses its fraction, so 2.9 gives 2. Two numbers are elements,
    // so (1, 2) has length 2 with member "0" present.
    for (const Case& c : { Case { "3", { number(3) }, 3, false }, Case { "'3'", { f.heap.string("3") }, 1, true },
             Case { "2.9", { number(2.9) }, 2, false }, Case { "none", {}, 0, false },
             Case { "1, 2", { number(1), number(2) }, 2, true } }) {
        SCOPED_TRACE(c.name);
        ScriptObject* made = f.construct("Array", c.args);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isArray());
        EXPECT_EQ(made->getLength(), c.length);
        EXPECT_NE(made->findVariable("length"), nullptr);
        EXPECT_EQ(made->findVariable("0") != nullptr, c.hasElementZero);
        // Called as a function: a new array.
        ScriptObject* called = run(ArrayNatives::kConstruct, nullptr, c.args).objectValue();
        ASSERT_NE(called, nullptr);
        EXPECT_EQ(called->getLength(), c.length);
    }
    // `new` on an object that is not plain makes no array.
    ScriptObject* function = f.function(252, 0);
    // The receiver here is a function object. The constructor hands the same object back and
    // leaves it a non-array, rather than turning it into one.
    EXPECT_EQ(constructWith(f.heap.global()->getMember("Array").objectValue(), function), function);
    EXPECT_FALSE(function->isArray());
}

TEST_F(ArrayNativesTest, ElementOperations)
{
    // One array is carried through the whole sequence, so the order of calls matters: [1,2] is
    // pushed to [1,2,3,4], pop takes 4, shift takes 1 and leaves [2,3], and unshift puts 7 and 8
    // in front in argument order. Push and unshift answer the new length, 4 in both cases.
    ScriptObject* a = array({ 1.0, 2.0 });
    EXPECT_EQ(run(ArrayNatives::kPush, a, { number(3), number(4) }).numberValue(), 4);
    EXPECT_EQ(run(ArrayNatives::kPop, a).numberValue(), 4);
    EXPECT_EQ(run(ArrayNatives::kShift, a).numberValue(), 1);
    EXPECT_EQ(run(ArrayNatives::kUnshift, a, { number(7), number(8) }).numberValue(), 4);
    EXPECT_EQ(contents(a), "7,8,2,3");
    EXPECT_EQ(f.text(run(ArrayNatives::kJoin, a, { f.heap.string("") })), "7823");
    EXPECT_EQ(f.text(run(ArrayNatives::kToString, a)), "7,8,2,3");
    EXPECT_EQ(run(ArrayNatives::kReverse, a).objectValue(), a);
    EXPECT_EQ(contents(a), "3,2,8,7");
    // Taking from an empty array answers undefined, and the length has to stay 0 rather than step
    // below it.
    ScriptObject* empty = array({});
    EXPECT_TRUE(run(ArrayNatives::kPop, empty).isUndefined());
    EXPECT_TRUE(run(ArrayNatives::kShift, empty).isUndefined());
    EXPECT_EQ(empty->getLength(), 0u);
    // concat flattens one level.
    ScriptObject* inner = array({ 2.0 });
    ScriptObject* joined = run(ArrayNatives::kConcat, array({ 0.0 }), { number(1), ScriptAtom::object(array({ 5.0 })), ScriptAtom::object(array({ 6.0 })) }).objectValue();
    EXPECT_EQ(contents(joined), "0,1,5,6");
    ScriptObject* nested = array({});
    // `nested` is [inner], so concat unwraps `nested` and must stop there. Comparing pointers
    // shows that `inner` itself arrives as the element, neither flattened to 2 nor copied.
    nested->pushElement(ScriptAtom::object(inner));
    ScriptObject* once = run(ArrayNatives::kConcat, array({}), { ScriptAtom::object(nested) }).objectValue();
    EXPECT_EQ(once->getElement(0).objectValue(), inner);
    // Without an object `this`, nothing.
    EXPECT_TRUE(run(ArrayNatives::kPush, nullptr, { number(1) }).isUndefined());
}

// An array held by shared-object data: the operations that change it in
// place mark its member in the owner changed (also when they change
// nothing); push and unshift mark the elements they store; the others
// leave the owner as it was.
TEST_F(ArrayNativesTest, SharedObjectDataIsMarkedChangedInPlace)
{
    auto changed = [](const ScriptObject* object, const char* name) {
        // A missing member answers false just like an unmarked one, so an expectation of "not
        // changed" also holds for indexes the list does not have, such as "3" after a pop.
        const ScriptVariable* slot = object->findVariable(name);
        return slot && (slot->attributes & ScriptVariable::kSharedChanged) != 0;
    };
    // Expected marks for a list that starts as [2,1]. Push stores at 2 and 3. Pop vacates 1. Shift
    // moves the value 1 to index 0 and vacates 1, so both are marked. Unshift stores its arguments
    // at 0 and 1, while the old elements that move up to 2 and 3 stay unmarked.
    const struct {
        ArrayNatives::Method method;
        bool marksOwner;
        std::vector<const char*> elementsMarked;
        // Kept as members holding undefined (marked removed).
        std::vector<const char*> elementsRemoved;
    } cases[] = {
        { ArrayNatives::kPush, true, { "2", "3" }, {} },
        { ArrayNatives::kPop, true, { "1" }, { "1" } },
        { ArrayNatives::kShift, true, { "0", "1" }, { "1" } },
        { ArrayNatives::kUnshift, true, { "0", "1" }, {} },
        { ArrayNatives::kSplice, true, {}, {} },
        { ArrayNatives::kSort, true, {}, {} },
        { ArrayNatives::kReverse, true, {}, {} },
        { ArrayNatives::kSortOn, true, {}, {} },
        { ArrayNatives::kJoin, false, {}, {} },
        { ArrayNatives::kSlice, false, {}, {} },
        { ArrayNatives::kConcat, false, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.method));
        // The objects are built anew for every method because the marks stay on the members; a
        // reused list would carry those of the method before.
        ScriptObject* data = f.heap.makeObject();
        data->setKind(ScriptObject::kSharedDataKind);
        ScriptObject* outer = f.heap.makeObject();
        ScriptObject* list = array({ 2.0, 1.0 });
        data->setMemberByName("outer", ScriptAtom::object(outer));
        outer->setMemberByName("list", ScriptAtom::object(list));
        data->setMemberByName("other", number(1));
        // Links run from a held object to its owner, list to outer to data, and are made by hand
        // after the members are stored. Marking climbs them to find which member of the owner
        // holds the changed object.
        linkSharedDataOwner(*outer, *data);
        linkSharedDataOwner(*list, *outer);
        // All methods get the same two numbers. For splice they mean a start of 9 on a two-element
        // list, so nothing is removed, yet the owner must still be marked.
        run(c.method, list, { number(9), number(8) });
        // The change reaches the data object through the owner chain.
        EXPECT_EQ(changed(outer, "list"), c.marksOwner);
        EXPECT_EQ(changed(data, "outer"), c.marksOwner);
        // A sibling in the same data object stays unmarked: the climb marks the member that leads
        // to the list, not the whole owner.
        EXPECT_FALSE(changed(data, "other"));
        for (const char* name : { "0", "1", "2", "3" }) {
            const bool expected = std::find_if(c.elementsMarked.begin(), c.elementsMarked.end(),
                                      [&](const char* marked) { return std::string(marked) == name; })
                != c.elementsMarked.end();
            EXPECT_EQ(changed(list, name), expected) << name;
            const bool removed = std::find_if(c.elementsRemoved.begin(), c.elementsRemoved.end(),
                                     [&](const char* marked) { return std::string(marked) == name; })
                != c.elementsRemoved.end();
            const ScriptVariable* slot = list->findVariable(name);
            if (removed) {
                // The vacated index must still exist as a member, holding undefined. Were it
                // deleted, there would be no slot left to carry the changed mark.
                EXPECT_TRUE(slot && slot->value.isUndefined()) << name;
            }
        }
    }
    // Pop and shift leave the values script sees as without shared data.
    {
        ScriptObject* data = f.heap.makeObject();
        data->setKind(ScriptObject::kSharedDataKind);
        ScriptObject* list = array({ 5.0, 6.0, 7.0 });
        data->setMemberByName("list", ScriptAtom::object(list));
        linkSharedDataOwner(*list, *data);
        // From [5,6,7], pop answers 7 and vacates index 2, then shift answers 5, moves 6 to index
        // 0 and vacates index 1. The length is 1, although members "1" and "2" are still there
        // with their marks.
        EXPECT_EQ(run(ArrayNatives::kPop, list).numberValue(), 7.0);
        EXPECT_EQ(run(ArrayNatives::kShift, list).numberValue(), 5.0);
        EXPECT_EQ(list->getLength(), 1u);
        EXPECT_EQ(list->getElement(0).numberValue(), 6.0);
        EXPECT_TRUE(changed(list, "1"));
        EXPECT_TRUE(changed(list, "2"));
    }
    // Pop on an empty array still marks its place; an owner that went is
    // dropped from the links.
    ScriptObject* data = f.heap.makeObject();
    ScriptObject* empty = array({});
    data->setMemberByName("empty", ScriptAtom::object(empty));
    linkSharedDataOwner(*empty, *data);
    // `data` is not given the shared-data kind in this block, so the link alone is what makes
    // `empty` count as shared data. After the unlink below, it no longer does.
    EXPECT_TRUE(isSharedData(*empty));
    EXPECT_TRUE(run(ArrayNatives::kPop, empty).isUndefined());
    EXPECT_TRUE(changed(data, "empty"));
    unlinkSharedDataOwner(*empty, *data);
    EXPECT_FALSE(isSharedData(*empty));
    // A cycle of owners ends.
    ScriptObject* a = array({ 1.0 });
    ScriptObject* b = array({ 2.0 });
    a->setMemberByName("b", ScriptAtom::object(b));
    b->setMemberByName("a", ScriptAtom::object(a));
    linkSharedDataOwner(*a, *b);
    linkSharedDataOwner(*b, *a);
    // Each array owns the other, so climbing from `a` marks "a" in `b`, then "b" in `a`, and is
    // back where it began. It has to stop there; a climb that did not notice would never return.
    run(ArrayNatives::kReverse, a);
    EXPECT_TRUE(changed(b, "a"));
    EXPECT_TRUE(changed(a, "b"));
}

// Marking a member that holds data marks what is under it, each object once.
TEST_F(ArrayNativesTest, AMemberMarkedChangedMarksTheDataUnderIt)
{
    ScriptObject* data = f.heap.makeObject();
    ScriptObject* inner = array({ 1.0 });
    ScriptObject* deeper = f.heap.makeObject();
    inner->setMemberByName("deeper", ScriptAtom::object(deeper));
    // Closes a loop, inner to deeper and back to inner, so the walk down also has to recognise
    // objects it has already visited.
    deeper->setMemberByName("back", ScriptAtom::object(inner));
    deeper->setMemberByName("x", number(3));
    data->setMemberByName("inner", ScriptAtom::object(inner));
    data->setMemberByName("plain", number(2));
    // Works downwards, where the previous test followed marks upwards. No owner links are made
    // here: the walk goes through the members' values, marking "inner" itself, then the elements
    // and named members beneath it. The sibling "plain" is outside that path and stays unmarked.
    markSharedDataMemberChanged(*data, "inner");
    for (const auto& [object, name, expected] : std::vector<std::tuple<ScriptObject*, const char*, bool>> {
             { data, "inner", true }, { data, "plain", false }, { inner, "0", true }, { inner, "deeper", true },
             { deeper, "back", true }, { deeper, "x", true } }) {
        const ScriptVariable* slot = object->findVariable(name);
        ASSERT_NE(slot, nullptr) << name;
        EXPECT_EQ((slot->attributes & ScriptVariable::kSharedChanged) != 0, expected) << name;
    }
}

TEST_F(ArrayNativesTest, AnArrayHoldingItselfJoinsToAnEnd)
{
    // Its text is its join, which needs its text: the native depth limit
    // ends the recursion.
    f.heap.global()->getMember("Array").objectValue()->getMember("prototype").objectValue()->setMemberByName("toString", f.make(false, 252, 9));
    ScriptObject* self = array({ 1.0 });
    // The array is now [1, itself], so its text is "1," followed by its own text again, which
    // gives the repeated "1,1,1,". Only this beginning is checked, so the test does not depend on
    // the depth at which the recursion is cut.
    self->pushElement(ScriptAtom::object(self));
    const std::string text = contents(self);
    EXPECT_TRUE(text.starts_with("1,1,1,")) << text.substr(0, 40);
    // The depth came back down: a second join goes as deep.
    EXPECT_EQ(contents(self), text);
}

TEST_F(ArrayNativesTest, SliceAndSpliceClamping)
{
    struct SliceCase {
        std::vector<ScriptAtom> args;
        const char* expected;
    };
    // On five elements a negative index counts from the end: -2 becomes 3 and gives "3,4". What is
    // still out of range is clamped, so -99 becomes 0, -4 becomes 1, and the slice is "0"; an end
    // of 99 becomes 5. A start beyond the end gives an empty array, and an undefined start counts
    // as 0.
    for (const SliceCase& c : { SliceCase { { number(-2) }, "3,4" }, SliceCase { { number(3), number(1) }, "" },
             SliceCase { {}, "0,1,2,3,4" }, SliceCase { { ScriptAtom(), number(2) }, "0,1" },
             SliceCase { { number(1), number(99) }, "1,2,3,4" }, SliceCase { { number(-99), number(-4) }, "0" } })
        EXPECT_EQ(contents(run(ArrayNatives::kSlice, array({ 0.0, 1.0, 2.0, 3.0, 4.0 }), c.args).objectValue()), c.expected) << c.expected;

    struct SpliceCase {
        const char* name;
        std::vector<ScriptAtom> args;
        const char* removed; // null: undefined
        const char* left;
    };
    // Leaving the count out and passing undefined differ: the first removes everything from the
    // start on, the second does nothing and answers undefined, as a negative count does. With (-1,
    // 5) on four elements the start becomes 3 and the count is cut to the one element left.
    for (const SpliceCase& c : {
             SpliceCase { "from 1", { number(1) }, "1,2,3", "0" },
             SpliceCase { "undefined count", { number(1), ScriptAtom() }, nullptr, "0,1,2,3" },
             SpliceCase { "negative count", { number(1), number(-1) }, nullptr, "0,1,2,3" },
             SpliceCase { "insert", { number(1), number(1), number(8), number(9) }, "1", "0,8,9,2,3" },
             SpliceCase { "past the end", { number(-1), number(5) }, "3", "0,1,2" },
             SpliceCase { "none", {}, nullptr, "0,1,2,3" },
         }) {
        SCOPED_TRACE(c.name);
        ScriptObject* a = array({ 0.0, 1.0, 2.0, 3.0 });
        const ScriptAtom removed = run(ArrayNatives::kSplice, a, c.args);
        // A null expectation is a result of undefined, which is kept apart from an empty array of
        // removed elements.
        if (c.removed)
            EXPECT_EQ(contents(removed.objectValue()), c.removed);
        else
            EXPECT_TRUE(removed.isUndefined());
        EXPECT_EQ(contents(a), c.left);
    }
}

// The model's data set, as sort_model.py has it.
struct ModelData {
    ScriptObject* values;
    ScriptObject* records;
};

std::string tagged(NativesFixture& f, const ScriptAtom& v)
{
    // Records are named by their "id", which is their position before the sort, so the order of
    // records that compare equal stays visible. The prefix on plain values keeps the number 10
    // ("n10") apart from the text "10" ("s10"), which would otherwise print alike.
    if (v.isObject())
        return f.text(v.objectValue()->getMember("id"));
    return (v.isNumber() ? "n" : "s") + f.text(v);
}

TEST_F(ArrayNativesTest, SortsAgreeWithTheModel)
{
    // Built anew for each case, since sorting works in place. The values and their order have to
    // match the model's, or the expected lines no longer apply. The repeated 9, the number 10
    // beside the text "10", and letters in both cases provide ties under some options.
    auto values = [&] {
        return array({ 10.0, 9.0, 1.0, "b", "A", "_", "a", 2.5, "10", 9.0, "B" });
    };
    auto records = [&] {
        ScriptObject* out = newArray(f.heap);
        struct Record {
            std::optional<Item> a;
            Item b;
        };
        // Seven records, ids 0 to 6. Record 3 has no member "a" at all, which the optional
        // expresses, and records 0 and 6 are equal in both fields, so they tie under any choice of
        // fields.
        const Record rows[] = { { "x", 3.0 }, { "X", 10.0 }, { "y", 2.0 }, { std::nullopt, 1.0 }, { "x", 10.0 }, { 7.0, "q" }, { "x", 3.0 } };
        double id = 0;
        for (const Record& row : rows) {
            ScriptObject* record = f.heap.makeObject();
            record->setNumberMemberByName("id", id++);
            auto store = [&](const char* name, const Item& item) {
                record->setMemberByName(name, std::holds_alternative<double>(item) ? number(std::get<double>(item)) : f.heap.string(std::get<const char*>(item)));
            };
            if (row.a)
                store("a", *row.a);
            store("b", row.b);
            out->pushElement(ScriptAtom::object(record));
        }
        return out;
    };

    std::ifstream in(SORT_CASES_FILE);
    ASSERT_TRUE(in) << SORT_CASES_FILE;
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // A case line is "sort <options>: <expected>" or "<verb> <fields> <options>: <expected>".
        // It is split at the first ": ", and the part before it also labels a failure.
        const size_t colon = line.find(": ");
        const std::string head = line.substr(0, colon);
        const std::string expected = line.substr(colon + 2);
        std::istringstream words(head);
        std::string verb, fieldsWord, optionsWord;
        words >> verb;
        ScriptObject* subject = nullptr;
        ScriptAtom result;
        if (verb == "sort") {
            words >> optionsWord;
            subject = values();
            result = run(ArrayNatives::kSort, subject, { number(std::stod(optionsWord)) });
        } else {
            words >> fieldsWord >> optionsWord;
            subject = records();
            // A single field is passed as a text with one number. Otherwise the options word holds
            // two numbers joined by a comma, one for each field: "1,2" would go in as the names
            // [a, b] with the options [1, 2].
            if (fieldsWord == "a") {
                result = run(ArrayNatives::kSortOn, subject, { f.heap.string("a"), number(std::stod(optionsWord)) });
            } else {
                const size_t comma = optionsWord.find(',');
                ScriptObject* names = array({ "a", "b" });
                ScriptObject* options = array({ std::stod(optionsWord.substr(0, comma)), std::stod(optionsWord.substr(comma + 1)) });
                result = run(ArrayNatives::kSortOn, subject, { ScriptAtom::object(names), ScriptAtom::object(options) });
            }
        }
        std::string got;
        // The kind of result chooses the form compared: a number is printed as it is, the subject
        // itself means it was sorted in place, and another object is read as a list of indexes. A
        // result of undefined leaves `got` empty.
        if (result.isNumber()) {
            got = f.text(result);
        } else if (result.objectValue() == subject) {
            got = "sorted ";
            for (uint32_t i = 0; i < subject->getLength(); ++i)
                got += (i ? "," : "") + tagged(f, subject->getElement(i));
        } else if (ScriptObject* indexes = result.objectValue()) {
            got = "indexes " + contents(indexes);
        }
        EXPECT_EQ(got, expected) << head;
        ++checked;
    }
    // Guards against a file that is cut short or empty, which would otherwise pass with few or no
    // comparisons. It has to be updated whenever the case file gains or loses lines.
    EXPECT_EQ(checked, 1088);
}

TEST_F(ArrayNativesTest, SortRules)
{
    // sort() orders [10, 9, 1] as text, as node's default sort does.
    ScriptObject* numbers = array({ 10.0, 9.0, 1.0 });
    EXPECT_EQ(run(ArrayNatives::kSort, numbers).objectValue(), numbers);
    EXPECT_EQ(contents(numbers), "1,10,9");
    // Unique on [1, 1]: 0, and the array as it was.
    ScriptObject* twins = array({ 1.0, 1.0 });
    const ScriptVariable* first = twins->findVariable("0");
    EXPECT_EQ(f.text(run(ArrayNatives::kSort, twins, { number(4) })), "0");
    EXPECT_EQ(contents(twins), "1,1");
    // Comparing the slot's address catches a sort that deletes and stores the element again, which
    // the joined text "1,1" could not show.
    EXPECT_EQ(twins->findVariable("0"), first);
    // Arguments that are neither a number nor an object: nothing.
    ScriptObject* letters = array({ "b", "a" });
    EXPECT_TRUE(run(ArrayNatives::kSort, letters, { f.heap.string("x") }).isUndefined());
    EXPECT_TRUE(run(ArrayNatives::kSort, letters, { ScriptAtom::null() }).isUndefined());
    EXPECT_EQ(contents(letters), "b,a");
    // sort(16, 2): the second number replaces the options (text, descending).
    ScriptObject* mixed = array({ 9.0, 10.0, 1.0 });
    run(ArrayNatives::kSort, mixed, { number(16), number(2) });
    // As text "9" comes after "10", so descending text order starts with 9; descending by number
    // would have started with 10.
    EXPECT_EQ(contents(mixed), "9,10,1");
    // Holes become undefined members; unmoved elements are not rewritten.
    ScriptObject* holes = array({ "a" });
    // Gives [a, hole, "0"]. After the sort the hole's place is last, and since a join prints a
    // hole and an undefined member alike, the lookup of "2" is what shows that a member was
    // written there.
    holes->setLength(3, true);
    holes->setElement(2, f.heap.string("0"));
    run(ArrayNatives::kSort, holes);
    EXPECT_EQ(contents(holes), "0,a,undefined");
    ASSERT_NE(holes->findVariable("2"), nullptr);
}

// On a collecting heap: the compare function empties the array and
// collects (no stack scan) on its first call; the sorter's copies of the
// values are all that keeps the elements, and they are written back.
class SortUnderCollection : public ::testing::Test {
protected:
    SortUnderCollection()
        : collector(std::make_unique<KKgc::test::TestCollector>(KKgc::GCConfig()))
        , heap(std::make_unique<ScriptHeap>(*collector->get()))
        , arrays(path)
    {
        table.bind(ArrayNatives::kClassId, arrays);
    }
    // Members would otherwise be destroyed in reverse order, with the heap going after the table,
    // path and natives. The explicit reset ends the heap first, while those and the collector
    // still exist.
    ~SortUnderCollection() override { heap.reset(); }

    // An array of objects whose "v" are 'values', named only by the array
    // (held by a root) and the returned handles.
    __attribute__((noinline)) std::vector<ScriptObjectHandle*> fill(ScriptObject* array, std::vector<double> values)
    {
        // The raw element pointers live in this frame, which noinline keeps separate from the
        // test's own. The caller receives handles instead, through which it can ask later whether
        // an element still exists.
        std::vector<ScriptObjectHandle*> handles;
        for (double v : values) {
            ScriptObject* element = heap->makeObject();
            element->setNumberMemberByName("v", v);
            array->pushElement(ScriptAtom::object(element));
            handles.push_back(element->getHandle());
        }
        return handles;
    }

    std::unique_ptr<KKgc::test::TestCollector> collector;
    std::unique_ptr<ScriptHeap> heap;
    NativeClassTable table;
    DirectCallPath path;
    ArrayNatives arrays;
};

class ByValue final : public NativeHandler {
public:
    void call(NativeCall& call) override
    {
        // The hook runs before the arguments are read and is then cleared, so it acts on the first
        // comparison alone. Reading "v" afterwards also requires both arguments to have survived
        // whatever the hook did.
        if (onCall)
            onCall();
        onCall = nullptr;
        ++calls;
        const double a = call.arg(0).objectValue()->getMember("v").numberValue();
        const double b = call.arg(1).objectValue()->getMember("v").numberValue();
        call.result = call.heap.number(a - b);
    }
    std::function<void()> onCall;
    int calls = 0;
};

TEST_F(SortUnderCollection, TheValuesStayKeptWhileACompareFunctionRuns)
{
    // The array, and below it both functions, are held by roots because the collection in the hook
    // does not scan the stack; a plain local pointer would not keep them.
    ScriptObjectRoot array(heap->makeArray());
    const std::vector<ScriptObjectHandle*> handles = fill(array.get(), { 1, 3, 2, 5, 4 });
    ByValue byValue;
    bool allKept = false;
    byValue.onCall = [&] {
        // The order matters: emptying the array drops its references to the elements, clearing the
        // stack removes leftover pointers, and only then does the collection run. What survives is
        // therefore owed to the copies the sorter holds.
        array->setLength(0, false);
        KKgc::test::clearStackBelow();
        collector->get()->collect(KKgc::CollectOptions::kSkipStackScan);
        allKept = std::all_of(handles.begin(), handles.end(), [](ScriptObjectHandle* h) { return h->resolve() != nullptr; });
    };
    ScriptObjectRoot compare(heap->makeNativeFunction(&byValue, 0));
    ScriptObjectRoot sort(heap->makeNativeFunction(&arrays, ArrayNatives::kSort));
    const ScriptAtom arg = ScriptAtom::object(compare.get());
    ScriptAtom result;
    ASSERT_TRUE(callFunction(sort.get(), array.get(), { &arg, 1 }, result));
    EXPECT_GT(byValue.calls, 0);
    EXPECT_TRUE(allKept);
    // The array was emptied; the permutation writes back the elements that moved.
    std::string order;
    for (uint32_t i = 0; i < 5; ++i)
        if (ScriptObject* element = array->getElement(i).objectValue())
            order += std::to_string(int(element->getMember("v").numberValue()));
        else
            order += "-";
    // The values 1,3,2,5,4 sort to 1,2,3,4,5. The 1 was already at index 0, so it is not written
    // back and its place stays empty from the hook's setLength, printed as "-". The other four
    // changed places and are written.
    EXPECT_EQ(order, "-2345");
}

// A compare function whose answer converts to NaN (undefined, a text, a
// call refused) counts every pair as equal: the sort ends with the order
// kept, and unique sorts answer 0.
TEST_F(ArrayNativesTest, ACompareFunctionAnsweringNaNLeavesTheOrder)
{
    class Answering final : public NativeHandler {
    public:
        void call(NativeCall& call) override
        {
            // The arguments are ignored, so the answer says nothing about the values. The count
            // proves that the comparison really ran, and that the order was not kept merely
            // because nothing was compared.
            ++calls;
            call.result = answer;
        }
        ScriptAtom answer;
        int calls = 0;
    };
    struct Case {
        const char* name;
        ScriptAtom answer;
    };
    const Case cases[] = {
        { "undefined", ScriptAtom() },
        { "text", f.heap.string("x") },
        { "NaN", number(std::nan("")) },
    };
    for (const Case& c : cases) {
        Answering compare;
        compare.answer = c.answer;
        // Deliberately out of order, so that a fallback to any default comparison would change it
        // and be noticed.
        ScriptObject* values = array({ 3.0, 1.0, 2.0, 5.0, 4.0 });
        const ScriptAtom function = ScriptAtom::object(f.heap.makeNativeFunction(&compare, 0));
        EXPECT_EQ(run(ArrayNatives::kSort, values, { function }).objectValue(), values) << c.name;
        EXPECT_EQ(contents(values), "3,1,2,5,4") << c.name;
        EXPECT_GT(compare.calls, 0) << c.name;
        // Five different values still make the unique sort answer 0, because equality is decided
        // by the compare function's answer and not by the values.
        EXPECT_EQ(f.text(run(ArrayNatives::kSort, values, { function, number(4) })), "0") << c.name;
    }
}

TEST_F(ArrayNativesTest, AnArrayPastTheSortLimitIsRefusedUnchanged)
{
    // The sorter itself refuses more than 2^30 - 1 values.
    ScriptObject* huge = array({ "b", "a" });
    // Raises the length without creating elements, so the huge array costs no memory. The sum is
    // made in 64 bits, and one past the limit is the smallest length that must be refused.
    huge->setLength(int64_t(ArraySorter::kMaxLength) + 1, false);
    ArraySorter sorter(f.heap, f.path);
    ScriptAtom result;
    // The sorter is called directly, without the Array natives' own length check in front, so the
    // refusal seen here is its own.
    EXPECT_FALSE(sorter.run(huge, result));
    EXPECT_TRUE(result.isUndefined());
    EXPECT_EQ(f.text(huge->getElement(0)), "b");
    EXPECT_EQ(huge->getLength(), ArraySorter::kMaxLength + 1);
}

TEST_F(ArrayNativesTest, OperationsOverEveryIndexOfAHugeSparseArrayAreRefused)
{
    // new Array(1e300) clamps its length to 2^32 - 1; no elements are made.
    ScriptObject* clamped = f.construct("Array", { number(1e300) });
    EXPECT_EQ(clamped->getMember("length").numberValue(), 4294967295.0);
    EXPECT_EQ(f.construct("Array", { number(-5) })->getLength(), 0u);

    ScriptObject* sparse = array({ "b", "a" });
    sparse->setLength(int64_t(ArrayNatives::kMaxWalkedLength) + 1, false);
    for (ArrayNatives::Method method : { ArrayNatives::kConcat, ArrayNatives::kJoin, ArrayNatives::kToString, ArrayNatives::kReverse,
             ArrayNatives::kSlice, ArrayNatives::kSplice, ArrayNatives::kSort, ArrayNatives::kSortOn }) {
        SCOPED_TRACE(int(method));
        // The elements are "b" then "a", so a sort or reverse that went ahead would show at index
        // 0, as would a splice from 0, which removes elements. The unchanged first element and
        // length show that the refusal came before any change.
        EXPECT_TRUE(run(method, sparse, { number(0) }).isUndefined());
        EXPECT_EQ(f.text(sparse->getElement(0)), "b");
        EXPECT_EQ(sparse->getLength(), ArrayNatives::kMaxWalkedLength + 1);
    }
    // Operations at the ends still work.
    EXPECT_EQ(run(ArrayNatives::kPush, sparse, { number(1) }).numberValue(), ArrayNatives::kMaxWalkedLength + 2.0);
    EXPECT_EQ(run(ArrayNatives::kPop, sparse).numberValue(), 1);
}

} // namespace
} // namespace legacy::test
