#include "tools/tvx/ApplicationShapedBlock.h"

#include <string>

#include "base/FatalStop.h"
#include "tools/tvx/PoolBuilder.h"
#include "tools/tvx/TvxBlock.h"

namespace qorex::tvx {

namespace {

// Builds a large block from fixed counts: first the classes with their methods, then one script
// for each class and a few for constants, then filler entries until the pools reach their sizes.
// Methods are referred to by their position in block.methods, so the order of the addMethod calls
// fixes the indices. The result is compared with kApplicationBlockShape at the end, so the counts
// here and the shape have to change together.
constexpr uint32_t kInterfaces = 20;
constexpr uint32_t kInterfacesWithFourMethods = 6;    // the other interfaces have 3
// Classes give 168 x 6 + 214 x 5 = 2078 methods and interfaces 6 x 4 + 14 x 3 = 66. Two
// initializers for each of the 402 classes and one for each of the 404 scripts bring the total to
// 3352. Without the 66 interface methods and 20 interface instance initializers, 3266 bodies
// remain.
constexpr uint32_t kClassesWithSixMethods = 168;      // the other classes have 5
constexpr uint32_t kPackages = 40;

uint32_t addMethod(Block& block, uint32_t name, std::vector<uint32_t> params, uint32_t returnType, bool hasBody)
{
    // Taken before the push, the size is the index the new method will have.
    auto index = static_cast<uint32_t>(block.methods.size());
    block.methods.push_back(MethodInfo {returnType, std::move(params), name, 0, {}, {}});
    // params has been moved from by now, so the count is read from the stored method. It gives 2
    // for a method with its one int and 1 for an initializer.
    if (hasBody)
        block.bodies.push_back(MethodBody {index, 2, 1 + uint32_t(block.methods.back().paramTypes.size()), 0, 1, {}, {}, {}});
    return index;
}

Trait methodTrait(uint32_t name, uint32_t method)
{
    Trait t;
    t.kind = TraitKind::Method;
    t.name = name;
    t.method = method;
    return t;
}

} // namespace

Block makeApplicationShapedBlock()
{
    const BlockShape& shape = kApplicationBlockShape;
    Block block;
    PoolBuilder pool(block.pool);
    uint32_t objectName = pool.internPackageQName("", "Object");
    uint32_t voidType = pool.internPackageQName("", "void");
    uint32_t intType = pool.internPackageQName("", "int");

    for (uint32_t c = 0; c < shape.classes; ++c) {
        // Classes 0, 40, 80 and so on up to 400 share app.pkg0.
        std::string package = "app.pkg" + std::to_string(c % kPackages);
        std::string className = "Cls" + std::to_string(c);
        uint32_t packageNs = pool.internNamespace(TvxNamespaceKind::Package, package);
        // The indices of this namespace and the private one below are not kept; the entries are
        // there to fill the pool.
        pool.internNamespace(TvxNamespaceKind::PackageInternal, package);
        pool.appendNamespace(Namespace {TvxNamespaceKind::Private, pool.internString(package + ":" + className)});
        bool isInterface = c < kInterfaces;

        InstanceInfo instance;
        instance.name = pool.internQName(packageNs, className);
        instance.flags = isInterface ? kInstanceInterface : kInstanceSealed;
        instance.superName = isInterface ? 0 : objectName;
        instance.protectedNs = isInterface ? 0 : pool.internNamespace(TvxNamespaceKind::Protected, package + ":" + className);
        instance.iinit = addMethod(block, 0, {}, 0, !isInterface);
        ClassInfo classInfo {addMethod(block, 0, {}, 0, true), {}};

        // The subtraction is reached with c at 20 or more, so it can't wrap: classes 20 to 187 get
        // 6 methods and 188 to 401 get 5.
        uint32_t methodCount = isInterface ? (c < kInterfacesWithFourMethods ? 4 : 3)
                                           : (c - kInterfaces < kClassesWithSixMethods ? 6 : 5);
        for (uint32_t k = 0; k < methodCount; ++k) {
            std::string name = "m" + std::to_string(c) + "_" + std::to_string(k);
            uint32_t method = addMethod(block, pool.internString(name), {intType}, voidType, !isInterface);
            instance.traits.push_back(methodTrait(pool.internQName(packageNs, name), method));
        }
        block.instances.push_back(std::move(instance));
        block.classes.push_back(std::move(classInfo));
    }

    for (uint32_t s = 0; s < shape.scripts; ++s) {
        ScriptInfo script {addMethod(block, 0, {}, 0, true), {}};
        Trait trait;
        // Scripts 402 and 403 go past the classes and define int constants instead, CONSTANT402
        // with the value 402 and CONSTANT403 with 403.
        if (s < shape.classes) {
            trait.kind = TraitKind::Class;
            trait.name = block.instances[s].name;
            trait.classIndex = s;
        } else {
            trait.kind = TraitKind::Const;
            trait.name = pool.internPackageQName("app", "CONSTANT" + std::to_string(s));
            trait.typeName = intType;
            trait.value = {pool.internInt(static_cast<int32_t>(s)), ConstantKind::Int};
        }
        script.traits.push_back(std::move(trait));
        block.scripts.push_back(std::move(script));
    }

    // Fill the pools to their sizes with entries nothing refers to.
    for (uint32_t n = 0; block.pool.namespaces.size() < shape.namespaces; ++n)
        pool.internNamespace(TvxNamespaceKind::PackageInternal, "app.extra" + std::to_string(n));
    for (uint32_t n = 0; block.pool.multinames.size() < shape.multinames; ++n)
        pool.internPackageQName("", "name" + std::to_string(n));
    // Strings are filled last, because the filler namespaces and names above bring strings of
    // their own.
    for (uint32_t n = 0; block.pool.strings.size() < shape.strings; ++n)
        pool.internString("s" + std::to_string(n));

    const ConstantPool& p = block.pool;
    // A pool that is already over its size skips its filling loop, so this test has to look for
    // inequality in both directions.
    if (p.strings.size() != shape.strings || p.namespaces.size() != shape.namespaces
        || p.multinames.size() != shape.multinames || block.methods.size() != shape.methods
        || block.bodies.size() != shape.bodies)
        base::fatalStopWithMessage("application-shaped block: pool or method counts are off");
    return block;
}

} // namespace qorex::tvx
