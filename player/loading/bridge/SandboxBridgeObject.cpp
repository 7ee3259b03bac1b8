#include "player/loading/bridge/SandboxBridgeObject.h"

#include "player/loading/bridge/SandboxBridge.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsLayout.h"
#include "vm/exec/helpers/ExecHelpers.h"

#include <iterator>
#include <optional>

namespace coreplayer {

using namespace qorex;

namespace {

// Arguments of a forwarded call up to this many bytes stay on the native stack.
constexpr size_t kStackArgumentBytes = 4000;

} // namespace

SandboxBridgeObject* SandboxBridgeObject::create(Toplevel* receiving, OxmObject* target, Toplevel* targetToplevel)
{
    // A type of its own: no base, dynamic, its slots and table after the native part.
    ClassClosure* objectClass = receiving->objectClass();
    PoolObject* pool = objectClass->ivtable()->traits()->pool();
    constexpr uint32_t kSize = traits_layout::roundUpToWord(sizeof(SandboxBridgeObject));
    Traits* type = Traits::create(pool, nullptr, kSize, kSize, nullptr, TraitsKind::Instance);
    type->setNames(receiving->core()->namespaces().getPublicNamespace(kApiVersionCount - 1),
                   receiving->core()->strings().internConstantString("Object"));
    type->setDynamic();
    type->setFinal();
    type->resolveSignatures(PoolChecks::Raise);
    DispatchTable* vtable = DispatchTable::create(receiving->gc(), type, nullptr, receiving, 0);
    void* memory = OxmObject::allocate(receiving->gc(), vtable, sizeof(SandboxBridgeObject));
    return new (memory) SandboxBridgeObject(vtable, objectClass->prototype(), target, targetToplevel);
}

SandboxBridgeObject::SandboxBridgeObject(DispatchTable* vtable, OxmObject* delegate, OxmObject* target,
                                         Toplevel* targetToplevel)
    : OxmObject(vtable, delegate)
{
    OxmCore::atomWriteBarrierInit(gc(), this, &m_target, target->atom());
    KKgc::GC::writeBarrier(gc(), this, &m_targetToplevel, targetToplevel);
}

SandboxBridgeObject::~SandboxBridgeObject() { releaseAtomSlot(&m_target); }

bool SandboxBridgeObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markAtom(m_target);
    gc->markPointer(m_targetToplevel);
    return false;
}

OxmObject* SandboxBridgeObject::target() const { return atomPointer<OxmObject>(m_target); }

Multiname SandboxBridgeObject::publicName(Atom name) const
{
    return Multiname(core()->namespaces().getPublicNamespace(kApiVersionCount - 1), core()->internAtomString(name));
}

void SandboxBridgeObject::rethrowHere(Exception* exception)
{
    core()->errors().throwException(SandboxBridge::translateException(exception, targetToplevel(), toplevel()));
}

Atom SandboxBridgeObject::getMultinameProperty(const Multiname& name)
{
    Toplevel* there = targetToplevel();
    Atom value = kUndefinedAtom;
    ExceptionFrame frame(core());
    try {
        value = there->getProperty(m_target, name, there->vtableOf(m_target));
    } catch (const ScriptException&) {
        frame.beginCatch();
        rethrowHere(core()->errors().pendingException());
    }
    frame.endTry();
    Atom function = SandboxBridge::makeProxyFunction(value, m_target, there, toplevel());
    if (!isNullOrUndefinedAtom(function))
        return function;
    return SandboxBridge::duplicateValue(value, there, toplevel());
}

Atom SandboxBridgeObject::getAtomProperty(Atom name) { return getMultinameProperty(publicName(name)); }

Atom SandboxBridgeObject::callProperty(const Multiname& name, int32_t argc, Atom* argv)
{
    Toplevel* there = targetToplevel();
    const size_t count = size_t(argc) + 1;
    Atom onStack[kStackArgumentBytes / sizeof(Atom)];
    std::optional<ArgumentBlock> block;
    Atom* args = onStack;
    if (count > std::size(onStack)) {
        block.emplace(gc(), argc);
        args = block->argv();
    }
    // Only the arguments cross: the receiver there is the published object.
    args[0] = m_target;
    SandboxBridge::duplicateValues(uint32_t(argc), argv + 1, toplevel(), there, args + 1);
    Atom result = kUndefinedAtom;
    ExceptionFrame frame(core());
    try {
        DispatchTable* vtable = there->vtableOf(m_target);
        Binding b = ExecHelpers::getBinding(there, vtable->traits(), name);
        result = ExecHelpers::callPropertyByBinding(there, m_target, name, argc, args, vtable, b);
    } catch (const ScriptException&) {
        frame.beginCatch();
        rethrowHere(core()->errors().pendingException());
    }
    frame.endTry();
    return SandboxBridge::duplicateValue(result, there, toplevel());
}

bool SandboxBridgeObject::hasAtomProperty(Atom name) { return hasMultinameProperty(publicName(name)); }

bool SandboxBridgeObject::hasMultinameProperty(const Multiname& name)
{
    Toplevel* there = targetToplevel();
    return there->hasProperty(m_target, name, there->vtableOf(m_target));
}

// Enumeration is the published object's, its values as they are.
Atom SandboxBridgeObject::nextName(int32_t index) { return target()->nextName(index); }

Atom SandboxBridgeObject::nextValue(int32_t index) { return target()->nextValue(index); }

int32_t SandboxBridgeObject::nextNameIndex(int32_t index) { return target()->nextNameIndex(index); }

} // namespace coreplayer
