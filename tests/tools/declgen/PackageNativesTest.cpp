// Package-level natives: bound through the header their [native] names,
// called as statics of the holder with the global object first; without a
// header they stay unbound.

#include "tests/tools/declgen/DeclgenTestSupport.h"
#include "tools/declgen/BindingEmitter.h"

#include <gtest/gtest.h>

#include <string>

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
    std::string source = emitBindingsSource(block, "scriptblocks/test/");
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

} // namespace
} // namespace qorex::declgen::test
