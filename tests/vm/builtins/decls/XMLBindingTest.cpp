// XML, XMLList and QName bound in the real builtin block: construction,
// writing and the settings, the E4X put rules, notifications, the TV3
// methods and the prototype functions, through the VM's call paths.

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/xml/QNameObject.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"

#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Checks XML, XMLList and QName values by the text they produce after being built, changed,
// compared or passed to JSON. Many tests run one operation both as a method on the value and as
// the function stored on the class's prototype, and expect the same text from both. The XML
// settings belong to the class and outlive a single value, so tests that expect unindented output
// first restore the defaults and then switch prettyPrinting off. Notifications are captured by a
// C++ function wrapped as a script function, which reaches the running fixture through two
// file-level variables.
constexpr const char* kSource = "<a><b>x</b><c/></a>";
constexpr const char* kPretty = "<a>\n  <b>x</b>\n  <c/>\n</a>";
constexpr const char* kFlat = "<a><b>x</b><c/></a>";

// What the notification function saw, as text (the vector is not scanned,
// so it keeps no collected value).
struct Notice {
    // Notifications are expected to call the function with the global object as this.
    bool receiverIsGlobal;
    std::string currentTarget;
    std::string kind;
    std::string target;
    std::string value;
    // The fifth argument: the old name or the replaced node, and undefined when a node was added.
    std::string detail;
};
// recordNotice is a plain function and has no fixture to work on, so it finds the list through
// this pointer. The fixture owns the list; the pointer is set in SetUp and cleared in TearDown.
std::vector<Notice>* g_notices;
// Used both as the scope of the recorder function and as the receiver recordNotice expects.
Atom g_global;

// Gives values a text that tells them apart. XML goes through toXMLString, because plain string
// conversion would reduce <b>x</b> to "x" and hide the element.
std::string textOf(Atom value)
{
    OxmCore* core = OxmCore::getActiveCore();
    if (value == kUndefinedAtom)
        return "<undefined>";
    if (XMLObject::fromAtom(value) || XMLListObject::fromAtom(value))
        return utf8Of(core->xmlText().toXMLString(value));
    return utf8Of(core->atomToString(value));
}

Atom recordNotice(MethodEnv*, int32_t argc, Atom* argv)
{
    EXPECT_EQ(argc, 5);
    // argc leaves out the receiver, so five arguments mean slots 0 to 5 are readable. With another
    // count the expectation has already failed, and nothing is read.
    if (argc == 5)
        g_notices->push_back({argv[0] == g_global, textOf(argv[1]), textOf(argv[2]), textOf(argv[3]),
                              textOf(argv[4]), textOf(argv[5])});
    return kUndefinedAtom;
}

// Fixture with short forms for building values and calling them by either route. Each test gets
// its own notice list and a recorder function that fills it.
class XMLBindingTest : public BuiltinCoreTest {
protected:
    void SetUp() override
    {
        // The base must go first, since the global object is read from m_runtime two lines further
        // down.
        BuiltinCoreTest::SetUp();
        g_notices = &m_notices;
        g_global = m_runtime->global()->atom();
    }
    void TearDown() override
    {
        // Cleared while m_notices still exists, so the pointer does not outlive the list.
        g_notices = nullptr;
        BuiltinCoreTest::TearDown();
    }

    Atom xmlClass() { return builtinClass(BuiltinClassId::XML)->atom(); }
    Atom xml(const char* text) { return construct(BuiltinClassId::XML, {str(text)}); }
    Atom list(const char* text) { return construct(BuiltinClassId::XMLList, {str(text)}); }
    std::string text(Atom a) { return textOf(a); }
    std::string written(Atom a) { return text(callMethod(a, "toXMLString", {})); }
    // C.prototype[name], a plain function object.
    Atom prototypeFunction(BuiltinClassId id, const char* name)
    {
        // Looked up as an ordinary property, so a name without a prototype function gives
        // undefined instead of raising an error.
        return builtinClass(id)->prototype()->getAtomProperty(str(name));
    }
    Atom prototypeOf(BuiltinClassId id) { return builtinClass(id)->prototype()->atom(); }
    // fn.call(receiver, args...) through the function object's call.
    Atom applyTo(Atom fn, Atom receiver, std::initializer_list<Atom> args = {})
    {
        // Slot 0 is this; the argument count passed on is the number of real arguments. Some
        // natives tell no argument from an undefined one, so the count must be exact.
        Atom argv[kMaxArguments + 1] = {receiver};
        std::copy_n(args.begin(), std::min(args.size(), kMaxArguments), argv + 1);
        return atomPointer<OxmObject>(fn)->call(int32_t(args.size()), argv);
    }
    // A function whose body is recordNotice, closing over the global object.
    Atom recorder()
    {
        KKgc::GC* gc = core()->gc();
        // Builds a method that has no script body; the next step points its entry at the C++
        // function, so calling the function object runs recordNotice directly.
        MethodInfo* m = MethodInfo::create(gc, -1, m_runtime->pool(), nullptr, 0, nullptr, nullptr);
        m->setInvokers(reinterpret_cast<MethodEntryWord>(&recordNotice), nullptr);
        // The function has no class of its own here, so the scope chain borrows the dispatch table
        // of Function's instances.
        DispatchTable* vtable = builtinClass(BuiltinClassId::Function)->ivtable();
        Traits* one[1] = {nullptr};
        ScopeChain* scope = ScopeChain::create(gc, vtable, m_runtime->env(),
                                               ScopeTypeChain::create(gc, nullptr, nullptr, one, 1), nullptr, nullptr);
        // The chain is made with a single scope slot, and the global object has to be put there
        // before the function is created over it. That outermost scope is what makes global the
        // receiver the test checks for.
        scope->setScope(0, g_global);
        return FunctionObject::create(toplevel(), FunctionEnv::create(gc, m, scope))->atom();
    }
    // Joins the kinds in order of arrival, so one comparison covers number, order and type of the
    // notices.
    std::string kinds()
    {
        std::string out;
        for (const Notice& n : m_notices)
            out += n.kind + ";";
        return out;
    }

    std::vector<Notice> m_notices;
};

TEST_P(XMLBindingTest, ConstructedAndCalledXMLWritesThePrettyForm)
{
    Atom made = xml(kSource);
    ASSERT_NE(XMLObject::fromAtom(made), nullptr);
    EXPECT_EQ(written(made), kPretty);
    EXPECT_EQ(text(applyTo(prototypeFunction(BuiltinClassId::XML, "toXMLString"), made)), kPretty);
    EXPECT_EQ(utf8Of(core()->xmlText().toXMLString(made)), kPretty);
    // Called as a function, XML converts too; an XML argument is answered as it is.
    Atom argv[2] = {xmlClass(), str(kSource)};
    Atom called = builtinClass(BuiltinClassId::XML)->call(1, argv);
    EXPECT_EQ(written(called), kPretty);
    argv[1] = called;
    // The same atom is expected, so converting an XML value makes no copy.
    EXPECT_EQ(builtinClass(BuiltinClassId::XML)->call(1, argv), called);
    // A one-child element with text content is its text as a String.
    EXPECT_EQ(text(callMethod(xml("<b> x </b>"), "toString", {})), "x");
}

TEST_P(XMLBindingTest, SettingsChangeTheWrittenForm)
{
    // Parsed once and written under each setting. The differences in the output therefore come
    // from writing and not from parsing.
    Atom x = xml(kSource);
    struct Case {
        const char* setting;
        Atom value;
        const char* expected;
    };
    const Case cases[] = {
        {"prettyIndent", makeIntegerAtom(-1), kFlat},
        {"prettyIndent", makeIntegerAtom(4), "<a>\n    <b>x</b>\n    <c/>\n</a>"},
        {"prettyPrinting", kFalseAtom, kFlat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Without an argument this restores the defaults, so each case differs from them in one
        // setting only.
        callStatic(BuiltinClassId::XML, "setSettings", {});
        set(xmlClass(), c.setting, c.value);
        EXPECT_EQ(text(get(xmlClass(), c.setting)), text(c.value));
        EXPECT_EQ(written(x), c.expected);
    }
    // Text kept by the parser is trimmed when written, unless prettyIndent is negative.
    callStatic(BuiltinClassId::XML, "setSettings", {});
    set(xmlClass(), "ignoreWhitespace", kFalseAtom);
    // Parsed after ignoreWhitespace was switched off, so the blanks around x are in the tree. The
    // next line shows them trimmed in indented output; with a negative indent the same tree writes
    // them out again.
    Atom spaced = xml("<a><b> x </b></a>");
    EXPECT_EQ(written(spaced), "<a>\n  <b>x</b>\n</a>");
    set(xmlClass(), "prettyIndent", makeIntegerAtom(-1));
    EXPECT_EQ(written(spaced), "<a><b> x </b></a>");
}

TEST_P(XMLBindingTest, SettingsObjectsRoundTrip)
{
    const char* keys[] = {"ignoreComments", "ignoreProcessingInstructions", "ignoreWhitespace", "prettyPrinting",
                          "prettyIndent"};
    // Reads the settings in the fixed order of keys and joins them to one string, so a whole
    // settings object can be compared at once.
    auto describe = [&](Atom settings) {
        std::string out;
        for (const char* k : keys)
            out += std::string(k) + "=" + text(get(settings, k)) + ";";
        return out;
    };
    const std::string defaults = "ignoreComments=true;ignoreProcessingInstructions=true;ignoreWhitespace=true;"
                                 "prettyPrinting=true;prettyIndent=2;";
    EXPECT_EQ(describe(callStatic(BuiltinClassId::XML, "defaultSettings", {})), defaults);
    EXPECT_EQ(describe(callStatic(BuiltinClassId::XML, "settings", {})), defaults);

    // Only Boolean flags and a Number indent are taken; other values leave the setting.
    Atom wanted = construct(BuiltinClassId::Object, {});
    set(wanted, "prettyPrinting", kFalseAtom);
    set(wanted, "ignoreComments", str("no"));
    set(wanted, "prettyIndent", num(3.7));
    // Of the three values set, prettyPrinting is taken as false, the string "no" is passed over so
    // ignoreComments stays true, and 3.7 is cut to 3.
    callStatic(BuiltinClassId::XML, "setSettings", {wanted});
    EXPECT_EQ(describe(callStatic(BuiltinClassId::XML, "settings", {})),
              "ignoreComments=true;ignoreProcessingInstructions=true;ignoreWhitespace=true;"
              "prettyPrinting=false;prettyIndent=3;");
    // The indent of 3 has no effect here because prettyPrinting is off.
    EXPECT_EQ(written(xml(kSource)), kFlat);

    // The public functions on the class object reach the same methods.
    Atom current = call(xmlClass(), "settings");
    EXPECT_EQ(text(get(current, "prettyPrinting")), "false");
    // Brings the defaults back through the public functions. The later check would fail if
    // setSettings did not accept the object that defaultSettings made.
    call(xmlClass(), "setSettings", {call(xmlClass(), "defaultSettings")});
    EXPECT_EQ(describe(call(xmlClass(), "settings")), defaults);
    set(xmlClass(), "prettyIndent", makeIntegerAtom(-5));
    // Null acts like a missing argument: the -5 set just before is replaced by the default.
    call(xmlClass(), "setSettings", {kNullObjectAtom});
    EXPECT_EQ(describe(callStatic(BuiltinClassId::XML, "settings", {})), defaults);
    EXPECT_EQ(written(xml(kSource)), kPretty);
}

TEST_P(XMLBindingTest, PutByNameAndIndex)
{
    callStatic(BuiltinClassId::XML, "setSettings", {});
    set(xmlClass(), "prettyPrinting", kFalseAtom);
    Atom x = xml(kSource);
    set(x, "d", str("new"));   // a missing child is appended
    EXPECT_EQ(written(x), "<a><b>x</b><c/><d>new</d></a>");
    set(x, "b", str("y"));     // an existing one has its content replaced
    EXPECT_EQ(written(x), "<a><b>y</b><c/><d>new</d></a>");
    // An XML value stands for a single node, so assigning to an index is refused. The numeric path
    // below has to refuse it as well, since it does not go through the name lookup.
    expectScriptError(core(), [&] { set(x, "0", makeIntegerAtom(1)); }, BuiltinClassId::TypeError, 1087);
    expectScriptError(core(), [&] { atomPointer<OxmObject>(x)->setUintProperty(0, makeIntegerAtom(1)); },
                      BuiltinClassId::TypeError, 1087);
    // Both refused writes left the tree as it was.
    EXPECT_EQ(written(x), "<a><b>y</b><c/><d>new</d></a>");
}

TEST_P(XMLBindingTest, NameOfAListNeedsOneItem)
{
    // <a> has two children, so the list holds two items and has no single name to give.
    Atom two = callMethod(xml(kSource), "children", {});
    ASSERT_NE(XMLListObject::fromAtom(two), nullptr);
    expectScriptError(core(), [&] { callMethod(two, "name", {}); }, BuiltinClassId::TypeError, 1086, {"name"});
    expectScriptError(core(), [&] { applyTo(prototypeFunction(BuiltinClassId::XMLList, "name"), two); },
                      BuiltinClassId::TypeError, 1086);
    // child("b") also answers a list, but with one item, so name() is passed on to it.
    Atom one = callMethod(xml(kSource), "child", {str("b")});
    EXPECT_EQ(text(callMethod(one, "name", {})), "b");
}

TEST_P(XMLBindingTest, NotificationsReachTheFunctionWithTheirArguments)
{
    callStatic(BuiltinClassId::XML, "setSettings", {});
    set(xmlClass(), "prettyPrinting", kFalseAtom);
    Atom x = xml("<a k='1'><b/></a>");
    Atom fn = recorder();
    EXPECT_EQ(callMethod(x, "notification", {}), kNullObjectAtom);
    callMethod(x, "setNotification", {fn});
    EXPECT_EQ(callMethod(x, "notification", {}), fn);

    // child() answers a list; index 0 takes out the element itself, so that appendChild is called
    // on the node and not on the list.
    Atom b = atomPointer<XMLListObject>(callMethod(x, "child", {str("b")}))->getUintProperty(0);
    callMethod(b, "appendChild", {xml("<c/>")});   // reaches the ancestor's function
    callMethod(x, "setName", {str("z")});
    // Replaces the child that received <c/> above, which is why the old value checked below still
    // contains it.
    callMethod(x, "replace", {str("b"), xml("<e/>")});

    // Asserted, not just expected: the lines below index three notices and must not run with
    // fewer.
    ASSERT_EQ(kinds(), "nodeAdded;nameSet;nodeChanged;");
    const Notice& added = m_notices[0];
    EXPECT_TRUE(added.receiverIsGlobal);
    // currentTarget is the node that holds the function, here the root, and target is the node
    // that changed. Both already show the new child, so the function runs after the change.
    EXPECT_EQ(added.currentTarget, "<a k=\"1\"><b><c/></b></a>");
    EXPECT_EQ(added.target, "<b><c/></b>");
    EXPECT_EQ(added.value, "<c/>");
    EXPECT_EQ(added.detail, "<undefined>");
    // The target has its new name already; the new name comes as value and the old one as detail.
    EXPECT_EQ(m_notices[1].target, "<z k=\"1\"><b><c/></b></z>");
    EXPECT_EQ(m_notices[1].value, "z");
    EXPECT_EQ(m_notices[1].detail, "a");
    EXPECT_EQ(m_notices[2].value, "<e/>");
    EXPECT_EQ(m_notices[2].detail, "<b><c/></b>");
}

TEST_P(XMLBindingTest, NotificationFunctionsMustBeFunctions)
{
    Atom x = xml(kSource);
    expectScriptError(core(), [&] { callMethod(x, "setNotification", {str("f")}); }, BuiltinClassId::ArgumentError,
                      1508, {"f"});
    // Null is allowed and leaves no function set, unlike other values that are not functions.
    callMethod(x, "setNotification", {kNullObjectAtom});
    EXPECT_EQ(callMethod(x, "notification", {}), kNullObjectAtom);
}

TEST_P(XMLBindingTest, XMLPrototypeFunctionsReachTheNatives)
{
    callStatic(BuiltinClassId::XML, "setSettings", {});
    set(xmlClass(), "prettyPrinting", kFalseAtom);
    // args holds at most one entry in the table below. An empty one means a call without
    // arguments, which is not the same as passing undefined.
    struct Case {
        const char* name;
        std::vector<const char*> args;
        const char* expected;
    };
    // Expected texts for <a k='1'><b>x</b><c/></a>. attributes gives "1" because a written
    // attribute is just its value. descendants lists the text x as a node of its own between <b>
    // and <c/>. text is empty since x belongs to <b> and not to <a>. childIndex is -1 and parent
    // undefined because the element is a root.
    const Case cases[] = {
        {"toString", {}, "<a k=\"1\"><b>x</b><c/></a>"},
        {"hasOwnProperty", {"b"}, "true"},
        {"propertyIsEnumerable", {"0"}, "true"},
        {"attribute", {"k"}, "1"},
        {"attributes", {}, "1"},
        {"child", {"b"}, "<b>x</b>"},
        {"childIndex", {}, "-1"},
        {"children", {}, "<b>x</b>\n<c/>"},
        {"comments", {}, ""},
        {"copy", {}, "<a k=\"1\"><b>x</b><c/></a>"},
        {"descendants", {}, "<b>x</b>\nx\n<c/>"},
        {"elements", {"c"}, "<c/>"},
        {"hasComplexContent", {}, "true"},
        {"hasSimpleContent", {}, "false"},
        {"inScopeNamespaces", {}, ""},
        {"length", {}, "1"},
        {"localName", {}, "a"},
        {"name", {}, "a"},
        {"namespace", {}, ""},
        {"namespaceDeclarations", {}, ""},
        {"nodeKind", {}, "element"},
        {"normalize", {}, "<a k=\"1\"><b>x</b><c/></a>"},
        {"parent", {}, "<undefined>"},
        {"processingInstructions", {}, ""},
        {"text", {}, ""},
        {"toXMLString", {}, "<a k=\"1\"><b>x</b><c/></a>"},
        {"toJSON", {"key"}, "XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case keeps rows from affecting one another. The two calls within a
        // row share it, so the first must not change what the second answers.
        Atom x = xml("<a k='1'><b>x</b><c/></a>");
        Atom args[2] = {kUndefinedAtom, kUndefinedAtom};
        for (size_t i = 0; i < c.args.size(); ++i)
            args[i] = str(c.args[i]);
        // Chooses the call by the number of arguments instead of passing an undefined filler, as
        // the native may look at the count.
        Atom viaPrototype = c.args.empty() ? applyTo(prototypeFunction(BuiltinClassId::XML, c.name), x)
                                           : applyTo(prototypeFunction(BuiltinClassId::XML, c.name), x, {args[0]});
        EXPECT_EQ(text(viaPrototype), c.expected);
        Atom viaMethod = c.args.empty() ? callMethod(x, c.name, {}) : callMethod(x, c.name, {args[0]});
        EXPECT_EQ(text(viaMethod), c.expected);
    }
}

TEST_P(XMLBindingTest, XMLPrototypeFunctionsChangeTheTree)
{
    callStatic(BuiltinClassId::XML, "setSettings", {});
    set(xmlClass(), "prettyPrinting", kFalseAtom);
    Atom x = xml("<a><b/></a>");
    auto proto = [&](const char* name) { return prototypeFunction(BuiltinClassId::XML, name); };
    // Kept as the fixed point for the insertions, and used again after its surroundings have
    // changed.
    Atom b = atomPointer<XMLListObject>(callMethod(x, "child", {str("b")}))->getUintProperty(0);
    EXPECT_EQ(applyTo(proto("appendChild"), x, {xml("<c/>")}), x);
    EXPECT_EQ(applyTo(proto("prependChild"), x, {xml("<p/>")}), x);
    EXPECT_EQ(applyTo(proto("insertChildAfter"), x, {b, xml("<i/>")}), x);
    EXPECT_EQ(applyTo(proto("insertChildBefore"), x, {b, xml("<j/>")}), x);
    // From <b/>: append gives b c, prepend gives p b c, inserting after b gives p b i c, and
    // inserting before b gives p j b i c. Each call answers x itself.
    EXPECT_EQ(written(x), "<a><p/><j/><b/><i/><c/></a>");
    EXPECT_EQ(text(applyTo(proto("childIndex"), b)), "2");
    // Compared with equals(), so the parent need not come back as the same atom.
    EXPECT_TRUE(core()->equals(applyTo(proto("parent"), b), x) == kTrueAtom);
    // The argument is parsed separately, so contains goes by content and not by identity.
    EXPECT_EQ(text(applyTo(proto("contains"), x, {xml("<a><p/><j/><b/><i/><c/></a>")})), "true");
    applyTo(proto("setLocalName"), x, {str("r")});
    applyTo(proto("replace"), x, {str("c"), xml("<d/>")});
    applyTo(proto("addNamespace"), x, {str("urn:u")});
    applyTo(proto("setNamespace"), b, {str("urn:u")});
    // The namespace added to the root does not appear on <r>. Only b, which was moved into it,
    // writes it as its default namespace.
    EXPECT_EQ(written(x), "<r><p/><j/><b xmlns=\"urn:u\"/><i/><d/></r>");
    applyTo(proto("setName"), b, {str("q")});
    applyTo(proto("removeNamespace"), x, {str("urn:u")});
    // Replaces the whole content, so the elements inserted above are gone and one text node is
    // left.
    EXPECT_EQ(applyTo(proto("setChildren"), x, {str("t")}), x);
    EXPECT_EQ(written(x), "<r>t</r>");
    EXPECT_EQ(applyTo(prototypeFunction(BuiltinClassId::XML, "length"), x), makeIntegerAtom(1));
}

TEST_P(XMLBindingTest, XMLListPrototypeFunctionsReachTheNatives)
{
    callStatic(BuiltinClassId::XML, "setSettings", {});
    set(xmlClass(), "prettyPrinting", kFalseAtom);
    struct Case {
        const char* name;
        // A null pointer means the function is called with no argument.
        const char* arg;
        const char* expected;
    };
    // Expected texts for a list of two <b> elements, where just the first has an attribute. Most
    // results are gathered from the items and joined by a line break. The indexes are 0 and 1, so
    // "2" is not enumerable. contains finds "y" because an element with simple content equals its
    // text. Two elements count as complex content even though each alone is simple.
    const Case cases[] = {
        {"toString", nullptr, "<b k=\"1\">x</b>\n<b>y</b>"},
        {"toXMLString", nullptr, "<b k=\"1\">x</b>\n<b>y</b>"},
        {"length", nullptr, "2"},
        {"hasOwnProperty", "1", "true"},
        {"propertyIsEnumerable", "2", "false"},
        {"attribute", "k", "1"},
        {"attributes", nullptr, "1"},
        {"children", nullptr, "x\ny"},
        {"text", nullptr, "x\ny"},
        {"copy", nullptr, "<b k=\"1\">x</b>\n<b>y</b>"},
        {"contains", "y", "true"},
        {"hasSimpleContent", nullptr, "false"},
        {"hasComplexContent", nullptr, "true"},
        {"descendants", nullptr, "x\ny"},
        {"elements", nullptr, ""},
        {"comments", nullptr, ""},
        {"processingInstructions", nullptr, ""},
        {"normalize", nullptr, "<b k=\"1\">x</b>\n<b>y</b>"},
        {"parent", nullptr, "<undefined>"},
        {"toJSON", "key", "XMLList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Atom l = list("<b k='1'>x</b><b>y</b>");
        Atom fn = prototypeFunction(BuiltinClassId::XMLList, c.name);
        Atom viaPrototype = c.arg ? applyTo(fn, l, {str(c.arg)}) : applyTo(fn, l);
        EXPECT_EQ(text(viaPrototype), c.expected);
        Atom viaMethod = c.arg ? callMethod(l, c.name, {str(c.arg)}) : callMethod(l, c.name, {});
        EXPECT_EQ(text(viaMethod), c.expected);
    }
    // The one-item forms forward to the item.
    Atom one = list("<a><b/></a>");
    EXPECT_EQ(text(applyTo(prototypeFunction(BuiltinClassId::XMLList, "nodeKind"), one)), "element");
    EXPECT_EQ(text(applyTo(prototypeFunction(BuiltinClassId::XMLList, "localName"), one)), "a");
    applyTo(prototypeFunction(BuiltinClassId::XMLList, "appendChild"), one, {xml("<c/>")});
    // The list refers to the item, so the child appended through it shows when the list is
    // written.
    EXPECT_EQ(written(one), "<a><b/><c/></a>");
}

TEST_P(XMLBindingTest, PrototypeFunctionsCheckTheirReceiver)
{
    // An object that is neither XML nor XMLList, used as the wrong receiver for both classes.
    Atom array = construct(BuiltinClassId::Array, {});
    struct Case {
        BuiltinClassId cls;
        const char* name;
        // Keeps the call well formed, so that a raised error comes from the receiver and not from
        // a missing argument.
        bool takesArgument;
    };
    const Case cases[] = {
        {BuiltinClassId::XML, "toString", false}, {BuiltinClassId::XML, "toXMLString", false},
        {BuiltinClassId::XML, "appendChild", true}, {BuiltinClassId::XML, "name", false},
        {BuiltinClassId::XML, "namespace", false}, {BuiltinClassId::XML, "hasOwnProperty", true},
        {BuiltinClassId::XMLList, "toString", false}, {BuiltinClassId::XMLList, "length", false},
        {BuiltinClassId::XMLList, "child", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Atom fn = prototypeFunction(c.cls, c.name);
        expectScriptError(core(), [&] { c.takesArgument ? applyTo(fn, array, {str("b")}) : applyTo(fn, array); },
                          BuiltinClassId::TypeError, 1034);
    }
    // toString on the prototype itself is "".
    for (BuiltinClassId cls : {BuiltinClassId::XML, BuiltinClassId::XMLList}) {
        Atom proto = prototypeOf(cls);
        // The prototype is the one receiver used here that toString answers with empty text, where
        // the array above was refused.
        EXPECT_EQ(text(applyTo(prototypeFunction(cls, "toString"), proto)), "");
        // The installed functions are hidden from for-in.
        EXPECT_EQ(atomPointer<OxmObject>(proto)->nextNameIndex(0), 0);
        // The class's own length, the number of constructor arguments, and not the length of a
        // list.
        EXPECT_EQ(text(get(builtinClass(cls)->atom(), "length")), "1");
    }
    // notification and setNotification have no prototype function.
    EXPECT_EQ(prototypeFunction(BuiltinClassId::XML, "setNotification"), kUndefinedAtom);
}

TEST_P(XMLBindingTest, NamespaceKeepsTheArgumentCount)
{
    // Two namespaces are declared, but the element itself is in the one of prefix p.
    Atom x = xml("<p:a xmlns:p='urn:p' xmlns:q='urn:q'/>");
    Atom fn = prototypeFunction(BuiltinClassId::XML, "namespace");
    EXPECT_EQ(text(applyTo(fn, x)), "urn:p");
    EXPECT_EQ(text(applyTo(fn, x, {str("q")})), "urn:q");
    // Without an argument the element's own namespace is answered, with "q" the one declared for
    // that prefix. A prefix that is not declared gives undefined, so a lost argument count would
    // show up as "urn:p" or undefined in the wrong place.
    EXPECT_EQ(applyTo(fn, x, {str("r")}), kUndefinedAtom);
    EXPECT_EQ(text(callMethod(x, "namespace", {})), "urn:p");
    EXPECT_EQ(text(callMethod(x, "namespace", {str("q")})), "urn:q");
    Atom l = list("<p:a xmlns:p='urn:p'/>");
    EXPECT_EQ(text(applyTo(prototypeFunction(BuiltinClassId::XMLList, "namespace"), l)), "urn:p");
}

TEST_P(XMLBindingTest, ValuesCompareByTheE4XRules)
{
    struct Case {
        Atom a;
        Atom b;
        bool equal;
    };
    Atom x = xml(kSource);
    // Trees are compared by content, so two parses of the same text are equal. An element with
    // simple content compares by that text, against a string as well as a number. A list with one
    // item equals that item, lists of different length differ, and an empty list equals undefined.
    const Case cases[] = {
        {x, xml(kSource), true},
        {x, xml("<a><b>x</b></a>"), false},
        {xml("<b>7</b>"), str("7"), true},
        {xml("<b>7</b>"), num(7), true},
        {list("<b>7</b>"), xml("<b>7</b>"), true},
        {list("<a/><b/>"), list("<a/><b/>"), true},
        {list("<a/><b/>"), list("<a/>"), false},
        {list(""), kUndefinedAtom, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.a) + " == " + text(c.b));
        EXPECT_EQ(core()->equals(c.a, c.b), c.equal ? kTrueAtom : kFalseAtom);
        // Repeated with the sides swapped, since the value that decides the rule may stand on
        // either side.
        EXPECT_EQ(core()->equals(c.b, c.a), c.equal ? kTrueAtom : kFalseAtom);
    }
    // A string is escaped as element text, null becomes the word "null", and the items of a list
    // are joined by a line break.
    EXPECT_EQ(utf8Of(core()->xmlText().toXMLString(str("a<b"))), "a&lt;b");
    EXPECT_EQ(utf8Of(core()->xmlText().toXMLString(kNullObjectAtom)), "null");
    EXPECT_EQ(utf8Of(core()->xmlText().toXMLString(list("<a/><b/>"))), "<a/>\n<b/>");
}

TEST_P(XMLBindingTest, QNameThroughTheScriptLayer)
{
    Atom ns = construct(BuiltinClassId::Namespace, {str("urn:u")});
    struct Case {
        Atom q;
        const char* expected;
    };
    // A lone "*" means any name in any namespace. A null namespace is written as "*", an empty one
    // leaves out the "::" part. The last uri ends in the UTF-8 bytes of U+E000, and that character
    // does not appear in the written name.
    const Case cases[] = {
        {construct(BuiltinClassId::QName, {ns, str("n")}), "urn:u::n"},
        {construct(BuiltinClassId::QName, {str("*")}), "*::*"},
        {construct(BuiltinClassId::QName, {kNullObjectAtom, str("n")}), "*::n"},
        {construct(BuiltinClassId::QName, {str(""), str("n")}), "n"},
        {construct(BuiltinClassId::QName, {str("urn:v\xEE\x80\x80"), str("n")}), "urn:v::n"},
    };
    Atom fn = prototypeFunction(BuiltinClassId::QName, "toString");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(text(callMethod(c.q, "toString", {})), c.expected);
        EXPECT_EQ(text(applyTo(fn, c.q)), c.expected);
        // valueOf answers the same object, not its string form.
        EXPECT_EQ(callMethod(c.q, "valueOf", {}), c.q);
    }
    EXPECT_EQ(text(applyTo(fn, prototypeOf(BuiltinClassId::QName))), "");
    // A wrong receiver raises 1004 with the function's name here, unlike the 1034 of the XML and
    // XMLList functions. An XML value is refused too, although it has a name of its own.
    for (Atom wrong : {construct(BuiltinClassId::Object, {}), xml(kSource), str("q")})
        expectScriptError(core(), [&] { applyTo(fn, wrong); }, BuiltinClassId::TypeError, 1004,
                          {"QName.prototype.toString"});
    EXPECT_EQ(text(get(builtinClass(BuiltinClassId::QName)->atom(), "length")), "2");
    EXPECT_EQ(atomPointer<OxmObject>(prototypeOf(BuiltinClassId::QName))->nextNameIndex(0), 0);
    Atom q = cases[0].q;
    // A QName given as the single argument is returned as it is, even by construction; no copy is
    // made.
    EXPECT_EQ(construct(BuiltinClassId::QName, {q}), q);
}

// JSON finds the TV3 toJSON of XML and XMLList (a child element named
// toJSON does not hide it) and writes the class names they give.
TEST_P(XMLBindingTest, JSONWritesXMLValuesThroughTheirToJSON)
{
    Atom json = builtinClass(BuiltinClassId::JSON)->atom();
    Atom holder = call(json, "parse", {str("{}")});
    set(holder, "x", xml("<a><toJSON/></a>"));
    // Parsed with one element so that index 0 exists; the list then takes the place of the 1.
    Atom items = call(json, "parse", {str("[1]")});
    set(items, "0", list("<a/><b/>"));
    struct Case {
        Atom value;
        const char* written;
    };
    // The result is the class name as a JSON string, whatever the XML contains, even for an empty
    // list. The last two rows check that the same happens inside an object and an array.
    const Case cases[] = {
        {xml("<a><toJSON>t</toJSON></a>"), "\"XML\""},
        {xml("text"), "\"XML\""},
        {list("<a/><b/>"), "\"XMLList\""},
        {list(""), "\"XMLList\""},
        {holder, "{\"x\":\"XML\"}"},
        {items, "[\"XMLList\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(text(call(json, "stringify", {c.value})), c.written);
    }
}

QX_CORE_TEST_MODES(XMLBindingTest);

} // namespace
} // namespace qorex::test
