// Instance, class and script definitions, and method bodies.

#include "vm/core/tvx/BytecodeParser.h"

#include "gc/collector/GC.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolArray.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/TvxFormat.h"

namespace qorex {

using KKgc::GC;

namespace {

constexpr uint32_t kMaxInterfaces = (1u << 28) - 1;

} // namespace

// Creates the instance types in block order. Each type is added to the pool's names at the end of
// its turn, after its base and interfaces have been looked up and its initializer bound.
// parseClassInfos later takes the types from m_instances by the same index.
void BytecodeParser::parseInstanceInfos()
{
    uint32_t count = m_reader.readCount();
    GC* gc = m_core->gc();
    // The class array is sized here but filled by parseClassInfos, which reads no count because
    // the block has exactly one class_info per instance_info.
    GC::writeBarrier(gc, m_pool, &m_pool->m_classes, PoolArray::create(gc, count, PoolArray::Items::Plain));
    m_instances = PoolArray::create(gc, count, PoolArray::Items::Plain);
    for (uint32_t i = 0; i < count; ++i) {
        // Kept with the type, so that initSecondarySupertypes can read the interface names again
        // from this position.
        const uint8_t* definition = m_reader.position();
        QualifiedName name = readQualifiedName();
        uint32_t superIndex = m_reader.readU30();
        Traits* base = m_pool->resolveTypeName(superIndex, PoolChecks::Raise);
        // A null base skips both tests; a type without a base is allowed here.
        if (base && base->isFinal())
            verifyError(kExtendsFinal, name.name);
        if (base && base->isInterface())
            verifyError(kCannotExtend, name.name, typeName(base));

        uint8_t flags = m_reader.readU8();
        Namespace* protectedNs = nullptr;
        if (flags & kInstanceProtectedNs) {
            uint32_t index = readIndexBelow(m_pool->namespaceCount());
            // Index 0 is in range but names no namespace, so the type gets none.
            protectedNs = index ? m_pool->getNamespace(index) : nullptr;
        }
        uint32_t interfaces = m_reader.readCount();
        if (interfaces > kMaxInterfaces)
            verifyError(kCorruptData);
        for (uint32_t k = 0; k < interfaces; ++k) {
            uint32_t index = m_reader.readU30();
            Traits* implemented = m_pool->resolveTypeName(index, PoolChecks::Raise);
            // The interfaces are only checked here and not stored. An untyped name resolves to
            // null and is refused like a class.
            if (!implemented || !implemented->isInterface()) {
                Multiname interfaceName;
                StringBuffer text(m_core);
                // Index 0 has no multiname to parse, so the message shows "*" for it.
                if (index && index < m_pool->multinameCount()) {
                    m_pool->parseMultiname(index, interfaceName);
                    interfaceName.print(text, Multiname::kPrintNameOnly);
                } else {
                    text.writeChar('*');
                }
                verifyError(kCannotImplement, name.name, text.toString());
            }
        }
        // The initializer's index follows the interface list, so it can be read only once every
        // interface name has been consumed.
        MethodInfo* init = readMethodIndex();

        uint32_t nativeSize = 0;
        uint32_t slotOffset = 0;
        const NativeClassEntry* entry = m_natives->classEntry(i);
        // A nonzero native size wins, then the base's size, then 0. With no entry and a base of 48
        // bytes, nativeSize is 48 and slotOffset stays 0.
        if (entry && entry->instanceSize) {
            nativeSize = entry->instanceSize;
            slotOffset = entry->instanceSlotOffset;
        } else if (base) {
            nativeSize = base->nativeSize();
        }

        bool isInterface = flags & kInstanceInterface;
        Traits* traits = readTraitList({nativeSize, slotOffset, base, name.ns, name.name, nullptr, definition,
                                        isInterface ? TraitsKind::Interface : TraitsKind::Instance, protectedNs,
                                        bool(flags & kInstanceFinal)});
        // The flag is inverted: types are dynamic unless the block marks them sealed.
        if (!(flags & kInstanceSealed))
            traits->setDynamic();
        // A method can be bound to one type only. On failure, the message names the type that
        // already holds it.
        if (!init->bindToType(traits))
            verifyError(kAlreadyBound, methodName(init), typeName(init->declaringTraits()));
        traits->setInitializer(init);
        // parseMethodBodies refuses bytecode bodies for methods declared by an interface, so none
        // is to be expected for this initializer.
        if (isInterface)
            init->clearBodyExpected();
        m_instances->set(i, traits);
        m_pool->addNamedTraitsToPool(name.name, name.ns, traits);
    }
}

// The base of every class type: the core's Class type, or while the builtin
// block itself is read (which defines it as its class 1), that class's
// instance type.
Traits* BytecodeParser::classTypeBase()
{
    if (Traits* cls = builtinTraits(m_core, BuiltinType::Class))
        return cls;
    uint32_t id = uint32_t(BuiltinClassId::Class);
    // The count is tested before the array is read, since a small block may have no class at this
    // index.
    if (!m_natives || id >= m_pool->classCount())
        return nullptr;
    auto* candidate = static_cast<Traits*>(m_instances->get(id));
    // Any block can have a class at this index, so the name must match as well. Interned strings
    // make the pointer comparison enough.
    return candidate && candidate->name() == m_core->strings().internConstantString("Class") ? candidate : nullptr;
}

// The base of every script's global type: the core's Object type, or while
// the builtin block itself is read (which defines it as its class 0, the one
// class without a base), that class's instance type.
Traits* BytecodeParser::scriptTypeBase()
{
    if (Traits* object = builtinTraits(m_core, BuiltinType::Object))
        return object;
    uint32_t id = uint32_t(BuiltinClassId::Object);
    if (!m_natives || id >= m_pool->classCount())
        return nullptr;
    auto* candidate = static_cast<Traits*>(m_instances->get(id));
    // A class with a base is refused even if its name matches, as the root type has none.
    if (!candidate || candidate->base() || candidate->name() != m_core->strings().internConstantString("Object"))
        return nullptr;
    return candidate;
}

// Makes the class type for each instance type, matched by index, and links the two. It must run
// after parseInstanceInfos has filled m_instances.
void BytecodeParser::parseClassInfos()
{
    uint32_t count = m_pool->classCount();
    // The same for every class: the instance types are all read.
    Traits* base = count ? classTypeBase() : nullptr;
    String* dollar = m_core->strings().internConstantString("$");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* definition = m_reader.position();
        MethodInfo* init = readMethodIndex();
        auto* instance = static_cast<Traits*>(m_instances->get(i));

        uint32_t classSize = kClassClosureBytes;
        uint32_t slotOffset = 0;
        const NativeClassEntry* entry = m_natives->classEntry(i);
        // Size and flags are decided separately: an entry with a classSize of 0 keeps the default
        // size and offset but still supplies its flags below.
        if (entry && entry->classSize) {
            classSize = entry->classSize;
            slotOffset = entry->classSlotOffset;
        }
        // The class type of "Foo" is named "Foo$". Interning the joined string keeps names
        // comparable by pointer.
        String* className = m_core->strings().internString(m_core->strings().concatStrings(instance->name(), dollar));
        // The class type takes its namespace and protected namespace from the instance type and is
        // final whatever the instance flags say.
        Traits* traits = readTraitList({classSize, slotOffset, base, instance->ns(), className, nullptr, definition,
                                        TraitsKind::Class, instance->protectedNamespace(), true});
        if (entry) {
            traits->setNativeFlags(entry->flags[0]);
            // flags[0] belongs to the class type; the other two form one 16-bit value for the
            // instance type, low byte first, so 0x34 and 0x12 give 0x1234.
            instance->setNativeFlags(uint16_t(entry->flags[1] | entry->flags[2] << 8));
            traits->setCreateClassClosure(entry->createClassClosure);
        }
        if (!init->bindToType(traits))
            verifyError(kAlreadyBound, methodName(init), typeName(init->declaringTraits()));
        traits->setInitializer(init);
        init->setFlags(MethodInfo::kStaticInit);
        // From here on the instance type can be reached from the class type, not just through the
        // temporary m_instances.
        traits->setInstanceTraits(instance);
        traits->setDynamic();
        m_pool->m_classes->set(i, traits);
    }
}

void BytecodeParser::parseScriptInfos()
{
    uint32_t count = m_reader.readCount();
    GC* gc = m_core->gc();
    GC::writeBarrier(gc, m_pool, &m_pool->m_scripts, PoolArray::create(gc, count, PoolArray::Items::Plain));
    String* global = m_core->strings().internConstantString("global");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* definition = m_reader.position();
        MethodInfo* init = readMethodIndex();
        // Tested before the trait list is read, because that step is handed 'init' as the script's
        // initializer. bindToType below makes the binding and can still refuse it.
        if (init->declaringTraits())
            verifyError(kAlreadyBound, methodName(init), typeName(init->declaringTraits()));
        Traits* base = scriptTypeBase();
        // Without a base, the native size is 0. The namespace is the public one for the pool's API
        // version, so the global type follows the version the block was loaded with.
        Traits* traits = readTraitList({base ? base->nativeSize() : 0, 0, base,
                                        m_core->namespaces().getPublicNamespace(m_pool->apiVersion()), global, init, definition,
                                        TraitsKind::Script, nullptr, true});
        traits->setDynamic();
        if (!init->bindToType(traits))
            verifyError(kAlreadyBound, methodName(init), typeName(init->declaringTraits()));
        traits->setInitializer(init);
        init->setFlags(MethodInfo::kStaticInit);
        m_pool->m_scripts->set(i, traits);
    }
}

// Walks every body to check its structure, but keeps only its position and, where needed, an
// activation type. The code bytes are skipped, not examined.
void BytecodeParser::parseMethodBodies()
{
    uint32_t count = m_reader.readCount();
    uint32_t multinames = m_pool->multinameCount();
    for (uint32_t i = 0; i < count; ++i) {
        MethodInfo* method = readMethodIndex();
        // Taken after the method index, so a stored body position points at max_stack.
        const uint8_t* body = m_reader.position();
        for (int k = 0; k < 4; ++k)   // max_stack, local_count, init_scope_depth, max_scope_depth
            m_reader.readU30();
        // The code must end before the block does, because the exception count still has to
        // follow.
        m_reader.skipBeforeEnd(m_reader.readU30());

        uint32_t exceptions = m_reader.readCount();
        if (exceptions)
            method->setFlags(MethodInfo::kHasExceptions);
        for (uint32_t k = 0; k < exceptions; ++k) {
            for (int field = 0; field < 3; ++field)   // from, to, target
                m_reader.readU30();
            // Only the range is checked; the names are not resolved here. Index 0 passes whenever
            // the pool has any multinames.
            readIndexBelow(multinames);   // caught type
            readIndexBelow(multinames);   // variable name
        }

        // A body given for a method without bytecode is still read to keep the reader in step, but
        // its position is not stored.
        if (method->hasBytecode()) {
            Traits* declarer = method->declaringTraits();
            if (declarer && declarer->isInterface())
                verifyError(kInterfaceBody, methodName(method));
            // A position already set means an earlier body named the same method.
            if (method->bodyPosition())
                verifyError(kDuplicateBody, methodName(method));
            method->setBodyPosition(body);
        }

        const uint8_t* traitList = m_reader.position();
        // The count is read only to look ahead. With no traits and no need for activation, the
        // reader is already past the list; otherwise it goes back, since readTraitList starts at
        // the count. A method that needs activation gets a type even when the list is empty.
        if (m_reader.readCount() > 0 || method->needActivation()) {
            m_reader.seek(traitList);
            // methodName may return newly built text, so it is interned before it becomes a type
            // name.
            String* name = m_core->strings().internString(methodName(method));
            Traits* activation = readTraitList({0, 0, nullptr, m_core->namespaces().getPublicNamespace(m_pool->apiVersion()), name,
                                                nullptr, traitList, TraitsKind::Activation, nullptr, true});
            method->setActivationTraits(activation);
        }
    }
}

} // namespace qorex
