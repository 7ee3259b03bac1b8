#pragma once
// The process side of a run: its sandbox, the manual clock, the process
// globals started on them and one platform player.

#include "base/Clock.h"
#include "player/core/globals/CTGlobals.h"
#include "platform/threads/ProcessorCount.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/CTPlayerFactory.h"
#include "player/session/RunSandbox.h"

#include <cstdint>
#include <memory>
#include <string>

namespace coreplayer {

class RunWorld {
public:
    explicit RunWorld(const std::string& sandbox) : m_sandbox(sandbox) { }
    ~RunWorld() { terminate(); }
    RunWorld(const RunWorld&) = delete;
    RunWorld& operator=(const RunWorld&) = delete;

    // Before start: 0 turns the render workers off, n > 0 runs the process
    // as a device of n + 1 processors (n workers, one in reserve).
    void setRenderWorkers(int32_t workers) { m_renderWorkers = workers; }
    // Before start: the players' collector mode (KKgc::GCConfig::kMode*, 0 the default).
    void setCollectorMode(uint32_t mode) { m_collectorMode = mode; }

    // Before start: the host debugs (the globals' isDebugger).
    void setDebuggingHost(bool debugging) { m_debuggingHost = debugging; }

    // Starts the globals with the clock at 'startMs' and makes the player;
    // null, with the reason in 'error', when either cannot be had.
    CTPlayer* start(int64_t startMs, std::string& error)
    {
        if (!m_sandbox.ready()) {
            error = "no sandbox directory: " + m_sandbox.reason();
            return nullptr;
        }
        GlobalsOptions options;
        options.sandboxRoot = m_sandbox.root();
        options.ownsHeap = true;
        options.clock = &m_clock;
        options.renderWorkersOff = m_renderWorkers == 0;
        options.collectorMode = m_collectorMode;
        options.isDebugger = m_debuggingHost;
        if (m_renderWorkers > 0)
            platform::PlatformSetProcessorCount(m_renderWorkers + 1);
        installCTPlayerFactory();
        m_globals = std::make_unique<CTGlobals>(options);
        m_globals->startup();
        m_clock.setNanos(startMs * 1000000);
        auto* player = static_cast<CTPlayer*>(m_globals->createPlayer(nullptr, nullptr));
        if (!player) {
            terminate();
            error = "no player";
        }
        return player;
    }

    // Ends the globals once; the player must be gone by then. The globals
    // object itself lives on with the world, for what still holds its locks.
    void terminate()
    {
        if (m_globals && !m_terminated)
            m_globals->terminate();
        m_terminated = true;
    }

    // The sandbox's bundle folder (what "app:/" names), there before start:
    // the settings files the globals read at start are in it.
    std::string bundleDirectory() const { return m_sandbox.root() + "/bundle"; }
    bool sandboxReady() const { return m_sandbox.ready(); }

    base::ManualClock& clock() { return m_clock; }
    CTGlobals& globals() { return *m_globals; }

private:
    RunSandbox m_sandbox;
    base::ManualClock m_clock { 0 };
    std::unique_ptr<CTGlobals> m_globals;
    bool m_terminated = false;
    bool m_debuggingHost = false;
    int32_t m_renderWorkers = -1;
    uint32_t m_collectorMode = 0;
};

} // namespace coreplayer
