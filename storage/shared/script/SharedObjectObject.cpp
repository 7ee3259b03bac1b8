/*
 * Joins the script-visible object to the store's shared object it serves, and turns what a server
 * reports into events and handler calls. Both sides refer to the same data object, so a
 * replacement has to reach both: resetData pushes a new one to the store, while dataReplaced takes
 * one the store already holds. The link starts with attach and can end from either side, after
 * which the natives that go through requireShared throw, while data and client stay readable.
 */
#include "storage/shared/script/SharedObjectNatives.h"

#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "storage/shared/SharedObjectConnection.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/strings/StringCopies.h"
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
// The encoding of a NetConnection that has none set.
constexpr uint32_t kDefaultConnectionEncoding = 3;

OxmObject* newPlainObject(Toplevel* top)
{
    return ClassClosure::newInstanceObject(top->getBuiltinClass(BuiltinClassId::Object));
}

} // namespace

SharedObjectObject::SharedObjectObject(DispatchTable* ivtable, OxmObject* delegate) : OxmBridgeObject(ivtable, delegate)
{
    // Created before any attach, so get_data has an object to return even on an instance
    // constructed directly.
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

// Marks the data and client objects as reachable from here, next to what the base class traces; a
// new collected member needs its own mark.
bool SharedObjectObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmBridgeObject::gcTrace(gc, cursor);
    gc->markPointer(m_data.get());
    gc->markPointer(m_client.get());
    return false;
}

// Takes no ownership: the caller still holds the shared object and passes it to the player's list
// later. getLocal and getRemote attach before reading the file, so data and owner are already set
// when the read starts.
void SharedObjectObject::attach(storage::SharedObjectImpl* shared)
{
    m_shared = shared;
    shared->setData(m_data.get());
    shared->setOwner(this);
}

void SharedObjectObject::sharedObjectDestroyed() { m_shared = nullptr; }

// Does not call setData back, because the change comes from the shared object itself.
void SharedObjectObject::dataReplaced(OxmObject* data) { m_data = data; }

void SharedObjectObject::reportSync(ArrayObject* changeList)
{
    dispatchSyncEvent(this, CoreStrings::of(core()).internStringLatin1("sync"), false, false, changeList);
}

// The info is a fresh plain object per report; a path mismatch in connectRemote, for example,
// yields code "SharedObject.UriMismatch" with level "error".
void SharedObjectObject::reportStatus(const std::string& code, const std::string& level)
{
    Toplevel* top = toplevel();
    CoreStrings& strings = CoreStrings::of(core());
    OxmObject* info = newPlainObject(top);
    auto text = [&](const std::string& t) { return strings.newStringUTF8(t.data(), int32_t(t.size()))->toAtom(); };
    top->setPublicProperty(info->atom(), strings.internStringLatin1("code"), text(code));
    top->setPublicProperty(info->atom(), strings.internStringLatin1("level"), text(level));
    dispatchNetStatusEvent(this, strings.internStringLatin1("netStatus"), false, false, info);
}

void SharedObjectObject::callHandler(Atom name, ArrayObject* arguments)
{
    OxmObject* target = m_client ? m_client.get() : this;
    // Opened ahead of the property lookup, so an error thrown by a getter is reported just like
    // one thrown by the handler.
    ExceptionFrame frame(core());
    try {
        Toplevel* top = toplevel();
        const Atom handler = top->getPublicProperty(target->atom(), core()->strings().internString(core()->atomToString(name)));
        // A name without a function behind it is ignored silently.
        if (!isFunctionValue(handler))
            return;
        const uint32_t count = arguments->getLength();
        ArgumentBlock block(core()->gc(), int32_t(count));
        // Slot 0 holds the receiver and the arguments follow: with two arguments slots 0 to 2 are
        // filled, yet the count passed to call is 2.
        block.argv()[0] = target->atom();
        for (uint32_t i = 0; i < count; ++i)
            block.argv()[i + 1] = arguments->getUintProperty(i);
        atomPointer<OxmObject>(handler)->call(int32_t(count), block.argv());
    } catch (const ScriptException&) {
        // Only script exceptions stop here; they are reported and do not reach the caller.
        frame.beginCatch();
        reportUncaught(CoreErrors::of(core()).pendingException());
    }
}

// Replaces the object instead of emptying it, so a reference script took to the old data keeps its
// properties but no longer feeds the store.
void SharedObjectObject::resetData()
{
    m_data = newPlainObject(toplevel());
    if (m_shared)
        m_shared->setData(m_data.get());
}

storage::SharedObjectImpl& SharedObjectObject::requireShared()
{
    if (!m_shared)
        toplevel()->throwError(kSharedObjectInvalid);
    // Reached only with a pointer, since throwError does not return.
    return *m_shared;
}

Atom SharedObjectObject::get_data() { return m_data->atom(); }


// A remote object's encoding is its connection's (the default 3 without one).
uint32_t SharedObjectObject::get_objectEncoding()
{
    storage::SharedObjectImpl& shared = requireShared();
    if (shared.isLocal())
        return shared.objectEncoding();
    // The connection is looked up on each read, so the answer can change when the object connects.
    return shared.connection() ? shared.connection()->objectEncoding() : kDefaultConnectionEncoding;
}

void SharedObjectObject::set_objectEncoding(uint32_t value)
{
    // Checked before the shared object is required, so a value such as 1 raises the argument error
    // even on an instance that serves none.
    if (value != 0 && value != 3)
        toplevel()->throwArgumentError(kNotAcceptedValue, CoreStrings::of(core()).newStringUTF8("objectEncoding"));
    storage::SharedObjectImpl& shared = requireShared();
    // Only local objects own an encoding; for remote ones the property is read-only.
    if (!shared.isLocal())
        toplevel()->throwErrorOfClass(BuiltinClassId::ReferenceError, kReadOnlyProperty, CoreStrings::of(core()).newStringUTF8("objectEncoding"),
                                      CoreStrings::of(core()).newStringUTF8("zolvo.net::SharedObject"));
    shared.setObjectEncoding(value);
}

Atom SharedObjectObject::get_client() { return m_client ? m_client->atom() : atom(); }

void SharedObjectObject::set_client(Atom object)
{
    if (!isObjectAtom(object) || isNullOrUndefinedAtom(object))
        toplevel()->throwTypeError(kInvalidParameter);
    OxmObject* client = atomPointer<OxmObject>(object);
    // Null stands for the object itself, which avoids a counted reference to itself; get_client
    // and callHandler both turn null back into this object.
    m_client = client == this ? nullptr : client;
}

// Changes of script data are found by comparing images; this only makes
// sure the next flush writes.
void SharedObjectObject::setDirty(String* propertyName)
{
    // Rejected for local objects too, although only the remote branch uses the name.
    if (!propertyName)
        toplevel()->throwNullArgumentError("propertyName");
    storage::SharedObjectImpl& shared = requireShared();
    if (shared.isLocal()) {
        shared.setDirty();
        return;
    }
    StringUtf8Copy name(propertyName);
    shared.markChanged(std::string(name.data(), size_t(name.length())));
}


} // namespace coreplayer
