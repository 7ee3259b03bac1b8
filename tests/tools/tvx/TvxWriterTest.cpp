#include "tools/tvx/TvxWriter.h"

#include <gtest/gtest.h>

#include "tools/tvx/TvxBlock.h"

using namespace qorex;
using namespace qorex::tvx;
using Bytes = std::vector<uint8_t>;

namespace {

// Every section with one or two entries; flags that the writer derives from
// the content (default values, trait metadata, protected namespace) are left
// out of the description.
Block smallBlock()
{
    Block b;
    b.pool.ints = {-1};
    b.pool.uints = {300};
    b.pool.doubles = {0.5};
    b.pool.strings = {"", "a", "int"};
    b.pool.namespaces = {{TvxNamespaceKind::Package, 1}};
    b.pool.namespaceSets = {{1}};
    Multiname qnameA {MultinameKind::QName, 1, 2, 0, 0, {}};
    Multiname qnameInt {MultinameKind::QName, 1, 3, 0, 0, {}};
    Multiname multi {MultinameKind::Multiname, 0, 2, 1, 0, {}};
    Multiname late {MultinameKind::RTQNameL, 0, 0, 0, 0, {}};
    Multiname applied {MultinameKind::TypeName, 0, 0, 0, 1, {2}};
    b.pool.multinames = {qnameA, qnameInt, multi, late, applied};

    MethodInfo m0;
    m0.paramTypes = {2};
    m0.name = 2;
    m0.options = {{1, ConstantKind::Int}};
    MethodInfo m1;
    m1.flags = NEED_ACTIVATION;
    b.methods = {m0, m1};

    b.metadata = {{2, {{2, 3}, {0, 2}}}};

    InstanceInfo instance;
    instance.name = 1;
    instance.flags = kInstanceSealed;
    instance.protectedNs = 1;
    Trait slot;
    slot.name = 2;
    slot.kind = TraitKind::Slot;
    slot.slotId = 1;
    slot.typeName = 2;
    slot.value = {1, ConstantKind::Int};
    slot.metadata = {0};
    instance.traits = {slot};
    b.instances = {instance};
    b.classes = {{1, {}}};

    Trait classTrait;
    classTrait.name = 1;
    classTrait.kind = TraitKind::Class;
    classTrait.attributes = kTraitFinal;
    b.scripts = {{1, {classTrait}}};

    MethodBody body;
    body.method = 1;
    body.maxStack = 1;
    body.localCount = 1;
    body.maxScopeDepth = 1;
    body.code = {0xD0, 0x30, 0x47};
    body.exceptions = {{0, 2, 2, 2, 0}};
    Trait methodTrait;
    methodTrait.name = 1;
    methodTrait.kind = TraitKind::Method;
    methodTrait.attributes = kTraitOverride;
    body.traits = {methodTrait};
    b.bodies = {body};
    return b;
}

} // namespace

TEST(TvxWriter, SmallBlockByteForByte)
{
    const Bytes expected = {
        0x10, 0x00, 0x2E, 0x00,                         // minor 16, major 46
        0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F,             // ints: -1
        0x02, 0xAC, 0x02,                               // uints: 300
        0x02, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F,             // doubles: 0.5
        0x04, 0x00, 0x01, 'a', 0x03, 'i', 'n', 't',     // strings "", "a", "int"
        0x02, 0x16, 0x01,                               // namespaces: package("")
        0x02, 0x01, 0x01,                               // ns sets: {1}
        0x06,                                           // multinames
        0x07, 0x01, 0x02,                               //   qname(1, "a")
        0x07, 0x01, 0x03,                               //   qname(1, "int")
        0x09, 0x02, 0x01,                               //   multiname("a", set 1)
        0x11,                                           //   rtqnamelate
        0x1D, 0x01, 0x01, 0x02,                         //   typename(1, [2])
        0x02,                                           // methods
        0x01, 0x00, 0x02, 0x02, 0x08, 0x01, 0x01, 0x03, //   (int = ints[1]) named "a"
        0x00, 0x00, 0x00, 0x02,                         //   () NEED_ACTIVATION
        0x01, 0x02, 0x02, 0x02, 0x00, 0x03, 0x02,       // metadata "a"(a="int", "a")
        0x01,                                           // classes
        0x01, 0x00, 0x09, 0x01, 0x00, 0x00,             //   instance: sealed, protected ns 1, iinit 0
        0x01, 0x02, 0x40, 0x01, 0x02, 0x01, 0x03, 0x01, 0x00, //   slot with metadata 0
        0x01, 0x00,                                     //   class: cinit 1, no traits
        0x01, 0x01, 0x01, 0x01, 0x14, 0x00, 0x00,       // scripts: init 1, final class trait
        0x01,                                           // bodies
        0x01, 0x01, 0x01, 0x00, 0x01,                   //   method 1, stack 1, locals 1, scopes 0..1
        0x03, 0xD0, 0x30, 0x47,                         //   code
        0x01, 0x00, 0x02, 0x02, 0x02, 0x00,             //   exception [0, 2) -> 2, type 2
        0x01, 0x01, 0x21, 0x00, 0x00,                   //   override method trait
    };
    EXPECT_EQ(writeBlock(smallBlock()), expected);
}

TEST(TvxWriter, EmptyBlockAndEmptyPools)
{
    Block b;
    b.majorVersion = kTvxMajorVersion47;
    b.minorVersion = kTvxMinorVersion47;
    EXPECT_EQ(writeBlock(b), (Bytes {0x0C, 0x00, 0x2F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TvxWriter, MalformedDescriptionsAreWrittenAsDescribed)
{
    Block b;
    b.minorVersion = 15;
    b.pool.strings = {"x"};
    b.pool.multinames = {{MultinameKind::TypeName, 0, 0, 0, 1, {1, 1}}, {static_cast<MultinameKind>(0x42), 1, 1, 1, 1, {}}};
    MethodInfo m;
    m.flags = HAS_DEFAULT_VALUES;   // with no options: option_count 0
    b.methods = {m};
    Trait function;
    function.name = 1;
    function.kind = static_cast<TraitKind>(5);
    b.scripts = {{0, {function}}};
    const Bytes expected = {
        0x0F, 0x00, 0x2E, 0x00, 0, 0, 0, 0x02, 0x01, 'x', 0, 0,
        0x03, 0x1D, 0x01, 0x02, 0x01, 0x01, 0x42,       // typename with 2 parameters, unknown kind alone
        0x01, 0x00, 0x00, 0x00, 0x08, 0x00,             // option_count 0
        0x00, 0x00,                                     // metadata, classes
        0x01, 0x00, 0x01, 0x01, 0x05,                   // trait of kind 5, no data
        0x00,
    };
    EXPECT_EQ(writeBlock(b), expected);
}

TEST(TvxWriter, ReferenceForm)
{
    CompiledBlockId id;
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(0xA0 + i);
    Bytes bytes = writeReferenceForm(id);
    ASSERT_EQ(bytes.size(), kTvxReferenceFormLength);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes {0, 0, 0, 0}));
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.end()), Bytes(id.begin(), id.end()));
}
