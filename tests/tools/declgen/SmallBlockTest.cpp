// A small block with every kind of declaration: its TVX description carries
// the declared classes, traits, signatures and flags, and passes the
// writer's validator.

#include "tests/tools/declgen/DeclgenTestSupport.h"

#include <algorithm>
#include <map>

#include "tools/declgen/BlockDigest.h"
#include "tools/declgen/CppEmitter.h"
#include "tools/tvx/BlockValidator.h"

namespace qorex::declgen::test {
namespace {

using NsKindT = decltype(tvx::Namespace::kind);

// Names are compared by resolved text rather than by pool index, so the expectations don't depend
// on pool order. The kind has to take part: m_name and helper both live under the uri
// "demo.shapes:Shape", and only Protected against Private tells their namespaces apart.
struct Name {
    NsKindT kind;
    std::string uri;
    std::string name;
    bool operator==(const Name&) const = default;
};

// Generates the shapes block afresh for each test and resolves its pool indices to text. Pool
// indices are 1-based with 0 kept for "none", so lookups subtract one. Indices of classes, methods
// and metadata are 0-based and used as they are.
class SmallBlock : public testing::Test {
protected:
    // FAIL returns from SetUp at once, and googletest then skips the test body, so no test runs on
    // an empty m_generated.
    void SetUp() override
    {
        GenerateResult result = generateTestBlock(kShapesDeclarations);
        if (auto* error = std::get_if<DeclError>(&result))
            FAIL() << error->text();
        m_generated = std::get<GeneratedBlock>(std::move(result));
    }

    const tvx::Block& block() const { return m_generated.block; }
    const std::string& string(uint32_t index) const { return block().pool.strings.at(index - 1); }

    // The index must not be 0: the unsigned subtraction would wrap and at() would throw. A
    // namespace may have name 0, which reads as an empty uri.
    Name qname(uint32_t index) const
    {
        const tvx::Multiname& mn = block().pool.multinames.at(index - 1);
        EXPECT_EQ(mn.kind, MultinameKind::QName);
        const tvx::Namespace& ns = block().pool.namespaces.at(mn.ns - 1);
        return {ns.kind, ns.name ? string(ns.name) : "", string(mn.name)};
    }

    // The kind is part of the key because a getter and a setter share one name, as Shape's "name"
    // does. Static and instance members sit in separate trait lists, so the caller picks the list.
    // The returned reference points into that list.
    const tvx::Trait& trait(const std::vector<tvx::Trait>& traits, const std::string& name, TraitKind kind) const
    {
        auto it = std::find_if(traits.begin(), traits.end(),
                               [&](const tvx::Trait& t) { return t.kind == kind && string(block().pool.multinames.at(t.name - 1).name) == name; });
        EXPECT_NE(it, traits.end()) << name;
        return *it;
    }

    // Owns the pool, traits and methods that the helpers and tests hold references to, so it must
    // stay unchanged while a test runs.
    GeneratedBlock m_generated;
};

TEST_F(SmallBlock, ClassesInDeclarationOrderWithTheirShape)
{
    ASSERT_EQ(block().instances.size(), 3u);
    ASSERT_EQ(block().classes.size(), 3u);
    const auto& iface = block().instances[0];
    const auto& shape = block().instances[1];
    const auto& circle = block().instances[2];
    EXPECT_EQ(qname(iface.name), (Name {NsKindT::Package, "demo.shapes", "IShape"}));
    EXPECT_EQ(qname(shape.name), (Name {NsKindT::Package, "demo.shapes", "Shape"}));
    EXPECT_EQ(qname(circle.name), (Name {NsKindT::Package, "demo.shapes", "Circle"}));

    EXPECT_EQ(iface.flags, kInstanceSealed | kInstanceInterface);
    // An interface has no base, which is 0, while a class without an extends clause gets Object,
    // as Shape does below.
    EXPECT_EQ(iface.superName, 0u);
    EXPECT_EQ(shape.flags, kInstanceSealed);
    EXPECT_EQ(qname(shape.superName), (Name {NsKindT::Package, "", "Object"}));
    ASSERT_EQ(shape.interfaces.size(), 1u);
    EXPECT_EQ(qname(shape.interfaces[0]), qname(iface.name));
    // Members declared protected are named in this namespace, whose text joins package and class
    // with a single colon.
    const tvx::Namespace& prot = block().pool.namespaces.at(shape.protectedNs - 1);
    EXPECT_EQ(prot.kind, NsKindT::Protected);
    EXPECT_EQ(string(prot.name), "demo.shapes:Shape");
    EXPECT_EQ(circle.flags, kInstanceFinal);   // dynamic: not sealed
    EXPECT_EQ(qname(circle.superName), qname(shape.name));

    // Method ids: per class the instance and class initializers, then the
    // methods in declaration order; package functions; the script initializer.
    EXPECT_EQ(iface.iinit, 0u);
    // IShape takes ids 0 to 2: instance initializer, class initializer, area. Shape then starts at
    // 3 and its eight methods run from 5 to 12, so Circle starts at 13.
    EXPECT_EQ(block().classes[0].cinit, 1u);
    EXPECT_EQ(shape.iinit, 3u);
    EXPECT_EQ(block().classes[1].cinit, 4u);
    EXPECT_EQ(circle.iinit, 13u);
    EXPECT_EQ(block().classes[2].cinit, 14u);
    // 3 for IShape, 10 for Shape, 3 for Circle, then makeShape as 16 and the script initializer as
    // 17.
    ASSERT_EQ(block().methods.size(), 18u);
    ASSERT_EQ(block().scripts.size(), 1u);
    EXPECT_EQ(block().scripts[0].init, 17u);
    // The natives are area (5), count (6), the name getter (9) and makeShape (16).
    EXPECT_EQ(m_generated.model.nativeMethodCount(), 4u);
}

TEST_F(SmallBlock, TraitsCarryNamespacesKindsAndValues)
{
    const auto& shape = block().instances[1];
    const tvx::Trait& slot = trait(shape.traits, "m_name", TraitKind::Slot);
    EXPECT_EQ(qname(slot.name), (Name {NsKindT::Protected, "demo.shapes:Shape", "m_name"}));
    EXPECT_EQ(qname(slot.typeName), (Name {NsKindT::Package, "", "String"}));
    // Slot ids start at 1. In this block no base brings slots of its own, so the generator can
    // number them itself.
    EXPECT_EQ(slot.slotId, 1u);
    EXPECT_EQ(trait(shape.traits, "area", TraitKind::Method).method, 5u);
    EXPECT_EQ(qname(trait(shape.traits, "scale", TraitKind::Method).name),
              (Name {NsKindT::Namespace, "http://example.test/ext", "scale"}));
    EXPECT_EQ(trait(shape.traits, "name", TraitKind::Getter).method, 9u);
    EXPECT_EQ(trait(shape.traits, "name", TraitKind::Setter).method, 10u);
    const tvx::Trait& helper = trait(shape.traits, "helper", TraitKind::Method);
    EXPECT_EQ(qname(helper.name), (Name {NsKindT::Private, "demo.shapes:Shape", "helper"}));
    // The metadata list holds 0-based indices, so the lookup below subtracts nothing, unlike the
    // pool lookups.
    ASSERT_EQ(helper.metadata.size(), 1u);
    const tvx::MetadataInfo& meta = block().metadata.at(helper.metadata[0]);
    EXPECT_EQ(string(meta.name), "Inspectable");
    ASSERT_EQ(meta.items.size(), 2u);
    EXPECT_EQ(string(meta.items[0].key), "kind");
    EXPECT_EQ(string(meta.items[0].value), "hidden");
    // The bare "x" in the annotation has no key, which is stored as 0.
    EXPECT_EQ(meta.items[1].key, 0u);

    const tvx::Trait& sides = trait(block().classes[1].traits, "SIDES", TraitKind::Const);
    EXPECT_EQ(sides.value.kind, ConstantKind::Int);
    // The constant's kind selects the pool that its index refers to, here the ints.
    EXPECT_EQ(block().pool.ints.at(sides.value.index - 1), -3);
    EXPECT_EQ(trait(block().classes[1].traits, "count", TraitKind::Method).method, 6u);
    // A namespace default names the declared namespace: the same pool entry as its members' names.
    const tvx::Trait& ext = trait(block().classes[1].traits, "EXT", TraitKind::Const);
    EXPECT_EQ(ext.value.kind, ConstantKind::Namespace);
    const tvx::Multiname& scaleName = block().pool.multinames.at(trait(shape.traits, "scale", TraitKind::Method).name - 1);
    // Comparing raw indices works because equal namespaces share one pool entry; a second entry
    // for the same uri would fail here.
    EXPECT_EQ(ext.value.index, scaleName.ns);

    const tvx::Trait& area = trait(block().instances[2].traits, "area", TraitKind::Method);
    EXPECT_EQ(area.attributes, kTraitOverride);
    EXPECT_EQ(area.method, 15u);

    // The script defines the classes (with their metadata) and the package members.
    const auto& script = block().scripts[0].traits;
    // Three classes, then makeShape and registry, so the positions below follow declaration order
    // with the classes first.
    ASSERT_EQ(script.size(), 5u);
    EXPECT_EQ(script[1].kind, TraitKind::Class);
    EXPECT_EQ(script[1].classIndex, 1u);
    ASSERT_EQ(script[1].metadata.size(), 1u);
    const tvx::MetadataInfo& native = block().metadata.at(script[1].metadata[0]);
    EXPECT_EQ(string(native.name), "native");
    ASSERT_EQ(native.items.size(), 4u);
    EXPECT_EQ(string(native.items[3].key), "construct");
    EXPECT_EQ(string(native.items[3].value), "abstract");
    EXPECT_EQ(script[3].kind, TraitKind::Method);
    EXPECT_EQ(script[3].method, 16u);
    EXPECT_EQ(qname(script[4].name), (Name {NsKindT::PackageInternal, "demo.shapes", "registry"}));
    EXPECT_EQ(script[4].value.kind, ConstantKind::Null);
}

TEST_F(SmallBlock, SignaturesAndFlags)
{
    const auto& methods = block().methods;
    const tvx::MethodInfo& ctor = methods[3];
    ASSERT_EQ(ctor.paramTypes.size(), 1u);
    // Options hold the defaults of the trailing parameters only. With one parameter and one
    // default they line up directly; helper below has three parameters and two options, for n and
    // b.
    ASSERT_EQ(ctor.options.size(), 1u);
    EXPECT_EQ(ctor.options[0].kind, ConstantKind::Utf8);
    EXPECT_EQ(string(ctor.options[0].index), "shape");
    EXPECT_EQ(ctor.flags, HAS_DEFAULT_VALUES);

    EXPECT_EQ(methods[5].flags, NATIVE_METHOD);
    EXPECT_EQ(qname(methods[5].returnType), (Name {NsKindT::Package, "", "Number"}));
    EXPECT_EQ(string(methods[5].name), "demo.shapes::Shape/area");
    // The $ after the class name marks a static method, and an accessor carries its "get " prefix
    // in the name.
    EXPECT_EQ(string(methods[6].name), "demo.shapes::Shape$/count");
    EXPECT_EQ(string(methods[9].name), "demo.shapes::Shape/get name");

    const tvx::MethodInfo& describe = methods[7];
    // The rest parameter is expressed by the flag alone and adds no option, so prefix accounts for
    // the single one.
    EXPECT_EQ(describe.flags, HAS_DEFAULT_VALUES | NEED_REST_ARRAY);
    ASSERT_EQ(describe.options.size(), 1u);
    EXPECT_EQ(describe.options[0].kind, ConstantKind::Null);

    const tvx::MethodInfo& scale = methods[8];   // abstract: neither native nor with a body
    EXPECT_EQ(scale.flags, HAS_DEFAULT_VALUES);
    EXPECT_EQ(scale.options[0].kind, ConstantKind::Double);
    EXPECT_EQ(block().pool.doubles.at(scale.options[0].index - 1), 1.5);
    EXPECT_EQ(qname(scale.returnType), (Name {NsKindT::Package, "", "void"}));

    const tvx::MethodInfo& helper = methods[11];
    ASSERT_EQ(helper.paramTypes.size(), 3u);
    const tvx::Multiname& vec = block().pool.multinames.at(helper.paramTypes[0] - 1);
    // A parameterized type is not a QName but refers to a base and its type arguments, so qname
    // can be applied only to those parts.
    ASSERT_EQ(vec.kind, MultinameKind::TypeName);
    EXPECT_EQ(qname(vec.base), (Name {NsKindT::Package, "__TV3__.vec", "Vector"}));
    ASSERT_EQ(vec.params.size(), 1u);
    EXPECT_EQ(qname(vec.params[0]), (Name {NsKindT::Package, "", "int"}));
    // The type * is stored as 0, for parameters and return values alike.
    EXPECT_EQ(helper.paramTypes[1], 0u);
    EXPECT_EQ(helper.returnType, 0u);
    ASSERT_EQ(helper.options.size(), 2u);
    EXPECT_EQ(helper.options[0].index, 0u);   // undefined
    EXPECT_EQ(helper.options[1].kind, ConstantKind::True);

    const tvx::MethodInfo& makeShape = methods[16];
    EXPECT_EQ(makeShape.flags, NATIVE_METHOD | NEED_REST_ARRAY);
    EXPECT_EQ(m_generated.model.methods[16].nativeName, "DemoShapesScript::makeShape");
    // With methods="auto" the native name is built from the annotation: the instance class for
    // instance members, the cls class for statics, and a get_ prefix for a getter. makeShape,
    // being outside a class, uses its quoted name as written.
    EXPECT_EQ(m_generated.model.methods[5].nativeName, "ShapeObject::area");
    EXPECT_EQ(m_generated.model.methods[6].nativeName, "ShapeClass::count");
    EXPECT_EQ(m_generated.model.methods[9].nativeName, "ShapeObject::get_name");
    EXPECT_EQ(m_generated.model.methods[12].role, MethodRole::PrototypeFunction);
}

TEST_F(SmallBlock, OnlyCompiledMethodsHaveBodies)
{
    std::vector<uint32_t> withBodies;
    for (const tvx::MethodBody& b : block().bodies) {
        withBodies.push_back(b.method);
        EXPECT_TRUE(b.code.empty());
    }
    // Left out are the interface's initializer and method (0 and 2), the natives (5, 6, 9, 16) and
    // the abstract scale (8).
    EXPECT_EQ(withBodies, (std::vector<uint32_t> {1, 3, 4, 7, 10, 11, 12, 13, 14, 15, 17}));
    // Bodies are listed by position, not by method id: entry 3 belongs to method 7.
    EXPECT_EQ(block().bodies[3].localCount, 3u);   // describe: receiver, prefix, rest
    EXPECT_FALSE(validateBlock(block()).has_value());
}

TEST_F(SmallBlock, BytesAndDigestAreReproducible)
{
    EXPECT_EQ(m_generated.bytes, tvx::writeBlock(block()));
    EXPECT_EQ(m_generated.digest, blockDigest(m_generated.bytes));
    GeneratedBlock again = std::get<GeneratedBlock>(generateTestBlock(kShapesDeclarations));
    EXPECT_EQ(again.bytes, m_generated.bytes);
    std::string changed = kShapesDeclarations;
    // The first "-3" in the text is the value of SIDES, so one constant changes and the
    // declarations keep their shape. The digest must still differ.
    changed.replace(changed.find("-3"), 2, "-4");
    EXPECT_NE(std::get<GeneratedBlock>(generateTestBlock(changed)).digest, m_generated.digest);
}

TEST_F(SmallBlock, IdsHeadersNameEveryMember)
{
    std::string header = emitIdsHeader(m_generated);
    for (const char* line : {"inline constexpr uint32_t kMethodCount = 18;", "inline constexpr uint32_t makeShape = 16;",
                             "{\"demo.shapes\", \"Circle\"},"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
    // A class's ids are in its own header only.
    EXPECT_EQ(header.find("struct Shape {"), std::string::npos);
    std::map<std::string, std::string> classHeaders;
    for (auto& [name, content] : emitClassIdsHeaders(m_generated))
        classHeaders[name] = content;
    // Checked before the lookups below, since operator[] on the map would add an empty entry for a
    // missing header.
    ASSERT_EQ(classHeaders.size(), 3u);
    const std::string& shape = classHeaders["ids/ShapeIds.h"];
    // Instance and static slots are numbered separately, which is why m_name and SIDES both have
    // 1. Method ids are the block-wide ones, such as 12 for toString.
    for (const char* line : {"namespace qorex::scriptblocks::", "struct Shape {", "static constexpr int32_t id = 1;",
                             "static constexpr uint32_t slot_m_name = 1;", "static constexpr uint32_t get_name = 9;",
                             "static constexpr uint32_t set_name = 10;", "static constexpr uint32_t static_count = 6;",
                             "static constexpr uint32_t static_slot_SIDES = 1;", "static constexpr uint32_t prototype_toString = 12;"})
        EXPECT_NE(shape.find(line), std::string::npos) << line;
    EXPECT_EQ(shape.find("struct Circle {"), std::string::npos);
    EXPECT_NE(classHeaders["ids/CircleIds.h"].find("static constexpr int32_t id = 2;"), std::string::npos);
}

TEST(BlockDigest, IsSha1)
{
    // An array of three characters rather than a string literal, whose terminating zero would be
    // hashed too.
    const uint8_t abc[] = {'a', 'b', 'c'};
    const tvx::CompiledBlockId expected {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                         0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(blockDigest(abc), expected);
}

TEST(CppIdentifier, MangledNames)
{
    // A $ becomes an underscore, and names that clash with C++ keywords or system header macros
    // get one appended. Only the whole name counts, so errnoCode stays as it is.
    EXPECT_EQ(cppIdentifier("Vector$int"), "Vector_int");
    EXPECT_EQ(cppIdentifier("int"), "int_");
    EXPECT_EQ(cppIdentifier("delete"), "delete_");
    EXPECT_EQ(cppIdentifier("toString"), "toString");
    EXPECT_EQ(cppIdentifier("BIG_ENDIAN"), "BIG_ENDIAN_");
    EXPECT_EQ(cppIdentifier("errno"), "errno_");
    EXPECT_EQ(cppIdentifier("errnoCode"), "errnoCode");
}

} // namespace
} // namespace qorex::declgen::test
