// A remote shared object's traffic: connecting, the batches of local
// changes, send, close and disconnect, and the events of the server's
// messages with the sync reports they make.

#include "storage/shared/SharedObjectImpl.h"

#include "storage/shared/Amf0Values.h"
#include "storage/shared/SharedObjectConnection.h"
#include "storage/shared/SharedObjectNames.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/bytes/PlainByteStreams.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace storage {

using namespace qorex;

namespace {

using Event = SharedObjectEventType;

// A change the server still has to answer counts as sent even when the property was changed again
// since, so the server's event about it also ends the wait for the batch.
bool isSentState(ChangeState state) { return state == ChangeState::Sent || state == ChangeState::ChangedAfterSending; }

// Sets the flag for the length of a report of the object.
class CallbackScope {
public:
    // The former value is put back rather than false, so a report made inside another one leaves
    // the object marked until the outer one ends.
    explicit CallbackScope(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~CallbackScope() { m_flag = m_before; }

private:
    bool& m_flag;
    bool m_before;
};

} // namespace

// ---- SharedObjectConnection ----

void SharedObjectConnection::registerObject(SharedObjectImpl* object)
{
    // The list holds an object at most once although connect registers on every call, also when
    // the object is already on this connection.
    if (!isRegistered(object))
        m_objects.push_back(object);
}

void SharedObjectConnection::unregisterObject(SharedObjectImpl* object)
{
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
}

bool SharedObjectConnection::isRegistered(const SharedObjectImpl* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

// The list is read afresh at each turn and not iterated, because the objects' own disconnect calls
// shrink it. This relies on a registered object's m_connection pointing to this connection; an
// object that stayed in the list would keep the loop running.
void SharedObjectConnection::disconnectSharedObjects()
{
    // Each disconnect unregisters its object.
    while (!m_objects.empty())
        m_objects.back()->disconnect();
}

// ---- The object's side ----

bool SharedObjectImpl::amf3Traffic() const
{
    // The connection's encoding decides while there is one; the object's own counts only without a
    // connection. An encoding of 3 gives AMF3 messages, 0 gives AMF0.
    const uint32_t encoding = m_connection ? m_connection->objectEncoding() : m_objectEncoding;
    return encoding > 2;
}

uint8_t SharedObjectImpl::messageType() const
{
    return uint8_t(amf3Traffic() ? SharedObjectMessageType::Amf3 : SharedObjectMessageType::Amf0);
}

// Each message carries the version last taken over by applySyncMessage. The name is passed in
// because connect adds its parameter to it, while the other messages use m_name as it is.
SharedObjectMessageWriter SharedObjectImpl::newMessage(std::string_view name) const
{
    return SharedObjectMessageWriter(amf3Traffic(), name, m_version, m_flags, m_reservedFlags);
}

ChangeState SharedObjectImpl::changeState(const std::string& property) const
{
    // A lookup with find adds no entry, so asking about a property does not make it part of the
    // next batch's loop; a property without an entry is Unchanged.
    auto it = m_changes.find(property);
    return it == m_changes.end() ? ChangeState::Unchanged : it->second;
}

void SharedObjectImpl::markChanged(const std::string& property)
{
    ChangeState& state = m_changes[property];
    // Setting the low bit keeps the rest of the state, so a change made while the server's answer
    // is awaited stays distinct from a first change.
    state = ChangeState(uint8_t(state) | 1);
    m_remoteDirty = true;
    m_dirty = m_dirty || isPersistent();
}

OxmObject* SharedObjectImpl::newPlainObject() const
{
    return ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object));
}

Atom SharedObjectImpl::propertyKey(const std::string& name) const
{
    String* text = CoreStrings::of(core()).newStringUTF8(name.data(), int32_t(name.size()));
    // A name that yields no string falls back to the key of the empty string.
    if (!text)
        text = CoreStrings::of(core()).newStringUTF8("");
    return core()->strings().internString(text)->toAtom();
}

void SharedObjectImpl::writeValue(Amf0ValueWriter& amf0, Atom value, Bytes& out) const
{
    if (!amf3Traffic()) {
        amf0.write(value, out);
        return;
    }
    // Each AMF3 value gets its own serializer, so its references never point into an earlier value
    // and it can be read alone, as readValue does with a new deserializer for each value. The
    // caller's AMF0 writer is not touched on this path.
    VectorOutput bytes(core());
    ObjectSerializer writer(m_toplevel, bytes);
    writer.writeAtom(value);
    out.push_back(kAmf3ValueMarker);
    out.insert(out.end(), bytes.bytes().begin(), bytes.bytes().end());
}

// In an AMF3 message of an object whose encoding is 3 the marker 17
// introduces an AMF3 value; any other byte starts an AMF0 value. A value
// that cannot be read answers false (its script error is cleared).
bool SharedObjectImpl::readValue(const uint8_t* data, size_t size, size_t& position, bool amf3Message, Atom& value) const
{
    if (!(amf3Message && m_objectEncoding > 2 && position < size && data[position] == kAmf3ValueMarker)) {
        Amf0ValueReader amf0(m_toplevel, data + position, size - position);
        if (!amf0.read(value))
            return false;
        // The reader counts from the start of the value, so its position is added to the caller's.
        // After a failed read the position is not moved here, and applySyncMessage stops reading
        // the message.
        position += amf0.position();
        return true;
    }
    ++position;
    BytesInput input(core(), data + position, size - position);
    ExceptionFrame frame(core());
    try {
        ObjectDeserializer reader(m_toplevel, input);
        value = reader.readAtom();
    } catch (const ScriptException&) {
        frame.beginCatch();
        CoreErrors::of(core()).clearPendingException();
        return false;
    }
    // What the deserializer left over gives the end of the value. With size 20 and the marker at
    // 5, the input starts at 6 with 14 bytes; if 4 remain, the position becomes 16.
    position = size - input.available();
    return true;
}

bool SharedObjectImpl::connect(SharedObjectConnection& connection, const std::string* parameter)
{
    // A close that waited for a report is overtaken by the new connect.
    m_closeRequested = false;
    // Leaving the old connection comes first, while the pointer to it is still held: it takes the
    // object off that list and turns Sent changes back to Changed, so they are sent again instead
    // of waiting for an answer from the former server.
    if (m_connection && m_connection != &connection)
        disconnect();
    m_connection = &connection;
    connection.registerObject(this);
    std::string name = m_name;
    // Only the Use message carries the parameter: the name "scores" with the parameter "a=1" goes
    // out as "scores?a=1".
    if (parameter)
        name += "?" + *parameter;
    SharedObjectMessageWriter message = newMessage(name);
    message.emptyEvent(Event::Use);
    // Until an acknowledging event arrives, sendPendingChanges holds back its batches, and
    // applySyncMessage skips whatever precedes UseSuccess. Both flags are set before the message
    // leaves, so they already hold for any answer to it.
    m_awaitingAck = true;
    m_useSuccessPending = true;
    return connection.sendMessage(messageType(), message.bytes());
}

void SharedObjectImpl::send(const Atom* arguments, uint32_t count)
{
    // Without a connection the call is dropped, not queued. Unlike property changes, a send does
    // not wait for an outstanding acknowledgement.
    if (!m_connection || m_closeRequested)
        return;
    SharedObjectMessageWriter message = newMessage(m_name);
    message.beginEvent(Event::SendMessage);
    // Each argument is a value of its own, references included.
    Amf0ValueWriter amf0(m_toplevel);
    for (uint32_t i = 0; i < count; ++i) {
        // The arguments are AMF0 even when the message type is AMF3; applySyncMessage reads this
        // event with an AMF0 reader as well.
        amf0.write(arguments[i], message.bytes());
        amf0.resetReferences();
    }
    message.endEvent();
    m_connection->sendMessage(messageType(), message.bytes());
}

void SharedObjectImpl::sendPendingChanges(bool forced, double nowMs)
{
    // One batch is under way at a time. Returning here leaves m_remoteDirty set, so the changes
    // stay due for a later call, also when this one was forced.
    if (!m_remoteDirty || !m_connection || m_awaitingAck)
        return;
    if (!forced) {
        // An infinite interval stops all unforced batches. With an interval of 100 and the last
        // sync at 1000, a call at 1050 returns and one at 1100 goes on.
        if (std::isinf(m_syncInterval) || m_lastSyncTime + m_syncInterval > nowMs)
            return;
        m_lastSyncTime = nowMs;
    }
    // The whole batch is written before any state moves: a value that
    // cannot be written (a getter that throws, nesting too deep) leaves
    // every property as it was. The message's AMF0 values share one
    // reference table.
    SharedObjectMessageWriter message = newMessage(m_name);
    Amf0ValueWriter amf0(m_toplevel);
    OxmObject* object = data();
    std::vector<std::string> batch;
    std::vector<std::string> functions;
    for (const auto& [name, state] : m_changes) {
        if (state != ChangeState::Changed && state != ChangeState::ChangedAfterSending)
            continue;
        // The value is read now, not when the change was marked, so several changes of one
        // property go out as one event with the newest value. Null and undefined, and a missing
        // data object, become a removal.
        const Atom value = object ? object->getAtomProperty(propertyKey(name)) : kUndefinedAtom;
        if (isFunctionValue(value)) {
            // The names are collected and erased after the loop, since erasing the current entry
            // here would invalidate the loop's iterator.
            functions.push_back(name);
            continue;
        }
        const bool removed = isNullOrUndefinedAtom(value);
        message.beginEvent(removed ? Event::RequestRemove : Event::RequestChange);
        message.writeCountedString(name);
        if (!removed)
            writeValue(amf0, value, message.bytes());
        message.endEvent();
        batch.push_back(name);
    }
    // Functions are not shared: nothing is sent for them, nothing awaited.
    for (const std::string& name : functions)
        m_changes.erase(name);
    for (const std::string& name : batch)
        m_changes[name] = ChangeState::Sent;
    m_remoteDirty = false;
    // With only functions in the batch there is nothing to acknowledge; waiting for an answer
    // would block later batches.
    if (message.eventCount() == 0)
        return;
    m_connection->sendMessage(messageType(), message.bytes());
    m_awaitingAck = true;
}

void SharedObjectImpl::close(double nowMs)
{
    // A handler run by applySyncMessage may close the object while that method is still going
    // through its events. Only the request is noted then, which keeps the connection and the
    // change states in place for the rest of the message; send refuses from here on.
    if (m_inCallback) {
        m_closeRequested = true;
        return;
    }
    m_closeRequested = false;
    if (isPersistent())
        flush();
    if (isLocal())
        return;
    // The changes go before the Release, and both before disconnect, which drops the connection
    // they are sent on.
    sendPendingChanges(true, nowMs);
    if (m_connection) {
        SharedObjectMessageWriter message = newMessage(m_name);
        message.emptyEvent(Event::Release);
        m_connection->sendMessage(messageType(), message.bytes());
    }
    disconnect();
}

void SharedObjectImpl::disconnect()
{
    if (m_connection)
        m_connection->unregisterObject(this);
    m_connection = nullptr;
    // An answer to a Sent change can no longer be counted on, so it becomes due again.
    // ChangedAfterSending needs no step, as sendPendingChanges picks it up as it stands.
    for (auto& [name, state] : m_changes) {
        if (state == ChangeState::Sent) {
            state = ChangeState::Changed;
            m_remoteDirty = true;
        }
    }
}

void SharedObjectImpl::applySyncMessage(uint8_t type, const uint8_t* message, size_t size, const SharedObjectMessageHeader& header)
{
    // The server's version is taken over before the events are read, so a message sent from a
    // handler called below already carries it.
    m_version = header.version;
    m_reservedFlags = header.reserved;
    const bool amf3Message = type == uint8_t(SharedObjectMessageType::Amf3);
    OxmCore* vm = core();
    ArrayObject* changeList = newAmf3Array(m_toplevel, 0);
    bool syncDue = false;
    bool acknowledged = false;

    // The entry is returned after it was added to the list, so the caller can still complete it,
    // as Change does with oldValue.
    auto item = [&](const char* code, const std::string* name) {
        OxmObject* entry = newPlainObject();
        if (name)
            entry->setAtomProperty(vm->strings().internStringLatin1("name")->toAtom(), propertyKey(*name));
        entry->setAtomProperty(vm->strings().internStringLatin1("code")->toAtom(), vm->strings().internStringLatin1(code)->toAtom());
        const Atom atom = entry->atom();
        changeList->push(&atom, 1);
        return entry;
    };

    SharedObjectEventReader events(message, size, header.eventsBegin);
    SharedObjectEvent event;
    bool reading = true;
    while (reading && events.next(event)) {
        // After connect, events are ignored until the server confirms the use; later events of the
        // same message then count.
        if (m_useSuccessPending && event.type != uint8_t(Event::UseSuccess))
            continue;
        size_t at = 0;
        switch (Event(event.type)) {
        case Event::Change: {
            std::optional<std::string> name = readCountedString(event.payload, event.length, at);
            Atom value = kUndefinedAtom;
            if (!name || !readValue(event.payload, event.length, at, amf3Message, value)) {
                reading = false;
                break;
            }
            // The state is read before the entry is erased below. The server's value wins over an
            // open local change: if x was set to 5 and Change brings 7, the script gets "reject"
            // with oldValue 5, x becomes 7 and the local change is forgotten.
            const ChangeState state = changeState(*name);
            OxmObject* entry = item(state == ChangeState::Unchanged ? "change" : "reject", &*name);
            OxmObject* object = data();
            const Atom key = propertyKey(*name);
            if (object && object->hasAtomProperty(key))
                entry->setAtomProperty(vm->strings().internStringLatin1("oldValue")->toAtom(), object->getAtomProperty(key));
            acknowledged = acknowledged || isSentState(state);
            m_changes.erase(*name);
            if (object)
                object->setAtomProperty(key, value);
            m_dirty = true;
            break;
        }
        case Event::Success: {
            while (at < event.length) {
                std::optional<std::string> name = readCountedString(event.payload, event.length, at);
                // This ends only the list of names; the properties settled before it stay settled
                // and the event still acknowledges the batch.
                if (!name)
                    break;
                auto state = m_changes.find(*name);
                if (state == m_changes.end())
                    continue;
                if (state->second == ChangeState::Sent) {
                    item("success", &*name);
                    m_changes.erase(state);
                    // A property deleted here is held as undefined until the server agrees.
                    OxmObject* object = data();
                    const Atom key = propertyKey(*name);
                    if (object && isNullOrUndefinedAtom(object->getAtomProperty(key)))
                        object->deleteAtomProperty(key);
                } else if (state->second == ChangeState::ChangedAfterSending) {
                    // The server accepted the older value, while the newer one has not been sent.
                    // The property becomes due for the next batch and gets no "success" entry yet.
                    state->second = ChangeState::Changed;
                    m_remoteDirty = true;
                }
            }
            m_dirty = true;
            acknowledged = true;
            syncDue = true;
            break;
        }
        case Event::SendMessage: {
            Atom name = kUndefinedAtom;
            Amf0ValueReader amf0(m_toplevel, event.payload, event.length);
            if (!amf0.read(name)) {
                reading = false;
                break;
            }
            ArrayObject* arguments = newAmf3Array(m_toplevel, 0);
            Atom argument = kUndefinedAtom;
            // Each argument was written as a value of its own.
            while (!amf0.atEnd() && amf0.read(argument)) {
                arguments->push(&argument, 1);
                amf0.resetReferences();
            }
            if (!amf0.atEnd()) {
                reading = false;
                break;
            }
            if (m_owner) {
                // The flag makes a close called by the handler wait, so the loop can go on with
                // the remaining events.
                CallbackScope scope(m_inCallback);
                m_owner->callHandler(name, arguments);
            }
            break;
        }
        case Event::Status: {
            std::optional<std::string> code = readCountedString(event.payload, event.length, at);
            std::optional<std::string> level = code ? readCountedString(event.payload, event.length, at) : std::nullopt;
            if (!level) {
                reading = false;
                break;
            }
            if (m_owner) {
                CallbackScope scope(m_inCallback);
                m_owner->reportStatus(*code, *level);
            }
            acknowledged = true;
            break;
        }
        case Event::Clear: {
            OxmObject* fresh = newPlainObject();
            setData(fresh);
            if (m_owner)
                m_owner->dataReplaced(fresh);
            // Open local changes belonged to the replaced data object, so they are dropped and not
            // sent.
            m_changes.clear();
            item("clear", nullptr);
            m_dirty = true;
            acknowledged = true;
            syncDue = true;
            break;
        }
        case Event::Remove: {
            std::optional<std::string> name = readCountedString(event.payload, event.length, at);
            if (!name) {
                reading = false;
                break;
            }
            if (OxmObject* object = data())
                object->deleteAtomProperty(propertyKey(*name));
            item("delete", &*name);
            // The state has to be asked for before the entry is erased, or the removal would never
            // count as the answer to a sent change.
            acknowledged = acknowledged || isSentState(changeState(*name));
            m_changes.erase(*name);
            m_dirty = true;
            break;
        }
        case Event::UseSuccess:
            m_useSuccessPending = false;
            acknowledged = true;
            // The script hears of the connection through a sync report even when its list is
            // empty.
            syncDue = true;
            break;
        default:
            break;
        }
    }
    // A message that held only status or send events makes no sync report. The events are gathered
    // into one list, so a message causes at most one.
    if ((syncDue || changeList->getLength() > 0) && m_owner) {
        CallbackScope scope(m_inCallback);
        m_owner->reportSync(changeList);
    }
    if (isPersistent())
        m_dirty = true;
    // The wait ends only after the report, so a batch attempted from inside the sync handler is
    // held back and its changes stay due.
    if (acknowledged)
        m_awaitingAck = false;
}

} // namespace storage
