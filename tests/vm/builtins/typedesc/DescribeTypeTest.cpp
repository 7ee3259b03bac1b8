// describeType's XML form, describeTypeJSON and the qualified class names
// over the application classes of the JSON fixture.

#include "tests/vm/builtins/json/JSONTestSupport.h"
#include "tests/vm/builtins/typedesc/DescribeTypeXml.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/builtins/typedesc/DescribeTypeClass.h"

#include <string>

namespace qorex::test {
namespace {

using DT = DescribeTypeClass;

// Fixture for the three describeType tests. The application classes (kPoint, kTagged) and their
// makers come from JSONTest; the helpers here only bind the free functions of DescribeTypeXml.h to
// this core. The tests get an XML tree from describer() and then compare either its whole compact
// text or single elements found by name.
class DescribeTypeTest : public JSONTest {
protected:
    std::string xml(const E4XNode* node) { return compactXml(core(), node); }
    static std::string attribute(const E4XNode* e, const char* name) { return attributeOf(e, name); }
    // A missing member yields the parent and a recorded failure, not null, so the result can be
    // passed straight to xml(). childNamed differs: it returns null and needs a check first.
    static const E4XNode* member(const E4XNode* parent, const char* name) { return memberNamed(parent, name); }
    // Returned by value, so every call starts with a new describer over the same toplevel.
    DescribeTypeClass describer() { return DescribeTypeClass(m_toplevel); }
};

// Both name functions accept an instance, a class object or a primitive. Object is the root, so
// its superclass name reads "<null>", and the integer atom 3 reports "int", whose superclass is
// Object.
TEST_P(DescribeTypeTest, QualifiedNamesOfClassesAndInstances)
{
    DescribeTypeClass d = describer();
    struct Case {
        Atom value;
        const char* name;
        const char* superName;
    } cases[] = {
        {newInstance(kTagged)->atom(), "geo::Tagged", "Object"},
        {appClass(kTagged)->atom(), "geo::Tagged", "Object"},   // the class's "$" is dropped
        {newPoint(1, 2)->atom(), "Point", "Object"},
        {newObject()->atom(), "Object", "<null>"},
        {m_toplevel->getBuiltinClass(BuiltinClassId::Object)->atom(), "Object", "<null>"},
        {makeIntegerAtom(3), "int", "Object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Of(d.getQualifiedClassName(c.value)), c.name);
        EXPECT_EQ(utf8Of(d.getQualifiedSuperclassName(c.value)), c.superName) << c.name;
    }
}

TEST_P(DescribeTypeTest, InstanceDescriptionIsOneTypeElement)
{
    OxmObject* tagged = newInstance(kTagged);
    ElementE4XNode* x = describer().describeType(tagged->atom(), DT::kZolvo10Flags);
    // Comparing the full text also pins the order of the attributes and that extendsClass comes
    // before the variable.
    EXPECT_EQ(xml(x), "<type name=\"geo::Tagged\" base=\"Object\" isDynamic=\"false\" isFinal=\"false\" isStatic=\"false\">"
                      "<extendsClass type=\"Object\"/><variable name=\"tag\" type=\"String\"/></type>");
}

TEST_P(DescribeTypeTest, ClassDescriptionHasAFactoryWithTheMembers)
{
    ElementE4XNode* x = describer().describeType(appClass(kPoint)->atom(), DT::kZolvo10Flags);
    EXPECT_EQ(attribute(x, "name"), "Point");
    EXPECT_EQ(attribute(x, "isStatic"), "true");
    const E4XNode* factory = childNamed(x, "factory");
    // An assertion rather than an expectation, because the lines below dereference factory.
    ASSERT_NE(factory, nullptr);
    // The factory sits on the outer type element only and is not nested in itself.
    EXPECT_EQ(childNamed(factory, "factory"), nullptr);
    EXPECT_EQ(attribute(factory, "type"), "Point");
    EXPECT_EQ(xml(factory->childAt(0)), "<extendsClass type=\"Object\"/>");
    struct Case {
        const char* name;
        const char* element;
    } cases[] = {
        {"x", "<variable name=\"x\" type=\"int\"/>"},
        {"id", "<constant name=\"id\" type=\"String\"/>"},
        {"cache", "<variable name=\"cache\" type=\"String\"><metadata name=\"Transient\"/></variable>"},
        {"area", "<accessor name=\"area\" access=\"readonly\" type=\"int\" declaredBy=\"Point\"/>"},
        {"secret", "<accessor name=\"secret\" access=\"writeonly\" type=\"String\" declaredBy=\"Point\"/>"},
        {"label", "<accessor name=\"label\" access=\"readwrite\" type=\"String\" declaredBy=\"Point\"/>"},
    };
    // Members are looked up by their name attribute, so this loop pins the exact text of each one
    // but not their order among themselves.
    for (const Case& c : cases)
        EXPECT_EQ(xml(member(factory, c.name)), c.element);
    // No constructor parameters: no constructor element.
    EXPECT_EQ(childNamed(factory, "constructor"), nullptr);
    // An instance's description has isStatic "false" and no factory.
    ElementE4XNode* instance = describer().describeType(newPoint(0, 0)->atom(), DT::kZolvo10Flags);
    EXPECT_EQ(attribute(instance, "isStatic"), "false");
    EXPECT_EQ(childNamed(instance, "factory"), nullptr);
    // Metadata has to appear in the instance form as well; "cache" is the member that carries
    // some.
    EXPECT_EQ(xml(member(instance, "cache")), xml(member(factory, "cache")));
}

TEST_P(DescribeTypeTest, FlagsWithoutTraitsBasesOrMetadataRaise1009)
{
    Atom p = newPoint(0, 0)->atom();
    // Each mask differs from kZolvo10Flags in one respect: three drop a required flag, and the
    // last adds kUseInstanceTraits although p is an instance and not a class.
    for (uint32_t flags : {DT::kZolvo10Flags & ~TypeDescriber::kIncludeTraits, DT::kZolvo10Flags & ~TypeDescriber::kIncludeBases,
                           DT::kZolvo10Flags & ~TypeDescriber::kIncludeMetadata, DT::kZolvo10Flags | TypeDescriber::kUseInstanceTraits}) {
        expectScriptError(core(), [&] { describer().describeType(p, flags); }, BuiltinClassId::TypeError, 1009);
    }
    // The JSON form answers the same instance with a null atom where the XML form raises.
    EXPECT_EQ(describer().describeTypeJSON(p, TypeDescriber::kUseInstanceTraits), kNullObjectAtom);
}

QX_CORE_TEST_MODES(DescribeTypeTest);

} // namespace
} // namespace qorex::test
