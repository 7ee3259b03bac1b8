// The global objects made from the class table and the library: every
// line applies, the bindings reach the natives by name with their version
// bits, and a malformed library says which lines it could not apply.

#include "tests/legacy/natives/LegacyWorld.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace legacy::test {
namespace {

TEST(LegacyLibrary, EveryLineAppliesAndTheNamesReachTheirNatives)
{
    World w;
    for (const LibraryError& e : w.errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.message;
    ScriptObject* global = w.heap.global();
    for (const char* name : { "TVnative", "TVconstructor", "Object", "Function", "Array", "String", "XML", "XMLNode", "LoadVars", "Sound",
             "Number", "Boolean", "Math", "parseInt", "escape", "isNaN", "ASSetPropFlags" })
        EXPECT_NE(w.at(name), nullptr) << name;
    EXPECT_TRUE(std::isnan(global->getMember("NaN").numberValue()));
    EXPECT_TRUE(std::isinf(global->getMember("Infinity").numberValue()));

    // The class members of Object and Function.
    ScriptObject* object = w.at("Object");
    ScriptObject* function = w.at("Function");
    ScriptObject* objectProto = object->getMember("prototype").objectValue();
    EXPECT_EQ(object->getMember("constructor").objectValue(), function);
    EXPECT_EQ(function->getMember("prototype").objectValue()->getProto(), objectProto);

    // Arrays by name: `new Array(10, 9, 1)`, sort(), join("-").
    ScriptObject* array = w.make("Array", { w.heap.number(10), w.heap.number(9), w.heap.number(1) });
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(w.method(array, "sort").objectValue(), array);
    EXPECT_EQ(w.text(w.method(array, "join", { w.heap.string("-") })), "1-10-9");
    EXPECT_EQ(w.method(array, "push", { w.heap.number(0) }).numberValue(), 4);
    EXPECT_EQ(w.text(w.method(array, "toString")), "1,10,9,0");
    // Inherited from Object.prototype through Array.prototype.
    EXPECT_TRUE(w.method(array, "hasOwnProperty", { w.heap.string("length") }).booleanValue());

    // Numbers: toString(16) by name; a primitive wrapped through Number.
    ScriptObject* number = w.make("Number", { w.heap.number(255.9) });
    EXPECT_EQ(w.text(w.method(number, "toString", { w.heap.number(16) })), "ff");
    ScriptObject* math = w.at("Math");
    EXPECT_EQ(w.method(math, "max", { w.heap.number(2), w.heap.number(7) }).numberValue(), 7);
    EXPECT_EQ(w.method(global, "parseInt", { w.heap.string("0x1A") }).numberValue(), 26);
    EXPECT_EQ(w.text(w.method(global, "escape", { w.heap.string("a b") })), "a%20b");

    // Version digits: "6watch" is hidden below version 6, valueOf is not.
    EXPECT_TRUE(objectProto->findVariable("watch")->attributes & ScriptVariable::kHiddenBelow6);
    EXPECT_FALSE(objectProto->findVariable("valueOf")->attributes & ScriptVariable::kHiddenBelow6);
    // A class not built yet: its functions answer undefined.
    EXPECT_EQ(w.text(w.method(w.at("Sound"), "toString")), "[type Function]");
    ScriptAtom answer = w.heap.number(1);
    EXPECT_TRUE(callFunction(w.at("Sound"), w.heap.makeObject(), std::vector { w.heap.string("a.mp3") }, answer));
    EXPECT_TRUE(answer.isUndefined());
}

TEST(LegacyLibrary, StringObjects)
{
    World w;
    ScriptObject* made = w.make("String", { w.heap.string("a\xE2\x82\xAC" "b") });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind(), ScriptObject::kStringKind);
    // "length" counts UTF-16 units (the euro sign is one), DontEnum and DontDelete.
    EXPECT_EQ(made->getMember("length").numberValue(), 3);
    EXPECT_EQ(made->findVariable("length")->attributes & 3, 3);
    EXPECT_EQ(w.text(w.method(made, "toUpperCase")), "A\xE2\x82\xAC" "B");
    EXPECT_EQ(w.method(made, "charCodeAt", { w.heap.number(1) }).numberValue(), 0x20AC);
    // Called without `new`: the text, and `this` stays as it was.
    ScriptObject* plain = w.heap.makeObject();
    ScriptAtom result;
    ASSERT_TRUE(callFunction(w.at("String"), plain, std::vector { w.heap.number(12) }, result));
    EXPECT_EQ(w.text(result), "12");
    EXPECT_TRUE(plain->isPlainObject());
    // toString only on String objects.
    EXPECT_TRUE(callFunction(w.at("String")->getMember("prototype").objectValue()->getMember("toString").objectValue(), w.heap.makeObject(), {}, result));
    EXPECT_TRUE(result.isUndefined());
}

// split's old rules (a one-character separator, "," by default) are those of
// a movie's code before version 6; a call from no movie follows the current ones.
TEST(LegacyLibrary, OldSplitRulesAreThoseOfAMoviesCodeBeforeVersion6)
{
    struct Movie final : ScriptTimeline { } movie;
    const struct {
        int32_t version;
        bool fromMovie;
        const char* text;
        const char* separator;   // null: no argument
        const char* pieces;      // joined by '|'
    } cases[] = {
        { 5, true, "a,b", nullptr, "a|b" },
        { 5, false, "a,b", nullptr, "a,b" },
        { 5, true, "a--b", "--", "a--b" },
        { 5, false, "a--b", "--", "a|b" },
        { 6, true, "a--b", "--", "a|b" },
        { 6, true, "a,b", nullptr, "a,b" },
    };
    for (const auto& c : cases) {
        World w(c.version);
        ScriptObject* text = w.make("String", { w.heap.string(c.text) });
        ASSERT_NE(text, nullptr);
        std::vector<ScriptAtom> args;
        if (c.separator)
            args.push_back(w.heap.string(c.separator));
        ScriptAtom result;
        ASSERT_TRUE(callMethod(text, "split", args, result, c.fromMovie ? &movie : nullptr));
        ScriptObject* pieces = result.objectValue();
        ASSERT_NE(pieces, nullptr);
        std::string joined;
        for (uint32_t i = 0; i < pieces->getLength(); ++i)
            joined += (i ? "|" : "") + w.text(pieces->getElement(i));
        EXPECT_EQ(joined, c.pieces) << c.text << " version " << c.version << (c.fromMovie ? " from a movie" : " from none");
    }
}

TEST(LegacyLibrary, BadLinesAreReportedByNumber)
{
    World w;
    const char* text = "# a comment\n"
                       "\n"
                       "Nowhere.prototype methods 106 0 a\n"
                       "Math methods 106 x b\n"
                       "Math = 106\n"
                       "Math frobs 1 2 c\n"
                       "Math methods 106 0 fine\n"
                       "Math.made = new Nowhere 1\n"
                       "Math.number = new Number 5 \"x\"\n";
    const std::vector<LibraryError> errors = applyLegacyLibrary(w.heap, w.natives.table(), text);
    std::vector<size_t> lines;
    for (const LibraryError& e : errors)
        lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<size_t> { 3, 4, 5, 6, 8 }));
    EXPECT_NE(w.at("Math")->findVariable("fine"), nullptr);
    // A constructed object, with the arguments read as numbers or text.
    ScriptObject* number = w.at("Math")->getMember("number").objectValue();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->kind(), ScriptObject::kNumberKind);
    EXPECT_EQ(w.text(w.method(number, "valueOf")), "5");
}

} // namespace
} // namespace legacy::test
