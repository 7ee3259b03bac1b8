// Nanoseconds per setVertexBufferAt called from script code (through the
// bindings) on a Context3D over the recording core, with the player's
// telemetry absent, connected without the 3D capture, and capturing (each
// call's record written into a connection kept in memory). Anchor: the
// core's setVertexStream alone, the same stream set beneath the script
// object.

#include "render/3d/script/Buffer3DObjects.h"
#include "services/telemetry/connection/TelemetryConfig.h"
#include "services/telemetry/player/Context3DCapture.h"
#include "render/3d/script/PlayerContext3DTelemetry.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "tests/render/3d/script/Context3DWorld.h"
#include "tests/services/telemetry/TelemetryTestLink.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using services::telemetry::Context3DCapture;

enum class Telemetry { Absent, Connected, Capturing };

services::telemetry::MemoryReading noReading() { return {}; }

// Runs 'loop' with a script Context3D holding one vertex buffer, its
// player's telemetry as 'mode' says.
template <class Loop>
void withContext(benchmark::State& state, Telemetry mode, Loop loop)
{
    services::telemetry::test::Connection connection;
    std::optional<services::telemetry::PlayerTelemetry> player;
    Context3DCapture capture;
    if (mode != Telemetry::Absent) {
        services::telemetry::TelemetryConfig config;
        config.stage3DCapture = mode == Telemetry::Capturing;
        connection.telemetry.start(true);
        player.emplace(connection.telemetry, config, services::telemetry::PlayerDescription {}, nullptr, &noReading);
        player->enableDetailedMetrics(nullptr);
        capture.attach(&connection.telemetry, &*player);
    }
    DisplayWorld::run([&](DisplayWorld& w) {
        if (mode != Telemetry::Absent)
            setPlayerContext3DTelemetry(*w.player, { &capture, &capture });
        {
            Context3DRig rig(w, 4);
            const Atom vertices = rig.create("createVertexBuffer", { w.num(4), w.num(4) });
            loop(w, rig, vertices, connection);
        }
        setPlayerContext3DTelemetry(*w.player, {});
    });
}

void BM_ScriptSetVertexBufferAt(benchmark::State& state, Telemetry mode)
{
    const uint64_t builtBefore = Context3DCapture::recordsBuilt();
    withContext(state, mode, [&](DisplayWorld& w, Context3DRig& rig, Atom vertices,
                                 services::telemetry::test::Connection& connection) {
        Atom argv[] = { rig.context, w.num(0), vertices, w.num(0), w.str("float4") };
        const auto name = w.name("setVertexBufferAt");
        auto* receiver = qorex::atomPointer<qorex::OxmObject>(rig.context);
        for (auto _ : state) {
            qorex::callPropertyByBinding(receiver, name, 4, argv);
            // What the connection sent is dropped now and then.
            if (connection.transport.sent.size() > (1u << 20))
                connection.transport.sent.clear();
        }
    });
    state.counters["records"] = double(Context3DCapture::recordsBuilt() - builtBefore);
}
BENCHMARK_CAPTURE(BM_ScriptSetVertexBufferAt, telemetryAbsent, Telemetry::Absent)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ScriptSetVertexBufferAt, telemetryConnected, Telemetry::Connected)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ScriptSetVertexBufferAt, telemetryCapturing, Telemetry::Capturing)->Unit(benchmark::kNanosecond);

void BM_AnchorCoreSetVertexStream(benchmark::State& state)
{
    withContext(state, Telemetry::Absent, [&](DisplayWorld&, Context3DRig& rig, Atom vertices,
                                              services::telemetry::test::Connection&) {
        render::VertexBufferCore3D* buffer =
            static_cast<VertexBuffer3DObject*>(qorex::atomPointer<qorex::OxmObject>(vertices))->buffer();
        for (auto _ : state)
            rig.core->setVertexStream(0, buffer, 0, 64, nullptr);
    });
}
BENCHMARK(BM_AnchorCoreSetVertexStream)->Unit(benchmark::kNanosecond);

} // namespace
} // namespace coreplayer::test
