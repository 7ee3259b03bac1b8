/*
 * Connects a script shared object to its storage::SharedObjectImpl. The script's data object is
 * held here and also given to the storage side, by attach and again by resetData, so that both
 * work on the same object. Members that need storage go through requireShared, which raises an
 * error while none is attached; data and client work without it. The link ends from either side:
 * the destructor releases the storage object, or sharedObjectDestroyed clears the pointer.
 */
#include "player/sharedobjects/SharedObjectNatives.h"

#include "player/host/messages/PlayerErrorIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr int32_t kSharedObjectInvalid = 2159;

OxmObject* newPlainObject(Toplevel* top)
{
    return ClassClosure::newInstanceObject(top->getBuiltinClass(BuiltinClassId::Object));
}

} // namespace

SharedObjectObject::SharedObjectObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate)
{
    // get_data uses m_data without a null test, so an object must exist from construction on,
    // before attach.
    m_data = newPlainObject(toplevel());
}

SharedObjectObject::~SharedObjectObject()
{
    // The shared object stays on the player's list until its last flush.
    if (m_shared)
        m_shared->release();
    m_shared = nullptr;
    m_data.clear();
    m_client.clear();
}

bool SharedObjectObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_data.get());
    gc->markPointer(m_client.get());
    return false;
}

void SharedObjectObject::attach(storage::SharedObjectImpl* shared)
{
    // No retain is made here although the destructor releases once, so the caller's reference
    // passes to this object.
    m_shared = shared;
    shared->setData(m_data.get());
    shared->setOwner(this);
}

// Clears without a release, so the destructor finds null and does not touch a storage object that
// has gone.
void SharedObjectObject::sharedObjectDestroyed() { m_shared = nullptr; }

void SharedObjectObject::resetData()
{
    m_data = newPlainObject(toplevel());
    // Storage must be pointed at the new object as well, or the flush that follows in the clear
    // command would still work on the old data.
    if (m_shared)
        m_shared->setData(m_data.get());
}

storage::SharedObjectImpl& SharedObjectObject::requireShared()
{
    if (!m_shared)
        toplevel()->throwError(kSharedObjectInvalid);
    return *m_shared;
}

Atom SharedObjectObject::get_data() { return m_data->atom(); }

uint32_t SharedObjectObject::get_objectEncoding() { return requireShared().objectEncoding(); }

void SharedObjectObject::set_objectEncoding(uint32_t value)
{
    // Checked ahead of requireShared, so a value such as 1 raises the argument error even when no
    // storage is attached.
    if (value != 0 && value != 3)
        toplevel()->throwArgumentError(kNotAcceptedValue, CoreStrings::of(core()).newStringUTF8("objectEncoding"));
    requireShared().setObjectEncoding(value);
}

Atom SharedObjectObject::get_client() { return m_client ? m_client->atom() : atom(); }

void SharedObjectObject::set_client(Atom object)
{
    if (!isObjectAtom(object) || isNullOrUndefinedAtom(object))
        toplevel()->throwTypeError(kInvalidParameter);
    OxmObject* client = atomPointer<OxmObject>(object);
    // The object itself as client is stored as null, which get_client turns back into this object.
    // A counted reference to itself would form a cycle.
    m_client = client == this ? nullptr : client;
}

// Changes of script data are found by comparing images; this only makes
// sure the next flush writes.
void SharedObjectObject::setDirty(String* propertyName)
{
    if (!propertyName)
        toplevel()->throwNullArgumentError("propertyName");
    requireShared().setDirty();
}

Atom SharedObjectObject::invoke(uint32_t index, ArrayObject* args) { return invokeCommand(handler(), toplevel(), index, args); }

Atom SharedObjectObject::invokeWithArgsArray(uint32_t index, OxmObject* args)
{
    return invokeCommand(handler(), toplevel(), index, args);
}

} // namespace coreplayer
