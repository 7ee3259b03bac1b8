#include "player/vm/debugger/MemberWalk.h"

#include "player/vm/debugger/ExportedObjects.h"
#include "player/vm/debugger/QualifiedNames.h"
#include "player/vm/debugger/ValueRecords.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/helpers/ExecHelpers.h"

namespace coreplayer {

using namespace qorex;

namespace {

// The first class-scope entry whose statics are listed: below it lie the
// global object and Object's class.
constexpr int32_t kFirstStaticScope = 2;

bool isClassObject(Atom value) { return isObjectAtom(value) && atomPointer<OxmObject>(value)->asClassClosure(); }

bool isFunctionValue(Atom value)
{
    return isObjectAtom(value) && ExecHelpers::isBuiltin112Instance(atomPointer<OxmObject>(value));
}

struct Walker {
    WalkContext& cx;
    MemberVisitor& visitor;
    uint32_t parent;
    bool includeFunctions;
    bool classMarkers;

    std::string shown(Namespace* ns, String* name) { return qualifiedName(cx.ids, cx.owner, ns, name); }

    // The bindings of 'type' and, with 'withBases', of each base.
    void classMembers(Atom holder, Traits* type, uint32_t extraFlags, bool withBases, bool staticSide)
    {
        OxmObject* object = isObjectAtom(holder) ? atomPointer<OxmObject>(holder) : nullptr;
        for (Traits* t = type; t; t = withBases ? t->base() : nullptr) {
            if (classMarkers)
                visitor.beginType(holder, parent, t);
            TraitsBindings* bindings = t->getTraitsBindings();
            MultinameTable* table = bindings ? bindings->table() : nullptr;
            for (int32_t p = table ? table->next(0) : 0; p > 0; p = table->next(p))
                binding(holder, object, bindings, t, table->nameAt(p), table->namespaceAt(p), table->valueAt(p),
                        extraFlags, staticSide);
        }
    }

    void binding(Atom holder, OxmObject* object, TraitsBindings* bindings, Traits* type, String* name, Namespace* ns,
                 Binding b, uint32_t extraFlags, bool staticSide)
    {
        uint32_t flags = extraFlags | namespaceFlags(ns);
        switch (bindingKind(b)) {
        case BindingKind::Var:
        case BindingKind::Const: {
            if (!object)
                return;
            bool constant = bindingKind(b) == BindingKind::Const;
            Atom value = object->getSlotAtom(bindingIndex(b));
            if (staticSide && (isClassObject(value) || (constant && type->initializer() && name
                                                                  && String::equalsLatin1(name, "length", 6))))
                return;
            if (constant)
                flags |= MemberFlag::kConstant | MemberFlag::kReadOnly;
            visitor.slotMember(holder, parent, shown(ns, name), flags, value, true);
            return;
        }
        case BindingKind::Method:
            if (includeFunctions && bindings->typesValid() && bindingIndex(b) < bindings->methodCount())
                if (MethodInfo* method = bindings->method(bindingIndex(b)))
                    visitor.methodMember(holder, parent, shown(ns, name), flags, method);
            return;
        case BindingKind::Get:
        case BindingKind::Set:
        case BindingKind::GetSet:
            visitor.accessorMember(holder, parent, shown(ns, name), b, flags);
            return;
        default:
            return;
        }
    }

    // The object's own dynamic properties; a throw ends the enumeration.
    void dynamicProperties(OxmObject* object, uint32_t flags, bool functions, bool skipConstructor)
    {
        PlayerOxmCore* core = cx.core;
        ExceptionFrame frame(core);
        try {
            for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
                Atom key = object->nextName(i);
                std::string name = isObjectAtom(key) ? debugNameOf(key) : utf8Text(core->atomToString(key));
                if (skipConstructor && name == "constructor")
                    continue;
                visitor.slotMember(object->atom(), parent, name, flags, object->nextValue(i), functions);
            }
        } catch (const ScriptException&) {
            frame.beginCatch();
        }
    }

    std::string debugNameOf(Atom key) { return objectDebugText(cx.core, cx.ids, cx.owner, key); }

    void xmlChildren(XMLObject* xml)
    {
        XMLListObject* children = xml->children();
        for (uint32_t i = 0; i < children->count(); ++i)
            visitor.slotMember(xml->atom(), parent, std::to_string(i), MemberFlag::kReadOnly,
                               children->_getAt(i)->atom(), includeFunctions);
    }

    // From the value's prototype outward, the dynamic properties but
    // "constructor", read-only.
    void prototypes(Atom value, Toplevel* toplevel)
    {
        OxmObject* proto = nullptr;
        if (isObjectAtom(value))
            proto = atomPointer<OxmObject>(value)->delegate();
        else if (!isNullOrUndefinedAtom(value))
            proto = toplevel->toPrototype(value);
        for (; proto; proto = proto->delegate())
            dynamicProperties(proto, MemberFlag::kReadOnly, includeFunctions, true);
    }

    // The statics of the classes on the value's class scope, innermost
    // first, down to the first class below Object's.
    void statics(Atom value, Toplevel* toplevel)
    {
        DispatchTable* vtable = toplevel->vtableOf(value);
        MethodEnv* init = vtable ? vtable->init() : nullptr;
        ScopeChain* scope = init ? init->scope() : nullptr;
        if (!scope)
            return;
        for (int32_t i = scope->size() - 1; i >= kFirstStaticScope; --i) {
            Atom entry = scope->getScope(i);
            if (!isClassObject(entry) || (scope->types() && scope->types()->isWithAt(i)))
                continue;
            classMembers(entry, atomPointer<OxmObject>(entry)->traits(), MemberFlag::kStatic, false, true);
        }
    }
};

} // namespace

void walkMembers(WalkContext& cx, MemberVisitor& visitor, uint32_t parentId, Atom value, bool includeFunctions,
                 bool classMarkers)
{
    if (isNullOrUndefinedAtom(value))
        return;
    Toplevel* toplevel = isObjectAtom(value) ? atomPointer<OxmObject>(value)->toplevel() : nullptr;
    if (!toplevel && cx.core->hasHooks())
        toplevel = cx.core->hooks().currentToplevel();
    if (!toplevel)
        return;
    Walker walker {cx, visitor, parentId, includeFunctions, classMarkers};
    Traits* type = toplevel->toTraits(value);
    if (XMLObject* xml = XMLObject::fromAtom(value)) {
        walker.xmlChildren(xml);
        walker.classMembers(value, type, 0, true, false);
        walker.prototypes(value, toplevel);
        return;
    }
    walker.classMembers(value, type, 0, true, false);
    if (isObjectAtom(value))
        walker.dynamicProperties(atomPointer<OxmObject>(value), MemberFlag::kDynamic, true, false);
    walker.prototypes(value, toplevel);
    walker.statics(value, toplevel);
}

void MemberWriter::beginType(Atom, uint32_t parentId, Traits* type)
{
    m_records.classMarker(parentId, utf8Text(type->printedName()));
}

void MemberWriter::slotMember(Atom, uint32_t parentId, const std::string& name, uint32_t flags, Atom value,
                              bool includeFunctions)
{
    if (!includeFunctions && isFunctionValue(value))
        return;
    if (firstTime(name))
        m_records.value(parentId, name, flags, value);
}

void MemberWriter::methodMember(Atom, uint32_t parentId, const std::string& name, uint32_t flags, MethodInfo* method)
{
    if (firstTime(name))
        m_records.method(parentId, name, flags, method);
}

void MemberWriter::accessorMember(Atom, uint32_t parentId, const std::string& name, Binding binding, uint32_t flags)
{
    if (!firstTime(name))
        return;
    if (hasGetter(binding))
        flags |= MemberFlag::kGetter;
    flags |= hasSetter(binding) ? MemberFlag::kSetter : MemberFlag::kReadOnly;
    m_records.accessor(parentId, name, flags, binding);
}

void MemberFinder::offer(Atom holder, const std::string& name)
{
    if (m_holder != kUndefinedAtom)
        return;
    if (name == m_sought) {
        m_holder = holder;
        return;
    }
    if (m_qualifiedHolder != kUndefinedAtom)
        return;
    std::string suffix = "::" + m_sought;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        m_qualifiedHolder = holder;
        m_foundName = name;
    }
}

void ScopeChainWriter::offer(Atom scope)
{
    if (scope < 5)
        return;
    uint32_t flags = isClassObject(scope) ? MemberFlag::kScopeClass : 0;
    m_records.value(m_parentId, std::to_string(m_count++), flags, scope);
}

} // namespace coreplayer
