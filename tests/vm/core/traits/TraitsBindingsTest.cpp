// Bindings of names to slots, methods and accessors; override rules; metadata.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsMetadata.h"

namespace qorex::test {
namespace {

using TraitsBindingsTest = TypeTest;
using TB = TypeBlockBuilder;

class Names {
public:
    Names(TypeBlockBuilder& b) : m_pool(b.pool()) { }
    uint32_t operator()(const char* name) { return m_pool.internPackageQName("", name); }

private:
    tvx::PoolBuilder& m_pool;
};

TEST_P(TraitsBindingsTest, GetterAndSetterShareOneBindingWithConsecutiveIndices)
{
    TypeBlockBuilder b;
    Names n(b);
    uint32_t getX = b.method(), setX = b.method(), run = b.method(), subSet = b.method();
    b.addClass({n("A"), n("Object"), kInstanceSealed, {},
                {TB::trait(n("x"), TraitKind::Getter, getX), TB::trait(n("run"), TraitKind::Method, run),
                 TB::trait(n("x"), TraitKind::Setter, setX)}});
    b.addClass({n("B"), n("A"), kInstanceSealed, {}, {TB::trait(n("x"), TraitKind::Setter, subSet, kTraitOverride)}});
    PoolObject* pool = parse(b.finish());
    Traits* a = instance(pool, 0);
    Traits* sub = instance(pool, 1);
    sub->resolveSignatures(PoolChecks::Raise);

    Namespace* pub = core()->namespaces().getPublicNamespace(0);
    TraitsBindings* ab = a->getTraitsBindings();
    Binding x = ab->findBinding(core()->strings().internStringLatin1("x"), pub);
    Binding r = ab->findBinding(core()->strings().internStringLatin1("run"), pub);
    ASSERT_EQ(bindingKind(x), BindingKind::GetSet);
    EXPECT_EQ(bindingKind(r), BindingKind::Method);
    EXPECT_EQ(bindingIndex(r), bindingIndex(x) + 2);
    EXPECT_EQ(ab->methodCount(), 3u);
    EXPECT_EQ(ab->method(bindingIndex(x)), pool->getMethodInfo(getX));
    EXPECT_EQ(ab->method(bindingIndex(x) + 1), pool->getMethodInfo(setX));

    // The override keeps the pair's indices and replaces only the setter.
    TraitsBindings* bb = sub->getTraitsBindings();
    EXPECT_EQ(bb->findBinding(core()->strings().internStringLatin1("x"), pub), x);
    EXPECT_EQ(bb->methodCount(), 3u);
    EXPECT_EQ(bb->method(bindingIndex(x)), pool->getMethodInfo(getX));
    EXPECT_EQ(bb->method(bindingIndex(x) + 1), pool->getMethodInfo(subSet));
    Traits* declarer = nullptr;
    Multiname mn;
    pool->parseMultiname(n("run"), mn);
    EXPECT_EQ(bb->findBindingAndDeclarer(mn, &declarer), r);
    EXPECT_EQ(declarer, a);
}

TEST_P(TraitsBindingsTest, IllegalOverridesAreVerifyError1053)
{
    struct Case {
        const char* what;
        uint8_t baseAttributes;
        uint8_t subAttributes;
        bool baseHasMethod;
        bool secondParameterDiffers;
        bool failsWhenNamed;   // else when resolved
    };
    const Case cases[] = {
        {"override without the attribute", 0, 0, true, false, true},
        {"attribute without an inherited method", 0, kTraitOverride, false, false, true},
        {"override of a final method", kTraitFinal, kTraitOverride, true, false, false},
        {"second parameter differs", 0, kTraitOverride, true, true, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each round's classes get names of their own: the domain keeps the earlier ones.
        std::string a = "A" + std::to_string(round), bName = "B" + std::to_string(round++);
        TypeBlockBuilder b;
        Names n(b);
        uint32_t intType = n("int"), stringType = n("String");
        uint32_t baseRun = b.method(0, {intType, intType});
        uint32_t subRun = b.method(0, {intType, c.secondParameterDiffers ? stringType : intType});
        std::vector<tvx::Trait> baseTraits;
        if (c.baseHasMethod)
            baseTraits.push_back(TB::trait(n("run"), TraitKind::Method, baseRun, c.baseAttributes));
        b.addClass({n(a.c_str()), n("Object"), kInstanceSealed, {}, baseTraits});
        b.addClass({n(bName.c_str()), n(a.c_str()), kInstanceSealed, {},
                    {TB::trait(n("run"), TraitKind::Method, subRun, c.subAttributes)}});
        // Naming errors surface when the block is parsed, signature errors when the type is resolved.
        if (c.failsWhenNamed) {
            expectScriptError(core(), [&] { parse(b.finish()); }, BuiltinClassId::VerifyError, 1053) << c.what;
            continue;
        }
        PoolObject* pool = parse(b.finish());
        Traits* sub = instance(pool, 1);
        expectScriptError(core(), [&] { sub->resolveSignatures(PoolChecks::Raise); }, BuiltinClassId::VerifyError, 1053)
            << c.what;
    }
    EXPECT_NE(console().find("\nparam 2 incompatible\n   virt int A3/run\n   over String B3/run\n"), std::string::npos)
        << console();
}

TEST_P(TraitsBindingsTest, QuietResolutionReportsAndGoesOn)
{
    TypeBlockBuilder b;
    Names n(b);
    uint32_t baseRun = b.method(n("int"));
    uint32_t subRun = b.method(n("String"));
    b.addClass({n("A"), n("Object"), kInstanceSealed, {}, {TB::trait(n("run"), TraitKind::Method, baseRun)}});
    b.addClass({n("B"), n("A"), kInstanceSealed, {}, {TB::trait(n("run"), TraitKind::Method, subRun, kTraitOverride)}});
    PoolObject* pool = parse(b.finish());
    Traits* sub = instance(pool, 1);
    sub->resolveSignatures(PoolChecks::Quiet);
    EXPECT_TRUE(sub->isResolved());
    EXPECT_NE(console().find("\nreturn types dont match\n"), std::string::npos) << console();
    EXPECT_NE(console().find("ILLEGAL OVERRIDE\n"), std::string::npos) << console();
}

TEST_P(TraitsBindingsTest, SlotsInInterfacesAndDuplicateNames)
{
    struct Case {
        const char* what;
        bool isInterface;
        int32_t error;
    };
    const Case cases[] = {{"slot in an interface", true, 1057}, {"a name bound twice", false, 1107}};
    for (const Case& c : cases) {
        TypeBlockBuilder b;
        Names n(b);
        std::vector<tvx::Trait> traits = {TB::trait(n("v"), TraitKind::Slot)};
        if (!c.isInterface)
            traits.push_back(TB::trait(n("v"), TraitKind::Slot));
        b.addClass({n(c.isInterface ? "T1" : "T2"), c.isInterface ? 0 : n("Object"), uint8_t(c.isInterface ? kInstanceInterface : kInstanceSealed), {},
                    traits});
        expectScriptError(core(), [&] { parse(b.finish()); }, BuiltinClassId::VerifyError, c.error) << c.what;
    }
}

// A generated block's parse leaves the naming checks to each type's
// resolution, which raises what the parse would have.
TEST_P(TraitsBindingsTest, DeferredNamingChecksRaiseWhenTheTypeIsResolved)
{
    enum class Shape { OverrideWithoutAttribute, AttributeWithoutMethod, SlotInInterface, NameBoundTwice };
    struct Case {
        const char* what;
        Shape shape;
        int32_t error;
    };
    const Case cases[] = {
        {"override without the attribute", Shape::OverrideWithoutAttribute, 1053},
        {"attribute without an inherited method", Shape::AttributeWithoutMethod, 1053},
        {"slot in an interface", Shape::SlotInInterface, 1057},
        {"a name bound twice", Shape::NameBoundTwice, 1107},
    };
    int round = 0;
    for (const Case& c : cases) {
        std::string a = "D" + std::to_string(round), sub = "E" + std::to_string(round++);
        TypeBlockBuilder b;
        Names n(b);
        uint32_t checkedClass = 1;
        switch (c.shape) {
        case Shape::OverrideWithoutAttribute:
        case Shape::AttributeWithoutMethod: {
            bool overrides = c.shape == Shape::AttributeWithoutMethod;
            std::vector<tvx::Trait> baseTraits;
            if (!overrides)
                baseTraits.push_back(TB::trait(n("run"), TraitKind::Method, b.method()));
            b.addClass({n(a.c_str()), n("Object"), kInstanceSealed, {}, baseTraits});
            b.addClass({n(sub.c_str()), n(a.c_str()), kInstanceSealed, {},
                        {TB::trait(n("run"), TraitKind::Method, b.method(), uint8_t(overrides ? kTraitOverride : 0))}});
            break;
        }
        case Shape::SlotInInterface:
            b.addClass({n(a.c_str()), 0, kInstanceInterface, {}, {TB::trait(n("v"), TraitKind::Slot)}});
            checkedClass = 0;
            break;
        case Shape::NameBoundTwice:
            b.addClass({n(a.c_str()), n("Object"), kInstanceSealed, {},
                        {TB::trait(n("v"), TraitKind::Slot), TB::trait(n("v"), TraitKind::Slot)}});
            checkedClass = 0;
            break;
        }
        NativeInitializer natives(core(), nullptr, nullptr, 0, 0);
        natives.deferNamingChecks();
        PoolObject* pool = parseBytes(tvx::writeBlock(b.finish()), &natives);
        expectScriptError(core(), [&] { instance(pool, checkedClass)->resolveSignatures(PoolChecks::Raise); },
                          BuiltinClassId::VerifyError, c.error)
            << c.what;
    }
}

// With the naming checks waiting, a class's trait names are read as indexes
// only: an index past the multinames is still refused by the parse, a name
// of the wrong kind by the type's resolution, as the parse refuses both
// otherwise.
TEST_P(TraitsBindingsTest, WaitingTraitNamesAreCheckedWhenTheTypeIsResolved)
{
    struct Case {
        const char* what;
        bool pastTheEnd;
        bool deferred;
        int32_t parseError;     // 0: parses
        int32_t resolveError;
    };
    const Case cases[] = {
        {"index past the multinames, checks waiting", true, true, 1032, 0},
        {"runtime-qualified name, checks waiting", false, true, 0, 1033},
        {"index past the multinames", true, false, 1032, 0},
        {"runtime-qualified name", false, false, 1033, 0},
    };
    for (const Case& c : cases) {
        TypeBlockBuilder b;
        Names n(b);
        tvx::Multiname runtimeQualified {MultinameKind::RTQName, 0, b.pool().internString("v"), 0, 0, {}};
        uint32_t name = c.pastTheEnd ? 9999 : b.pool().internMultiname(runtimeQualified);
        b.addClass({n("W"), n("Object"), kInstanceSealed, {}, {TB::trait(name, TraitKind::Slot)}});
        NativeInitializer natives(core(), nullptr, nullptr, 0, 0);
        if (c.deferred)
            natives.deferNamingChecks();
        std::vector<uint8_t> bytes = tvx::writeBlock(b.finish());
        if (c.parseError) {
            expectScriptError(core(), [&] { parseBytes(bytes, &natives); }, BuiltinClassId::VerifyError, c.parseError)
                << c.what;
            continue;
        }
        PoolObject* pool = parseBytes(bytes, &natives);
        expectScriptError(core(), [&] { instance(pool, 0)->resolveSignatures(PoolChecks::Raise); },
                          BuiltinClassId::VerifyError, c.resolveError)
            << c.what;
    }
}

TEST_P(TraitsBindingsTest, InterfaceMethodsAreFoundThroughThePublicMethod)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    Names n(b);
    uint32_t ifaceNs = p.internNamespace(TvxNamespaceKind::Namespace, "urn:I");
    uint32_t ifaceRun = p.internQName(ifaceNs, "run");
    uint32_t declared = b.bodilessMethod();
    uint32_t impl = b.method();
    b.addClass({n("I"), 0, kInstanceInterface, {}, {TB::trait(ifaceRun, TraitKind::Method, declared)}});
    b.addClass({n("C"), n("Object"), kInstanceSealed, {n("I")}, {TB::trait(n("run"), TraitKind::Method, impl)}});
    PoolObject* pool = parse(b.finish());
    Traits* c = instance(pool, 1);
    c->resolveSignatures(PoolChecks::Raise);
    Multiname viaInterface;
    pool->parseMultiname(ifaceRun, viaInterface);
    TraitsBindings* bindings = c->getTraitsBindings();
    Binding found = bindings->findBinding(viaInterface.name(), viaInterface.singleNamespace());
    ASSERT_EQ(bindingKind(found), BindingKind::Method);
    EXPECT_EQ(bindings->method(bindingIndex(found)), pool->getMethodInfo(impl));
}

TEST_P(TraitsBindingsTest, MetadataOfSlotsAndMethods)
{
    TypeBlockBuilder b;
    Names n(b);
    auto& block = b.block();
    block.metadata.push_back({b.pool().internString("Inspectable"), {}});
    tvx::Trait slot = TB::trait(n("v"), TraitKind::Slot);
    slot.metadata = {0};
    tvx::Trait method = TB::trait(n("run"), TraitKind::Method, b.method());
    method.metadata = {0};
    b.addClass({n("A"), n("Object"), kInstanceSealed, {}, {slot, TB::trait(n("w"), TraitKind::Slot), method}});
    b.addClass({n("B"), n("A")});
    PoolObject* pool = parse(b.finish());
    Traits* sub = instance(pool, 1);
    TraitsMetadata* metadata = sub->getTraitsMetadata();
    String* inspectable = core()->strings().internStringLatin1("Inspectable");
    TraitsMetadata::Found slotFound = metadata->slotMetadata(0);
    ASSERT_NE(slotFound.position, nullptr);
    EXPECT_EQ(slotFound.pool, pool);
    EXPECT_TRUE(pool->metadataListHasName(slotFound.position, inspectable));
    EXPECT_EQ(metadata->slotMetadata(1).position, nullptr);
    TraitsMetadata::Found methodFound = metadata->methodMetadata(0);
    ASSERT_NE(methodFound.position, nullptr);
    EXPECT_TRUE(pool->metadataListHasName(methodFound.position, inspectable));
}

TEST_P(TraitsBindingsTest, OverridesOfObjectMethodsInStringCoerceTheReceiverAndInNumberFail)
{
    TypeBlockBuilder b;
    Names n(b);
    uint32_t baseMethod = b.method(), stringMethod = b.method(), numberMethod = b.method();
    b.addClass({n("X"), n("Object"), kInstanceSealed, {}, {TB::trait(n("show"), TraitKind::Method, baseMethod)}});
    b.addClass({n("S"), n("X"), kInstanceSealed, {}, {TB::trait(n("show"), TraitKind::Method, stringMethod, kTraitOverride)}});
    b.addClass({n("N"), n("X"), kInstanceSealed, {}, {TB::trait(n("show"), TraitKind::Method, numberMethod, kTraitOverride)}});
    PoolObject* pool = parse(b.finish());
    instance(pool, 0)->setBuiltinType(BuiltinType::Object);
    instance(pool, 1)->setBuiltinType(BuiltinType::String);
    instance(pool, 2)->setBuiltinType(BuiltinType::Number);

    instance(pool, 1)->resolveSignatures(PoolChecks::Raise);
    EXPECT_TRUE(pool->getMethodInfo(stringMethod)->flags() & MethodInfo::kReceiverCoercion);
    expectScriptError(core(), [&] { instance(pool, 2)->resolveSignatures(PoolChecks::Raise); }, BuiltinClassId::VerifyError,
                      1053);
    EXPECT_NE(console().find("\nparam 0 incompatible\n   virt X X/show\n   over N N/show\n"), std::string::npos) << console();
}

TEST_P(TraitsBindingsTest, SlotsThatNeedCodeGetAMadeInitializer)
{
    TypeBlockBuilder b;
    Names n(b);
    uint32_t untypedLocals = b.method(), zeroInts = b.method();
    b.block().methods[untypedLocals].flags = NEED_ACTIVATION;
    b.block().methods[zeroInts].flags = NEED_ACTIVATION;
    b.block().bodies[untypedLocals].traits = {TB::trait(n("a"), TraitKind::Slot)};
    tvx::Trait zero = TB::trait(n("i"), TraitKind::Slot, n("int"));
    zero.value = {b.pool().internInt(0), ConstantKind::Int};
    b.block().bodies[zeroInts].traits = {zero, TB::trait(n("j"), TraitKind::Slot, n("int"))};
    PoolObject* pool = parse(b.finish());
    Traits* withUntyped = pool->getMethodInfo(untypedLocals)->activationTraits();
    Traits* withInts = pool->getMethodInfo(zeroInts)->activationTraits();
    ASSERT_TRUE(withUntyped && withInts);
    withUntyped->resolveSignatures(PoolChecks::Raise);
    withInts->resolveSignatures(PoolChecks::Raise);
    MethodInfo* made = withUntyped->initializer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->methodId(), -1);
    EXPECT_EQ(made->declaringTraits(), withUntyped);
    EXPECT_EQ(made->getSignature()->maxStack(), 2);
    EXPECT_EQ(withInts->initializer(), nullptr);
}

QX_CORE_TEST_MODES(TraitsBindingsTest);

} // namespace
} // namespace qorex::test
