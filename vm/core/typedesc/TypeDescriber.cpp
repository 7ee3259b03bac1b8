#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/typedesc/TypeDescriber.h"

#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/tvx/BlockReader.h"

#include <iterator>
#include <vector>

namespace qorex {

namespace {

constexpr const char* kKeyTexts[] = {
    "access", "accessors", "API", "*", "bases", "constructor", "declaredBy", "", "interfaces", "isDynamic",
    "isFinal", "isStatic", "key", "metadata", "method", "methods", "name", "native", "optional", "parameters",
    "readonly", "readwrite", "returnType", "traits", "type", "uri", "value", "variables", "writeonly",
};

} // namespace

TypeDescriber::TypeDescriber(Toplevel* toplevel) : m_toplevel(toplevel), m_core(toplevel->core()) { }

String* TypeDescriber::key(Key k)
{
    static_assert(std::size(kKeyTexts) == kKeyCount);
    if (!m_keys[k])
        m_keys[k] = m_core->strings().internStringLatin1(kKeyTexts[k]);
    return m_keys[k];
}

Atom TypeDescriber::keyAtom(Key k) { return key(k)->toAtom(); }

Atom TypeDescriber::typeName(Traits* type) { return type ? type->fullName()->toAtom() : keyAtom(kAny); }

Atom TypeDescriber::objectAtom(OxmObject* object) { return atomOrNull(object); }

OxmObject* TypeDescriber::newObject()
{
    return ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object));
}

ArrayObject* TypeDescriber::newArray()
{
    ClassClosure* arrayClass = m_toplevel->getBuiltinClass(BuiltinClassId::Array);
    return ArrayMaker{m_toplevel->gc(), arrayClass->ivtable(), arrayClass->prototype()}.make(0);
}

void TypeDescriber::set(OxmObject* object, Key k, Atom value)
{
    object->setAtomProperty(keyAtom(k), value);
}

void TypeDescriber::append(ArrayObject* array, Atom value) { array->push(&value, 1); }

Traits* TypeDescriber::typeOf(Atom value, uint32_t flags)
{
    Traits* type;
    if (value == kUndefinedAtom)
        type = builtinTraits(m_core, BuiltinType::Void);
    else if (isNullAtom(value))
        type = builtinTraits(m_core, BuiltinType::Null);
    else if (isIntegerAtom(value))
        type = builtinTraits(m_core, BuiltinType::Int);
    else
        type = m_toplevel->toTraits(value);
    if (type && (flags & kUseInstanceTraits))
        type = type->instanceTraits();
    return type;
}

Atom TypeDescriber::describeType(Atom value, uint32_t flags)
{
    Traits* type = typeOf(value, flags);
    if (!type)
        return kNullObjectAtom;
    OxmObject* o = newObject();
    set(o, kName, typeName(type));
    set(o, kIsDynamic, booleanAtom(type->isDynamic()));
    set(o, kIsFinal, booleanAtom(type->isFinal()));
    set(o, kIsStatic, booleanAtom(type->instanceTraits() != nullptr));
    set(o, kTraits, objectAtom((flags & kIncludeTraits) ? describeTraits(type, flags) : nullptr));
    return o->atom();
}

Atom TypeDescriber::qualifiedClassName(Atom value)
{
    Traits* type = typeOf(value, 0);
    return type ? typeName(type) : kNullStringAtom;
}

Atom TypeDescriber::qualifiedSuperclassName(Atom value)
{
    Traits* type = typeOf(value, 0);
    if (type && type->instanceTraits())
        type = type->instanceTraits();
    Traits* base = type ? type->base() : nullptr;
    if (!base || base->builtinType() == BuiltinType::Class)
        return kNullStringAtom;
    return typeName(base);
}

OxmObject* TypeDescriber::describeTraits(Traits* type, uint32_t flags)
{
    OxmObject* traits = newObject();
    ArrayObject* metadata = nullptr;
    if (flags & kIncludeMetadata) {
        metadata = newArray();
        if (type->metadataPosition())
            appendMetadata(type->pool(), type->metadataPosition(), metadata);
    }
    ArrayObject* bases = nullptr;
    if (flags & kIncludeBases) {
        bases = newArray();
        for (Traits* b = type->base(); b; b = b->base())
            append(bases, typeName(b));
    }
    ArrayObject* interfaces = nullptr;
    if (flags & kIncludeInterfaces) {
        interfaces = newArray();
        for (Traits* const* s = type->secondarySupertypes(); s && *s; ++s) {
            if ((*s)->isInterface())
                append(interfaces, typeName(*s));
        }
    }
    ArrayObject* constructor = nullptr;
    if ((flags & kIncludeConstructor) && type->initializer()) {
        MethodSignature* signature = type->initializer()->getSignature();
        if (signature && signature->paramCount() > 0)
            constructor = describeParameters(signature);
    }
    ArrayObject* variables = nullptr;
    ArrayObject* accessors = nullptr;
    ArrayObject* methods = nullptr;
    if (flags & (kIncludeVariables | kIncludeAccessors | kIncludeMethods))
        describeMembers(type, flags, &variables, &accessors, &methods);
    set(traits, kBases, objectAtom(bases));
    set(traits, kInterfaces, objectAtom(interfaces));
    set(traits, kMetadata, objectAtom(metadata));
    set(traits, kAccessors, objectAtom(accessors));
    set(traits, kMethods, objectAtom(methods));
    set(traits, kVariables, objectAtom(variables));
    set(traits, kConstructor, objectAtom(constructor));
    return traits;
}

ArrayObject* TypeDescriber::describeParameters(MethodSignature* signature)
{
    ArrayObject* parameters = newArray();
    int32_t firstOptional = signature->requiredCount() + 1;
    for (int32_t i = 1; i <= signature->paramCount(); ++i) {
        OxmObject* p = newObject();
        set(p, kType, typeName(signature->paramType(i)));
        set(p, kOptional, booleanAtom(i >= firstOptional));
        append(parameters, p->atom());
    }
    return parameters;
}

void TypeDescriber::appendMetadata(PoolObject* pool, const uint8_t* position, ArrayObject*& into)
{
    BlockReader r(m_core, position, pool->blockEnd());
    uint32_t count = r.readU30();
    for (uint32_t i = 0; i < count; ++i) {
        OxmObject* entry = describeMetadataEntry(pool, r.readU30());
        if (!entry)
            continue;
        if (!into)
            into = newArray();
        append(into, entry->atom());
    }
}

OxmObject* TypeDescriber::describeMetadataEntry(PoolObject* pool, uint32_t index)
{
    if (index >= pool->metadataCount())
        return nullptr;
    auto text = [&](uint32_t i) { return i < pool->stringCount() ? pool->getString(i) : key(kEmpty); };
    BlockReader r(m_core, pool->metadataPosition(index), pool->blockEnd());
    String* name = text(r.readU30());
    if (pool->hasNatives() &&
        (name == key(kNative) || name == key(kApi) || name == m_core->strings().internStringLatin1("Version")))
        return nullptr;
    uint32_t itemCount = r.readU30();
    std::vector<uint32_t> keys(itemCount);
    for (uint32_t& k : keys)
        k = r.readU30();
    ArrayObject* items = newArray();
    for (uint32_t k : keys) {
        OxmObject* item = newObject();
        set(item, kKey, text(k)->toAtom());
        set(item, kValue, text(r.readU30())->toAtom());
        append(items, item->atom());
    }
    OxmObject* entry = newObject();
    set(entry, kName, name->toAtom());
    set(entry, kValue, items->atom());
    return entry;
}

} // namespace qorex
