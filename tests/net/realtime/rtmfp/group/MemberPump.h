#pragma once
// The pump of group tests whose members are instances on UDP sockets on
// 127.0.0.1 on one thread and one manual clock (each member has 'host',
// 'instance' and 'slot'): datagrams handed over until every socket is
// quiet, and the clocks moved on in steps.

#include <cstdint>
#include <memory>
#include <vector>

// Bounded: at most 200 rounds.
template <typename Member>
void exchangeDatagrams(std::vector<std::unique_ptr<Member>>& members)
{
    for (int round = 0; round < 200; ++round) {
        bool moved = false;
        for (auto& m : members)
            m->host.settle(m->instance, m->slot);
        for (auto& m : members)
            while (m->host.receive(m->instance, m->slot, 0))
                moved = true;
        if (!moved)
            return;
    }
}

// Moves every member's clock on by 'ms', in steps, running timers and the
// exchange after each.
template <typename Member>
void advanceMembers(std::vector<std::unique_ptr<Member>>& members, int32_t ms, int32_t step)
{
    for (int32_t done = 0; done < ms; done += step) {
        for (auto& m : members) {
            m->host.clock += step;
            m->instance->runTimers();
        }
        exchangeDatagrams(members);
    }
}
