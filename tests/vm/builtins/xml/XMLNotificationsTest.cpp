// Change notifications: which changes reach the functions attached to
// elements, with which arguments, and what a throwing function does.

#include "tests/vm/builtins/xml/XMLTestSupport.h"
#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

#include <vector>

namespace qorex::test {
namespace {

// The calls the notification functions saw, kept as text and node
// identities (the vector is not scanned, so it holds no collected value).
struct Call {
    Atom receiver;
    const E4XNode* currentTarget;
    std::string kind;
    const E4XNode* target;
    const E4XNode* valueNode;   // the value's node when it is XML
    std::string value;
    std::string detail;
};
// Natives get no pointer to the running test, so recordCall reaches the fixture's vector through
// this global. SetUp points it at m_calls and TearDown clears it; recordCall dereferences it
// unchecked, so the recorder may run only between the two.
std::vector<Call>* g_calls;

// Undefined is tested first and gets its own marker, so a missing detail can't be mistaken for a
// real string. XML values are written as markup; other values take the core's string conversion.
std::string textOf(Atom value)
{
    if (value == kUndefinedAtom)
        return "<undefined>";
    if (XMLObject* x = XMLObject::fromAtom(value))
        return utf8Of(x->toXMLString());
    return utf8Of(OxmCore::getActiveCore()->atomToString(value));
}

// argc leaves out the receiver: with argc 5 the receiver is argv[0] and the arguments are argv[1]
// to argv[5].
Atom recordCall(MethodEnv*, int32_t argc, Atom* argv)
{
    EXPECT_EQ(argc, 5);
    XMLObject* value = XMLObject::fromAtom(argv[4]);
    // The two targets must be XML values, since their nodes are read without a null test. The
    // value may also be a plain string, such as an attribute's name, and then valueNode stays
    // null.
    g_calls->push_back({argv[0], XMLObject::fromAtom(argv[1])->node(), utf8Of(atomPointer<String>(argv[2])),
                        XMLObject::fromAtom(argv[3])->node(), value ? value->node() : nullptr, textOf(argv[4]),
                        textOf(argv[5])});
    return kUndefinedAtom;
}

// Control leaves through throwAtom, so no result is returned. The integer 99 is what the test
// later looks for as the pending exception.
Atom throwValue(MethodEnv* env, int32_t, Atom*)
{
    OxmCore::getActiveCore()->errors().throwAtom(makeIntegerAtom(99));
}

// The using declarations are public because the lambdas in the case table reach the fixture
// through an XMLNotificationsTest pointer. They sit in a class derived from this one, and C++
// refuses protected access through a pointer to the base.
class XMLNotificationsTest : public XMLTest {
public:
    // For the change functions of the case tables.
    using XMLTest::interned;
    using XMLTest::str;
    using XMLTest::xml;
    using XMLTest::core;

protected:
    void SetUp() override
    {
        XMLTest::SetUp();
        flat();
        g_calls = &m_calls;
        m_global = newObject();
        // Slots 2 and 3 of m_rooted hold the receiver and the recorder for the whole test, so a
        // test that needs a slot of its own must take another one.
        m_rooted[2] = m_global;
        // The second argument becomes the function's receiver; the attribute test finds the same
        // atom in argv[0].
        m_recorder = newFunction(&recordCall, m_global->atom());
        m_rooted[3] = m_recorder;
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so the global never points at the vector of a finished
        // test.
        g_calls = nullptr;
        XMLTest::TearDown();
    }
    // A separator follows each kind, so two calls give "nodeAdded;nodeAdded;" and no call gives
    // the empty string.
    std::string kinds()
    {
        std::string out;
        for (const Call& c : m_calls)
            out += c.kind + ";";
        return out;
    }

    std::vector<Call> m_calls;
    OxmObject* m_global = nullptr;
    FunctionObject* m_recorder = nullptr;
};

TEST_P(XMLNotificationsTest, AttributeChangesReachTheElementsFunction)
{
    XMLObject* x = xml("<a k='1'/>");
    x->setNotification(m_recorder->atom());
    // The element starts with k alone, so setting m adds an attribute, while setting k changes
    // one.
    x->setAtomProperty(interned("@m"), str("2"));
    x->setAtomProperty(interned("@k"), str("3"));
    x->deleteAtomProperty(interned("@m"));
    // An assertion, not an expectation, because the lines below index three recorded calls.
    ASSERT_EQ(kinds(), "attributeAdded;attributeChanged;attributeRemoved;");
    const Call& added = m_calls[0];
    EXPECT_EQ(added.receiver, m_global->atom());
    EXPECT_EQ(added.currentTarget, x->node());
    EXPECT_EQ(added.target, x->node());
    EXPECT_EQ(added.value, "m");
    // The detail is the new value for an added attribute, but the old one for a change or removal:
    // k goes from 1 to 3 and reports "1".
    EXPECT_EQ(added.detail, "2");
    EXPECT_EQ(m_calls[1].value, "k");
    EXPECT_EQ(m_calls[1].detail, "1");
    EXPECT_EQ(m_calls[2].value, "m");
    EXPECT_EQ(m_calls[2].detail, "2");
}

TEST_P(XMLNotificationsTest, DescendantChangesReachEveryAncestorInnermostFirst)
{
    XMLObject* x = xml("<a><b><c/></b></a>");
    XMLObject* b = x->children()->_getAt(0);
    XMLObject* c = b->children()->_getAt(0);
    // The changed element c has no function of its own; the calls come from its ancestors b and a.
    x->setNotification(m_recorder->atom());
    b->setNotification(m_recorder->atom());
    XMLObject* added = xml("<d/>");
    c->appendChild(added->atom());
    ASSERT_EQ(kinds(), "nodeAdded;nodeAdded;");
    EXPECT_EQ(m_calls[0].currentTarget, b->node());
    EXPECT_EQ(m_calls[1].currentTarget, x->node());
    // The target stays the element that changed, while currentTarget moves outwards with each
    // call.
    EXPECT_EQ(m_calls[0].target, c->node());
    EXPECT_EQ(m_calls[0].valueNode, added->node());
    EXPECT_EQ(m_calls[0].detail, "<undefined>");
}

TEST_P(XMLNotificationsTest, EachKindOfChange)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture; the fixture is handed in as the
        // first argument.
        void (*change)(XMLNotificationsTest*, XMLObject*);
        const char* kinds;
    };
    // Assigning text to the absent name c reports just textSet, with no nodeAdded for the element
    // it creates. Assigning to the present b reports nodeChanged.
    const Case cases[] = {
        {"delete element", [](XMLNotificationsTest* t, XMLObject* x) { x->deleteAtomProperty(t->interned("b")); },
         "nodeRemoved;"},
        {"replace", [](XMLNotificationsTest* t, XMLObject* x) { x->replace(t->interned("b"), t->xml("<n/>")->atom()); },
         "nodeChanged;"},
        {"assign element", [](XMLNotificationsTest* t, XMLObject* x) { x->setAtomProperty(t->interned("b"), t->xml("<n/>")->atom()); },
         "nodeChanged;"},
        {"assign text", [](XMLNotificationsTest* t, XMLObject* x) { x->setAtomProperty(t->interned("c"), t->str("v")); },
         "textSet;"},
        {"rename", [](XMLNotificationsTest* t, XMLObject* x) { x->setLocalName(t->str("z")); }, "nameSet;"},
        {"namespace", [](XMLNotificationsTest* t, XMLObject* x) { x->setNamespace(t->str("urn:n")); }, "namespaceSet;"},
        {"add namespace",
         [](XMLNotificationsTest* t, XMLObject* x) {
             // The prefix matters: addNamespace declares nothing for a namespace without one, so
             // there would be no change to report.
             x->addNamespace(newE4XNamespace(t->core(), t->interned("p"), t->core()->strings().internStringLatin1("urn:p"))->toAtom());
         },
         "namespaceAdded;"},
        {"normalize", [](XMLNotificationsTest* t, XMLObject* x) {
             // Each appended text reports textSet and nodeAdded, which makes four entries.
             // Normalizing then merges the two neighbours and adds nodeRemoved and textSet.
             x->appendChild(t->xml("one")->atom());
             x->appendChild(t->xml("two")->atom());
             x->normalize();
         },
         "textSet;nodeAdded;textSet;nodeAdded;nodeRemoved;textSet;"},
    };
    for (const Case& c : cases) {
        // The calls of the previous case would otherwise stand in front of this one's. The
        // document is built anew too, since the changes are destructive.
        m_calls.clear();
        XMLObject* x = xml("<a><b>1</b></a>");
        x->setNotification(m_recorder->atom());
        c.change(this, x);
        EXPECT_EQ(kinds(), c.kinds) << c.name;
    }
}

TEST_P(XMLNotificationsTest, AThrowingFunctionStopsAfterTheChange)
{
    XMLObject* x = xml("<a/>");
    x->setNotification(newFunction(&throwValue, m_global->atom())->atom());
    // The function runs after the attribute is stored, so the exception doesn't undo the change:
    // the element still shows k="v" below.
    EXPECT_THROW(x->setAtomProperty(interned("@k"), str("v")), ScriptException);
    EXPECT_EQ(core()->errors().pendingException()->atom(), makeIntegerAtom(99));
    EXPECT_EQ(text(x), "<a k=\"v\"/>");
}

TEST_P(XMLNotificationsTest, WithoutAFunctionNothingIsCalled)
{
    XMLObject* x = xml("<a><b/></a>");
    // Neither the changed child nor its parent has a function, so there is nobody to call on the
    // way up.
    x->children()->_getAt(0)->setAtomProperty(interned("@k"), str("v"));
    x->setAtomProperty(interned("c"), str("t"));
    EXPECT_TRUE(m_calls.empty());
}

QX_CORE_TEST_MODES(XMLNotificationsTest);

} // namespace
} // namespace qorex::test
