// QName values: construction from each argument form, the getters, the
// qualified text and enumeration.

#include "tests/vm/builtins/xml/XMLTestSupport.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

class QNameObjectTest : public XMLTest {
public:
    using XMLTest::str;
    Atom ns(const char* uri) { return core()->namespaces().newNamespaceForURI(core()->strings().internStringUTF8(uri), NamespaceKind::Public)->toAtom(); }

protected:
    // Lays out arguments as the VM passes them: slot 0 is the receiver, left undefined, and the
    // arguments start at slot 1. argc does not count the receiver, so the four slots hold at most
    // three arguments.
    QNameObject* construct(std::initializer_list<Atom> args)
    {
        Atom argv[4] = {kUndefinedAtom};
        int32_t argc = 0;
        for (Atom a : args)
            argv[++argc] = a;
        return QNameObject::fromAtom(qnameClass()->construct(argc, argv));
    }
    // Keeps a null URI, which stands for any namespace, apart from the empty URI of no namespace;
    // both would otherwise be easy to confuse in a failure.
    std::string uriOf(QNameObject* q) { return isNullAtom(q->get_uri()) ? "<null>" : text(q->get_uri()); }
};

// An argument written as text: "ns:<uri>" a namespace, "undefined", "null", else a string.
Atom argumentOf(QNameObjectTest* t, const char* spec);

TEST_P(QNameObjectTest, ConstructionFromEachArgumentForm)
{
    struct Case {
        std::vector<const char*> args;
        const char* localName;
        const char* uri;
        const char* written;
    };
    // An undefined namespace argument gives the empty URI, while null gives the null URI, written
    // as "*::n". A lone "*" also means any namespace. In the last three rows get_uri keeps the
    // final character in full; U+E000 and U+F8FF are dropped from the text only, and U+F900, just
    // past the range, stays. When nothing of the URI remains, the "::" goes too.
    const Case cases[] = {
        {{}, "", "", ""},
        {{"n"}, "n", "", "n"},
        {{"*"}, "*", "<null>", "*::*"},
        {{"ns:urn:u", "n"}, "n", "urn:u", "urn:u::n"},
        {{"ns:", "n"}, "n", "", "n"},
        {{"undefined", "n"}, "n", "", "n"},
        {{"null", "n"}, "n", "<null>", "*::n"},
        {{"urn:s", "n"}, "n", "urn:s", "urn:s::n"},
        // A last code unit in U+E000..U+F8FF is left out of the text.
        {{"ns:urn:u\xee\x80\x80", "n"}, "n", "urn:u\xee\x80\x80", "urn:u::n"},
        {{"ns:\xef\xa3\xbf", "n"}, "n", "\xef\xa3\xbf", "n"},
        {{"ns:urn:u\xef\xa4\x80", "n"}, "n", "urn:u\xef\xa4\x80", "urn:u\xef\xa4\x80::n"},
    };
    for (const Case& c : cases) {
        Atom argv[4] = {kUndefinedAtom};
        for (size_t i = 0; i < c.args.size(); ++i)
            argv[i + 1] = argumentOf(this, c.args[i]);
        QNameObject* q = QNameObject::fromAtom(qnameClass()->construct(int32_t(c.args.size()), argv));
        ASSERT_NE(q, nullptr) << c.written;
        EXPECT_EQ(utf8Of(q->get_localName()), c.localName) << c.written;
        EXPECT_EQ(uriOf(q), c.uri) << c.written;
        EXPECT_EQ(utf8Of(q->qualifiedText()), c.written);
    }
}

// The special words are tested before the plain string, so a table row cannot pass the strings
// "undefined" or "null" as text. "ns:" with nothing after it gives a namespace with the empty URI.
Atom argumentOf(QNameObjectTest* t, const char* spec)
{
    std::string_view s(spec);
    if (s == "undefined")
        return kUndefinedAtom;
    if (s == "null")
        return kNullObjectAtom;
    if (s.substr(0, 3) == "ns:")
        return t->ns(spec + 3);
    return t->str(spec);
}

TEST_P(QNameObjectTest, AQNameAloneIsAnsweredUnchanged)
{
    QNameObject* q = construct({ns("urn:u"), str("n")});
    // Pointer equality: constructing from a single QName returns that very object, and so does
    // calling the class below.
    EXPECT_EQ(construct({q->atom()}), q);
    Atom argv[2] = {kUndefinedAtom, q->atom()};
    EXPECT_EQ(qnameClass()->call(1, argv), q->atom());
    // With a namespace in front, a new object is made. It takes the local name n from the QName
    // and drops its URI urn:u in favour of urn:v.
    QNameObject* renamed = construct({ns("urn:v"), q->atom()});
    EXPECT_NE(renamed, q);
    EXPECT_EQ(utf8Of(renamed->qualifiedText()), "urn:v::n");
    Atom byName[2] = {kUndefinedAtom, str("m")};
    Atom made = qnameClass()->call(1, byName);
    EXPECT_EQ(utf8Of(QNameObject::fromAtom(made)->qualifiedText()), "m");
}

TEST_P(QNameObjectTest, EnumerationGivesNamesAndValuesInTheirOrders)
{
    QNameObject* q = construct({ns("urn:u"), str("n")});
    std::string names, values;
    // Index 0 both starts the enumeration and marks its end, so real entries have indexes from 1
    // up.
    for (int32_t i = q->nextNameIndex(0); i != 0; i = q->nextNameIndex(i)) {
        names += text(q->nextName(i)) + ";";
        values += text(q->nextValue(i)) + ";";
    }
    EXPECT_EQ(names, "uri;localName;");
    // The values come local name first, the reverse of the names above, so the two texts do not
    // pair up entry by entry.
    EXPECT_EQ(values, "n;urn:u;");
}

TEST_P(QNameObjectTest, AttributeNamesMadeForOtherComponents)
{
    Multiname m(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1("k"));
    m.setAttribute(true);
    // The attribute flag has to survive into the QName although the qualified text does not show
    // it. The lookup below depends on it: the name must select the attribute k, not a child
    // element.
    QNameObject* q = qnameClass()->newQName(m);
    EXPECT_TRUE(q->name().isAttribute());
    EXPECT_EQ(utf8Of(q->qualifiedText()), "k");
    XMLObject* x = xml("<a k='v'/>");
    EXPECT_EQ(items(XMLListObject::fromAtom(x->getAtomProperty(q->atom()))), "v");
}

QX_CORE_TEST_MODES(QNameObjectTest);

} // namespace
} // namespace qorex::test
