#include "net/script/connections/BoundNetConnectionSession.h"

#include "legacy/objects/ScriptObject.h"
#include "legacy/oxmamf/OxmAmfWriter.h"
#include "legacy/oxmamf/ScriptValueWrapper.h"
#include "legacy/script/OxmValueConversion.h"
#include "net/script/amf/PlayerAmfClasses.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "net/script/connections/RtmfpGroupSession.h"
#include "net/script/connections/ScriptBoundNetStreamCore.h"
#include "player/system/script/ResponderNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/NetStreamIds.h"
#include "scriptblocks/player/ids/ResponderIds.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using namespace qorex;

BoundNetConnectionSession::BoundNetConnectionSession(NetConnectionList& list, legacy::ScriptHeap& heap, ScriptObject* peer, Kind kind,
    NetConnectionObject* object)
    : NetConnectionSession(list, heap, peer, kind)
{
    m_roots.object = object;
    m_savedEncoding = object->get_objectEncoding();
    m_root = std::make_unique<KKgc::GCRoot>(object->toplevel()->core()->gc(), &m_roots, sizeof m_roots);
    m_classes = std::make_unique<PlayerAmfClasses>(static_cast<PlayerToplevel*>(object->toplevel()));
    object->setSession(this);
}

BoundNetConnectionSession::~BoundNetConnectionSession() { detachScriptObject(); }

void BoundNetConnectionSession::forgetScriptVmObject()
{
    m_roots.object = nullptr;
    m_root.reset();
}

const void* BoundNetConnectionSession::creatorMovie() const { return m_roots.object ? m_roots.object->creatorMovie() : nullptr; }

uint32_t BoundNetConnectionSession::objectEncoding() const
{
    return m_roots.object ? m_roots.object->get_objectEncoding() : m_savedEncoding;
}

void BoundNetConnectionSession::detachScriptObject()
{
    NetConnectionSession::detachScriptObject();
    if (NetConnectionObject* object = m_roots.object) {
        m_savedEncoding = object->get_objectEncoding();
        if (m_groups) {
            object->core().setGroupProtocol(nullptr);
            object->core().setServesPeerGroups(false);
            // A listener of the group's own events may end the session:
            // the group session goes once its pass has returned.
            m_groups->retire();
            if (m_servicingGroups)
                m_retiredGroups = std::move(m_groups);
            else
                m_groups.reset();
        }
        object->core().disconnectSharedObjects();
        object->setSession(nullptr);
        forgetScriptVmObject();
    }
}

void BoundNetConnectionSession::serviceScriptObject()
{
    NetConnectionObject* object = m_roots.object;
    if (!object)
        return;
    if (m_groups) {
        m_servicingGroups = true;
        m_groups->service();
        m_servicingGroups = false;
        m_retiredGroups.reset();
        if (!m_roots.object)
            return;
    }
    object->core().service();
}

void BoundNetConnectionSession::peerSessionStarted()
{
    NetConnectionObject* object = m_roots.object;
    if (!object || !peerSession() || m_groups)
        return;
    m_groups = std::make_unique<RtmfpGroupSession>(*peerSession());
    object->core().setGroupProtocol(m_groups.get());
    object->core().setServesPeerGroups(true);
}

void BoundNetConnectionSession::receiveSharedObjectMessage(uint8_t kind, const uint8_t* body, size_t size)
{
    if (NetConnectionObject* object = m_roots.object)
        object->core().receiveMessage(kind, body, size);
}

bool BoundNetConnectionSession::takeUpPeerFlow(int32_t pending)
{
    NetConnectionObject* object = m_roots.object;
    PeerSessionTransport* peer = peerSession();
    if (!object || !peer)
        return false;
    auto* top = static_cast<PlayerToplevel*>(object->toplevel());
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::NetStream::id);
    if (!cls)
        return false;
    OxmCore* vm = top->core();
    Atom stream = kUndefinedAtom;
    {
        // Nothing of the movie's is on the stack here to catch what the
        // constructor throws: the flow is refused instead.
        ExceptionFrame frame(vm);
        try {
            Atom argv[] = {cls->atom(), object->atom(), CoreStrings::of(vm).newStringUTF8(kPeerStreamName)->toAtom()};
            stream = cls->construct(2, argv);
        } catch (const ScriptException&) {
            frame.beginCatch();
            vm->errors().clearPendingException();
            return false;
        }
    }
    media::stream::NetStreamCore* core = isObjectAtom(stream) ? atomPointer<NetStreamObject>(stream)->streamCore() : nullptr;
    if (!core || !peer->attachPeer(pending, *core))
        return false;
    ArrayObject* waiting = object->unconnectedPeerStreams();
    waiting->setUintProperty(waiting->getLength(), stream);
    object->dispatchNetStatus({.code = "NetStream.Connect.Success", .level = "status", .members = {{"stream", stream}}});
    return true;
}

void BoundNetConnectionSession::dispatchStreamEvent(media::stream::NetStreamCore& stream, const char* code, const char* level)
{
    NetConnectionObject* object = m_roots.object;
    ScriptBoundNetStreamCore* bound = dynamic_cast<ScriptBoundNetStreamCore*>(&stream);
    NetStreamObject* streamObject = bound ? bound->scriptVmObject() : nullptr;
    if (!object || !streamObject)
        return;
    object->dispatchNetStatus({.code = code, .level = level, .members = {{"stream", streamObject->atom()}}});
}

void BoundNetConnectionSession::peerStreamEnded(media::stream::NetStreamCore& stream)
{
    NetConnectionObject* object = m_roots.object;
    ScriptBoundNetStreamCore* bound = dynamic_cast<ScriptBoundNetStreamCore*>(&stream);
    NetStreamObject* streamObject = bound ? bound->scriptVmObject() : nullptr;
    if (object && streamObject)
        object->forgetUnconnectedPeerStream(streamObject->atom());
}

bool BoundNetConnectionSession::deliverStatus(ScriptObject* info)
{
    NetConnectionObject* object = m_roots.object;
    if (!object)
        return false;
    const ScriptAtom value = ScriptAtom::object(info);
    return object->dispatchNetStatus({.info = &value});
}

// Only the legacy stand-in of a script-VM Responder answers.
bool BoundNetConnectionSession::invokeResponder(ScriptObject* responder, bool isResult, const ScriptAtom& value)
{
    NetConnectionObject* object = m_roots.object;
    Atom wrapped = kUndefinedAtom;
    if (!object || !legacy::wrappedScriptValue(responder, wrapped) || !isObjectAtom(wrapped))
        return false;
    auto* top = static_cast<PlayerToplevel*>(object->toplevel());
    Traits* type = top->playerClassTraits(scriptblocks::player::classes::Responder::id);
    OxmObject* candidate = atomPointer<OxmObject>(wrapped);
    if (!type || !candidate->traits()->isSubtypeOf(type))
        return false;
    auto* target = static_cast<ResponderObject*>(candidate);
    const Atom converted = legacy::convertScriptAtomToOxmAtom(object->valueBridge(), value);
    return ResponderObject::invoke(target, isResult ? target->result() : target->status(), converted);
}

bool BoundNetConnectionSession::callClientMethod(const std::string& name, std::span<const ScriptAtom> args, ScriptAtom& result)
{
    NetConnectionObject* object = m_roots.object;
    if (!object || name.find('/') != std::string::npos)
        return false;
    String* text = CoreStrings::of(object->toplevel()->core()).newStringUTF8(name.data(), int32_t(name.size()));
    return object->bridgeCallback(text, args, nullptr, &result);
}

std::unique_ptr<legacy::Amf0Writer> BoundNetConnectionSession::newWriter(bool strictArrays)
{
    NetConnectionObject* object = m_roots.object;
    if (!object)
        return NetConnectionSession::newWriter(strictArrays);
    return std::make_unique<legacy::OxmAmfWriter>(heap(), m_classes->ownerWith(object->get_objectEncoding()), strictArrays);
}

} // namespace coreplayer
