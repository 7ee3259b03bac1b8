// The type-description package functions bound in the real builtin block:
// describeType (compiled) and the qualified class names (natives), called
// as script code calls them, over builtin values and a sealed class of an
// assembled application block loaded below the library.

#include "tests/vm/builtins/typedesc/DescribeTypeXml.h"
#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "gc/roots/GCRoot.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/builtins/typedesc/DescribeTypeClass.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/typedesc/TypeDescriber.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BlockLoader.h"

namespace qorex::test {
namespace {

// geo::Point, sealed: var x:int; const id:String = "P1"; [Transient] var
// cache:String; get area():int (6); set secret(v:String) (write-only);
// get label():String ("L") / set label(v). define(base) makes the class
// over the base given (the library's Object class).
constexpr const char* kApplication = R"(
.metadata transient "Transient"
.method cinit
.method iinit
.method area
    .returns "int"
.method secret
    .param "String"
.method getlabel
    .returns "String"
.method setlabel
    .param "String"
.method define
    .param *
.method init

.class Point
    .name qname(package("geo"), "Point")
    .super "Object"
    .flags sealed
    .iinit iinit
    .cinit cinit
    .trait slot "x" type="int"
    .trait const "id" type="String" value="P1"
    .trait slot "cache" type="String" meta=transient
    .trait getter "area" area
    .trait setter "secret" secret
    .trait getter "label" getlabel
    .trait setter "label" setlabel

.body cinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    returnvoid
.body iinit max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    getlocal0
    constructsuper 0
    returnvoid
.body area max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    pushbyte 6
    returnvalue
.body secret max_stack=1 local_count=2 init_scope_depth=4 max_scope_depth=5
    returnvoid
.body getlabel max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    pushstring "L"
    returnvalue
.body setlabel max_stack=1 local_count=2 init_scope_depth=4 max_scope_depth=5
    returnvoid
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
.body define max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=3
    getlocal0
    pushscope
    getscopeobject 0
    getlocal1
    dup
    pushscope
    newclass Point
    popscope
    initproperty qname(package("geo"), "Point")
    returnvoid

.script init
    .trait method "define" define
    .trait class qname(package("geo"), "Point") Point
)";

class TypeDescriptionBindingTest : public BuiltinCoreTest {
protected:
    void SetUp() override
    {
        BuiltinCoreTest::SetUp();
        m_manager->setBytecodeSupport(&m_bytecode);
        m_root = std::make_unique<KKgc::GCRoot>(gc(), m_rooted, sizeof(m_rooted));
    }
    void TearDown() override
    {
        m_root.reset();
        BuiltinCoreTest::TearDown();
    }

    // Loads the application block into a domain below the library's; its class object.
    Atom loadPoint()
    {
        tvx::AssemblyResult assembled = tvx::assemble(kApplication);
        EXPECT_TRUE(assembled.ok()) << assembled.error;
        std::vector<uint8_t> bytes = tvx::writeBlock(assembled.block);
        auto* domainEnv = DomainEnv::create(core(), Domain::create(core(), m_domain->domain()), m_runtime->domainEnv());
        m_rooted[0] = domainEnv;
        BlockLoader loader(core(), m_runtime->domains());
        ScriptEnv* script = loader.handleActionBlock(bytes, toplevel(), domainEnv, nullptr, kMaxApiVersion);
        m_rooted[1] = script;
        OxmObject* global = script->initGlobal();
        m_rooted[2] = global;
        callMethod(global->atom(), "define", {builtinClass(BuiltinClassId::Object)->atom()});
        Atom cls = getNamed(global->atom(), "Point");
        m_rooted[3] = atomPointer<ClassClosure>(cls);
        return cls;
    }

    // A package function of the library, called on the library's global object.
    Atom callLibrary(const char* name, std::initializer_list<Atom> args)
    {
        return callMethod(m_runtime->global()->atom(), name, args);
    }
    uint32_t zolvo10Flags() { return uint32_t(integerAtomValue(getNamed(m_runtime->global()->atom(), "ZOLVO10_FLAGS"))); }
    // describeType's result, checked to be an XML value.
    const E4XNode* describe(Atom value, uint32_t flags)
    {
        Atom x = callLibrary("describeType", {value, core()->uintToAtom(flags)});
        EXPECT_TRUE(builtinClass(BuiltinClassId::XML)->isType(x));
        return static_cast<XMLObject*>(atomPointer<OxmObject>(x))->node();
    }
    std::string text(Atom a) { return isNullAtom(a) ? "<null>" : utf8Of(core()->atomToString(a)); }

    InterpreterSupport m_bytecode;
    // The application's domain environment, script environment, global object and class.
    const void* m_rooted[4] = {};
    std::unique_ptr<KKgc::GCRoot> m_root;
};

TEST_P(TypeDescriptionBindingTest, ZolvoFlagsAreEveryFlagButInstanceTraits)
{
    uint32_t others = 0;
    for (const char* flag : {"HIDE_NSURI_METHODS", "INCLUDE_BASES", "INCLUDE_INTERFACES", "INCLUDE_VARIABLES",
                             "INCLUDE_ACCESSORS", "INCLUDE_METHODS", "INCLUDE_METADATA", "INCLUDE_CONSTRUCTOR",
                             "INCLUDE_TRAITS", "HIDE_OBJECT"})
        others |= uint32_t(integerAtomValue(getNamed(m_runtime->global()->atom(), flag)));
    EXPECT_EQ(zolvo10Flags(), others);
    EXPECT_EQ(zolvo10Flags() & TypeDescriber::kUseInstanceTraits, 0u);
}

TEST_P(TypeDescriptionBindingTest, SealedInstanceIsOneTypeElementWithItsMembers)
{
    Atom point = construct(atomPointer<ClassClosure>(loadPoint()), {});
    const E4XNode* x = describe(point, zolvo10Flags());
    EXPECT_EQ(utf8Of(x->localName()), "type");
    const std::pair<const char*, const char*> attributes[] = {
        {"name", "geo::Point"}, {"base", "Object"}, {"isDynamic", "false"}, {"isFinal", "false"}, {"isStatic", "false"}};
    ASSERT_EQ(x->attributeCount(), std::size(attributes));
    for (uint32_t i = 0; i < x->attributeCount(); ++i) {   // in this order
        EXPECT_EQ(utf8Of(x->attributeAt(i)->localName()), attributes[i].first);
        EXPECT_EQ(utf8Of(x->attributeAt(i)->getValue()), attributes[i].second) << attributes[i].first;
    }
    EXPECT_EQ(compactXml(core(), x->childAt(0)), "<extendsClass type=\"Object\"/>");
    const std::pair<const char*, const char*> members[] = {
        {"x", "<variable name=\"x\" type=\"int\"/>"},
        {"id", "<constant name=\"id\" type=\"String\"/>"},
        {"cache", "<variable name=\"cache\" type=\"String\"><metadata name=\"Transient\"/></variable>"},
        {"area", "<accessor name=\"area\" access=\"readonly\" type=\"int\" declaredBy=\"geo::Point\"/>"},
        {"secret", "<accessor name=\"secret\" access=\"writeonly\" type=\"String\" declaredBy=\"geo::Point\"/>"},
        {"label", "<accessor name=\"label\" access=\"readwrite\" type=\"String\" declaredBy=\"geo::Point\"/>"},
    };
    for (auto [name, element] : members)
        EXPECT_EQ(compactXml(core(), memberNamed(x, name)), element);
    // The base, six members; no constructor parameters, no factory for an instance.
    EXPECT_EQ(x->childCount(), 1 + std::size(members));
    EXPECT_EQ(childNamed(x, "constructor"), nullptr);
    EXPECT_EQ(childNamed(x, "factory"), nullptr);
}

TEST_P(TypeDescriptionBindingTest, ClassValueIsStaticWithAFactoryForItsInstances)
{
    Atom cls = loadPoint();
    const E4XNode* x = describe(cls, zolvo10Flags());
    EXPECT_EQ(attributeOf(x, "name"), "geo::Point");
    EXPECT_EQ(attributeOf(x, "isStatic"), "true");
    const E4XNode* factory = childNamed(x, "factory");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(x->childAt(x->childCount() - 1), factory);   // the last child
    EXPECT_EQ(attributeOf(factory, "type"), "geo::Point");
    const E4XNode* instance = describe(construct(atomPointer<ClassClosure>(cls), {}), zolvo10Flags());
    for (const char* name : {"x", "id", "cache", "area", "secret", "label"})
        EXPECT_EQ(compactXml(core(), memberNamed(factory, name)), compactXml(core(), memberNamed(instance, name))) << name;
}

TEST_P(TypeDescriptionBindingTest, JsonLeavesOutTransientAndWriteOnlyMembers)
{
    Atom point = construct(atomPointer<ClassClosure>(loadPoint()), {});
    set(point, "x", makeIntegerAtom(4));
    set(point, "cache", str("kept out"));
    Atom json = builtinClass(BuiltinClassId::JSON)->atom();
    Atom parsed = call(json, "parse", {call(json, "stringify", {point})});
    const std::pair<const char*, const char*> written[] = {{"x", "4"}, {"id", "P1"}, {"area", "6"}, {"label", "L"}};
    for (auto [name, value] : written)
        EXPECT_EQ(text(get(parsed, name)), value) << name;
    for (const char* left : {"cache", "secret"})
        EXPECT_EQ(get(parsed, left), kUndefinedAtom) << left;
}

TEST_P(TypeDescriptionBindingTest, DescriptionWithoutTraitsOrBasesRaises1009)
{
    Atom point = construct(atomPointer<ClassClosure>(loadPoint()), {});
    uint32_t all = zolvo10Flags();
    for (uint32_t flags : {all & ~TypeDescriber::kIncludeTraits, all & ~TypeDescriber::kIncludeBases,
                           all | TypeDescriber::kUseInstanceTraits}) {
        SCOPED_TRACE(flags);
        expectScriptError(core(), [&] { describe(point, flags); }, BuiltinClassId::TypeError, 1009);
    }
}

TEST_P(TypeDescriptionBindingTest, QualifiedNamesOfBuiltinAndApplicationValues)
{
    Atom cls = loadPoint();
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
        {"a Vector.<int>", construct(BuiltinClassId::VectorInt, {}), "__TV3__.vec::Vector.<int>", "Object"},
        {"the Point class", cls, "geo::Point", "Object"},
        {"a Point", construct(atomPointer<ClassClosure>(cls), {}), "geo::Point", "Object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(callLibrary("getQualifiedClassName", {c.value})), c.name) << c.what;
        EXPECT_EQ(text(callLibrary("getQualifiedSuperclassName", {c.value})), c.superName) << c.what;
    }
}

QX_CORE_TEST_MODES(TypeDescriptionBindingTest);

} // namespace
} // namespace qorex::test
