#pragma once
// The repeating timer of a sensor object with an "update" listener: at each
// firing it calls the object's delivery step. It holds the object (a
// listening sensor stays alive) until the object stops it.

#include "player/core/intervals/IntervalTimer.h"

#include <memory>

namespace coreplayer {

class PlayerCodeContext;
class SensorIntervalTimer;
class SensorObject;

// What an object and its running timer share: the manager deletes the timer
// on its own schedule (a purge, the player's end), so the object reaches it
// only through this link, which the timer empties when it goes.
struct SensorTimerLink {
    SensorIntervalTimer* timer = nullptr;
};

class SensorIntervalTimer final : public IntervalTimer {
public:
    SensorIntervalTimer(IntervalMgr& manager, double interval, const void* movie, PlayerCodeContext* origin,
                        SensorObject* owner, std::shared_ptr<SensorTimerLink> link);
    ~SensorIntervalTimer() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    void fire(IntervalMgr& manager) override;
    // Drops the object and cancels the timer.
    void detach();
    // The platform clock's reading at the last firing.
    int32_t firedAt() const { return m_firedAt; }

private:
    SensorObject* m_owner;
    std::shared_ptr<SensorTimerLink> m_link;
    int32_t m_firedAt = 0;
};

} // namespace coreplayer
