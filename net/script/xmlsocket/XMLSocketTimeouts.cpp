/*
 * Keeps a list of connects waiting for their outcome and settles each one through two callbacks,
 * one to expire it and one to report it. Outcomes come in through the report method, while the
 * periodic sweep turns a passed deadline into a failure. Objects are held by handle, so each walk
 * over the list also drops records whose object no longer resolves.
 */
#include "net/script/xmlsocket/XMLSocketTimeouts.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptObject.h"

#include <algorithm>
#include <vector>

namespace coreplayer {

int64_t clampXMLSocketTimeout(int32_t memberValue)
{
    // The unsigned cast comes before the widening: -1 becomes 4294967295 and clamps to 600000,
    // while 0 rises to 250.
    return std::clamp<int64_t>(int64_t(uint32_t(memberValue)), kShortestXMLSocketTimeoutMs, kLongestXMLSocketTimeoutMs);
}

std::list<XMLSocketTimeout>::iterator XMLSocketTimeouts::find(const legacy::ScriptObject& object)
{
    for (auto it = m_records.begin(); it != m_records.end();) {
        legacy::ScriptObject* held = it->object ? it->object->resolve() : nullptr;
        if (!held) {
            it = m_records.erase(it);
            continue;
        }
        if (held == &object)
            return it;
        ++it;
    }
    return m_records.end();
}

bool XMLSocketTimeouts::has(const legacy::ScriptObject& object) { return find(object) != m_records.end(); }

bool XMLSocketTimeouts::start(legacy::ScriptObject& object, int64_t nowMs, int64_t timeoutMs)
{
    if (has(object))
        return false;
    m_records.push_back(XMLSocketTimeout { nowMs + timeoutMs, false, false, object.getHandle() });
    return true;
}

void XMLSocketTimeouts::report(legacy::ScriptObject& object, bool success)
{
    const auto it = find(object);
    if (it == m_records.end())
        return;
    // The first failure only sets the mark. The sweep sets that mark itself beforehand, so its own
    // call falls through to the report.
    if (!success && !it->failurePending) {
        it->failurePending = true;
        return;
    }
    // Erased before the callback, so script that connects again from its handler can start a new
    // record.
    m_records.erase(it);
    m_report(object, success);
}

void XMLSocketTimeouts::sweep(int64_t nowMs)
{
    // The reports run script, which may start or end other connects: the
    // expired objects are gathered first, then each is found again.
    std::vector<legacy::ScriptObjectHandle*> expired;
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (!it->object || !it->object->resolve()) {
            it = m_records.erase(it);
            continue;
        }
        if (it->deadlineMs < nowMs && !it->expired) {
            it->failurePending = true;
            it->expired = true;
            expired.push_back(it->object);
        }
        ++it;
    }
    for (legacy::ScriptObjectHandle* handle : expired) {
        legacy::ScriptObject* object = handle->resolve();
        // An earlier report in this loop may have settled this connect.
        if (!object || !has(*object))
            continue;
        m_expire(*object);
        report(*object, false);
    }
}

} // namespace coreplayer
