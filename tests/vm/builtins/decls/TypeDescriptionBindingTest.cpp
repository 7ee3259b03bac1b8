// The type-description package functions bound in the real builtin block:
// describeType (compiled) and the qualified class names (natives), called
// on the library's global object as script code calls them.

#include "tests/vm/builtins/typedesc/DescribeTypeXml.h"
#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/typedesc/TypeDescriber.h"

#include <tuple>

namespace qorex::test {
namespace {

// Calls describeType, getQualifiedClassName and getQualifiedSuperclassName as a script would and
// compares the answers with exact XML text and names. callLibrary() resolves a function on the
// global object; describe() builds on it and hands back the XML node tree, which the tests walk by
// position, by attribute or by member name. The flag set comes from the library's own
// ZOLVO10_FLAGS constant, and tests that need another set derive it from that value. ByteArray
// serves as the described type, since it has interface members, public members and no constructor
// parameters.
class TypeDescriptionBindingTest : public BuiltinCoreTest {
protected:
    // A package function of the library, called on the library's global object.
    Atom callLibrary(const char* name, std::initializer_list<Atom> args)
    {
        return callMethod(m_runtime->global()->atom(), name, args);
    }
    // Read from the script global each time, so the tests use the value scripts see and not a C++
    // copy of it.
    uint32_t zolvo10Flags() { return uint32_t(integerAtomValue(getNamed(m_runtime->global()->atom(), "ZOLVO10_FLAGS"))); }
    // describeType's result, checked to be an XML value.
    const E4XNode* describe(Atom value, uint32_t flags)
    {
        // A script error raised by describeType passes through this helper to the caller, which is
        // what the 1009 test relies on.
        Atom x = callLibrary("describeType", {value, core()->uintToAtom(flags)});
        EXPECT_TRUE(builtinClass(BuiltinClassId::XML)->isType(x));
        return static_cast<XMLObject*>(atomPointer<OxmObject>(x))->node();
    }
    // A new empty Vector.<E> of the element class 'element'.
    Atom vectorOf(BuiltinClassId element)
    {
        // The generic Vector class is asked for the specialisation, so this works for element
        // classes that have no builtin vector class of their own, such as String. Length 0 keeps
        // it empty.
        auto* generic = static_cast<VectorClass*>(builtinClass(BuiltinClassId::Vector));
        return generic->newVector(builtinClass(element), 0)->atom();
    }
    // Null gets a marker of its own, so that a missing superclass name cannot be mistaken for a
    // string that reads "null".
    std::string text(Atom a) { return isNullAtom(a) ? "<null>" : utf8Of(core()->atomToString(a)); }
};

TEST_P(TypeDescriptionBindingTest, ZolvoFlagsAreEveryFlagButInstanceTraits)
{
    // The ten script constants are joined bit by bit. The comparison below then fails both when
    // the combined constant lacks one of them and when it carries a bit that none of them has.
    uint32_t others = 0;
    for (const char* flag : {"HIDE_NSURI_METHODS", "INCLUDE_BASES", "INCLUDE_INTERFACES", "INCLUDE_VARIABLES",
                             "INCLUDE_ACCESSORS", "INCLUDE_METHODS", "INCLUDE_METADATA", "INCLUDE_CONSTRUCTOR",
                             "INCLUDE_TRAITS", "HIDE_OBJECT"})
        others |= uint32_t(integerAtomValue(getNamed(m_runtime->global()->atom(), flag)));
    EXPECT_EQ(zolvo10Flags(), others);
    // Uses the C++ constant, which ties the script-side values to the bits TypeDescriber tests.
    EXPECT_EQ(zolvo10Flags() & TypeDescriber::kUseInstanceTraits, 0u);
}

TEST_P(TypeDescriptionBindingTest, InstanceIsOneTypeElementWithItsMembers)
{
    Atom bytes = construct(BuiltinClassId::ByteArray, {});
    const E4XNode* x = describe(bytes, zolvo10Flags());
    EXPECT_EQ(utf8Of(x->localName()), "type");
    const std::pair<const char*, const char*> attributes[] = {{"name", "zolvo.utils::ByteArray"}, {"base", "Object"},
        {"isDynamic", "false"}, {"isFinal", "false"}, {"isStatic", "false"}};
    // Stops the test on a different count, because the loop below uses the same index for the
    // expected array.
    ASSERT_EQ(x->attributeCount(), std::size(attributes));
    for (uint32_t i = 0; i < x->attributeCount(); ++i) {   // in this order
        EXPECT_EQ(utf8Of(x->attributeAt(i)->localName()), attributes[i].first);
        EXPECT_EQ(utf8Of(x->attributeAt(i)->getValue()), attributes[i].second) << attributes[i].first;
    }
    // The positions matter here: the base class element comes first and the interfaces follow it.
    EXPECT_EQ(compactXml(core(), x->childAt(0)), "<extendsClass type=\"Object\"/>");
    EXPECT_EQ(compactXml(core(), x->childAt(1)), "<implementsInterface type=\"zolvo.utils::IDataInput2\"/>");
    // Each entry gives the member name, its namespace uri and the full element text. In writeBytes
    // the parameter index counts from 1, and the two uint parameters are optional while the
    // ByteArray one is not.
    const std::tuple<const char*, const char*, const char*> members[] = {
        // Members in an interface's namespace: the uri attribute comes last.
        {"bytesAvailable", "zolvo.utils:IDataInput", "<accessor name=\"bytesAvailable\" access=\"readonly\" type=\"uint\" declaredBy=\"zolvo.utils::ByteArray\""
                           " uri=\"zolvo.utils:IDataInput\"/>"},
        {"readInt", "zolvo.utils:IDataInput", "<method name=\"readInt\" declaredBy=\"zolvo.utils::ByteArray\" returnType=\"int\" uri=\"zolvo.utils:IDataInput\"/>"},
        {"writeBytes", "zolvo.utils:IDataOutput", "<method name=\"writeBytes\" declaredBy=\"zolvo.utils::ByteArray\" returnType=\"void\" uri=\"zolvo.utils:IDataOutput\">"
                       "<parameter index=\"1\" type=\"zolvo.utils::ByteArray\" optional=\"false\"/>"
                       "<parameter index=\"2\" type=\"uint\" optional=\"true\"/><parameter index=\"3\" type=\"uint\" optional=\"true\"/></method>"},
    };
    for (auto [name, uri, element] : members)
        EXPECT_EQ(compactXml(core(), memberNamed(x, name, uri)), element);
    // Public members, described from C++ with no script frame running.
    const std::pair<const char*, const char*> publicMembers[] = {
        {"length", "<accessor name=\"length\" access=\"readwrite\" type=\"uint\" declaredBy=\"zolvo.utils::ByteArray\"/>"},
        {"position", "<accessor name=\"position\" access=\"readwrite\" type=\"uint\" declaredBy=\"zolvo.utils::ByteArray\"/>"},
        {"clear", "<method name=\"clear\" declaredBy=\"zolvo.utils::ByteArray\" returnType=\"void\"/>"},
    };
    for (auto [name, element] : publicMembers)
        EXPECT_EQ(compactXml(core(), memberNamed(x, name, "<none>")), element);
    EXPECT_EQ(childNamed(x, "constructor"), nullptr);   // no constructor parameters
    EXPECT_EQ(childNamed(x, "factory"), nullptr);
}

TEST_P(TypeDescriptionBindingTest, ClassValueIsStaticWithAFactoryForItsInstances)
{
    // The class object itself is described here, not an instance: the outer element is about the
    // static side, and what instances have moves into the factory child.
    const E4XNode* x = describe(builtinClass(BuiltinClassId::ByteArray)->atom(), zolvo10Flags());
    EXPECT_EQ(attributeOf(x, "name"), "zolvo.utils::ByteArray");
    EXPECT_EQ(attributeOf(x, "isStatic"), "true");
    const E4XNode* factory = childNamed(x, "factory");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(x->childAt(x->childCount() - 1), factory);   // the last child
    EXPECT_EQ(attributeOf(factory, "type"), "zolvo.utils::ByteArray");
    // The factory is compared with the description of a real instance, child by child, so the
    // expected text need not be repeated. The counts are asserted equal first, which keeps
    // childAt(i) valid on both sides.
    const E4XNode* instance = describe(construct(BuiltinClassId::ByteArray, {}), zolvo10Flags());
    ASSERT_EQ(factory->childCount(), instance->childCount());
    for (uint32_t i = 0; i < factory->childCount(); ++i)
        EXPECT_EQ(compactXml(core(), factory->childAt(i)), compactXml(core(), instance->childAt(i))) << i;
}

TEST_P(TypeDescriptionBindingTest, DescriptionWithoutTraitsOrBasesRaises1009)
{
    Atom bytes = construct(BuiltinClassId::ByteArray, {});
    uint32_t all = zolvo10Flags();
    // Each set differs from the accepted one in a single option: traits left out, bases left out,
    // or instance traits added. All three end in the same TypeError.
    for (uint32_t flags : {all & ~TypeDescriber::kIncludeTraits, all & ~TypeDescriber::kIncludeBases,
                           all | TypeDescriber::kUseInstanceTraits}) {
        SCOPED_TRACE(flags);
        expectScriptError(core(), [&] { describe(bytes, flags); }, BuiltinClassId::TypeError, 1009);
    }
}

TEST_P(TypeDescriptionBindingTest, QualifiedNamesOfBuiltinAndApplicationValues)
{
    // A value and its class are expected to give the same pair of names, as the Object, ByteArray
    // and Vector.<int> rows show. "<null>" as superName stands for a null answer, which Object
    // gives because it has no base. The builtin number vectors and Vector.<*> extend Object,
    // whereas an applied one such as Vector.<String> extends Vector.<*>. In a nested vector the
    // inner name is written out in full, package included.
    struct Case {
        const char* what;
        Atom value;
        const char* name;
        const char* superName;
    } cases[] = {
        {"an int", makeIntegerAtom(3), "int", "Object"},
        {"a double", num(1.5), "Number", "Object"},
        {"a string", str("s"), "String", "Object"},
        {"a Boolean", kTrueAtom, "Boolean", "Object"},
        {"the Object class", builtinClass(BuiltinClassId::Object)->atom(), "Object", "<null>"},
        {"an Object", construct(BuiltinClassId::Object, {}), "Object", "<null>"},
        {"a ByteArray", construct(BuiltinClassId::ByteArray, {}), "zolvo.utils::ByteArray", "Object"},
        {"the ByteArray class", builtinClass(BuiltinClassId::ByteArray)->atom(), "zolvo.utils::ByteArray", "Object"},
        // The library's Vector specialisations, as the core shows them; an applied one by its own name.
        {"a Vector.<int>", construct(BuiltinClassId::VectorInt, {}), "__TV3__.vec::Vector.<int>", "Object"},
        {"the Vector.<int> class", builtinClass(BuiltinClassId::VectorInt)->atom(), "__TV3__.vec::Vector.<int>", "Object"},
        {"a Vector.<uint>", construct(BuiltinClassId::VectorUint, {}), "__TV3__.vec::Vector.<uint>", "Object"},
        {"a Vector.<Number>", construct(BuiltinClassId::VectorDouble, {}), "__TV3__.vec::Vector.<Number>", "Object"},
        {"a Vector.<*>", construct(BuiltinClassId::VectorObject, {}), "__TV3__.vec::Vector.<*>", "Object"},
        {"a Vector.<String>", vectorOf(BuiltinClassId::String), "__TV3__.vec::Vector.<String>", "__TV3__.vec::Vector.<*>"},
        {"a Vector.<Vector.<int>>", vectorOf(BuiltinClassId::VectorInt),
         "__TV3__.vec::Vector.<__TV3__.vec::Vector.<int>>", "__TV3__.vec::Vector.<*>"},
    };
    for (const Case& c : cases) {
        // The message names the row, since the loop would otherwise not tell which value failed.
        EXPECT_EQ(text(callLibrary("getQualifiedClassName", {c.value})), c.name) << c.what;
        EXPECT_EQ(text(callLibrary("getQualifiedSuperclassName", {c.value})), c.superName) << c.what;
    }
}

QX_CORE_TEST_MODES(TypeDescriptionBindingTest);

} // namespace
} // namespace qorex::test
