// Multinames completed from the operand stack, and type names resolved to
// types, applied Vector types included.

#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "tests/vm/support/StandInXml.h"

#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/AppliedTypes.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/runtimenames/RuntimeNames.h"

namespace qorex::test {
namespace {

// Fixture whose block adds a public class, a private one and two classes of the same name in
// different packages, along with type names that apply Vector to them. Tests refer to those names
// by their multiname index in the block's pool.
class RuntimeNamesTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the steps below use the toplevel it leaves in
        // m_toplevel.
        MiniToplevelTest::SetUp();
        installEmptyBodies();
        registerBuiltinTypes({{BuiltinClassId::Int, BuiltinType::Int},
                              {BuiltinClassId::Uint, BuiltinType::UInt},
                              {BuiltinClassId::Number, BuiltinType::Number},
                              {BuiltinClassId::Vector, BuiltinType::Vector},
                              {BuiltinClassId::VectorObject, BuiltinType::VectorObject},
                              {BuiltinClassId::VectorInt, BuiltinType::VectorInt},
                              {BuiltinClassId::VectorUint, BuiltinType::VectorUInt},
                              {BuiltinClassId::VectorDouble, BuiltinType::VectorDouble},
                              {BuiltinClassId::QName, BuiltinType::QName}});
        // The toplevel gets a raw pointer, while the fixture keeps ownership through m_xml.
        m_xml = std::make_unique<StandInXml>(m_toplevel);
        m_toplevel->setXmlSupport(m_xml.get());
    }
    void addTestClasses(TypeBlockBuilder& b) override
    {
        auto& p = b.pool();
        uint32_t object = p.internPackageQName("", "Object");
        uint32_t item = p.internPackageQName("", "Item");
        // The inner assignment keeps the private namespace's index, which a test later expects to
        // find inside the applied type's name.
        uint32_t hidden = p.internQName(m_privateNs = p.internNamespace(TvxNamespaceKind::Private, ""), "Hidden");
        // The order of these two calls is what kItem and kHidden count on: Item takes the first id
        // after the builtin classes, Hidden the next.
        b.addClass({item, object, 0});
        b.addClass({hidden, object, 0});
        // The two Twin classes differ only in package, so a name that searches both packages
        // matches twice.
        b.addClass({p.internPackageQName("a", "Twin"), object, 0});
        b.addClass({p.internPackageQName("b", "Twin"), object, 0});
        uint32_t vector = p.internPackageQName("", "Vector");
        // Builds the pool entry for a type name such as Vector.<int>: the index of the generic's
        // name and the index of its one parameter. It returns the new entry's index, which can
        // itself serve as a parameter.
        auto applied = [&](uint32_t base, uint32_t parameter) {
            tvx::Multiname m;
            m.kind = MultinameKind::TypeName;
            m.base = base;
            m.params = {parameter};
            return p.internMultiname(m);
        };
        m_vectorOfInt = applied(vector, p.internPackageQName("", "int"));
        m_vectorOfNumber = applied(vector, p.internPackageQName("", "Number"));
        // Parameter index 0 names no type and stands for *, so this is Vector.<*>.
        m_vectorOfAny = applied(vector, 0);
        m_vectorOfItem = applied(vector, item);
        // Needs m_vectorOfItem to be set already, because the inner type is referred to by its
        // index.
        m_vectorOfVectorOfItem = applied(vector, m_vectorOfItem);
        m_vectorOfHidden = applied(vector, hidden);
        // Well formed as an entry, but its base is Item, which takes no type parameter.
        m_itemOfInt = applied(item, p.internPackageQName("", "int"));
        // The name Missing is interned, yet no class is added for it, so the lookup of the element
        // type has to fail.
        m_vectorOfMissing = applied(vector, p.internPackageQName("", "Missing"));
        tvx::Multiname twin;
        twin.kind = MultinameKind::Multiname;
        twin.name = p.internString("Twin");
        // A single name with a set of two namespaces, a and b, which reaches both Twin classes.
        twin.nsSet = p.internNamespaceSet({p.internNamespace(TvxNamespaceKind::Package, "a"),
                                           p.internNamespace(TvxNamespaceKind::Package, "b")});
        m_twin = p.internMultiname(twin);
    }

    // Returns a fresh copy on every call, so a test may change its flags without affecting the
    // pool's entry.
    Multiname multiname(uint32_t index)
    {
        Multiname m;
        m_pool->parseMultiname(index, m);
        return m;
    }
    // The free function reports failure through its result: null for no type, a marker for an
    // ambiguous one. The pool's own resolveTypeName can raise instead, depending on its PoolChecks
    // argument.
    Traits* resolve(uint32_t index) { return resolveTypeName(multiname(index), m_pool, m_toplevel, core()); }
    Traits* classType(uint32_t index) { return m_pool->getClassTraits(index)->instanceTraits(); }
    // Completion needs a method environment to run in; Object's instance initializer supplies one.
    MethodEnv* env() { return m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable()->init(); }
    String* str(const char* text) { return core()->strings().internStringLatin1(text); }
    // Interning gives equal URIs the same Namespace pointer, so tests can call this again with the
    // same text and compare by address.
    Namespace* ns(const char* uri)
    {
        return core()->namespaces().internNamespace(core()->namespaces().newNamespace(str(uri), NamespaceKind::Public, 0));
    }
    // An atom is the pointer with its type tag in the low bits.
    Atom nsAtom(Namespace* n) { return Atom(n) | AtomTag::kNamespace; }

    // These ids depend on the order of the addClass calls in addTestClasses.
    static constexpr uint32_t kItem = kBuiltinClassCount;
    static constexpr uint32_t kHidden = kBuiltinClassCount + 1;
    std::unique_ptr<StandInXml> m_xml;
    uint32_t m_privateNs = 0;
    uint32_t m_vectorOfInt = 0, m_vectorOfNumber = 0, m_vectorOfAny = 0, m_vectorOfItem = 0, m_vectorOfVectorOfItem = 0,
             m_vectorOfHidden = 0, m_itemOfInt = 0, m_vectorOfMissing = 0, m_twin = 0;
};

TEST_P(RuntimeNamesTest, BuiltinElementTypesGiveTheCoresVectorTypes)
{
    // Vector.<int> and Vector.<Number> map to dedicated classes, and Vector.<*> maps to
    // VectorObject; none of them gets a new applied type. The free function and the pool must
    // agree on the result.
    const std::pair<uint32_t, BuiltinClassId> cases[] = {{m_vectorOfInt, BuiltinClassId::VectorInt},
                                                         {m_vectorOfNumber, BuiltinClassId::VectorDouble},
                                                         {m_vectorOfAny, BuiltinClassId::VectorObject}};
    for (auto [index, id] : cases) {
        EXPECT_EQ(resolve(index), instanceTraitsOf(id)) << builtinClassName(id);
        EXPECT_EQ(m_pool->resolveTypeName(index, PoolChecks::Raise), instanceTraitsOf(id)) << builtinClassName(id);
    }
}

TEST_P(RuntimeNamesTest, AnAppliedVectorOfAClassIsMadeOnceAndFoundByName)
{
    Traits* item = classType(kItem);
    Traits* applied = resolve(m_vectorOfItem);
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(applied->kind(), TraitsKind::AppliedVector);
    EXPECT_EQ(utf8Of(applied->name()), "Vector.<Item>");
    EXPECT_EQ(applied->typeParameter(), item);
    EXPECT_TRUE(applied->isSubtypeOf(instanceTraitsOf(BuiltinClassId::VectorObject)));
    // The element type is a parameter, not a base: a Vector.<Item> is no Item.
    EXPECT_FALSE(applied->isSubtypeOf(item));
    // An applied vector adds nothing to the instance layout of VectorObject.
    EXPECT_EQ(applied->totalSize(), instanceTraitsOf(BuiltinClassId::VectorObject)->totalSize());
    // Resolving again must give the same Traits pointer, by either route, since types are compared
    // by address.
    EXPECT_EQ(resolve(m_vectorOfItem), applied);
    EXPECT_EQ(m_pool->resolveTypeName(m_vectorOfItem, PoolChecks::Raise), applied);
    // The applied type is registered in the pool of its element type, under its full name
    // "Vector.<Item>".
    EXPECT_EQ(item->pool()->getNamedTraits(applied->name(), applied->ns()), applied);

    // The inner Vector.<Item> must be the type made above and not a second one, or the two would
    // not compare equal as types.
    Traits* nested = resolve(m_vectorOfVectorOfItem);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(utf8Of(nested->name()), "Vector.<Vector.<Item>>");
    EXPECT_EQ(nested->typeParameter(), applied);
    EXPECT_EQ(m_pool->resolveTypeName(m_vectorOfVectorOfItem, PoolChecks::Quiet), nested);

    // A private element type's name carries its namespace's index in the block.
    EXPECT_EQ(utf8Of(appliedVectorTypeName(core(), classType(kHidden))),
              "Vector.<_PrivateNS_" + std::to_string(m_privateNs) + "Hidden>");
    EXPECT_EQ(resolve(m_vectorOfHidden)->typeParameter(), classType(kHidden));
}

TEST_P(RuntimeNamesTest, NamesThatFindNoTypeOrTwoTypes)
{
    EXPECT_EQ(resolve(m_itemOfInt), nullptr);         // only Vector applies
    EXPECT_EQ(resolve(m_vectorOfMissing), nullptr);   // no element type, no Vector.<*>
    EXPECT_EQ(m_pool->resolveTypeName(m_vectorOfMissing, PoolChecks::Quiet), nullptr);
    // The same name that quietly gave null above is a VerifyError when the caller asks the pool to
    // raise.
    expectScriptError(core(), [&] { m_pool->resolveTypeName(m_itemOfInt, PoolChecks::Raise); },
                      BuiltinClassId::VerifyError, 1014);
    // Two matches give a special marker and not null, so callers must check for both before using
    // the result as a type.
    EXPECT_EQ(resolve(m_twin), DomainManager::ambiguousTraits());
    // An attribute name never names a type, so the result is null even though the name would
    // otherwise match twice.
    Multiname attribute = multiname(m_twin);
    attribute.setAttribute(true);
    EXPECT_EQ(resolveTypeName(attribute, m_pool, m_toplevel, core()), nullptr);
    // A name with a part still to come from the stack is incomplete and finds nothing.
    Multiname runtime = multiname(m_twin);
    runtime.setFlags(runtime.flags() | Multiname::kRuntimeName);
    EXPECT_EQ(resolveTypeName(runtime, m_pool, m_toplevel, core()), nullptr);
}

TEST_P(RuntimeNamesTest, RuntimeNameAndNamespaceComeFromTheStack)
{
    Namespace* q = ns("urn:q");
    // Below the operands, a sentinel the completion must not touch.
    Atom stack[3] = {makeIntegerAtom(-1), nsAtom(q), makeIntegerAtom(5)};
    Multiname name(core()->namespaces().getPublicNamespace(0), nullptr);
    name.setFlags(Multiname::kRuntimeName | Multiname::kRuntimeNamespace);
    // The name lies on top with the namespace beneath it. The result is the new top of the stack:
    // two operands taken from &stack[2] leave &stack[0].
    EXPECT_EQ(initMultinameFromStack(env(), name, &stack[2]), &stack[0]);
    // The integer operand 5 is turned into the interned string "5".
    EXPECT_EQ(name.name(), str("5"));
    EXPECT_EQ(name.singleNamespace(), q);
    EXPECT_FALSE(name.isRuntimeName() || name.isRuntimeNamespace() || name.hasNamespaceSet());

    // A run-time name with the instruction's namespace set keeps the set.
    Multiname late(core()->namespaces().publicNamespaceSet(), nullptr);
    // The flag is added to the existing ones, so what the constructor recorded about the namespace
    // set is kept.
    late.setFlags(late.flags() | Multiname::kRuntimeName);
    // Only the name is taken this time, so the namespace atom in stack[1] becomes the top.
    EXPECT_EQ(initMultinameFromStack(env(), late, &stack[2]), &stack[1]);
    EXPECT_EQ(late.name(), str("5"));
    EXPECT_EQ(late.namespaceSet(), core()->namespaces().publicNamespaceSet());

    // The name operand is fine, but 3 lies where the namespace should be, which raises TypeError
    // 1080.
    Atom bad[2] = {makeIntegerAtom(3), str("x")->toAtom()};
    Multiname needsNamespace(core()->namespaces().getPublicNamespace(0), nullptr);
    needsNamespace.setFlags(Multiname::kRuntimeName | Multiname::kRuntimeNamespace);
    expectScriptError(core(), [&] { initMultinameFromStack(env(), needsNamespace, &bad[1]); },
                      BuiltinClassId::TypeError, 1080);
}

TEST_P(RuntimeNamesTest, AQNameOperandGivesItsWholeNameAndTheInstructionsAttributeMark)
{
    // The held namespace differs from the one on the stack and from the instruction's set, so the
    // checks below show which of them won.
    Atom qname = m_xml->newQName(Multiname(ns("urn:held"), str("local")));
    for (bool attribute : {false, true}) {
        for (bool runtimeNamespace : {false, true}) {
            // A QName replaces the namespace as well as the name, but a namespace operand still
            // has to be popped to keep the stack balanced.
            Atom stack[3] = {makeIntegerAtom(-1), nsAtom(ns("urn:ignored")), qname};
            Multiname name(core()->namespaces().publicNamespaceSet(), nullptr);
            name.setFlags(name.flags() | Multiname::kRuntimeName | (attribute ? Multiname::kAttribute : 0)
                          | (runtimeNamespace ? Multiname::kRuntimeNamespace : 0));
            // Both operands the instruction pushed are taken.
            EXPECT_EQ(initMultinameFromStack(env(), name, &stack[2]), runtimeNamespace ? &stack[0] : &stack[1]);
            EXPECT_EQ(name.name(), str("local"));
            EXPECT_EQ(name.singleNamespace(), ns("urn:held"));
            // The QName was made from a name without the attribute mark, so the mark can only come
            // from the instruction.
            EXPECT_EQ(name.isAttribute(), attribute);
        }
    }
    // Any other value is a name by its text.
    Atom plain[1] = {kTrueAtom};
    Multiname name(core()->namespaces().publicNamespaceSet(), nullptr);
    name.setFlags(name.flags() | Multiname::kRuntimeName);
    initMultinameFromStack(env(), name, &plain[0]);
    EXPECT_EQ(name.name(), str("true"));
}

// The execution helpers' entries reach the same completion and resolution.
TEST_P(RuntimeNamesTest, ExecHelpersCompleteRuntimeNamesFromTheStack)
{
    Namespace* q = ns("urn:q");
    // The instruction's own namespace is distinct from q and from the QName's, so expectedNs tells
    // where the result came from.
    Namespace* instruction = ns("urn:instruction");
    Atom qname = m_xml->newQName(Multiname(ns("urn:held"), str("local")));
    struct Case {
        const char* label;
        int32_t flags;     // run-time parts and attribute mark of the instruction's name
        Atom below, top;   // the operands, 'top' on top
        const char* name;
        Namespace* expectedNs;
        // Number of operands popped; 'below' is undefined in the cases that take just one.
        int taken;
        bool attribute;
    };
    // Without a run-time name the instruction's own "fixed" stays. A null operand is no error as a
    // name: it becomes the text "null".
    const Case cases[] = {
        {"name 5", Multiname::kRuntimeName, kUndefinedAtom, makeIntegerAtom(5), "5", instruction, 1, false},
        {"name and namespace", Multiname::kRuntimeName | Multiname::kRuntimeNamespace, nsAtom(q), str("x")->toAtom(), "x", q, 2,
         false},
        {"namespace only", Multiname::kRuntimeNamespace, kUndefinedAtom, nsAtom(q), "fixed", q, 1, false},
        {"QName, namespace operand ignored", Multiname::kRuntimeName | Multiname::kRuntimeNamespace, nsAtom(q), qname,
         "local", ns("urn:held"), 2, false},
        {"attribute QName", Multiname::kRuntimeName | Multiname::kAttribute, kUndefinedAtom, qname, "local",
         ns("urn:held"), 1, true},
        {"attribute name", Multiname::kRuntimeName | Multiname::kAttribute, kUndefinedAtom, kNullObjectAtom, "null",
         instruction, 1, true},
    };
    for (const Case& c : cases) {
        Atom stack[3] = {makeIntegerAtom(-1), c.below, c.top};
        // Starts complete, with a name and a namespace, so a part that is wrongly left alone or
        // wrongly replaced shows up in the checks.
        Multiname name(instruction, str("fixed"));
        name.setFlags(name.flags() | c.flags);
        Atom* sp = ExecHelpers::initMultinameFromStack(env(), name, &stack[2]);
        // With one operand taken the new top is &stack[1], with two it is &stack[0].
        EXPECT_EQ(sp, &stack[2] - c.taken) << c.label;
        EXPECT_EQ(name.name(), str(c.name)) << c.label;
        EXPECT_EQ(name.singleNamespace(), c.expectedNs) << c.label;
        EXPECT_EQ(name.isAttribute(), c.attribute) << c.label;
        EXPECT_FALSE(name.isRuntimeName() || name.isRuntimeNamespace()) << c.label;
        // The sentinel under the operands must survive, whatever the number taken.
        EXPECT_EQ(stack[0], makeIntegerAtom(-1)) << c.label;
    }

    // A namespace operand is not converted: a string holding the URI is refused like null and
    // undefined.
    for (Atom notANamespace : {str("urn:q")->toAtom(), kNullObjectAtom, kUndefinedAtom}) {
        Atom stack[1] = {notANamespace};
        Multiname name(instruction, str("fixed"));
        name.setFlags(name.flags() | Multiname::kRuntimeNamespace);
        expectScriptError(core(), [&] { ExecHelpers::initMultinameFromStack(env(), name, &stack[0]); },
                          BuiltinClassId::TypeError, 1080);
    }
}

TEST_P(RuntimeNamesTest, ExecHelpersResolveTypeNames)
{
    // For Vector.<Item> the expected value comes from the free function, so the helper has to
    // return that very type and not make another.
    const std::pair<uint32_t, Traits*> cases[] = {
        {m_vectorOfInt, instanceTraitsOf(BuiltinClassId::VectorInt)},
        {m_vectorOfAny, instanceTraitsOf(BuiltinClassId::VectorObject)},
        {m_vectorOfItem, resolve(m_vectorOfItem)},
        {m_itemOfInt, nullptr},
        {m_vectorOfMissing, nullptr},
        {m_twin, DomainManager::ambiguousTraits()},
    };
    // Without this check, a null from both routes would count as agreement in the loop below.
    ASSERT_NE(resolve(m_vectorOfItem), nullptr);
    for (auto [index, expected] : cases)
        EXPECT_EQ(ExecHelpers::resolveTypeName(multiname(index), m_pool, m_toplevel, core()), expected) << index;
    // A run-time namespace alone is enough to make the name unresolvable, even for a type that was
    // just found.
    Multiname runtime = multiname(m_vectorOfItem);
    runtime.setFlags(runtime.flags() | Multiname::kRuntimeNamespace);
    EXPECT_EQ(ExecHelpers::resolveTypeName(runtime, m_pool, m_toplevel, core()), nullptr);
}

QX_CORE_TEST_MODES(RuntimeNamesTest);

} // namespace
} // namespace qorex::test
