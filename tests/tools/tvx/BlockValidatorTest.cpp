#include "tools/tvx/BlockValidator.h"

#include <gtest/gtest.h>

#include <functional>

#include "tools/tvx/ApplicationShapedBlock.h"
#include "tools/tvx/TvxBlock.h"

using namespace qorex;
using namespace qorex::tvx;

namespace {

// One class "C" with a script defining it and a body for every method.
Block validBlock()
{
    Block b;
    b.pool.strings = {"", "C", "x"};
    b.pool.namespaces = {{TvxNamespaceKind::Package, 1}};
    b.pool.namespaceSets = {{1}};
    b.pool.multinames = {{MultinameKind::QName, 1, 2, 0, 0, {}}, {MultinameKind::QName, 1, 3, 0, 0, {}}};
    b.methods.resize(3);
    b.metadata = {{3, {}}};
    b.instances = {{1, 0, 0, 0, {}, 0, {}}};
    b.classes = {{1, {}}};
    Trait classTrait;
    classTrait.kind = TraitKind::Class;
    classTrait.name = 1;
    b.scripts = {{2, {classTrait}}};
    for (uint32_t m = 0; m < 3; ++m)
        b.bodies.push_back({m, 1, 1, 0, 1, {0x47}, {}, {}});
    return b;
}

Trait slotTrait()
{
    Trait t;
    t.name = 2;
    return t;
}

} // namespace

TEST(BlockValidator, AcceptsWellFormedBlocks)
{
    EXPECT_FALSE(validateBlock(validBlock()));
    EXPECT_FALSE(validateBlock(makeApplicationShapedBlock()));
}

TEST(BlockValidator, ReportsWhatAReaderRefuses)
{
    struct Case {
        const char* what;
        std::function<void(Block&)> spoil;
        BlockPart part;
        uint32_t index;
        const char* message;
    };
    const Case kCases[] = {
        {"version 46.15", [](Block& b) { b.minorVersion = 15; }, BlockPart::Header, 0, "version 46.15"},
        {"namespace name beyond the strings", [](Block& b) { b.pool.namespaces[0].name = 4; }, BlockPart::Pool, 1,
         "namespace name string index 4 is out of range 4"},
        {"namespace set naming namespace 0", [](Block& b) { b.pool.namespaceSets[0] = {0}; }, BlockPart::Pool, 1,
         "namespace-set member index 0"},
        {"namespace set naming namespace_count", [](Block& b) { b.pool.namespaceSets[0] = {2}; }, BlockPart::Pool, 1,
         "index 2 is out of range 2"},
        {"typename with two parameters",
         [](Block& b) { b.pool.multinames.push_back({MultinameKind::TypeName, 0, 0, 0, 1, {1, 2}}); },
         BlockPart::Pool, 3, "typename has 2 parameters"},
        {"typename of a typename",
         [](Block& b) {
             b.pool.multinames.push_back({MultinameKind::TypeName, 0, 0, 0, 1, {2}});
             b.pool.multinames.push_back({MultinameKind::TypeName, 0, 0, 0, 3, {2}});
         },
         BlockPart::Pool, 4, "base is itself a typename"},
        {"typenames naming each other",
         [](Block& b) {
             b.pool.multinames.push_back({MultinameKind::TypeName, 0, 0, 0, 1, {4}});
             b.pool.multinames.push_back({MultinameKind::TypeName, 0, 0, 0, 1, {3}});
         },
         BlockPart::Pool, 3, "cycle"},
        {"multiname kind 0x42", [](Block& b) { b.pool.multinames[1].kind = static_cast<MultinameKind>(0x42); },
         BlockPart::Pool, 2, "unknown kind"},
        {"more defaults than parameters",
         [](Block& b) { b.methods[1].options = {{0x0C, ConstantKind::Null}}; }, BlockPart::Method, 1,
         "1 default values for 0 parameters"},
        {"default flag without defaults", [](Block& b) { b.methods[2].flags = HAS_DEFAULT_VALUES; },
         BlockPart::Method, 2, "0 default values"},
        {"default naming a missing int",
         [](Block& b) {
             b.methods[0].paramTypes = {0};
             b.methods[0].options = {{1, ConstantKind::Int}};
         },
         BlockPart::Method, 0, "int value index 1 is out of range 1"},
        {"metadata name 0", [](Block& b) { b.metadata[0].name = 0; }, BlockPart::Metadata, 0,
         "metadata name string index 0"},
        {"class named by an attribute", [](Block& b) { b.pool.multinames[0].kind = MultinameKind::QNameA; },
         BlockPart::Instance, 0, "not a qualified name"},
        {"iinit beyond the methods", [](Block& b) { b.instances[0].iinit = 3; }, BlockPart::Instance, 0,
         "iinit index 3 is out of range 3"},
        {"class_info missing", [](Block& b) { b.classes.clear(); }, BlockPart::Class, 0, "class count 0"},
        {"trait of kind 5",
         [](Block& b) {
             Trait t = slotTrait();
             t.kind = static_cast<TraitKind>(5);
             b.classes[0].traits = {t};
         },
         BlockPart::Class, 0, "trait kind 5"},
        {"class trait naming class_count",
         [](Block& b) { b.scripts[0].traits[0].classIndex = 1; }, BlockPart::Script, 0,
         "trait class index 1 is out of range 1"},
        {"slot value of an unknown kind",
         [](Block& b) {
             Trait t = slotTrait();
             t.value = {1, static_cast<ConstantKind>(0x02)};
             b.instances[0].traits = {t};
         },
         BlockPart::Instance, 0, "unknown constant kind"},
        {"trait metadata beyond the metadata",
         [](Block& b) {
             Trait t = slotTrait();
             t.metadata = {1};
             b.bodies[1].traits = {t};
         },
         BlockPart::Body, 1, "trait metadata index 1"},
        {"second body for a method", [](Block& b) { b.bodies[2].method = 0; }, BlockPart::Body, 2,
         "method 0 has a second body"},
        {"exception type beyond the multinames",
         [](Block& b) { b.bodies[0].exceptions = {{0, 1, 1, 3, 0}}; }, BlockPart::Body, 0,
         "exception type multiname index 3"},
    };
    for (const Case& c : kCases) {
        Block b = validBlock();
        c.spoil(b);
        auto problem = validateBlock(b);
        ASSERT_TRUE(problem) << c.what;
        EXPECT_EQ(problem->part, c.part) << c.what;
        EXPECT_EQ(problem->index, c.index) << c.what;
        EXPECT_NE(problem->message.find(c.message), std::string::npos) << c.what << ": " << problem->message;
    }
}
