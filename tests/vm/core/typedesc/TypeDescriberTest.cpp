/*
 * Checks the description objects that TypeDescriber makes for values, by parsing a small block of
 * types and reading the results back as public properties. SetUp() installs the version hooks,
 * enters a frame at the newest API version, then parses the block, registers the builtin types and
 * resolves signatures; the tests depend on that frame staying entered. Member and list checks go
 * through traitsOf(), which returns the nested traits object, and then names() or entryNamed(),
 * which turn its lists into text or pick one entry. TearDown() leaves the frames before the core
 * goes.
 */
#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/typedesc/TypeDescriber.h"

#include <gtest/gtest.h>

#include <string>

namespace qorex::test {
namespace {

using TD = TypeDescriber;
using TB = TypeBlockBuilder;

// Types of an application block over the mini builtin library: an
// interface, a class Base with one member of every kind and metadata, and
// Derived extending it with constructor parameters.
// Code contexts are the test's Context records.
class VersionHooks final : public EnvironmentHooks {
public:
    // Reads the first int32 behind the pointer, so apiVersion has to stay the first member of
    // Context and each context that enters a frame here has to be a Context.
    int32_t apiVersionOf(const CodeContext* c) const override { return reinterpret_cast<const int32_t*>(c)[0]; }
};

class TypeDescriberTest : public MiniToplevelTest {
protected:
    // Class indexes in m_app: the order has to be that of the addClass() calls in SetUp().
    enum : uint32_t { kIShape, kBase, kDerived, kVoid, kNull, kRoot, kLeaf };

    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        m_versionHooks.setCore(core());
        m_versionHooks.setDefaultToplevel(m_toplevel);
        core()->setHooks(&m_versionHooks);
        runAtVersion(kMaxApiVersion);
        TypeBlockBuilder b;
        auto& p = b.pool();
        auto n = [&](const char* name) { return p.internPackageQName("", name); };
        auto& meta = b.block().metadata;
        meta.push_back({p.internString("Bindable"), {{p.internString("event"), p.internString("changed")}}});
        meta.push_back({p.internString("native"), {}});
        auto withMetadata = [](tvx::Trait t, std::vector<uint32_t> m) { t.metadata = std::move(m); return t; };
        // Shared by Base's member and Derived's, so that for Derived it is a namespace its base
        // already uses.
        uint32_t urn = p.internNamespace(TvxNamespaceKind::Namespace, "urn:x");
        b.addClass({n("IShape"), 0, kInstanceInterface});
        // The two traits named gs are one readable and writable accessor, while g and s have only
        // one half each. A type of 0 means untyped, and the metadata list {0, 1} holds positions
        // in the table filled above.
        b.addClass({n("Base"), n("Object"), kInstanceSealed, {},
                    {withMetadata(TB::trait(n("v"), TraitKind::Slot, n("int")), {0, 1}),
                     TB::trait(n("c"), TraitKind::Const, n("String")),
                     TB::trait(n("g"), TraitKind::Getter, b.method(n("int"))),
                     TB::trait(n("s"), TraitKind::Setter, b.method(0, {n("String")})),
                     TB::trait(n("gs"), TraitKind::Getter, b.method(n("Boolean"))),
                     TB::trait(n("gs"), TraitKind::Setter, b.method(0, {n("Boolean")})),
                     TB::trait(n("run"), TraitKind::Method, b.method(n("Boolean"), {n("int"), 0})),
                     TB::trait(p.internQName(urn, "shared"), TraitKind::Slot, 0)}});
        uint32_t derived = b.addClass({n("Derived"), n("Base"), kInstanceSealed | kInstanceFinal, {n("IShape")},
                                       {TB::trait(p.internQName(urn, "more"), TraitKind::Slot, 0)}});
        // Undefined and null are described under the names of these two classes, once their types
        // are registered below.
        b.addClass({n("void"), 0, kInstanceSealed | kInstanceFinal});
        b.addClass({n("null"), 0, kInstanceSealed | kInstanceFinal});
        // A chain of its own: Root stands where Object stands for the others.
        b.addClass({n("Root"), 0, kInstanceSealed, {}, {TB::trait(n("rootVar"), TraitKind::Slot, 0)}});
        b.addClass({n("Leaf"), n("Root"), kInstanceSealed, {}, {TB::trait(n("leafVar"), TraitKind::Slot, 0)}});
        // Derived(a:String, b:int = 0)
        auto& init = b.block().methods[b.block().instances[derived].iinit];
        // init refers into the method table, so no method may be added while it is in use. One
        // default for two parameters makes only b optional.
        init.paramTypes = {n("String"), n("int")};
        init.options = {{p.internInt(0), ConstantKind::Int}};
        b.finish();
        // A class's own metadata sits on the script trait that defines it; the traits follow the
        // class order, so kDerived picks Derived's. This is the Bindable expected in the type's
        // metadata list.
        b.block().scripts.back().traits[kDerived].metadata = {0};
        std::vector<uint8_t> bytes = tvx::writeBlock(b.block());
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        // The initializer carries no native classes, so m_app counts as application code and not
        // as a library of the runtime.
        m_app = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain->domain(), &plain, kMaxApiVersion);
        registerType(appType(kVoid), BuiltinType::Void);
        registerType(appType(kNull), BuiltinType::Null);
        registerType(instanceTraitsOf(BuiltinClassId::Int), BuiltinType::Int);
        registerType(m_pool->getClassTraits(uint32_t(BuiltinClassId::Class))->instanceTraits(), BuiltinType::Class);
        for (uint32_t i : {kIShape, kBase, kDerived, kRoot, kLeaf})
            appType(i)->resolveSignatures(PoolChecks::Raise);
    }
    void TearDown() override
    {
        // Frames leave in the reverse order of entering, and before the base class takes the core
        // down.
        while (m_entered > 0) {
            m_frames[--m_entered].exit(core());
        }
        MiniToplevelTest::TearDown();
    }
    // Runs what follows as code of the API version of 'versionIndex'; the
    // application block's names are of the newest one.
    void runAtVersion(int32_t versionIndex)
    {
        // m_entered is the next free slot. SetUp() takes the first of two, which leaves a test one
        // further call. Context and frame are members of the fixture, so they outlive the time the
        // frame is entered.
        m_contexts[m_entered].apiVersion = apiVersionFor(core()->apiSeries(), versionIndex);
        m_frames[m_entered].enter(core(), reinterpret_cast<CodeContext*>(&m_contexts[m_entered]));
        ++m_entered;
    }
    void registerType(Traits* t, BuiltinType code)
    {
        t->setBuiltinType(code);
        core()->setBuiltinType(int32_t(code), t);
    }
    Traits* appType(uint32_t i) { return m_app->getClassTraits(i)->instanceTraits(); }

    // A plain instance of an application type (its members are not read).
    Atom instanceOf(uint32_t i)
    {
        // The type comes from the traits given here; the base table is Object's even for Derived,
        // whose real base is Base.
        DispatchTable* vtable = DispatchTable::create(gc(), appType(i), m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable(), m_toplevel);
        return OxmObject::create(gc(), vtable, nullptr)->atom();
    }
    Atom classObjectOf(BuiltinClassId id) { return m_toplevel->getBuiltinClass(id)->atom(); }

    Atom get(Atom object, const char* name) { return getPublicProperty(atomPointer<OxmObject>(object), name); }
    std::string text(Atom a) { return isNullAtom(a) ? "<null>" : utf8Of(atomPointer<String>(a)); }
    std::string textOf(Atom object, const char* name) { return text(get(object, name)); }
    ArrayObject* array(Atom a) { return isNullAtom(a) ? nullptr : static_cast<ArrayObject*>(atomPointer<OxmObject>(a)); }
    // Names of the entries of an array of objects (or the strings of an array of names), comma-separated.
    std::string names(Atom list, const char* key = "name")
    {
        // A null list gives <null> and an empty one gives an empty string, so the two can be told
        // apart. Two entries named Base and Object give Base,Object.
        std::string out;
        ArrayObject* a = array(list);
        if (!a)
            return "<null>";
        for (uint32_t i = 0; i < a->getLength(); ++i) {
            Atom e = a->getUintProperty(i);
            out += (i ? "," : "") + (isStringAtom(e) ? text(e) : textOf(e, key));
        }
        return out;
    }
    Atom entryNamed(Atom list, const char* name)
    {
        // Returns the first match. A null list counts as no match; either way the failure is
        // recorded without ending the test, and the null result lets a caller skip the entry.
        ArrayObject* a = array(list);
        for (uint32_t i = 0; a && i < a->getLength(); ++i) {
            if (textOf(a->getUintProperty(i), "name") == name)
                return a->getUintProperty(i);
        }
        ADD_FAILURE() << "no entry " << name;
        return kNullObjectAtom;
    }
    // flags has to include kIncludeTraits, or traits is null and there is nothing to read lists
    // from.
    Atom traitsOf(Atom value, uint32_t flags)
    {
        Atom d = TypeDescriber(m_toplevel).describeType(value, flags);
        return get(d, "traits");
    }

    PoolObject* m_app = nullptr;
    VersionHooks m_versionHooks;
    struct alignas(8) Context {
        int32_t apiVersion;
    };
    Context m_contexts[2] = {};
    MethodFrame m_frames[2] = {};
    int m_entered = 0;
};

// With no flags a description still has its name and isStatic, but no traits. A class object is
// static and described as itself; with kUseInstanceTraits the same value is described as the type
// of its instances, so Array appears twice with isStatic different.
TEST_P(TypeDescriberTest, TopLevelNamesTheTypeOfEachKindOfValue)
{
    TypeDescriber td(m_toplevel);
    struct Case {
        Atom value;
        uint32_t flags;
        const char* name;
        bool isStatic;
    } cases[] = {
        {makeIntegerAtom(7), 0, "int", false},
        {kUndefinedAtom, 0, "void", false},
        {kNullObjectAtom, 0, "null", false},
        {instanceOf(kDerived), 0, "Derived", false},
        {classObjectOf(BuiltinClassId::Array), 0, "Array", true},
        {classObjectOf(BuiltinClassId::Array), TD::kUseInstanceTraits, "Array", false},
    };
    for (const Case& c : cases) {
        Atom d = td.describeType(c.value, c.flags);
        ASSERT_TRUE(isObjectAtom(d)) << c.name;
        EXPECT_EQ(textOf(d, "name"), c.name);
        EXPECT_EQ(get(d, "isStatic"), booleanAtom(c.isStatic)) << c.name;
        EXPECT_EQ(get(d, "traits"), kNullObjectAtom) << c.name;
        EXPECT_EQ(text(td.qualifiedClassName(c.value)), c.name);
    }
    Atom d = td.describeType(instanceOf(kDerived), TD::kIncludeTraits);
    EXPECT_EQ(get(d, "isFinal"), kTrueAtom);
    EXPECT_EQ(get(d, "isDynamic"), kFalseAtom);
    // An instance type has no instance type of its own.
    EXPECT_EQ(td.describeType(instanceOf(kDerived), TD::kUseInstanceTraits), kNullObjectAtom);
}

// The answer comes from the traits and not from the dispatch table: instanceOf() hangs every
// instance under Object's table, yet Derived still names Base.
TEST_P(TypeDescriberTest, SuperclassNameStopsAtObjectAndClass)
{
    TypeDescriber td(m_toplevel);
    EXPECT_EQ(text(td.qualifiedSuperclassName(instanceOf(kDerived))), "Base");
    EXPECT_EQ(text(td.qualifiedSuperclassName(instanceOf(kBase))), "Object");
    // A class object names the base of its instances.
    EXPECT_EQ(text(td.qualifiedSuperclassName(classObjectOf(BuiltinClassId::Array))), "Object");
    EXPECT_EQ(td.qualifiedSuperclassName(classObjectOf(BuiltinClassId::Object)), kNullStringAtom);
}

TEST_P(TypeDescriberTest, ListsAreNullUnlessAskedFor)
{
    // The traits object exists, but each list in it is null and not an empty array.
    Atom traits = traitsOf(instanceOf(kDerived), TD::kIncludeTraits);
    for (const char* key : {"bases", "interfaces", "metadata", "accessors", "methods", "variables", "constructor"})
        EXPECT_EQ(get(traits, key), kNullObjectAtom) << key;
}

TEST_P(TypeDescriberTest, BasesInterfacesConstructorAndTypeMetadata)
{
    Atom traits = traitsOf(instanceOf(kDerived), TD::kIncludeTraits | TD::kIncludeBases | TD::kIncludeInterfaces |
                                                     TD::kIncludeConstructor | TD::kIncludeMetadata);
    EXPECT_EQ(names(get(traits, "bases")), "Base,Object");
    EXPECT_EQ(names(get(traits, "interfaces")), "IShape");
    EXPECT_EQ(names(get(traits, "constructor"), "type"), "String,int");
    ArrayObject* ctor = array(get(traits, "constructor"));
    // Two parameters less one default leaves one required: index 0 is required, index 1 optional.
    EXPECT_EQ(get(ctor->getUintProperty(0), "optional"), kFalseAtom);
    EXPECT_EQ(get(ctor->getUintProperty(1), "optional"), kTrueAtom);
    Atom meta = get(traits, "metadata");
    EXPECT_EQ(names(meta), "Bindable");
    ArrayObject* items = array(get(array(meta)->getUintProperty(0), "value"));
    ASSERT_EQ(items->getLength(), 1u);
    EXPECT_EQ(textOf(items->getUintProperty(0), "key"), "event");
    EXPECT_EQ(textOf(items->getUintProperty(0), "value"), "changed");
    // Base's initializer has no parameters: no constructor list.
    EXPECT_EQ(get(traitsOf(instanceOf(kBase), TD::kIncludeTraits | TD::kIncludeConstructor), "constructor"),
              kNullObjectAtom);
}

TEST_P(TypeDescriberTest, MembersByKindWithAccessTypesAndDeclarer)
{
    constexpr uint32_t kMembers = TD::kIncludeTraits | TD::kIncludeVariables | TD::kIncludeAccessors | TD::kIncludeMethods;
    // Asked of Derived, while the members in the table belong to Base: inherited members are
    // listed with the type that declares them.
    Atom traits = traitsOf(instanceOf(kDerived), kMembers | TD::kIncludeMetadata);
    struct Case {
        const char* list;
        const char* name;
        const char* access;
        const char* type;   // "type" or "returnType"
    } cases[] = {
        {"variables", "v", "readwrite", "int"},
        {"variables", "c", "readonly", "String"},
        {"accessors", "g", "readonly", "int"},
        {"accessors", "s", "writeonly", "String"},
        {"accessors", "gs", "readwrite", "Boolean"},
        {"methods", "run", nullptr, "Boolean"},
    };
    for (const Case& c : cases) {
        Atom e = entryNamed(get(traits, c.list), c.name);
        if (isNullAtom(e))
            continue;
        // A null access marks a method row: it is checked for returnType in place of type and
        // access.
        if (c.access) {
            EXPECT_EQ(textOf(e, "access"), c.access) << c.name;
        }
        EXPECT_EQ(textOf(e, c.access ? "type" : "returnType"), c.type) << c.name;
        if (std::string(c.list) != "variables") {
            EXPECT_EQ(textOf(e, "declaredBy"), "Base") << c.name;
        }
        EXPECT_EQ(get(e, "uri"), kNullStringAtom) << c.name;
    }
    Atom run = entryNamed(get(traits, "methods"), "run");
    EXPECT_EQ(names(get(run, "parameters"), "type"), "int,*");
    // Application metadata named "native" is kept; members without metadata have none.
    EXPECT_EQ(names(get(entryNamed(get(traits, "variables"), "v"), "metadata")), "Bindable,native");
    EXPECT_EQ(get(entryNamed(get(traits, "variables"), "c"), "metadata"), kNullObjectAtom);
    // Namespaced members carry their URI.
    EXPECT_EQ(textOf(entryNamed(get(traits, "variables"), "more"), "uri"), "urn:x");
    // Without the metadata flag members carry none.
    Atom plain = traitsOf(instanceOf(kDerived), kMembers);
    EXPECT_EQ(get(entryNamed(get(plain, "variables"), "v"), "metadata"), kNullObjectAtom);
    // Only what was asked for.
    Atom onlyMethods = traitsOf(instanceOf(kDerived), TD::kIncludeTraits | TD::kIncludeMethods);
    EXPECT_EQ(names(get(onlyMethods, "methods")), "run");
    EXPECT_EQ(get(onlyMethods, "variables"), kNullObjectAtom);
    EXPECT_EQ(get(onlyMethods, "accessors"), kNullObjectAtom);
}

TEST_P(TypeDescriberTest, NamesOfANewerApiVersionAreNotListed)
{
    constexpr uint32_t kVars = TD::kIncludeTraits | TD::kIncludeVariables;
    EXPECT_NE(get(traitsOf(instanceOf(kBase), kVars), "variables"), kNullObjectAtom);
    // Entered on top of SetUp()'s frame, and left by TearDown(). Base's names belong to the newest
    // version, so none is visible at index 0, and a list with nothing to show is null, not empty.
    runAtVersion(0);
    EXPECT_EQ(get(traitsOf(instanceOf(kBase), kVars), "variables"), kNullObjectAtom);
}

TEST_P(TypeDescriberTest, HidingTheRootLeavesOutOnlyItsOwnMembers)
{
    constexpr uint32_t kVars = TD::kIncludeTraits | TD::kIncludeVariables;
    auto leaf = [&] {
        // Built by hand with no base table, since instanceOf() would put Leaf under Object, which
        // is not in its chain.
        DispatchTable* vtable = DispatchTable::create(gc(), appType(kLeaf), nullptr, m_toplevel);
        return OxmObject::create(gc(), vtable, nullptr)->atom();
    };
    // Member lists follow the gathering table's order, which is no order of declaration.
    std::string both = names(get(traitsOf(leaf(), kVars), "variables"));
    EXPECT_TRUE(both == "rootVar,leafVar" || both == "leafVar,rootVar") << both;
    // The flag hides the type at the top of the chain, whatever its name: here Root, so rootVar
    // goes and leafVar stays.
    EXPECT_EQ(names(get(traitsOf(leaf(), kVars | TD::kHideObject), "variables")), "leafVar");
}

TEST_P(TypeDescriberTest, TheRuntimesOwnLibrariesHideTheirReservedMetadata)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    // Pushed in this order, the entries get positions 0 to 3, all of which x carries; three are
    // reserved and Keep is the control.
    for (const char* name : {"native", "API", "Version", "Keep"})
        b.block().metadata.push_back({p.internString(name), {}});
    tvx::Trait x = TB::trait(p.internPackageQName("", "x"), TraitKind::Slot, 0);
    x.metadata = {0, 1, 2, 3};
    // The native entry is another class's: Lib's instances stay plain objects.
    b.addClass({p.internPackageQName("", "LibNative"), 0, kInstanceSealed});
    b.addClass({p.internPackageQName("", "Lib"), 0, kInstanceSealed, {}, {x}});
    b.finish();
    std::vector<NativeClassEntry> classes(2);
    // Only LibNative is filled in; the entry at index 1 stays as constructed. Slot offsets equal
    // to the sizes put the slots right behind the plain C++ objects, and classes has to stay alive
    // while natives is in use.
    classes[0].classIndex = 0;
    classes[0].classSize = classes[0].classSlotOffset = uint16_t(sizeof(ClassClosure));
    classes[0].instanceSize = classes[0].instanceSlotOffset = uint16_t(sizeof(OxmObject));
    NativeInitializer natives(core(), nullptr, nullptr, 0, 2);
    natives.fillInClasses(classes.data());
    std::vector<uint8_t> bytes = tvx::writeBlock(b.block());
    PoolObject* lib = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain->domain(), &natives,
                                            kMaxApiVersion);
    // Without natives the block would count as application code and its reserved metadata would be
    // listed.
    ASSERT_TRUE(lib->hasNatives());
    Traits* type = lib->getClassTraits(1)->instanceTraits();
    type->resolveSignatures(PoolChecks::Raise);
    Atom value = OxmObject::create(gc(), DispatchTable::create(gc(), type, nullptr, m_toplevel), nullptr)->atom();
    Atom traits = traitsOf(value, TD::kIncludeTraits | TD::kIncludeVariables | TD::kIncludeMetadata);
    EXPECT_EQ(names(get(entryNamed(get(traits, "variables"), "x"), "metadata")), "Keep");
}

TEST_P(TypeDescriberTest, NamespacesUsedByBasesCanBeHidden)
{
    constexpr uint32_t kVars = TD::kIncludeTraits | TD::kIncludeVariables;
    // Both sides get commas around them so that only a whole name matches: in ,v,c,shared, the
    // search for ,v, succeeds, while ,share, does not.
    auto has = [&](Atom traits, const char* name) { return ("," + names(get(traits, "variables")) + ",").find(
                                                          std::string(",") + name + ",") != std::string::npos; };
    Atom shown = traitsOf(instanceOf(kDerived), kVars);
    EXPECT_TRUE(has(shown, "shared"));
    EXPECT_TRUE(has(shown, "more"));
    // urn:x is used by Base, so Derived loses both shared and more, although it declares more
    // itself; v has no URI and stays.
    Atom hidden = traitsOf(instanceOf(kDerived), kVars | TD::kHideNamespaceUriMethods);
    EXPECT_FALSE(has(hidden, "shared"));
    EXPECT_FALSE(has(hidden, "more"));
    EXPECT_TRUE(has(hidden, "v"));
    // Base's own namespace is used by no base of Base.
    EXPECT_TRUE(has(traitsOf(instanceOf(kBase), kVars | TD::kHideNamespaceUriMethods), "shared"));
}

QX_CORE_TEST_MODES(TypeDescriberTest);

} // namespace
} // namespace qorex::test
