// The benchmark scene of the vessel world: 50 pieces (boxes and balls of
// densities from 0.3 to 3) dropped into a liquid filling the lower half of
// the 640 × 1136 vessel, upright, settled for 120 steps.
#pragma once

#include "lab/model/physics/VesselWorld.h"

#include <chrono>
#include <memory>

namespace lab::physics::bench {

inline std::unique_ptr<VesselWorld> makeScene() {
  auto vessel = std::make_unique<VesselWorld>(640, 1136);
  vessel->buoyancy().offset = -568 / kScale;
  vessel->setFluid(1, 1);
  for (int i = 0; i < 50; ++i) {
    double x = 60 + (i % 10) * 55;
    double y = 100 + (i / 10) * 90;
    double density = 0.3 + 0.054 * i;
    vessel->AddSolid(x, y, 0.1 * i, density, 40, 30, i % 3 == 0 ? "circle" : "box", PieceHandle(i + 1));
  }
  for (int i = 0; i < 120; ++i) {
    vessel->applyTilt(0.1, 1);
    vessel->step();
    vessel->takeTouching();
    vessel->takeHits();
  }
  return vessel;
}

// Wall-clock ms per step over n steps of a settled scene.
inline double msPerStep(VesselWorld& vessel, int n) {
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    vessel.applyTilt(0.1, 1);
    vessel.step();
    vessel.takeTouching();
    vessel.takeHits();
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / n;
}

}  // namespace lab::physics::bench
