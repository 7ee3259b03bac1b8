#include "media/stream/core/LegacyStreamStatus.h"

#include "base/text/strings/CStringUtils.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <array>

namespace media::stream {

using legacy::ScriptAtom;
using legacy::ScriptObject;

bool LegacyStreamStatus::stopsDecoding(std::string_view code)
{
    static constexpr std::array<std::string_view, 4> kFailures = {
        "NetStream.Play.NoSupportedTrackFound",
        "NetStream.Play.FileStructureInvalid",
        "NetStream.Play.Failed",
        "NetStream.Play.StreamNotFound",
    };
    for (std::string_view failure : kFailures) {
        if (base::equalsNoCaseASCII(code, failure))
            return true;
    }
    return false;
}

ScriptObject* LegacyStreamStatus::makeInfo(legacy::ScriptHeap& heap, const StreamStatus& status, StatusMembers extra)
{
    ScriptObject* info = heap.makeObject();
    info->setStringMemberByName("code", status.code);
    info->setStringMemberByName("level", status.level);
    if (status.description)
        info->setStringMemberByName("description", *status.description);
    if (status.details)
        info->setStringMemberByName("details", *status.details);
    for (size_t i = 0; i < extra.names.size() && i < extra.values.size(); ++i)
        info->setMemberByName(extra.names[i], extra.values[i]);
    return info;
}

bool LegacyStreamStatus::dispatchStatus(const StreamStatus& status, const ScriptAtom& info, StatusMembers extra, bool wantResult)
{
    // 1. A failure stops decoding before anything runs.
    if (stopsDecoding(status.code))
        tearDownDecoding();
    // 2.
    const bool outer = m_dispatching;
    m_dispatching = true;
    // 3. and 4. The argument.
    legacy::ScriptObjectRoot argument;
    bool isError;
    if (!info.isUndefined()) {
        if (!info.isObject()) {
            m_dispatching = outer;
            return false;
        }
        argument = info.objectValue();
        isError = base::equalsNoCaseASCII(legacy::atomToCString(argument->getMember("level"), m_heap.rules()), "error");
    } else {
        argument = makeInfo(m_heap, status, extra);
        isError = base::equalsNoCaseASCII(status.level, "error");
    }
    // 5. and 6. The owner's handler.
    const ScriptAtom args[] = { ScriptAtom::object(argument) };
    ScriptAtom returned;
    const bool ran = m_owner && legacy::callMethod(m_owner, "onStatus", args, returned);
    const bool returnedTrue = wantResult && returned.isBoolean() && returned.booleanValue();
    // 7. An error nobody took is the connection's.
    bool result = returnedTrue;
    if (!ran && isError && !returnedTrue)
        result = m_connection && m_connection->dispatchStatus(status, info, wantResult);
    // 8.
    m_dispatching = outer;
    return result;
}

}
