// The members of a described type: its bindings and those of its bases,
// filtered by API version and namespace, as variable, accessor and method
// entries.

#include "vm/core/typedesc/TypeDescriber.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsMetadata.h"

#include <vector>

namespace qorex {

namespace {

constexpr uintptr_t kNotFound = ~uintptr_t(0);

// The chain from the root base down to the type.
std::vector<Traits*> chainOf(Traits* type)
{
    std::vector<Traits*> chain;
    for (Traits* t = type; t; t = t->base())
        chain.insert(chain.begin(), t);
    return chain;
}

template <typename Visit>
void forEachEntry(const MultinameTable* table, Visit visit)
{
    if (!table)
        return;
    for (int32_t p = table->next(0); p > 0; p = table->next(p))
        visit(table->nameAt(p), table->namespaceAt(p), table->valueAt(p));
}

MethodSignature* signatureOf(MethodInfo* method) { return method ? method->getSignature() : nullptr; }

} // namespace

void TypeDescriber::describeMembers(Traits* type, uint32_t flags, ArrayObject** variables, ArrayObject** accessors,
                                    ArrayObject** methods)
{
    TraitsBindings* bindings = type->getTraitsBindings();
    TraitsMetadata* metadata = type->getTraitsMetadata();
    const std::vector<Traits*> chain = chainOf(type);
    const int32_t version = m_core->currentApiVersion();

    MultinameTable* members = MultinameTable::create(m_toplevel->gc(), 8, MultinameTable::Values::Plain, kNotFound, kNotFound);
    for (Traits* level : chain) {
        if ((flags & kHideObject) && level == chain.front() && !level->isInterface())
            continue;
        forEachEntry(level->getTraitsBindings()->table(), [&](String* name, Namespace* ns, uintptr_t b) {
            if (ns->apiVersion() <= version)
                members->add(name, ns, b);
        });
    }
    for (Traits* const* s = type->secondarySupertypes(); s && *s; ++s) {
        Traits* iface = *s;
        // Only names that bind nothing yet, so that no member is lost.
        if (iface->isInterface() && iface->name() && iface->ns() && members->get(iface->name(), iface->ns()) == kNotFound)
            members->add(iface->name(), iface->ns(), kNoBinding);
    }

    std::vector<uintptr_t> hidden;
    if (flags & kHideNamespaceUriMethods) {
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            forEachEntry(chain[i]->getTraitsBindings()->table(), [&](String*, Namespace* ns, uintptr_t) {
                if (ns->uri() && !ns->uri()->isEmpty())
                    hidden.push_back(ns->uriAndKind());
            });
        }
    }
    auto isHidden = [&](Namespace* ns) {
        for (uintptr_t word : hidden) {
            if (word == ns->uriAndKind())
                return true;
        }
        return false;
    };

    forEachEntry(members, [&](String* name, Namespace* ns, uintptr_t b) {
        if (ns->kind() != NamespaceKind::Public || isHidden(ns))
            return;
        OxmObject* entry = nullptr;
        ArrayObject* entryMetadata = nullptr;
        const bool withMetadata = flags & kIncludeMetadata;
        auto addMetadata = [&](TraitsMetadata::Found found) {
            if (withMetadata && found.position)
                appendMetadata(found.pool, found.position, entryMetadata);
        };
        auto appendTo = [&](ArrayObject** list) {
            if (!*list)
                *list = newArray();
            append(*list, entry->atom());
        };
        const uint32_t index = bindingIndex(b);
        if (isSlotBinding(b) && (flags & kIncludeVariables)) {
            entry = newObject();
            set(entry, kAccess, keyAtom(bindingKind(b) == BindingKind::Var ? kReadwrite : kReadonly));
            set(entry, kType, typeName(bindings->typesValid() ? bindings->slot(index).type : type->typeOfBinding(b)));
            addMetadata(metadata->slotMetadata(index));
            appendTo(variables);
        } else if (bindingKind(b) == BindingKind::Method && (flags & kIncludeMethods)) {
            MethodInfo* method = bindings->method(index);
            MethodSignature* signature = signatureOf(method);
            entry = newObject();
            set(entry, kDeclaredBy, typeName(method ? method->declaringTraits() : nullptr));
            set(entry, kReturnType, typeName(signature ? signature->returnType() : nullptr));
            set(entry, kParameters, signature ? describeParameters(signature)->atom() : kNullObjectAtom);
            addMetadata(metadata->methodMetadata(index));
            appendTo(methods);
        } else if (isAccessorBinding(b) && (flags & kIncludeAccessors)) {
            MethodInfo* getter = hasGetter(b) ? bindings->method(index) : nullptr;
            MethodInfo* setter = hasSetter(b) ? bindings->method(index + 1) : nullptr;
            MethodSignature* getterSignature = signatureOf(getter);
            MethodSignature* setterSignature = signatureOf(setter);
            Traits* valueType = nullptr;
            if (getter)
                valueType = getterSignature ? getterSignature->returnType() : nullptr;
            else if (setterSignature && setterSignature->paramCount() > 0)
                valueType = setterSignature->paramType(1);
            MethodInfo* declarer = getter ? getter : setter;
            entry = newObject();
            set(entry, kDeclaredBy, typeName(declarer ? declarer->declaringTraits() : nullptr));
            set(entry, kAccess, keyAtom(getter && setter ? kReadwrite : getter ? kReadonly : kWriteonly));
            set(entry, kType, typeName(valueType));
            if (getter)
                addMetadata(metadata->methodMetadata(index));
            if (setter)
                addMetadata(metadata->methodMetadata(index + 1));
            appendTo(accessors);
        }
        if (!entry)
            return;
        set(entry, kName, name->toAtom());
        set(entry, kUri, ns->uri() && !ns->uri()->isEmpty() ? ns->uri()->toAtom() : kNullStringAtom);
        set(entry, kMetadata, entryMetadata ? entryMetadata->atom() : kNullObjectAtom);
    });
}

} // namespace qorex
