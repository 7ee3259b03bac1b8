// A sealed class of plain Object from a block loaded below the library:
// made from bytecode, described by describeType and written by JSON,
// with no script frame running on the calling side.

#include "tests/vm/builtins/typedesc/DescribeTypeXml.h"
#include "tests/vm/support/LibraryChildBlock.h"
#include "tests/vm/support/SealedPointBlock.h"
#include "vm/builtins/xml/XMLObject.h"

namespace qorex::test {
namespace {

// Loads a bytecode block below the library, has it build one Point, and checks that object in
// three ways: by reading its properties, through the XML node that describeType gives, and through
// the text that JSON writes. Each test starts with newPoint(), which leaves the instance in a
// rooted field, and stops at once when the result is null. The description test then goes through
// describe() to reach the node, while the JSON test calls stringify on the class object directly.
class SealedClassDescriptionTest : public LibraryChildBlockTest {
protected:
    // A new Point made by the block's own make(); null, with a failure naming the error, when that raises.
    Atom newPoint()
    {
        // Both the load and the call to make() are covered, so a script error in either one turns
        // into a test failure with its text and a null result, which the tests check for.
        try {
            OxmObject* global = loadBelowLibrary(kSealedPointBlock.c_str());
            if (!global)
                return kNullObjectAtom;
            // Stored in the field and not just returned, because m_pointRoot covers this field:
            // the object stays reachable while later calls allocate.
            m_point = call(global->atom(), "make");
            return m_point;
        } catch (const ScriptException&) {
            ADD_FAILURE() << pendingErrorText();
            return kNullObjectAtom;
        }
    }
    const E4XNode* describe(Atom value)
    {
        Atom global = m_runtime->global()->atom();
        // The flags are looked up by name on the global object, as a script would find them, so no
        // copy of their value is kept here.
        Atom flags = getNamed(global, "ZOLVO10_FLAGS");
        Atom x = callMethod(global, "describeType", {value, flags});
        EXPECT_TRUE(builtinClass(BuiltinClassId::XML)->isType(x));
        return static_cast<XMLObject*>(atomPointer<OxmObject>(x))->node();
    }
    std::string text(Atom a) { return utf8Of(core()->atomToString(a)); }

    Atom m_point = kNullObjectAtom;
    // Registers the storage of m_point by address and size. It is declared after m_point, so it is
    // built later and destroyed earlier, and the range it names exists for its whole life.
    KKgc::GCRoot m_pointRoot { gc(), &m_point, sizeof(m_point) };
};

TEST_P(SealedClassDescriptionTest, BlockMakesAnInstanceOfItsSealedClass)
{
    Atom point = newPoint();
    ASSERT_FALSE(isNullAtom(point));
    // 1.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(core()->atomToNumber(get(point, "x")), 1.5);
    EXPECT_EQ(text(get(point, "label")), "p");
    // The description below lists size as a read-only accessor, so this read goes through a
    // getter, unlike those of x and label.
    EXPECT_EQ(core()->atomToInt32(get(point, "size")), 2);
}

TEST_P(SealedClassDescriptionTest, DescriptionListsEveryMemberInItsElementShape)
{
    Atom point = newPoint();
    ASSERT_FALSE(isNullAtom(point));
    const E4XNode* x = describe(point);
    EXPECT_EQ(compactXml(core(), x->childAt(0)), "<extendsClass type=\"Object\"/>");
    const std::pair<const char*, const char*> attributes[] = {
        {"name", "Point"}, {"base", "Object"}, {"isDynamic", "false"}, {"isFinal", "false"}, {"isStatic", "false"}};
    // Stops the test on a mismatch, because the loop below indexes the expected table by the
    // node's own attribute count.
    ASSERT_EQ(x->attributeCount(), std::size(attributes));
    for (uint32_t i = 0; i < x->attributeCount(); ++i) {   // in this order
        EXPECT_EQ(utf8Of(x->attributeAt(i)->localName()), attributes[i].first);
        EXPECT_EQ(utf8Of(x->attributeAt(i)->getValue()), attributes[i].second);
    }
    const std::pair<const char*, const char*> members[] = {
        {"x", "<variable name=\"x\" type=\"Number\"/>"},
        {"label", "<variable name=\"label\" type=\"String\"/>"},
        {"next", "<variable name=\"next\" type=\"*\"/>"},
        {"cache", "<variable name=\"cache\" type=\"int\"><metadata name=\"Transient\"/></variable>"},
        {"size", "<accessor name=\"size\" access=\"readonly\" type=\"int\" declaredBy=\"Point\"/>"},
        {"sink", "<accessor name=\"sink\" access=\"writeonly\" type=\"String\" declaredBy=\"Point\"/>"},
        {"moved", "<method name=\"moved\" declaredBy=\"Point\" returnType=\"Point\">"
                  "<parameter index=\"1\" type=\"Number\" optional=\"false\"/>"
                  "<parameter index=\"2\" type=\"Number\" optional=\"true\"/></method>"},
    };
    // Members are looked up by name, so their order in the description is left open, unlike that
    // of the attributes above.
    for (auto [name, element] : members)
        EXPECT_EQ(compactXml(core(), memberNamed(x, name)), element);
    // HIDE_OBJECT: nothing of Object's own; one extendsClass and the seven members only.
    EXPECT_EQ(x->childCount(), 1 + std::size(members));
}

TEST_P(SealedClassDescriptionTest, JsonWritesReadableMembersButNotTransientOrWriteOnlyOnes)
{
    Atom point = newPoint();
    ASSERT_FALSE(isNullAtom(point));
    std::string json = text(call(builtinClass(BuiltinClassId::JSON)->atom(), "stringify", {point}));
    // Each part is searched for on its own, which leaves the order of the members open. The length
    // check at the end then catches anything extra, white space included.
    for (const char* written : {"\"x\":1.5", "\"label\":\"p\"", "\"next\":null", "\"size\":2"})
        EXPECT_NE(json.find(written), std::string::npos) << written << " in " << json;
    // The names are searched for without quotes, so they may not turn up in any form: cache
    // carries Transient metadata, sink has no getter and moved is a method.
    for (const char* left : {"cache", "sink", "moved"})
        EXPECT_EQ(json.find(left), std::string::npos) << left << " in " << json;
    // Four members and nothing else: braces, three commas, the members.
    EXPECT_EQ(json.size(), std::string("{\"x\":1.5,\"label\":\"p\",\"next\":null,\"size\":2}").size()) << json;
}

QX_CORE_TEST_MODES(SealedClassDescriptionTest);

} // namespace
} // namespace qorex::test
