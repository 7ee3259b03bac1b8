/*
 * Assembles whole text programs and checks the resulting block field by field, down to the bytes
 * of the code. Every test goes through one helper that expects success and hands back the block,
 * and two more helpers turn pool indices into readable text. The tests cover labels and branch
 * offsets, the interning of literals into the pools, the declarations of a class with its script
 * and handlers, and raw operands with forward references. Pool indices start at 1, with 0 for an
 * absent entry, while methods, classes and metadata are numbered from 0.
 */
#include "tools/tvx/Assembler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tools/tvx/TvxWriter.h"

using namespace qorex;
using namespace qorex::tvx;
using Bytes = std::vector<uint8_t>;

namespace {

// Uses EXPECT because ASSERT can only be used in functions that return void. A failed assembly is
// recorded with its error and the test goes on, so callers check sizes before they index.
AssemblyResult assembleOk(std::string_view source)
{
    AssemblyResult result = assemble(source);
    EXPECT_TRUE(result.ok()) << result.error;
    return result;
}

// Entry n of the pool is stored at n - 1. Index 0 wraps round to the largest uint32_t, so at()
// throws instead of reading some other string.
const std::string& stringAt(const ConstantPool& pool, uint32_t index) { return pool.strings.at(index - 1); }

// "uri::name" of a QName multiname.
std::string qnameText(const ConstantPool& pool, uint32_t index)
{
    // Works for names that have both a namespace and a name: a 0 in either one makes at() throw.
    // An unqualified name such as "int" sits in the package with the empty name and so reads
    // "::int".
    const Multiname& mn = pool.multinames.at(index - 1);
    EXPECT_EQ(mn.kind, MultinameKind::QName);
    return stringAt(pool, pool.namespaces.at(mn.ns - 1).name) + "::" + stringAt(pool, mn.name);
}

} // namespace

TEST(Assembler, ForwardAndBackwardLabelsAndLookupswitch)
{
    AssemblyResult r = assembleOk(R"(
.method main
.body main max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    pushbyte 0
    setlocal1
  top:
    getlocal1
    pushbyte 3
    ifge done                            ; forward
    inclocal_i 1
    getlocal1
    lookupswitch other, [c0, c1, other]
  c0: jump top                           ; backward
  c1:
    nop
  other:
    jump top
  done:
    returnvoid
.script main
)");
    // An assert, since the checks below read bodies[0].
    ASSERT_EQ(r.block.bodies.size(), 1u);
    // Branch offsets are three bytes, low byte first, and count from the end of the instruction:
    // ifge at 8 is four bytes long, so 12 + 26 gives 38. The lookupswitch offsets count from its
    // own first byte instead: 15 + 14 is c0 at 29, 15 + 18 is c1 at 33, and 15 + 19 is other at
    // 34. Its case count is stored less one, so three cases give 2.
    const Bytes expected = {
        0xD0, 0x30, 0x24, 0x00, 0xD5,               // 0
        0xD1, 0x24, 0x03,                           // 5  top
        0x18, 0x1A, 0x00, 0x00,                     // 8  ifge +26 -> 38
        0xC2, 0x01, 0xD1,                           // 12
        0x1B, 0x13, 0x00, 0x00, 0x02,               // 15 lookupswitch default 15+19, 2 + 1 cases
        0x0E, 0x00, 0x00, 0x12, 0x00, 0x00, 0x13, 0x00, 0x00,
        0x10, 0xE4, 0xFF, 0xFF,                     // 29 c0: jump -28 -> 5
        0x02,                                       // 33 c1
        0x10, 0xDF, 0xFF, 0xFF,                     // 34 other: jump -33 -> 5
        0x47,                                       // 38 done
    };
    EXPECT_EQ(r.block.bodies[0].code, expected);
    const MethodBody& body = r.block.bodies[0];
    EXPECT_EQ(body.maxStack, 2u);
    EXPECT_EQ(body.localCount, 2u);
    EXPECT_EQ(body.initScopeDepth, 0u);
    EXPECT_EQ(body.maxScopeDepth, 1u);
}

TEST(Assembler, PoolOperandsAreLiteralsInterned)
{
    AssemblyResult r = assembleOk(R"(
.method m
.body m max_stack=4 local_count=1 init_scope_depth=0 max_scope_depth=0
    pushstring "hi"
    pushstring "hi"
    pushint -5
    pushuint 4000000000
    pushdouble -0.0
    pushdouble NaN
    pushdouble -Infinity
    pushdouble 1.5e3
    pushnamespace protected("p:C")
    pushshort -1
    pushbyte -128
    getproperty multiname("x", [package(""), private("p")])
    getproperty @qname(*, *)
    getproperty rtqname("y")
    getproperty multinamelate([package("")])
    coerce typename(qname(package("__AS3__.vec"), "Vector"), "int")
    findpropstrict "trace"
    callpropvoid "trace", 1
    debug 1, "x", 0, 0
    pushstring #9
    getlocal 7
    returnvoid
.script m
)");
    const ConstantPool& p = r.block.pool;
    // Strings are listed in order of first use, each once, however often they appear. "hi" is
    // pushed twice and "trace" is used by two instructions, yet both have one entry; the empty
    // package name has one as well.
    EXPECT_EQ(p.strings, (std::vector<std::string> {"hi", "p:C", "x", "", "p", "y", "__AS3__.vec", "Vector", "int", "trace"}));
    EXPECT_EQ(p.ints, (std::vector<int32_t> {-5}));
    EXPECT_EQ(p.uints, (std::vector<uint32_t> {4000000000u}));
    ASSERT_EQ(p.doubles.size(), 4u);
    // Compared as bits because -0.0 == 0.0 holds, so an ordinary comparison would not notice a
    // lost sign.
    EXPECT_EQ(std::bit_cast<uint64_t>(p.doubles[0]), std::bit_cast<uint64_t>(-0.0));
    EXPECT_TRUE(std::isnan(p.doubles[1]));
    EXPECT_EQ(p.doubles[2], -INFINITY);
    EXPECT_EQ(p.doubles[3], 1500.0);
    // The second field is the 1-based string index: 2 is "p:C" and 4 is the empty string.
    // package("") is written more than once in the source and shares the second entry.
    EXPECT_EQ(p.namespaces, (std::vector<Namespace> {{TvxNamespaceKind::Protected, 2}, {TvxNamespaceKind::Package, 4},
                                                     {TvxNamespaceKind::Private, 5}, {TvxNamespaceKind::Package, 7}}));
    // The sets {2, 3} and {2} start alike but differ in length, so they must stay two entries.
    EXPECT_EQ(p.namespaceSets, (std::vector<NamespaceSet> {{2, 3}, {2}}));
    // The parts of a type name are entered before the name itself: Vector is 5, int is 6, and the
    // typename that refers to them is 7. A * leaves its index at 0, as both do in the second
    // entry. The "trace" name is 8 and serves both instructions that use it.
    EXPECT_EQ(p.multinames, (std::vector<Multiname> {
                                {MultinameKind::Multiname, 0, 3, 1, 0, {}},
                                {MultinameKind::QNameA, 0, 0, 0, 0, {}},
                                {MultinameKind::RTQName, 0, 6, 0, 0, {}},
                                {MultinameKind::MultinameL, 0, 0, 2, 0, {}},
                                {MultinameKind::QName, 4, 8, 0, 0, {}},
                                {MultinameKind::QName, 2, 9, 0, 0, {}},
                                {MultinameKind::TypeName, 0, 0, 0, 5, {6}},
                                {MultinameKind::QName, 2, 10, 0, 0, {}},
                            }));
    // Equal literals show as equal operands: both pushstring lines end in 01. pushshort -1 is
    // written as 65535 in seven-bit groups, FF FF 03, while pushbyte keeps a single plain byte, 80
    // for -128. A raw #9 goes into the code as 9 without a pool lookup.
    const Bytes expected = {
        0x2C, 0x01, 0x2C, 0x01, 0x2D, 0x01, 0x2E, 0x01,
        0x2F, 0x01, 0x2F, 0x02, 0x2F, 0x03, 0x2F, 0x04,
        0x31, 0x01,
        0x25, 0xFF, 0xFF, 0x03,                   // pushshort 65535
        0x24, 0x80,
        0x66, 0x01, 0x66, 0x02, 0x66, 0x03, 0x66, 0x04,
        0x80, 0x07, 0x5D, 0x08, 0x4F, 0x08, 0x01,
        0xEF, 0x01, 0x03, 0x00, 0x00,
        0x2C, 0x09, 0x62, 0x07, 0x47,
    };
    EXPECT_EQ(r.block.bodies.at(0).code, expected);
}

TEST(Assembler, MethodsClassesScriptsMetadataAndExceptions)
{
    // Methods are numbered in the order of their .method lines: cinit 0, iinit 1, getX 2, init 3.
    // The class and the script name them by symbol, and the checks below expect these numbers.
    AssemblyResult r = assembleOk(R"(
.version 47 12
.metadata meta "Meta"
    .item "key" "value"
    .item "lone"
.method cinit
.method iinit
    .param "int" = int(3)
    .param * = null
    .flags NEED_REST_ARRAY
.method getX
    .name "getX"
    .returns "int"
.method init
.class C
    .name qname(package("pkg"), "C")
    .super "Object"
    .flags sealed
    .protectedns protected("pkg:C")
    .interface qname(package("pkg"), "I")
    .iinit iinit
    .cinit cinit
    .trait getter qname(package("pkg"), "x") getX disp=2 final
    .trait slot qname(private("pkg:C"), "v") id=1 type="int" value=int(3) meta=meta
    .classtrait const qname(package("pkg"), "K") value="k" override
.script init
    .trait class qname(package("pkg"), "C") C id=1
.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
  start:
    pushscope
  end:
    returnvoid
  handler:
    newcatch 0
    returnvoid
    .exception start end handler type="Error" name=qname(package(""), "e")
    .trait slot qname(package(""), "tmp")
)");
    const Block& b = r.block;
    const ConstantPool& p = b.pool;
    EXPECT_EQ(b.majorVersion, 47);
    EXPECT_EQ(b.minorVersion, 12);

    ASSERT_EQ(b.metadata.size(), 1u);
    EXPECT_EQ(stringAt(p, b.metadata[0].name), "Meta");
    ASSERT_EQ(b.metadata[0].items.size(), 2u);
    EXPECT_EQ(stringAt(p, b.metadata[0].items[0].key), "key");
    EXPECT_EQ(stringAt(p, b.metadata[0].items[0].value), "value");
    // An item given as a single string is a value without a key, and the missing key is index 0.
    EXPECT_EQ(b.metadata[0].items[1].key, 0u);
    EXPECT_EQ(stringAt(p, b.metadata[0].items[1].value), "lone");

    ASSERT_EQ(b.methods.size(), 4u);
    const MethodInfo& iinit = b.methods[1];
    ASSERT_EQ(iinit.paramTypes.size(), 2u);
    EXPECT_EQ(qnameText(p, iinit.paramTypes[0]), "::int");
    // The type * has no multiname and is stored as 0.
    EXPECT_EQ(iinit.paramTypes[1], 0u);
    ASSERT_EQ(iinit.options.size(), 2u);
    EXPECT_EQ(iinit.options[0].kind, ConstantKind::Int);
    EXPECT_EQ(p.ints.at(iinit.options[0].index - 1), 3);
    // null has no pool entry to point at, so its index is the fixed number 0x0C and not a
    // position.
    EXPECT_EQ(iinit.options[1], (ConstantValue {0x0C, ConstantKind::Null}));
    // An exact comparison: the two default values add no flag of their own to the method here.
    EXPECT_EQ(iinit.flags, NEED_REST_ARRAY);
    EXPECT_EQ(stringAt(p, b.methods[2].name), "getX");
    EXPECT_EQ(qnameText(p, b.methods[2].returnType), "::int");

    ASSERT_EQ(b.instances.size(), 1u);
    const InstanceInfo& c = b.instances[0];
    EXPECT_EQ(qnameText(p, c.name), "pkg::C");
    EXPECT_EQ(qnameText(p, c.superName), "::Object");
    EXPECT_EQ(c.flags, kInstanceSealed);
    EXPECT_EQ(p.namespaces.at(c.protectedNs - 1).kind, TvxNamespaceKind::Protected);
    EXPECT_EQ(stringAt(p, p.namespaces.at(c.protectedNs - 1).name), "pkg:C");
    ASSERT_EQ(c.interfaces.size(), 1u);
    EXPECT_EQ(qnameText(p, c.interfaces[0]), "pkg::I");
    EXPECT_EQ(c.iinit, 1u);
    EXPECT_EQ(b.classes.at(0).cinit, 0u);
    ASSERT_EQ(c.traits.size(), 2u);
    EXPECT_EQ(c.traits[0].kind, TraitKind::Getter);
    EXPECT_EQ(c.traits[0].method, 2u);
    EXPECT_EQ(c.traits[0].dispId, 2u);
    EXPECT_EQ(c.traits[0].attributes, kTraitFinal);
    EXPECT_EQ(c.traits[1].kind, TraitKind::Slot);
    EXPECT_EQ(c.traits[1].slotId, 1u);
    EXPECT_EQ(qnameText(p, c.traits[1].typeName), "::int");
    // The index is copied from the value under test, so this line checks the kind alone.
    EXPECT_EQ(c.traits[1].value, (ConstantValue {c.traits[1].value.index, ConstantKind::Int}));
    // Metadata is referred to by its place in the block, counted from 0, so 0 here is a real entry
    // and not an absent one.
    EXPECT_EQ(c.traits[1].metadata, (std::vector<uint32_t> {0}));
    // Two pool steps, from trait name to multiname and from there to namespace, each taking 1 off
    // its index.
    EXPECT_EQ(p.namespaces.at(p.multinames.at(c.traits[1].name - 1).ns - 1).kind, TvxNamespaceKind::Private);
    const Trait& k = b.classes[0].traits.at(0);
    EXPECT_EQ(k.kind, TraitKind::Const);
    EXPECT_EQ(k.attributes, kTraitOverride);
    EXPECT_EQ(k.value.kind, ConstantKind::Utf8);
    // For a Utf8 value the index points into the string pool.
    EXPECT_EQ(stringAt(p, k.value.index), "k");

    ASSERT_EQ(b.scripts.size(), 1u);
    EXPECT_EQ(b.scripts[0].init, 3u);
    const Trait& classTrait = b.scripts[0].traits.at(0);
    EXPECT_EQ(classTrait.kind, TraitKind::Class);
    EXPECT_EQ(classTrait.classIndex, 0u);
    EXPECT_EQ(classTrait.slotId, 1u);

    ASSERT_EQ(b.bodies.size(), 1u);
    const MethodBody& body = b.bodies[0];
    EXPECT_EQ(body.method, 3u);
    EXPECT_EQ(body.code, (Bytes {0xD0, 0x30, 0x47, 0x5A, 0x00, 0x47}));
    ASSERT_EQ(body.exceptions.size(), 1u);
    // Labels become byte offsets into the code. getlocal0 takes byte 0, so start is 1; pushscope
    // takes byte 1, so end is 2; returnvoid takes byte 2, so handler is 3.
    EXPECT_EQ(body.exceptions[0].from, 1u);
    EXPECT_EQ(body.exceptions[0].to, 2u);
    EXPECT_EQ(body.exceptions[0].target, 3u);
    EXPECT_EQ(qnameText(p, body.exceptions[0].type), "::Error");
    EXPECT_EQ(qnameText(p, body.exceptions[0].varName), "::e");
    ASSERT_EQ(body.traits.size(), 1u);
    EXPECT_EQ(qnameText(p, body.traits[0].name), "::tmp");

    // The block writes; its flags come out derived from the content.
    Bytes bytes = writeBlock(b);
    // The minor version 12 comes first and the major version 47 second, each as two bytes with the
    // low one first.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes {0x0C, 0x00, 0x2F, 0x00}));
}

TEST(Assembler, RawBytesRawOffsetsAndSymbolsUsedBeforeDefinition)
{
    // The script, the body and newfunction all name methods whose .method lines come later, so
    // symbols can only be resolved once the source has been read. The operands without symbols are
    // meant to reach the code as written.
    AssemblyResult r = assembleOk(R"(
.script main                ; the method is defined below
.body main max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=0
    jump -4
    .bytes 0x00 255 7
    newfunction later
    newclass #3
    pushbyte 010
    pushbyte -0x10
    .exception 0 1 2
.method main
.method later
)");
    // The raw jump of -4 counts from the end of its own four bytes and so leads back to offset 0.
    // later is the second method and becomes 1. A leading zero does not mean octal: 010 is ten,
    // 0A. -0x10 is -16, stored as F0.
    EXPECT_EQ(r.block.bodies.at(0).code, (Bytes {0x10, 0xFC, 0xFF, 0xFF, 0x00, 0xFF, 0x07, 0x40, 0x01, 0x58, 0x03, 0x24, 0x0A, 0x24, 0xF0}));
    // The handler's offsets were given as plain numbers, so the third one arrives unchanged, with
    // no label involved.
    EXPECT_EQ(r.block.bodies[0].exceptions.at(0).target, 2u);
    // main is the first .method line, which makes it method 0 although .script mentions it
    // earlier.
    EXPECT_EQ(r.block.scripts.at(0).init, 0u);
}
