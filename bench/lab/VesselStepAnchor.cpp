// The anchor of the vessel step benchmark: the same scene and the same world
// code, built on Debian's unpatched Box2D. Prints the ms of one step.
#include "bench/lab/VesselStepScene.h"

#include <cstdio>

int main() {
  auto vessel = lab::physics::bench::makeScene();
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    double ms = lab::physics::bench::msPerStep(*vessel, 600);
    if (ms < best) best = ms;
  }
  std::printf("%.6f\n", best);
  return 0;
}
