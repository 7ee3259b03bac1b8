#include "player/core/platform/ExternalHost.h"

#include "player/core/security/SecurityContext.h"

namespace coreplayer {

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
        SecurityContext* context = record->securityContext();
        if (!context || !context->allowsAccess(old->securityContext(), false))
            return old.get();
        m_replaced.push_back(std::move(old));
        old = std::move(record);
        return nullptr;
    }
    m_active.insert(m_active.begin(), std::move(record));
    return nullptr;
}

} // namespace coreplayer
