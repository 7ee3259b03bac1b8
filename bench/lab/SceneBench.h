#pragma once
// A scripted vessel on labprobe's scene session for the frame benchmarks:
// the scene is set up once, then played a frame at a time (the scene's
// steps, then the player's tick); any failure ends the benchmark. The
// session is kept for the process (see SceneSession).

#include "lab/shell/scene/SceneDriver.h"
#include "lab/shell/scene/SceneScript.h"
#include "tools/labprobe/SceneRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace lab::bench {

constexpr double kFrameBudgetMs = 1000.0 / 60;

class SceneBench {
public:
    explicit SceneBench(const std::string& sceneText)
        : m_session(new lab::probe::SceneSession(LAB_BENCH_MOVIE, LAB_BENCH_CSV, 0))
    {
        std::string error;
        if (!lab::scene::parseScene(sceneText, m_script, error))
            std::abort();
        m_driver = std::make_unique<lab::scene::SceneDriver>(m_script);
        if (!m_session->error().empty() ||
            !m_session->run([&](qorex::script::Env env) { m_driver->setUp(env, m_session->stage()); }).empty())
            std::abort();
    }

    // Plays frame 'frame'; 'before' runs in the frame's script turn ahead of the scene's steps.
    void play(int frame, const std::function<void(qorex::script::Env)>& before = {})
    {
        std::string stepError;
        const std::string failure = m_session->run([&](qorex::script::Env env) {
            if (before)
                before(env);
            (void)m_driver->beforeFrame(env, frame, stepError);
        });
        if (!failure.empty())
            std::fprintf(stderr, "frame %d: %s\n", frame, failure.c_str());
        if (!failure.empty() || !m_session->tick(frame))
            std::abort();
    }

private:
    lab::scene::SceneScript m_script;
    lab::probe::SceneSession* m_session;
    std::unique_ptr<lab::scene::SceneDriver> m_driver;
};

// One iteration's figure: ms per frame against the 60 Hz budget.
inline void reportFrame(benchmark::State& state, double perFrameMs)
{
    state.SetIterationTime(perFrameMs / 1000);
    state.counters["ms_per_frame"] = perFrameMs;
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["share_of_budget"] = perFrameMs / kFrameBudgetMs;
}

} // namespace lab::bench
