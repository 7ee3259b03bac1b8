#include "services/sensors/SensorIntervalTimer.h"

#include "base/fixedmath/PlatformTimer.h"
#include "gc/collector/GC.h"
#include "services/sensors/SensorObject.h"

namespace coreplayer {

SensorIntervalTimer::SensorIntervalTimer(IntervalMgr& manager, double interval, const void* movie,
                                         PlayerCodeContext* origin, SensorObject* owner, std::shared_ptr<SensorTimerLink> link)
    : IntervalTimer(manager, interval, true, movie, origin)
    , m_owner(owner)
    , m_link(std::move(link))
{
    m_link->timer = this;
}

SensorIntervalTimer::~SensorIntervalTimer()
{
    m_link->timer = nullptr;
    m_owner = nullptr;
}

bool SensorIntervalTimer::gcTrace(KKgc::GC* gc, size_t cursor)
{
    IntervalTimer::gcTrace(gc, cursor);
    gc->markPointer(m_owner);
    return false;
}

void SensorIntervalTimer::fire(IntervalMgr&)
{
    m_firedAt = base::PlatformGetTimer();
    if (m_owner)
        m_owner->deliver();
}

void SensorIntervalTimer::detach()
{
    m_owner = nullptr;
    cancel();
}

} // namespace coreplayer
