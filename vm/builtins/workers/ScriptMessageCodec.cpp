/*
 * Turns a script value into a MessageItem for another worker and back again. encode first asks
 * sharedItemOf for an item that refers to a native object and otherwise serializes the value;
 * decode picks the matching way back from the item's kind. The two sides must agree on the native
 * type behind each kind, because decode casts without a check.
 */
#include "vm/builtins/workers/ScriptMessageCodec.h"

#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteArrayTransfer.h"
#include "vm/builtins/bytes/PlainByteStreams.h"
#include "vm/builtins/concurrent/SyncClasses.h"
#include "vm/builtins/workers/WorkerHandle.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/ConditionData.h"
#include "vm/exec/workers/Isolate.h"
#include "vm/exec/workers/MutexData.h"

namespace qorex {

namespace {

void requireToplevel(OxmCore* core, Toplevel* toplevel)
{
    // The error goes through the core, since there is no Toplevel to raise it.
    if (!toplevel)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::Error, kNotImplemented, CoreStrings::of(core).internConstantString("MessageItem"));
}

// The item of an object shared by reference, or an undefined item.
MessageItem sharedItemOf(OxmObject* object)
{
    if (auto* bytes = dynamic_cast<ByteArrayObject*>(object))
        return MessageItem::shared(SharedItemKind::ByteArray, ByteArrayTransfer::create(bytes->array()->buffer()));
    if (auto* mutex = dynamic_cast<MutexObject*>(object))
        return MessageItem::shared(SharedItemKind::Mutex, &mutex->data());
    if (auto* condition = dynamic_cast<ConditionObject*>(object))
        return MessageItem::shared(SharedItemKind::Condition, &condition->data());
    // ChannelHandle is a separate base beside OxmObject, so this casts across the object's bases.
    // A handle without a channel does not match and, unless a later test does, is serialized like
    // an ordinary object.
    if (auto* channel = dynamic_cast<ChannelHandle*>(object); channel && channel->channel())
        return MessageItem::shared(SharedItemKind::Channel, channel->channel());
    if (auto* worker = dynamic_cast<WorkerHandle*>(object); worker && worker->isolate())
        return MessageItem::shared(SharedItemKind::Worker, worker->isolate());
    // Undefined here means "not shared" and sends encode on to the serializer.
    return MessageItem();
}

// A Toplevel without the class receives undefined.
Atom atomOrUndefined(OxmObject* object) { return object ? object->atom() : kUndefinedAtom; }

} // namespace

ScriptMessageCodec& ScriptMessageCodec::instance()
{
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static ScriptMessageCodec codec;
    return codec;
}

MessageItem ScriptMessageCodec::encode(OxmCore* core, Toplevel* toplevel, Atom value)
{
    requireToplevel(core, toplevel);
    if (isObjectAtom(value)) {
        MessageItem item = sharedItemOf(atomPointer<OxmObject>(value));
        if (!item.isUndefined())
            return item;
    }
    // The bytes are gathered in full before the message is made, so an error from the writer
    // leaves no item behind.
    VectorOutput out(core);
    ObjectSerializer(toplevel, out).writeAtom(value);
    return MessageItem::shared(SharedItemKind::Serialized, new SerializedMessage(out.takeBytes()));
}

Atom ScriptMessageCodec::decode(OxmCore* core, Toplevel* toplevel, const MessageItem& item)
{
    requireToplevel(core, toplevel);
    // Only the base type is known here; each case casts to the type that encode stored under that
    // kind.
    FixedHeapRCObject* native = item.sharedObject();
    switch (item.sharedKind()) {
    case SharedItemKind::ByteArray: {
        // Every decode makes a new ByteArray of the receiver's own class and fills it from the
        // transfer, unlike the cases below, which ask for a wrapper of the native object.
        ByteArrayObject* bytes = ByteArrayObject::create(toplevel->getBuiltinClass(BuiltinClassId::ByteArray));
        static_cast<ByteArrayTransfer*>(native)->materializeInto(bytes->array()->buffer());
        return bytes->atom();
    }
    case SharedItemKind::Mutex:
        // The wrapper refers to the same MutexData as the sender's object, so both workers lock
        // one mutex.
        return MutexObject::wrapperFor(toplevel, static_cast<MutexData*>(native))->atom();
    case SharedItemKind::Condition:
        return ConditionObject::wrapperFor(toplevel, static_cast<ConditionData*>(native))->atom();
    case SharedItemKind::Channel:
        return atomOrUndefined(wrapChannel(toplevel, static_cast<Channel*>(native)));
    case SharedItemKind::Worker:
        return atomOrUndefined(wrapWorker(toplevel, static_cast<Isolate*>(native)));
    // Leaves the switch for the AMF3 path below. With no default label, a compiler can warn about
    // a kind that is not handled.
    case SharedItemKind::Serialized:
        break;
    }
    // A reference into the message, not a copy: the item must stay alive until readAtom returns.
    const std::vector<uint8_t>& bytes = static_cast<SerializedMessage*>(native)->bytes();
    BytesInput in(core, bytes.data(), bytes.size());
    return ObjectDeserializer(toplevel, in).readAtom();
}

} // namespace qorex
