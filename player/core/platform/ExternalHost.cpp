/*
 * Holds the script text that turns script values into XML, and the registry of callbacks exposed
 * to the container. Lookups by name see only the active list, where add keeps names unique;
 * replaced records stay owned in a second list until a purge. Pointers handed out are borrowed and
 * end with their record.
 */
#include "player/core/platform/ExternalHost.h"

#include "player/core/security/SecurityContext.h"

namespace coreplayer {

// The order of tests in __zolvo__toXML matters: undefined goes before the loose null check, which
// would match it too, and Date and Array go before object, since typeof says object for both.
// Escaping replaces the ampersand first, or those added by the later replacements would be escaped
// again.
constexpr std::string_view kExternalBridgeScript = R"(function __zolvo__arrayToXML(obj) {
    var s = "<array>";
    for (var i = 0; i < obj.length; i++) {
        s += "<property id=\"" + i + "\">" + __zolvo__toXML(obj[i]) + "</property>";
    }
    return s + "</array>";
}
function __zolvo__argumentsToXML(obj,index) {
    var s = "<arguments>";
    for (var i = index; i < obj.length; i++) {
        s += __zolvo__toXML(obj[i]);
    }
    return s + "</arguments>";
}
function __zolvo__objectToXML(obj) {
    var s = "<object>";
    for (var prop in obj) {
        s += "<property id=\"" + prop + "\">" + __zolvo__toXML(obj[prop]) + "</property>";
    }
    return s + "</object>";
}
function __zolvo__escapeXML(s) {
    return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&apos;");
}
function __zolvo__toXML(value) {
    var type = typeof value;
    if (type == "string") {
        return "<string>" + __zolvo__escapeXML(value) + "</string>";
    } else if (type == "undefined") {
        return "<undefined/>";
    } else if (type == "number") {
        return "<number>" + value + "</number>";
    } else if (value == null) {
        return "<null/>";
    } else if (type == "boolean") {
        return value ? "<true/>" : "<false/>";
    } else if (value instanceof Date) {
        return "<date>" + value.getTime() + "</date>";
    } else if (value instanceof Array) {
        return __zolvo__arrayToXML(value);
    } else if (type == "object") {
        return __zolvo__objectToXML(value);
    } else {
        return "<null/>";
    }
}
)";


ExternalCallbackRecord* ExternalCallbackRegistry::find(std::string_view name) const
{
    for (const auto& record : m_active) {
        if (record->name() == name)
            return record.get();
    }
    return nullptr;
}

ExternalCallbackRecord* ExternalCallbackRegistry::add(std::unique_ptr<ExternalCallbackRecord> record)
{
    for (auto& old : m_active) {
        if (old->name() != record->name())
            continue;
        // Without a context the new record cannot replace anything; it is destroyed on return.
        SecurityContext* context = record->securityContext();
        if (!context || !context->allowsAccess(old->securityContext(), false))
            return old.get();
        // Replacing keeps the position: with b, a active, a new a still leaves b, a.
        m_replaced.push_back(std::move(old));
        old = std::move(record);
        return nullptr;
    }
    m_active.insert(m_active.begin(), std::move(record));
    return nullptr;
}

void ExternalCallbackRegistry::removeFor(const void* timeline, bool purge)
{
    std::erase_if(m_active, [&](const std::unique_ptr<ExternalCallbackRecord>& record) {
        // A null timeline matches no record, so a purge without one leaves the older content's
        // active records alone.
        if (record->kind() == 0)
            return timeline && record->owningTimeline() == timeline;
        return purge && record->nullClosure();
    });
    if (purge)
        m_replaced.clear();
}

} // namespace coreplayer
