// Access decisions between security contexts. Anchor: a pointer compare of
// the two contexts (the first test every decision makes). Same-realm pairs
// stop at the realm compare; cross-realm pairs of version 9 content run the
// whole permission check through a list of granted domains.

#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/session/RunWorld.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace coreplayer;

// The run's sandbox, clock, globals and player, with three movie contexts.
struct SecurityWorld {
    SecurityWorld()
        : world("")
    {
        std::string error;
        player = world.start(0, error);
        SecurityContextTable& table = player->security().securityContexts();
        a = table.contextForMovieURL("http://www.example.com/a.qvx", 9);
        sibling = table.contextForMovieURL("http://www.example.com/b.qvx", 9);
        other = table.contextForMovieURL("http://data.example.org/c.qvx", 9);
        // Eight granted domains, the accessor's last.
        for (const char* domain : { "one.test", "two.test", "three.test", "four.test", "five.test", "six.test",
                 "seven.test", "www.example.com" })
            other->addPermission(UrlResolution(std::string("http://") + domain), false);
    }
    ~SecurityWorld() { delete player; }
    RunWorld world;
    CorePlayer* player = nullptr;
    SecurityContext* a = nullptr;
    SecurityContext* sibling = nullptr;
    SecurityContext* other = nullptr;
};

void PointerCompareAnchor(benchmark::State& state)
{
    SecurityWorld world;
    SecurityContext* a = world.a;
    SecurityContext* b = world.other;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        bool same = a == b;
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointerCompareAnchor);

void AllowsAccessSameRealm(benchmark::State& state)
{
    SecurityWorld world;
    if (!world.a->allowsAccess(world.sibling, false))
        state.SkipWithError("same-realm pair refused");
    for (auto _ : state)
        benchmark::DoNotOptimize(world.a->allowsAccess(world.sibling, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AllowsAccessSameRealm);

void AllowsAccessCrossRealm(benchmark::State& state)
{
    SecurityWorld world;
    if (!world.a->allowsAccess(world.other, false))
        state.SkipWithError("granted cross-realm pair refused");
    for (auto _ : state)
        benchmark::DoNotOptimize(world.a->allowsAccess(world.other, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AllowsAccessCrossRealm);

} // namespace
