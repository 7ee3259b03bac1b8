#pragma once
// Watches a timeline across calls that can destroy it (a placement whose
// script removes the clip): dead() tells afterwards. Guards nest; the
// destructor of the timeline marks the innermost one, which passes the
// news outwards when it ends.

#include "player/display/runner/ScriptThread.h"

namespace coreplayer {

class ScriptThread::LifeGuard {
public:
    explicit LifeGuard(ScriptThread* timeline)
        : m_timeline(timeline)
        , m_outer(timeline->m_deathFlag)
    {
        timeline->m_deathFlag = &m_dead;
    }
    ~LifeGuard()
    {
        if (m_dead) {
            if (m_outer)
                *m_outer = true;
        } else {
            m_timeline->m_deathFlag = m_outer;
        }
    }
    LifeGuard(const LifeGuard&) = delete;
    LifeGuard& operator=(const LifeGuard&) = delete;
    bool dead() const { return m_dead; }

private:
    ScriptThread* m_timeline;
    bool* m_outer;
    bool m_dead = false;
};

} // namespace coreplayer
