/*
 * Builds one well-formed block in memory and hands it back with the pool indexes a test needs to
 * find or alter an entry. Tables refer to each other by index, so makeRichBlock() fills the pool
 * first, then methods, metadata, instances, classes, the script and the bodies, interning further
 * names on the way. The constants of RichBlock are positions in those tables: reordering a list
 * means changing the constants with it.
 */
#pragma once
// A valid block using every section: numbers, strings, namespaces of each
// group, a set, each multiname group and a typename, methods with options,
// parameter names and activation, metadata, an interface I, a class A
// implementing it and a class B extending A (overriding A's getter), a script defining all three,
// and bodies with an exception table and activation traits. Tests change
// one field to make a malformed block.

#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"

namespace qorex::test {

struct RichBlock {
    tvx::Block block;
    // Class indexes.
    static constexpr uint32_t kInterface = 0, kClassA = 1, kClassB = 2;
    // Method ids.
    static constexpr uint32_t kScriptInit = 0, kIinitI = 1, kCinitI = 2, kMethodI = 3, kIinitA = 4, kCinitA = 5,
                              kMethodA = 6, kIinitB = 7, kCinitB = 8, kGetterB = 9, kGetterA = 10,
                              kMethodCount = 11;
    // Pool indexes set by makeRichBlock(), except osrMetadata, which is a position in
    // block.metadata. The names and types are multiname indexes, publicNs a namespace index.
    uint32_t nameA = 0, nameB = 0, nameI = 0, nameX = 0, lateName = 0, intType = 0, typeName = 0, osrMetadata = 0, publicNs = 0;
    uint32_t stringOSR = 0, string100 = 0, stringText = 0;   // "text": read by nothing in the parse
};

inline RichBlock makeRichBlock()
{
    using namespace tvx;
    RichBlock r;
    Block& b = r.block;
    PoolBuilder pool(b.pool);
    pool.internInt(-7);
    pool.internUInt(4000000000u);
    pool.internDouble(0.25);
    r.publicNs = pool.internNamespace(TvxNamespaceKind::Package, "");
    uint32_t pkg = pool.internNamespace(TvxNamespaceKind::Package, "pkg");
    uint32_t priv = pool.appendNamespace({TvxNamespaceKind::Private, pool.internString("pkg:A")});
    uint32_t prot = pool.internNamespace(TvxNamespaceKind::Protected, "pkg:A");
    pool.internNamespace(TvxNamespaceKind::PackageInternal, "pkg");
    uint32_t set = pool.internNamespaceSet({pkg, r.publicNs});
    r.nameI = pool.internQName(pkg, "I");
    r.nameA = pool.internQName(pkg, "A");
    r.nameB = pool.internQName(pkg, "B");
    r.nameX = pool.internQName(pkg, "x");
    uint32_t secret = pool.internQName(priv, "secret");
    r.intType = pool.internPackageQName("", "int");
    pool.internMultiname({MultinameKind::Multiname, 0, pool.internString("m"), set, 0, {}});
    r.lateName = pool.internMultiname({MultinameKind::RTQNameL, 0, 0, 0, 0, {}});
    pool.internMultiname({MultinameKind::MultinameLA, 0, 0, set, 0, {}});
    r.typeName = pool.internMultiname({MultinameKind::TypeName, 0, 0, 0, pool.internPackageQName("", "Vector"), {r.intType}});

    // Sized once, so the reference taken next stays valid; methods not touched below keep their
    // default signature.
    b.methods.resize(RichBlock::kMethodCount);
    tvx::MethodInfo& withOptions = b.methods[RichBlock::kMethodA];
    // Two parameters, the second untyped (0), and one default: defaults belong to the last
    // parameters, so this is methodA(p0:int, p1:* = -7).
    withOptions.paramTypes = {r.intType, 0};
    withOptions.returnType = r.intType;
    withOptions.name = pool.internString("methodA");
    withOptions.options = {{pool.internInt(-7), ConstantKind::Int}};
    withOptions.paramNames = {pool.internString("p0"), pool.internString("p1")};
    // The getter's body gets an activation trait below, while B's class initializer asks for an
    // activation and has none.
    b.methods[RichBlock::kGetterB].flags = NEED_ACTIVATION | NEED_ARGUMENTS_OBJECT;
    b.methods[RichBlock::kCinitB].flags = NEED_ACTIVATION;

    r.stringOSR = pool.internString("OSR");
    r.string100 = pool.internString("100");
    // Traits name these by position: 0 and 1 go on A's method, 2 on B's getter and B's script
    // trait. The item of Doc has key index 0, so it has a value but no key.
    b.metadata = {{pool.internString("ExecPolicy"), {{r.stringOSR, r.string100}}},
                  {pool.internString("NeedsDxns"), {}},
                  {pool.internString("Doc"), {{0, r.stringText = pool.internString("text")}}}};
    r.osrMetadata = 0;

    Trait methodI;
    methodI.kind = TraitKind::Method;
    methodI.name = pool.internQName(pkg, "run");
    methodI.method = RichBlock::kMethodI;
    InstanceInfo iface;
    iface.name = r.nameI;
    iface.flags = kInstanceInterface;
    iface.iinit = RichBlock::kIinitI;
    iface.traits = {methodI};

    Trait slot;
    slot.kind = TraitKind::Slot;
    slot.name = r.nameX;
    slot.typeName = r.intType;
    slot.value = {pool.internInt(-7), ConstantKind::Int};
    Trait privateSlot;
    privateSlot.kind = TraitKind::Const;
    privateSlot.name = secret;
    Trait methodA = methodI;
    methodA.method = RichBlock::kMethodA;
    methodA.metadata = {0, 1};
    // A sets no superName, nor does I, so no base named Object has to be in the domain.
    InstanceInfo a;
    a.name = r.nameA;
    a.flags = kInstanceSealed;
    a.protectedNs = prot;
    a.interfaces = {r.nameI};
    a.iinit = RichBlock::kIinitA;
    Trait getterA;
    getterA.kind = TraitKind::Getter;
    getterA.name = pool.internQName(pkg, "value");
    getterA.method = RichBlock::kGetterA;
    a.traits = {slot, privateSlot, methodA, getterA};

    Trait getter;
    getter.kind = TraitKind::Getter;
    getter.attributes = kTraitFinal | kTraitOverride;
    getter.name = getterA.name;
    getter.method = RichBlock::kGetterB;
    getter.metadata = {2};
    InstanceInfo bInfo;
    bInfo.name = r.nameB;
    bInfo.superName = r.nameA;
    bInfo.iinit = RichBlock::kIinitB;
    bInfo.traits = {getter};

    // Both lists follow kInterface, kClassA, kClassB; entry i of one belongs to entry i of the
    // other.
    b.instances = {iface, a, bInfo};
    b.classes = {{RichBlock::kCinitI, {}}, {RichBlock::kCinitA, {}}, {RichBlock::kCinitB, {}}};

    ScriptInfo script;
    script.init = RichBlock::kScriptInit;
    for (uint32_t c : {RichBlock::kInterface, RichBlock::kClassA, RichBlock::kClassB}) {
        Trait t;
        t.kind = TraitKind::Class;
        t.name = b.instances[c].name;
        t.classIndex = c;
        script.traits.push_back(t);
    }
    script.traits.back().metadata = {2};
    b.scripts = {script};

    for (uint32_t m = 0; m < RichBlock::kMethodCount; ++m) {
        // Interface methods have no body, so 11 methods give 9 bodies and a body's position is not
        // its method id: kMethodA, id 6, has the body at position 4.
        if (m == RichBlock::kIinitI || m == RichBlock::kMethodI)
            continue;
        MethodBody body {m, 2, 3, 0, 1, {0x47}, {}, {}};   // returnvoid
        // One handler typed int without a variable, one for any type with variable x; both cover 0
        // to 1, the whole one-byte code.
        if (m == RichBlock::kMethodA)
            body.exceptions = {{0, 1, 0, r.intType, 0}, {0, 1, 0, 0, r.nameX}};
        if (m == RichBlock::kGetterB) {
            Trait local;
            local.kind = TraitKind::Slot;
            local.name = pool.internQName(r.publicNs, "local");
            body.traits = {local};
        }
        b.bodies.push_back(body);
    }
    return r;
}

} // namespace qorex::test
