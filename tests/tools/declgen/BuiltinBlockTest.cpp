// The builtin library block generated at build time: its 62 classes in
// class-id order, their packages, the native metadata its tables are made
// from, and the embedded descriptor.

#include "tests/tools/declgen/DeclgenTestSupport.h"

#include <algorithm>
#include <set>

#include "scriptblocks/builtin/BuiltinBlockIds.h"
#include "scriptblocks/builtin/ids/ByteArrayIds.h"
#include "scriptblocks/builtin/ids/Vector_doubleIds.h"
#include "tools/declgen/BlockDigest.h"
#include "tools/tvx/BlockValidator.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/Script.h"

namespace qorex::declgen::test {
namespace {

namespace builtin = scriptblocks::builtin;

// Generates the builtin block once for the suite and checks that the generator's model, the
// generated C++ constants and tables, and the VM's class-id list agree. SetUpTestSuite() stores
// the result in s_generated and the tests reach it mostly through model(), which is valid only
// until the tear-down. The tests just read it, so their order does not matter. Many expected ids
// and names are written out by hand, so adding or moving a class means changing them here too.
class BuiltinBlock : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GenerateResult result = generateBlock("builtin", builtinSources(), {});
        // FAIL() reports the declaration error and returns, so s_generated stays null and std::get
        // is not reached with the wrong alternative.
        if (auto* error = std::get_if<DeclError>(&result))
            FAIL() << error->text();
        s_generated = new GeneratedBlock(std::get<GeneratedBlock>(std::move(result)));
    }
    static void TearDownTestSuite()
    {
        // Deleting is harmless after a failed set-up, when the pointer is still null.
        delete s_generated;
        s_generated = nullptr;
    }
    static const BlockModel& model() { return s_generated->model; }

    static GeneratedBlock* s_generated;
};

GeneratedBlock* BuiltinBlock::s_generated = nullptr;

TEST_F(BuiltinBlock, ClassesInClassIdOrder)
{
    // Both counts are asserted first because the loop indexes the two tables up to
    // kBuiltinClassCount.
    ASSERT_EQ(builtin::kClassCount, uint32_t(kBuiltinClassCount));
    ASSERT_EQ(model().classes.size(), size_t(kBuiltinClassCount));
    for (int32_t id = 0; id < kBuiltinClassCount; ++id) {
        EXPECT_STREQ(builtin::kClassNames[id].name, builtinClassName(BuiltinClassId(id))) << id;
        EXPECT_EQ(model().classes[id].name.name, builtinClassName(BuiltinClassId(id))) << id;
    }
    // The class named Vector$double in the declarations is Vector_double in the generated C++.
    EXPECT_EQ(builtin::classes::Vector_double::id, int32_t(BuiltinClassId::VectorDouble));
    EXPECT_EQ(builtin::classes::ByteArray::id, int32_t(BuiltinClassId::ByteArray));
}

TEST_F(BuiltinBlock, ClassesInTheirPackages)
{
    // The order of the tests matters: single ids are picked out before the open ranges. Id 44
    // gives zolvo.net although it is also at least 40, and 57 must be caught before the utils
    // range. Ids that match nothing, such as 5, have no package.
    auto packageOf = [](int32_t id) -> std::string {
        if (id >= 10 && id <= 14)
            return "__TV3__.vec";
        if (id >= 29 && id <= 32)
            return "zolvo.errors";
        if (id == 44 || id == 45 || id == 47 || id == 56)
            return "zolvo.net";
        if (id == 48 || id == 49)
            return "zolvo.concurrent";
        if (id >= 57)
            return "zolvo.system";
        if (id >= 40)
            return "zolvo.utils";
        return "";
    };
    const std::set<int32_t> interfaces {40, 41, 44, 45, 46, 52, 53};
    for (const ClassModel& c : model().classes) {
        EXPECT_EQ(c.package, packageOf(c.id)) << c.name.name;
        EXPECT_STREQ(builtin::kClassNames[c.id].package, packageOf(c.id).c_str()) << c.name.name;
        EXPECT_EQ(c.isInterface, interfaces.count(c.id) == 1) << c.name.name;
        // MethodClosure is the one class that scripts cannot name from outside, so its name is
        // private to the block's script.
        NsKind expected = c.id == int32_t(BuiltinClassId::MethodClosure) ? NsKind::Private : NsKind::Package;
        EXPECT_EQ(c.name.kind, expected) << c.name.name;
    }
    // The block script's private namespace.
    EXPECT_EQ(model().classes[int32_t(BuiltinClassId::MethodClosure)].name.uri, "builtin");
}

TEST_F(BuiltinBlock, NativeMetadataOfTheClassTable)
{
    std::set<int32_t> native, ownConstruct;
    for (const ClassModel& c : model().classes) {
        if (c.native)
            native.insert(c.id);
        if (c.native && c.native->ownsConstruct())
            ownConstruct.insert(c.id);
    }
    std::set<int32_t> expectedNative;
    for (int32_t id = 0; id <= 39; ++id)
        expectedNative.insert(id);
    // From 40 on, the ids left out are exactly the seven interfaces listed in the package test:
    // 40, 41, 44, 45, 46, 52 and 53.
    expectedNative.insert({42, 43, 47, 48, 49, 50, 51, 54, 55, 56, 57, 58, 59, 60, 61});
    EXPECT_EQ(native, expectedNative);

    // Ids are turned into names so that a failure shows which class differs.
    std::set<std::string> ownNames;
    for (int32_t id : ownConstruct)
        ownNames.insert(model().classes[id].name.name);
    const std::set<std::string> expectedOwn {"Object", "Class", "Function", "Namespace", "Boolean", "Number", "int",
        "uint", "String", "Vector", "Vector$object", "Vector$int", "Vector$uint", "Vector$double", "MethodClosure",
        "Math", "Date", "RegExp", "XML", "XMLList", "QName"};
    EXPECT_EQ(ownNames, expectedOwn);

    // Every native method has a native name; the others have none.
    for (const MethodModel& m : model().methods)
        EXPECT_EQ(m.impl == MethodImpl::Native, !m.nativeName.empty()) << m.debugName;
}

TEST_F(BuiltinBlock, DescriptorEmbedsTheGeneratedBlock)
{
    const EmbeddedBlockDescriptor& d = builtin::descriptor;
    // The lengths must agree before the bytes are compared, since std::equal reads blockLength
    // bytes from both sides.
    ASSERT_EQ(d.blockLength, s_generated->bytes.size());
    EXPECT_TRUE(std::equal(d.block, d.block + d.blockLength, s_generated->bytes.begin()));
    // The identifier is the digest of the embedded bytes, so it changes along with the block.
    EXPECT_TRUE(std::equal(std::begin(d.identifier), std::end(d.identifier), blockDigest({d.block, d.blockLength}).begin()));
    EXPECT_EQ(d.debugInfo, nullptr);
    EXPECT_EQ(d.methodCount, builtin::kMethodCount);
    EXPECT_EQ(d.methodCount, model().methods.size());
    for (uint32_t i = 0; i < d.methodCount; ++i) {
        // Every compiled method is entered through a generated thunk; only
        // those marked [unreachable] have none of their own (Error 1001).
        EXPECT_EQ(d.methodTable[i] != nullptr, model().methods[i].impl == MethodImpl::Compiled) << i;
        // The [unreachable] methods share this one thunk. Comparing addresses checks both
        // directions: each marked method uses it and no other does.
        bool bodiless = d.methodTable[i] == reinterpret_cast<CompiledMethod>(&script::thunk::notImplemented);
        EXPECT_EQ(bodiless, !model().methods[i].unreachable.empty()) << model().methods[i].debugName;
        EXPECT_EQ(d.methodMarks[i], 0);
        EXPECT_EQ(d.methodScopes[i].scope, -1);
        EXPECT_EQ(d.methodScopes[i].extra, 0);
    }
    EXPECT_EQ(builtin::kNativeMethodCount, model().nativeMethodCount());
    // The validator returns a value only when it finds a problem.
    EXPECT_FALSE(validateBlock(s_generated->block).has_value());
}

TEST_F(BuiltinBlock, PackageNamesSortedAndTerminated)
{
    // oxm2.intrinsics.memory and qorex are listed although no builtin class is in them, so the
    // table covers more than the packages of classes.
    const char* const expected[] = {"__TV3__.vec", "oxm2.intrinsics.memory", "qorex", "zolvo.concurrent",
                                    "zolvo.errors", "zolvo.net", "zolvo.system", "zolvo.utils"};
    size_t i = 0;
    // The table carries no length; a null pointer ends it.
    for (; builtin::packageNames[i]; ++i) {
        // Stops at a surplus name before expected[i] would read past the end.
        ASSERT_LT(i, std::size(expected));
        EXPECT_STREQ(builtin::packageNames[i], expected[i]);
    }
    // Catches the opposite case, a table that ends too early.
    EXPECT_EQ(i, std::size(expected));
}

} // namespace
} // namespace qorex::declgen::test
