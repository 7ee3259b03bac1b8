// The named-reference registry and the key target.

#include "player/core/player/CorePlayer.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "gc/collector/RCObject.h"
#include "gc/rooted/RootedPointerArray.h"

#include <strings.h>

namespace coreplayer {

namespace {
bool sameName(const std::string& a, const char* b, bool caseSensitive)
{
    return caseSensitive ? a == b : strcasecmp(a.c_str(), b) == 0;
}
}

void CorePlayer::removeNamedReference(const char* name, bool caseSensitive)
{
    for (size_t i = 0; i < m_referenceNames.size(); ++i) {
        if (!sameName(m_referenceNames[i], name, caseSensitive))
            continue;
        KKgc::RootedPointerArray& values = *m_referenceValues;
        if (KKgc::RCObject* object = KKgc::rcObjectOf(values[uint32_t(i)]))
            object->decRef();
        // Keep the order of the rest.
        for (uint32_t j = uint32_t(i); j + 1 < values.count(); ++j)
            values[j] = values[j + 1];
        values.truncate(values.count() - 1);
        m_referenceNames.erase(m_referenceNames.begin() + ptrdiff_t(i));
        return;
    }
}

void CorePlayer::putNamedReference(const char* name, KKgc::RCObject* object, bool caseSensitive)
{
    if (!m_referenceValues)
        return;
    removeNamedReference(name, caseSensitive);
    if (object)
        object->incRef();
    m_referenceNames.push_back(name);
    m_referenceValues->push(reinterpret_cast<uintptr_t>(object));
}

KKgc::RCObject* CorePlayer::namedReference(const char* name, bool caseSensitive) const
{
    for (size_t i = 0; i < m_referenceNames.size(); ++i) {
        if (sameName(m_referenceNames[i], name, caseSensitive))
            return KKgc::rcObjectOf((*m_referenceValues)[uint32_t(i)]);
    }
    return nullptr;
}

void* CorePlayer::keyTarget() const
{
    return m_keyTarget ? m_keyTarget->get() : nullptr;
}

void CorePlayer::setKeyTarget(const void* object)
{
    m_keyTarget = object && m_gc ? m_gc->getWeakRef(object) : nullptr;
}

} // namespace coreplayer
