// Package-level natives: bound through the header their [native] names,
// called as statics of the holder with the global object first; without a
// header they stay unbound. And the slots of classes under a used base.

#include "tests/tools/declgen/DeclgenTestSupport.h"
#include "tools/declgen/BindingEmitter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qorex::declgen::test {
namespace {

constexpr const char* kPackageNatives = R"(package zolvo.example {
    [native("ExampleHolder::twice", header="tests/example/ExampleHolder.h")]
    native public function twice(n:int):int;
    [native("ExampleHolder::name", header="tests/example/ExampleHolder.h")]
    native public function name(value:*, flags:uint = 3):String;
    [native("LaterHolder::unbound")]
    native public function unbound():void;
})";

// The block's tables and thunks as one text.
std::string bindingsOf(const GeneratedBlock& block)
{
    std::string text;
    for (const auto& [name, content] : emitBindingsSources(block, {}, "scriptblocks/test/"))
        text += content;
    return text;
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(PackageNatives, BindThroughTheirHolderHeader)
{
    GenerateResult result = generateTestBlock(kPackageNatives);
    ASSERT_TRUE(std::holds_alternative<GeneratedBlock>(result)) << std::get<DeclError>(result).message;
    const GeneratedBlock& block = std::get<GeneratedBlock>(result);
    std::string source = bindingsOf(block);
    EXPECT_EQ(count(source, "#include \"tests/example/ExampleHolder.h\""), 1u);   // once for both natives
    EXPECT_EQ(count(source, "LaterHolder"), 0u);
    EXPECT_NE(source.find("static_cast<int32_t (*)(OxmObject*, int32_t)>(&ExampleHolder::twice)(self, p1)"),
              std::string::npos);
    EXPECT_NE(source.find("static_cast<String* (*)(OxmObject*, Atom, uint32_t)>(&ExampleHolder::name)(self, p1, p2)"),
              std::string::npos);
    // Both bound natives have table entries, the unbound one none.
    uint32_t bound = 0;
    for (const MethodModel& m : block.model.methods) {
        if (m.impl != MethodImpl::Native)
            continue;
        std::string entry = "&native_" + std::to_string(m.id) + "), " + std::to_string(m.id) + "}";
        EXPECT_EQ(count(source, entry), m.name == "unbound" ? 0u : 1u) << m.name;
        bound += m.name != "unbound";
    }
    EXPECT_EQ(bound, 2u);
}

TEST(PackageNatives, HeaderIsTheOnlyExtraKey)
{
    GenerateResult result = generateTestBlock(
        "package {\n  [native(\"H::f\", cls=\"X\")]\n  native public function f():void;\n}");
    ASSERT_TRUE(std::holds_alternative<DeclError>(result));
    EXPECT_NE(std::get<DeclError>(result).message.find("\"Class::name\""), std::string::npos);
}

// Compiled package functions marked [bodies("bound")] are entered through
// their thunk into <Block>ScriptBodies; the others stay unbound.
TEST(PackageBodies, BindThroughTheScriptBodiesStruct)
{
    GenerateResult result = generateTestBlock(R"(package zolvo.example {
    [native(cls="ShapeClass", instance="ShapeObject", methods="auto", header="tests/example/Shape.h")]
    public class Shape {
    }
    [bodies("bound")] public function shape(value:*, flags:uint = 2):Shape;
    public function later(n:int):void;
})");
    ASSERT_TRUE(std::holds_alternative<GeneratedBlock>(result)) << std::get<DeclError>(result).message;
    const GeneratedBlock& block = std::get<GeneratedBlock>(result);
    std::string source = bindingsOf(block);
    EXPECT_NE(source.find("#include \"scriptblocks/test/TestScriptBodies.h\""), std::string::npos);
    for (const MethodModel& m : block.model.methods) {
        if (m.classId >= 0 || m.role != MethodRole::Method)
            continue;
        std::string entry = "reinterpret_cast<CompiledMethod>(&compiled_" + std::to_string(m.id) + ")";
        EXPECT_EQ(source.find(entry) != std::string::npos, m.name == "shape") << m.name;
        EXPECT_EQ(m.packageBodyBound, m.name == "shape") << m.name;
    }
    EXPECT_NE(source.find("TestScriptBodies::shape(script::Env(env, argc), self, p1, p2)"), std::string::npos);
    // The prototype takes the global object and the exact native types under the declared names;
    // Shape's instance class is declared.
    std::string header;
    for (const auto& [name, content] : emitClassHeaders(block, "scriptblocks/test/"))
        if (name == "TestScriptBodies.h")
            header = content;
    EXPECT_NE(header.find("static ShapeObject* shape(script::Env env, OxmObject* self, Atom value, uint32_t flags);"), std::string::npos)
        << header;
    EXPECT_NE(header.find("class ShapeObject;"), std::string::npos);
    EXPECT_EQ(header.find("later"), std::string::npos);
}

TEST(PackageBodies, BoundOnlyOnCompiledPackageFunctions)
{
    const std::pair<const char*, const char*> cases[] = {
        {"package {\n  [bodies(\"bound\")] [native(\"H::f\")] native public function f():void;\n}", "compiled package functions only"},
        {"package {\n  [bodies(\"bound\")] public var v:int;\n}", "compiled package functions only"},
        {"package {\n  public class C {\n    [bodies(\"bound\")] public function m():void;\n  }\n}", "compiled package functions only"},
        {"package {\n  [bodies(\"all\")] public function f():void;\n}", "[bodies(\"bound\")]"},
        {"package {\n  [bodies(x=\"bound\")] public function f():void;\n}", "[bodies(\"bound\")]"},
    };
    for (auto [text, message] : cases) {
        GenerateResult result = generateTestBlock(text);
        ASSERT_TRUE(std::holds_alternative<DeclError>(result)) << text;
        EXPECT_NE(std::get<DeclError>(result).message.find(message), std::string::npos)
            << text << ": " << std::get<DeclError>(result).message;
    }
}

// Below a base of a used block that has slots (Error's message, name and
// id), the VM numbers the slots: the block leaves their ids to it, and the
// accessors count the base's slots first, through the block's own
// subclasses too.
TEST(ClassSlots, CountTheSlotsOfABaseFromAUsedBlock)
{
    GenerateResult result = generateTestBlock(R"(package zolvo.example {
    [native(bodies="bound")]
    public class Failure extends Error {
        public function Failure(detail:String);
        private var m_detail:String;
    }
    [native(bodies="bound")]
    public class WorseFailure extends Failure {
        public function WorseFailure(detail:String);
        private var m_level:int;
    }
})");
    ASSERT_TRUE(std::holds_alternative<GeneratedBlock>(result)) << std::get<DeclError>(result).message;
    const GeneratedBlock& block = std::get<GeneratedBlock>(result);
    for (const tvx::InstanceInfo& info : block.block.instances) {
        for (const tvx::Trait& t : info.traits) {
            if (t.kind == TraitKind::Slot) {
                EXPECT_EQ(t.slotId, 0u);
            }
        }
    }
    std::map<std::string, std::string> headers;
    for (const auto& [name, content] : emitClassHeaders(block, "scriptblocks/test/"))
        headers[name] = content;
    EXPECT_NE(headers["classes/Failure.h"].find("get_m_detail(OxmObject* self) { return script::readSlot<String*>(self, 3); }"),
              std::string::npos)
        << headers["classes/Failure.h"];
    // An int slot's accessor also passes its word, whose row names the same index.
    EXPECT_NE(headers["classes/WorseFailure.h"].find("get_m_level(OxmObject* self) { return script::readSlot<int32_t>(self, 4, slotWords[0]); }"),
              std::string::npos)
        << headers["classes/WorseFailure.h"];
    std::vector<SlotWordRow> rows = slotWordRows(block.model);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].classId, 1u);
    EXPECT_EQ(rows[0].slotIndex, 4u);
    EXPECT_EQ(rows[0].kind, "Int");
}

} // namespace
} // namespace qorex::declgen::test
