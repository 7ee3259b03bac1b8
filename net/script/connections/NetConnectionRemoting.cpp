// A remoting connection's side of a gateway's response: the envelope's
// headers call the connection's methods of their names, its bodies reach
// the responders of the calls their targets name ("/3/onResult": call 3),
// and an error status nobody takes goes to the connection's onStatus, then
// System's.

#include "net/script/connections/NetConnectionSession.h"

#include "base/text/strings/CStringUtils.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/connections/RemotingEnvelope.h"

#include <algorithm>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

enum class ResultKind { Plain, Result, Error, Status };

std::vector<PendingCall>::iterator pendingCall(std::vector<PendingCall>& calls, uint32_t id)
{
    return std::find_if(calls.begin(), calls.end(), [&](const PendingCall& call) { return call.id == id; });
}

ResultKind kindOf(const std::string& method, const ScriptAtom& value, const legacy::ScriptHeap& heap)
{
    if (method == "onResult")
        return ResultKind::Result;
    if (method == "onError")
        return ResultKind::Error;
    if (method != "onStatus")
        return ResultKind::Plain;
    ScriptObject* info = value.objectValue();
    const ScriptAtom level = info ? info->getMember("level") : ScriptAtom();
    return level.isString() && legacy::atomToCString(level, heap.rules()) == "error" ? ResultKind::Error : ResultKind::Status;
}

} // namespace

class NetConnectionSession::RemotingDispatch final : public RemotingResponseSink {
public:
    explicit RemotingDispatch(NetConnectionSession& session) : m_session(session) { }

    bool header(const std::string& name, const ScriptAtom& value) override { return dispatch(name, value, false); }
    void body(const std::string& target, const std::string&, const ScriptAtom& value) override { dispatch(target, value, true); }
    void status(const std::string& code, const std::string& description) override
    {
        m_session.dispatchStatus(code, "error", description);
    }
    const std::vector<uint32_t>& answered() const { return m_answered; }

private:
    bool dispatch(const std::string& target, const ScriptAtom& value, bool isBody)
    {
        // A connection closed with requests in flight has no script object
        // any more: its calls' responders still hear their results.
        ScriptObject* self = m_session.m_scriptObject;
        const RemotingTarget split = splitRemotingTarget(target);
        const ResultKind kind = kindOf(split.method, value, m_session.m_heap);
        // A path names a pending call by its id: target paths to objects of
        // the movie are not resolved (no movie to resolve them in).
        ScriptObject* receiver = self;
        if (split.path) {
            const uint32_t id = remotingCallId(*split.path);
            if (id == 0)
                return false;
            m_answered.push_back(id);
            auto pending = pendingCall(m_session.m_pending, id);
            if (pending == m_session.m_pending.end())
                return false;
            receiver = pending->responder.get();
            // A script-VM Responder has a result and a status function, named exactly.
            if (m_session.isBound()) {
                if (!receiver || (split.method != "onResult" && split.method != "onStatus"))
                    return false;
                legacy::ScriptObjectRoot hold(receiver);
                return m_session.invokeResponder(receiver, split.method == "onResult", value);
            }
        }
        std::vector<ScriptAtom> args;
        // A script-VM client takes the value as it is.
        if (kind != ResultKind::Plain || !isBody || m_session.isBound()) {
            args.push_back(value);
        } else if (ScriptObject* list = value.objectValue()) {
            const double length = legacy::atomToNumber(list->getMember("length"), m_session.m_heap.rules());
            for (uint32_t i = 0; length > 0 && i < length && i < kMaxArguments; ++i)
                args.push_back(list->getMember(std::to_string(i)));
        }
        legacy::ScriptObjectRoot hold(receiver);
        ScriptAtom result;
        if (receiver == self && m_session.isBound()) {
            if (m_session.callClientMethod(split.method, args, result))
                return true;
        } else if (receiver && legacy::callMethod(receiver, split.method, args, result)) {
            return true;
        }
        if (kind != ResultKind::Error)
            return false;
        if (m_session.isBound())
            return m_session.dispatchStatusObject(value.objectValue());
        const ScriptAtom argument[] = {value};
        if (self && legacy::callListener(self, "onStatus", argument))
            return true;
        ScriptObject* global = m_session.m_heap.global();
        ScriptObject* system = global ? global->getMember("System").objectValue() : nullptr;
        return system && legacy::callListener(system, "onStatus", argument);
    }

    // The most elements of a body's value passed as arguments.
    static constexpr uint32_t kMaxArguments = 65536;
    NetConnectionSession& m_session;
    std::vector<uint32_t> m_answered;
};

void NetConnectionSession::handleRemotingResponse(const uint8_t* bytes, size_t length)
{
    legacy::ScriptObjectRoot self(m_scriptObject);
    RemotingDispatch dispatch(*this);
    // The envelope's version word: 3 from encoding 3, else 0.
    readRemotingResponse(bytes, length, objectEncoding() >= 3 ? 3 : 0, m_heap, dispatch);
    for (uint32_t id : dispatch.answered()) {
        auto pending = pendingCall(m_pending, id);
        if (pending != m_pending.end())
            m_pending.erase(pending);
    }
}

} // namespace coreplayer
