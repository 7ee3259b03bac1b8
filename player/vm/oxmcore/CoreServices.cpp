#include "player/vm/oxmcore/CoreServices.h"

#include <array>
#include <map>
#include <mutex>

namespace coreplayer {

namespace {

using Services = std::array<std::unique_ptr<CoreService>, size_t(CoreServiceSlot::Count)>;

struct Registry {
    std::mutex lock;
    std::map<const PlayerOxmCore*, Services> services;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

CoreService* coreService(const PlayerOxmCore& core, CoreServiceSlot slot)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.services.find(&core);
    return found == r.services.end() ? nullptr : found->second[size_t(slot)].get();
}

void setCoreService(const PlayerOxmCore& core, CoreServiceSlot slot, std::unique_ptr<CoreService> service)
{
    std::unique_ptr<CoreService> old;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        old = std::move(r.services[&core][size_t(slot)]);
        r.services[&core][size_t(slot)] = std::move(service);
    }
    // Destroyed outside the lock: a service's teardown may wait for threads.
}

void destroyCoreServices(const PlayerOxmCore& core)
{
    Services gone;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        auto found = r.services.find(&core);
        if (found == r.services.end())
            return;
        gone = std::move(found->second);
        r.services.erase(found);
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        it->reset();
}

} // namespace coreplayer
