#include "services/telemetry/script/TelemetryScriptHost.h"

#include <map>
#include <mutex>

namespace services::telemetry {

namespace {

struct Hosts {
    std::mutex lock;
    std::map<const qorex::OxmCore*, std::unique_ptr<TelemetryScriptHost>> byCore;
};

Hosts& hosts()
{
    static Hosts* all = new Hosts;   // outlives every core, at exit too
    return *all;
}

} // namespace

void TelemetryScriptHost::attach(qorex::OxmCore* core, Telemetry& telemetry, const TelemetryTransport& transport,
    PlayerTelemetry& player)
{
    auto host = std::make_unique<TelemetryScriptHost>(telemetry, transport, player);
    std::unique_ptr<TelemetryScriptHost> old;
    Hosts& all = hosts();
    std::lock_guard<std::mutex> hold(all.lock);
    old = std::move(all.byCore[core]);
    all.byCore[core] = std::move(host);
}

void TelemetryScriptHost::detach(qorex::OxmCore* core)
{
    std::unique_ptr<TelemetryScriptHost> old;
    {
        Hosts& all = hosts();
        std::lock_guard<std::mutex> hold(all.lock);
        auto found = all.byCore.find(core);
        if (found == all.byCore.end())
            return;
        old = std::move(found->second);
        all.byCore.erase(found);
    }
    // Goes outside the lock: its handlers unregister from the connection.
}

TelemetryScriptHost* TelemetryScriptHost::of(qorex::OxmCore* core)
{
    Hosts& all = hosts();
    std::lock_guard<std::mutex> hold(all.lock);
    auto found = all.byCore.find(core);
    return found == all.byCore.end() ? nullptr : found->second.get();
}

} // namespace services::telemetry
