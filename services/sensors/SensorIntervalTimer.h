#pragma once
// The repeating timer of a sensor object with an "update" listener: at each
// firing it calls the object's delivery step. It holds the object (a
// listening sensor stays alive) until the object stops it.

#include "player/core/intervals/IntervalTimer.h"

namespace coreplayer {

class PlayerCodeContext;
class SensorObject;

class SensorIntervalTimer final : public IntervalTimer {
public:
    SensorIntervalTimer(CorePlayer& player, double interval, const void* movie, PlayerCodeContext* origin,
                        SensorObject* owner);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    void fire(IntervalMgr& manager) override;
    // Drops the object and cancels the timer.
    void detach();
    // The platform clock's reading at the last firing.
    int32_t firedAt() const { return m_firedAt; }

private:
    SensorObject* m_owner;
    int32_t m_firedAt = 0;
};

} // namespace coreplayer
