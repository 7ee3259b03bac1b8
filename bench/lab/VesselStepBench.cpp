// One step of the vessel world with 50 pieces in liquid (the buoyancy and drag
// controller, the solver with the tuned settings, the recorded contacts), on
// the patched Box2D. The anchor is the same scene on Debian's unpatched Box2D
// (lab_vessel_step_anchor, run as a child): its ms per step is printed beside
// this one, with the ratio.
#include "bench/lab/VesselStepScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

double anchorMs() {
  static double ms = [] {
    double value = -1;
    if (FILE* pipe = popen(LAB_VESSEL_ANCHOR, "r")) {
      if (std::fscanf(pipe, "%lf", &value) != 1) value = -1;
      pclose(pipe);
    }
    return value;
  }();
  return ms;
}

void BM_VesselStep(benchmark::State& state) {
  auto vessel = lab::physics::bench::makeScene();
  double best = 1e9;
  for (auto _ : state) {
    double ms = lab::physics::bench::msPerStep(*vessel, 60);
    if (ms < best) best = ms;
  }
  state.counters["patched_ms_per_step"] = best;
  double anchor = anchorMs();
  if (anchor > 0) {
    state.counters["debian_unpatched_ms_per_step"] = anchor;
    state.counters["patched_over_debian"] = best / anchor;
  } else {
    std::fprintf(stderr, "the anchor %s gave no figure\n", LAB_VESSEL_ANCHOR);
  }
}
BENCHMARK(BM_VesselStep)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
