/*
 * Passes a stream core's callbacks on to the NetStreamObject it was made for, converting names and
 * values to the script VM's own on the way. Every override first checks m_object and does nothing,
 * or answers false, once the object has been forgotten. dispatchDataEvent and notifyPeerConnect
 * run script inside an ExceptionFrame and report what it throws as uncaught, so the error does not
 * travel on into the stream code that called them.
 */
#include "net/script/connections/ScriptBoundNetStreamCore.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/script/OxmValueConversion.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/events/helpers/EventHelpers.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/names/Multiname.h"

namespace coreplayer {

using legacy::ScriptAtom;
using namespace qorex;

ScriptBoundNetStreamCore::ScriptBoundNetStreamCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection,
    NetStreamObject* object)
    : NetStreamCore(heap, connection), m_object(object)
{
}

ScriptBoundNetStreamCore::~ScriptBoundNetStreamCore()
{
    // Detaching here and not only in the base matters: during a base destructor, virtual calls no
    // longer reach this class's overrides. m_object is cleared afterwards, so an object not yet
    // forgotten can still be told of what detaching causes.
    detach();
    m_object = nullptr;
}

ScriptBoundNetStreamCore* ScriptBoundNetStreamCore::boundOf(const legacy::ScriptObject* standIn)
{
    return dynamic_cast<ScriptBoundNetStreamCore*>(NetStreamCore::of(standIn));
}

bool ScriptBoundNetStreamCore::callClientHandler(std::string_view name, std::span<const ScriptAtom> args, ScriptAtom* result)
{
    NetStreamObject* object = m_object;
    if (!object)
        return false;
    // The length is passed along because a string_view need not end in a zero byte.
    String* text = CoreStrings::of(object->core()).newStringUTF8(name.data(), int32_t(name.size()));
    return object->bridgeCallback(text, args, nullptr, result);
}

// {handler: name, args: [values]} with the stream time in seconds.
void ScriptBoundNetStreamCore::dispatchDataEvent(uint32_t timestamp, std::string_view name, std::span<const ScriptAtom> values)
{
    NetStreamObject* object = m_object;
    // Movies below version 12 get no event; the handler call on the client is a separate path.
    if (!object || contentVersion() < kFirstDataEventVersion)
        return;
    Toplevel* top = object->toplevel();
    OxmCore* vm = object->core();
    const legacy::OxmBridge bridge = object->valueBridge();
    ExceptionFrame frame(vm);
    try {
        auto* args = static_cast<ArrayObject*>(top->newArray(nullptr, 0));
        for (size_t i = 0; i < values.size(); ++i)
            args->setUintProperty(uint32_t(i), legacy::convertScriptAtomToOxmAtom(bridge, values[i]));
        OxmObject* info = ClassClosure::newInstanceObject(top->getBuiltinClass(BuiltinClassId::Object));
        info->setAtomProperty(vm->strings().internStringLatin1("handler")->toAtom(),
            CoreStrings::of(vm).newStringUTF8(name.data(), int32_t(name.size()))->toAtom());
        info->setAtomProperty(vm->strings().internStringLatin1("args")->toAtom(), args->atom());
        // The time comes in milliseconds, and the floating divisor keeps the fraction: 1500
        // becomes 1.5.
        dispatchNetDataEvent(object, vm->strings().internStringLatin1("mediaTypeData"), false, false, timestamp / 1000.0, info);
        return;
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    // Only a throw gets here, since the try block returns. The exception is taken and cleared
    // before it is reported, so it does not stay pending for script that runs later.
    Exception* thrown = vm->errors().pendingException();
    vm->errors().clearPendingException();
    object->reportUncaught(thrown);
}

void ScriptBoundNetStreamCore::infoChanged()
{
    if (NetStreamObject* object = m_object)
        object->resetInfoCaches();
}

bool ScriptBoundNetStreamCore::deliverStatus(const ScriptAtom& info)
{
    NetStreamObject* object = m_object;
    return object && object->dispatchNetStatus({.info = &info});
}

bool ScriptBoundNetStreamCore::notifyPeerConnect(media::stream::NetStreamCore& subscriber)
{
    NetStreamObject* object = m_object;
    // The subscriber may be a plain core with no script object, and then there is no peer to show
    // to the handler.
    auto* bound = dynamic_cast<ScriptBoundNetStreamCore*>(&subscriber);
    NetStreamObject* peer = bound ? bound->m_object : nullptr;
    if (!object || !peer)
        return false;
    Toplevel* top = object->toplevel();
    OxmCore* vm = object->core();
    ExceptionFrame frame(vm);
    try {
        const Multiname name(top->newestPublicNamespace(), vm->strings().internStringLatin1("onPeerConnect"));
        const Atom function = top->getProperty(object->atom(), name, top->vtableOf(object->atom()));
        // A property that holds no object cannot be called and does not refuse the peer.
        if (!isObjectAtom(function))
            return true;
        // The first entry is the receiver and is not counted, hence the 1 in the call for two
        // entries. Only the false atom refuses, so a handler that returns undefined lets the peer
        // in.
        Atom argv[] = {object->atom(), peer->atom()};
        return atomPointer<OxmObject>(function)->call(1, argv) != kFalseAtom;
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    Exception* thrown = vm->errors().pendingException();
    vm->errors().clearPendingException();
    object->reportUncaught(thrown);
    return false;
}

std::unique_ptr<media::stream::NetStreamCore> makeNetStreamCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection,
    NetStreamObject* object)
{
    if (!object)
        return std::make_unique<media::stream::NetStreamCore>(heap, connection);
    return std::make_unique<ScriptBoundNetStreamCore>(heap, connection, object);
}

} // namespace coreplayer
