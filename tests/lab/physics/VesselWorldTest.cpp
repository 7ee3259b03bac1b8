// The vessel's rigid-body world on the patched Box2D: its settings, the tilt
// gravity, the controller lists, the submerged parts, buoyancy, stirring,
// explosions and the touching pairs that are handled after each step.
#include "lab/model/physics/VesselWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

namespace lab::physics {
namespace {

// Checks the vessel's physics by placing pieces in a world and comparing the bodies' state with
// values worked out by hand. Where time has to pass, applyTilt first sets gravity from a reading,
// then step runs the controllers and the solver; touching pairs are taken after that, by piece
// handle. AddSolid, MoveUp and Blend take pixels, while body positions, bodyAt and moveDrag use
// world units, kScale pixels to a unit. Y grows downward, so a level surface at y = s is stored as
// normal (0, -1) with offset -s, and points with a larger y are submerged.
constexpr double kW = 640;
constexpr double kH = 1136;
constexpr double kGravity = 209.06666666666666;

TEST(VesselSettings, PatchedConstantsReadBack) {
  struct Row {
    const char* name;
    double value;
    double wanted;
  } rows[] = {
      {"b2_angularSlop", b2_angularSlop, 10.0 / 180 * M_PI},
      {"b2_maxLinearCorrection", b2_maxLinearCorrection, 0.1},
      {"b2_maxAngularCorrection", b2_maxAngularCorrection, 0.5 / 180 * M_PI},
      {"b2_maxTranslation", b2_maxTranslation, 20},
      {"b2_maxRotation", b2_maxRotation, 0.3 * M_PI},
      {"b2_baumgarte", b2_baumgarte, 0.4},
      {"b2_aabbMultiplier", b2_aabbMultiplier, 2},
      {"b2_linearSlop", b2_linearSlop, 0.005},
      {"b2_aabbExtension", b2_aabbExtension, 0.1},
      {"b2_toiBaumgarte", b2_toiBaumgarte, 0.75},
  };
  for (const Row& row : rows) {
    std::printf("%-24s %.9g\n", row.name, row.value);
    // The library's values are compared with doubles, so the tolerance absorbs the rounding of a
    // float such as 0.1f.
    EXPECT_NEAR(row.value, row.wanted, 1e-6) << row.name;
  }
  // The velocity threshold is each fixture's: the walls' and the pieces'.
  VesselWorld vessel(kW, kH);
  b2Body* piece = vessel.AddSolid(320, 300, 0, 1, 30, 30, "box", 1);
  std::printf("%-24s %.9g\n", "restitutionThreshold", double(piece->GetFixtureList()->GetRestitutionThreshold()));
  EXPECT_EQ(piece->GetFixtureList()->GetRestitutionThreshold(), 50.0f);
  EXPECT_EQ(vessel.wallB()->GetFixtureList()->GetRestitutionThreshold(), 50.0f);
}

TEST(VesselGravity, TiltReadingsTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double xfact, yfact, antiG;
    double gx, gy;  // the gravity wanted
  } rows[] = {
      {0, 1, 1, 0, kGravity},
      {1, 0, 1, -kGravity, 0},
      {0.5, 0.5, 1, -kGravity / std::sqrt(2.0), kGravity / std::sqrt(2.0)},
      {0.3, -0.4, 1, -kGravity * 0.6, -kGravity * 0.8},
      {0.5, 0.5, -1, 0, -kGravity},  // anti-gravity points up whatever the tilt
  };
  for (const Row& row : rows) {
    TiltGravity tilt;
    b2Vec2 g = tilt.gravity(row.xfact, row.yfact, row.antiG);
    EXPECT_NEAR(g.x, row.gx, 1e-4) << row.xfact << "," << row.yfact;
    EXPECT_NEAR(g.y, row.gy, 1e-4) << row.xfact << "," << row.yfact;
    EXPECT_NEAR(g.Length(), kGravity, 1e-4);
  }
  // A zero or unknown reading keeps the last gravity and normal; at start
  // those are (0, G x 30) and (0, -1).
  TiltGravity tilt;
  // One NaN component is enough to make a reading unknown. 1e308 is finite, but its square
  // overflows to infinity, so this pair must be turned down like a zero reading.
  for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{nan, 1.0}, std::pair{1e308, 1e308}}) {
    EXPECT_NEAR(tilt.gravity(x, y, 1).y, kGravity, 1e-4);
    EXPECT_EQ(tilt.gravity(x, y, 1).x, 0.0f);
    EXPECT_EQ(tilt.normal(x, y).y, -1.0f);
  }
  // Moves the stored gravity and normal away from their start values, so the zero readings below
  // show that the last good value is kept and not the initial one. The normal points against
  // gravity: gravity goes to -x, the normal to +x.
  tilt.gravity(1, 0, 1);
  tilt.normal(1, 0);
  b2Vec2 g = tilt.gravity(0, 0, 1);
  b2Vec2 n = tilt.normal(0, 0);
  EXPECT_NEAR(g.x, -kGravity, 1e-4);
  EXPECT_EQ(g.y, 0.0f);
  EXPECT_EQ(n.x, 1.0f);
  EXPECT_EQ(n.y, 0.0f);
}

TEST(VesselGravity, ZeroReadingKeepsBodiesFinite) {
  VesselWorld vessel(kW, kH);
  // Puts the surface line at the vessel's bottom edge, so the falling piece meets no liquid.
  vessel.buoyancy().offset = -kH / kScale;
  b2Body* piece = vessel.AddSolid(320, 300, 0, 1, 30, 30, "box", 1);
  for (int i = 0; i < 30; ++i) {
    // A zero reading has no direction. Dividing by its length would give NaN, which the solver
    // would carry into the body's velocity and position; keeping the initial downward gravity lets
    // the piece fall as usual.
    vessel.applyTilt(0, 0);
    vessel.step();
  }
  EXPECT_TRUE(std::isfinite(piece->GetPosition().y));
  EXPECT_GT(piece->GetPosition().y, 300 / kScale);  // still falling down
}

TEST(VesselFluid, DragsFromViscosity) {
  struct Row {
    double viscosity, linear, angular;
  } rows[] = {{0.5, 8, 4}, {2, 2.5, 1}, {0, 8, 4}, {1, 5, 2}};
  for (const Row& row : rows) {
    Drags drags = dragsForViscosity(row.viscosity);
    EXPECT_DOUBLE_EQ(drags.linear, row.linear) << row.viscosity;
    EXPECT_DOUBLE_EQ(drags.angular, row.angular) << row.viscosity;
  }
}

TEST(VesselWorldFreeFall, MatchesSemiImplicitEulerExactly) {
  // A tall vessel, so that 30 steps fall freely.
  VesselWorld vessel(3000, 6000);
  vessel.buoyancy().offset = -6000 / kScale;  // no liquid: nothing on screen submerged
  // Gravity has to be set before it is copied below, as the hand-made integration uses that copy
  // for all 30 steps.
  vessel.applyTilt(0.3, 1);
  b2Body* piece = vessel.AddSolid(1500, 300, 0, 2, 30, 30, "box", 1);
  const b2Vec2 g = vessel.world().GetGravity();
  const float h = kTimeStep;
  const float mass = piece->GetMass();
  const float invMass = 1.0f / mass;
  b2Vec2 v(0, 0);
  b2Vec2 c = piece->GetWorldCenter();
  for (int i = 0; i < 30; ++i) {
    vessel.applyTilt(0.3, 1);
    vessel.step();
    // Repeats the solver's own grouping of factors in float. Shortening it to h * g is equal on
    // paper but may round differently, and the checks below ask for exactly equal floats.
    v += h * invMass * (1.0f * mass * g);
    // Uses the velocity already updated in this step, which is what makes the method
    // semi-implicit. From rest, 30 steps cover 465 times h * h * g (1 + 2 + ... + 30); moving
    // before the velocity update would give 435.
    c += h * v;
    ASSERT_EQ(piece->GetWorldCenter().x, c.x) << "step " << i;
    ASSERT_EQ(piece->GetWorldCenter().y, c.y) << "step " << i;
  }
  EXPECT_LT(c.x, 1500 / kScale - 20);  // the x reading is mirrored
  EXPECT_GT(c.y, 300 / kScale + 90);
}

TEST(VesselControllers, ListsOfBothSides) {
  VesselWorld vessel(kW, kH);
  ControllerWorld& cw = vessel.controllerWorld();
  b2BuoyancyController other;
  cw.AddController(&other);
  EXPECT_EQ(cw.GetControllerList(), &other);  // registering puts it at the head
  EXPECT_EQ(other.GetNext(), &vessel.buoyancy());
  // The vessel has registered its own buoyancy controller, hence two.
  EXPECT_EQ(cw.GetControllerCount(), 2);

  b2Body* a = vessel.AddSolid(100, 300, 0, 1, 30, 30, "box", 1);
  b2Body* b = vessel.AddSolid(200, 300, 0, 1, 30, 30, "box", 2);
  other.AddBody(a);
  // Both pieces are already in the buoyancy controller although the test never added them there:
  // AddSolid does it.
  EXPECT_EQ(vessel.buoyancy().m_bodyCount, 2);
  EXPECT_EQ(vessel.buoyancy().GetBodyList()->body, b);  // most recent first
  EXPECT_EQ(vessel.buoyancy().GetBodyList()->nextBody->body, a);
  // The link record is the body's side of the same relation: it lists the controllers that hold
  // the body, again with the latest first.
  EXPECT_EQ(cw.findLinks(a)->count, 2);
  EXPECT_EQ(cw.findLinks(a)->first->controller, &other);

  // Here a is the tail of the list, so its removal must clear the nextBody of b, and it may drop
  // only this controller's link from a.
  vessel.buoyancy().RemoveBody(a);
  EXPECT_EQ(vessel.buoyancy().m_bodyCount, 1);
  EXPECT_EQ(vessel.buoyancy().GetBodyList()->body, b);
  EXPECT_EQ(vessel.buoyancy().GetBodyList()->nextBody, nullptr);
  EXPECT_EQ(cw.findLinks(a)->count, 1);
  // Removing a body that the controller no longer holds is an error and not a silent no-op.
  EXPECT_THROW(vessel.buoyancy().RemoveBody(a), std::logic_error);

  // Destroying a body takes it out of every controller first.
  vessel.destroyBody(a);
  EXPECT_EQ(other.m_bodyCount, 0);
  EXPECT_EQ(other.GetBodyList(), nullptr);
  // A destroyed body has no link record at all, so the result is null and not a record with count
  // 0.
  EXPECT_EQ(cw.findLinks(a), nullptr);
  // The local controller is declared after the vessel and is destroyed before it, so it is
  // unregistered while both exist.
  cw.RemoveController(&other);
  EXPECT_EQ(cw.GetControllerList(), &vessel.buoyancy());
  b2BuoyancyController loose;
  // The body is valid and still alive; the call throws because the controller was never registered
  // with a world.
  EXPECT_THROW(loose.AddBody(b), std::logic_error);
}

TEST(VesselControllers, SteppedInListOrderBeforeTheSolve) {
  // Logs its id and the watched body's height at the moment it is stepped. It holds a reference to
  // the pointer and not a copy, because the recorders are built before the body exists and must
  // see the later assignment.
  struct Recorder : b2Controller {
    Recorder(std::vector<int>& log, int id, b2Body*& watched, std::vector<float>& ys)
        : log(log), id(id), watched(watched), ys(ys) {}
    void Step(const b2TimeStep& step) override {
      log.push_back(id);
      EXPECT_FLOAT_EQ(step.dt, kTimeStep);
      if (watched) ys.push_back(watched->GetPosition().y);
    }
    std::vector<int>& log;
    int id;
    b2Body*& watched;
    std::vector<float>& ys;
  };
  std::vector<int> log;
  std::vector<float> ys;
  b2Body* watched = nullptr;
  ControllerWorld cw(b2Vec2(0, 10));
  Recorder first(log, 1, watched, ys), second(log, 2, watched, ys);
  cw.AddController(&first);
  cw.AddController(&second);
  b2BodyDef def;
  def.type = b2_dynamicBody;
  watched = cw.world().CreateBody(&def);
  b2CircleShape ball;
  ball.m_radius = 1;
  watched->CreateFixture(&ball, 1);
  cw.Step(kTimeStep, 10, 10);
  cw.Step(kTimeStep, 10, 10);
  // The controller registered last sits at the head and runs first. No body was added to either
  // recorder, so a controller is stepped even when its body list is empty.
  EXPECT_EQ(log, (std::vector<int>{2, 1, 2, 1}));
  // Two recorders in two steps give four samples: indices 0 and 1 belong to the first step, 2 and
  // 3 to the second.
  ASSERT_EQ(ys.size(), 4u);
  EXPECT_EQ(ys[0], 0.0f);  // seen before the first solve moved the body
  EXPECT_GT(ys[2], 0.0f);
}

TEST(VesselBuoyancy, SubmergedPartsOfShapes) {
  b2Transform at;
  at.Set(b2Vec2(0, 10), 0);
  b2PolygonShape box;
  box.SetAsBox(1, 1);
  b2CircleShape circle;
  circle.m_radius = 1;
  const b2Vec2 up(0, -1);
  struct Row {
    const b2Shape* shape;
    double surfaceY;  // the surface line y = surfaceY
    double area, cy;
  } rows[] = {
      {&box, 10, 2, 10.5},       // half under the line
      {&box, 8, 4, 10},          // all under
      {&box, 12, 0, 0},          // all above
      {&box, 10.5, 1, 10.75},
      {&circle, 10, M_PI / 2, 10 + 4 / (3 * M_PI)},
      {&circle, 8, M_PI, 10},
      {&circle, 11.5, 0, 0},
  };
  for (const Row& row : rows) {
    // The offset is the dot product of the normal with a point on the line; for (0, -1) and y =
    // surfaceY that is -surfaceY.
    Submerged part = submergedPart(*row.shape, at, up, -row.surfaceY);
    EXPECT_NEAR(part.area, row.area, 1e-5) << row.surfaceY;
    if (row.area > 0) {
      EXPECT_NEAR(part.centroid.x, 0, 1e-5);
      EXPECT_NEAR(part.centroid.y, row.cy, 1e-5) << row.surfaceY;
    }
  }
  // A turned box cut along its diagonal: a triangle of half the area.
  at.Set(b2Vec2(0, 10), float(M_PI / 4));
  // The line runs through two opposite corners. The triangle left below has base 2 * sqrt(2) and
  // height sqrt(2), so its area is 2, and its centroid lies a third of the height under the line,
  // at about 10.471.
  Submerged part = submergedPart(box, at, up, -10);
  EXPECT_NEAR(part.area, 2, 1e-5);
  EXPECT_NEAR(part.centroid.y, 10 + std::sqrt(2.0) / 3, 1e-5);
}

// Gives the share of the body's area below the surface, as a ratio of two calls to submergedPart.
// The second call moves the line so far off that the whole shape counts as submerged. Only the
// first fixture is read, so the result holds for bodies made of one fixture.
double submergedFraction(b2Body* body, const b2BuoyancyController& bc) {
  b2Fixture* f = body->GetFixtureList();
  Submerged below = submergedPart(*f->GetShape(), body->GetTransform(), bc.normal, bc.offset);
  Submerged all = submergedPart(*f->GetShape(), body->GetTransform(), bc.normal, 1e9);
  return below.area / all.area;
}

TEST(VesselBuoyancy, ArchimedesSettling) {
  struct Row {
    double density, fraction;
  } rows[] = {{0.5, 0.5}, {0.25, 0.25}};
  for (const Row& row : rows) {
    VesselWorld vessel(kW, kH);
    const double surfacePx = 600;
    vessel.buoyancy().offset = -surfacePx / kScale;
    vessel.setFluid(1, 1);
    b2Body* box = vessel.AddSolid(320, 500, 0, row.density, 60, 60, "box", 1);
    // The box starts above the surface, between 470 and 530 px with the line at 600, so it drops
    // in and bobs. The 300 steps give the drag time to damp that motion before the fraction is
    // measured.
    for (int i = 0; i < 300; ++i) {
      vessel.applyTilt(0, 1);
      vessel.step();
    }
    double fraction = submergedFraction(box, vessel.buoyancy());
    std::printf("density %.2f: %.4f of the area below the line\n", row.density, fraction);
    EXPECT_NEAR(fraction, row.fraction, 0.02) << row.density;
  }
  // A heavy box sinks and rests on the floor, whose top lies at H(99).
  VesselWorld vessel(kW, kH);
  vessel.buoyancy().offset = -600 / kScale;
  vessel.setFluid(1, 1);
  b2Body* heavy = vessel.AddSolid(320, 500, 0, 8, 60, 60, "box", 1);
  for (int i = 0; i < 300; ++i) {
    vessel.applyTilt(0, 1);
    vessel.step();
  }
  // The box is 60 px high, so its lower face lies one world unit below its centre. The floor's top
  // is at 1124.64 px.
  double bottomPx = (heavy->GetPosition().y + 1) * kScale;
  EXPECT_NEAR(bottomPx, kH * 0.99, 1.0);
}

TEST(VesselPushes, BlendReachTable) {
  struct Row {
    double dx, dy;  // the piece from the stirring point, world units
    bool pushed;
  } rows[] = {{29, 0, true}, {-29, 0, true}, {31, 0, false}, {0, 25, false}, {0, -25, false}, {10, 10, true}};
  // The row (0, 25) is nearer than 30 units and still gets no push, while (10, 10) does, so
  // distance alone does not decide: the reach is shorter vertically than sideways.
  for (const Row& row : rows) {
    VesselWorld vessel(kW, kH);
    vessel.world().SetGravity(b2Vec2(0, 0));
    const b2Vec2 p(10, 40);  // world units
    b2Body* piece = vessel.AddSolid((p.x + row.dx) * kScale, (p.y + row.dy) * kScale, 0, 1, 15, 15, "box", 1);
    // The impulse changes the velocity at once, so no step is needed. That also lets rows lie
    // outside the vessel, such as x = 10 - 29 = -19, without a wall having a say.
    vessel.Blend(b2Vec2(float(p.x * kScale), float(p.y * kScale)));
    b2Vec2 v = piece->GetLinearVelocity();
    EXPECT_EQ(v.Length() > 0, row.pushed) << row.dx << "," << row.dy;
    if (row.pushed) {
      EXPECT_GT(v.x * row.dx, 0);  // away from the point
      double dist = std::hypot(row.dx, row.dy);
      // The push falls linearly to zero at 30 units. For (10, 10) the distance is 14.142 and k is
      // 15.858, so v.x is 11.213 and v.y, cut to 0.4, is 4.485.
      double k = (30 - dist) / 30 * 30;  // per unit of mass
      EXPECT_NEAR(v.x, k * row.dx / dist, 1e-3);
      EXPECT_NEAR(v.y, k * row.dy / dist * 0.4, 1e-3);
    }
  }
}

TEST(VesselPushes, ExplosionReach) {
  struct Row {
    double distance, speed;  // speed = impulse / mass; the piece's mass is 4
  } rows[] = {{5, 0.5 * 100 / 4}, {10, 0}, {2.5, 0.75 * 100 / 4}};
  for (const Row& row : rows) {
    VesselWorld vessel(kW, kH);
    vessel.world().SetGravity(b2Vec2(0, 0));
    b2Vec2 centre(10, 20);
    // The offsets 0.6 and 0.8 form a unit vector, so the piece's centre lies row.distance from the
    // explosion, and the direction can be checked as v.x / v.Length() = 0.6. The explosion's
    // centre is in world units, unlike the point given to Blend.
    b2Body* piece = vessel.AddSolid((centre.x + row.distance * 0.6) * kScale, (centre.y + row.distance * 0.8) * kScale,
                                    0, 1, 60, 60, "box", 1);
    // The expected speeds rest on this mass: 60 px are 2 units at 30 px to a unit, so the area is
    // 4 at density 1.
    ASSERT_FLOAT_EQ(piece->GetMass(), 4);
    vessel.physExplosion(centre, 10, 100);
    b2Vec2 v = piece->GetLinearVelocity();
    EXPECT_NEAR(v.Length(), row.speed, 1e-3) << row.distance;
    // A piece at rest has no direction, and its length of zero must not be divided by.
    if (row.speed > 0) {
      EXPECT_NEAR(v.x / v.Length(), 0.6, 1e-4);
    }
  }
}

TEST(VesselWorldShape, WallsLidAndPicking) {
  VesselWorld vessel(kW, kH);
  vessel.buoyancy().offset = -kH / kScale;
  // The lid starts open, which means its body is disabled; OpenUp(false) closes it by enabling the
  // body.
  EXPECT_FALSE(vessel.wallUp()->IsEnabled());
  vessel.OpenUp(false);
  EXPECT_TRUE(vessel.wallUp()->IsEnabled());
  vessel.MoveUp(200);
  EXPECT_NEAR(vessel.wallUp()->GetPosition().y * kScale + 10, 200, 1e-3);  // lower face at y = 200
  vessel.OpenUp(true);
  EXPECT_FALSE(vessel.wallUp()->IsEnabled());

  b2Body* piece = vessel.AddSolid(320, 400, 0, 1, 60, 60, "box", 7);
  EXPECT_EQ(vessel.bodyAt(b2Vec2(320 / kScale, 400 / kScale)), piece);
  EXPECT_EQ(vessel.bodyAt(b2Vec2(100 / kScale, 400 / kScale)), nullptr);
  // The point at 1130 px is inside the floor, whose top is at 1124.64. Static bodies are passed
  // over unless the second argument asks for them.
  EXPECT_EQ(vessel.bodyAt(b2Vec2(320 / kScale, 1130 / kScale)), nullptr);  // the floor is static
  EXPECT_EQ(vessel.bodyAt(b2Vec2(320 / kScale, 1130 / kScale), true), vessel.wallB());
  EXPECT_THROW(vessel.AddSolid(320, 400, 0, 1, 60, 60, "triangle", 8), std::invalid_argument);

  // Falling onto the floor: its top is at H(99).
  for (int i = 0; i < 120; ++i) {
    vessel.applyTilt(0, 1);
    vessel.step();
  }
  EXPECT_NEAR((piece->GetPosition().y + 1) * kScale, kH * 0.99, 1.0);
  // Anti-gravity with the lid open: the piece leaves through the top.
  vessel.SetAntiG(true);
  EXPECT_FALSE(vessel.buoyancy().useWorldGravity);
  for (int i = 0; i < 120; ++i) {
    vessel.applyTilt(0, 1);
    vessel.step();
  }
  EXPECT_LT(piece->GetPosition().y, 0);
}

TEST(VesselWorldShape, SurfaceLineAndFloorOnIce) {
  VesselWorld vessel(kW, kH);
  vessel.clearSurface();
  // With no liquid the line lies on the bottom edge, the same offset that other tests here set by
  // hand.
  EXPECT_FLOAT_EQ(vessel.buoyancy().offset * kScale, -kH);
  vessel.setSurface(0.6, 0.8, 0.5, 700);
  EXPECT_FLOAT_EQ(vessel.buoyancy().normal.x, 0.6f);
  EXPECT_FLOAT_EQ(vessel.buoyancy().normal.y, -0.8f);
  // The angle shortens the level's distance from the origin: cos(0.5) * 700 / 30 is about 20.477.
  // The tolerance of 1e-9 relies on the offset being a double, as neighbouring floats near 20 are
  // about 2e-6 apart.
  EXPECT_NEAR(vessel.buoyancy().offset, -std::cos(0.5) * 700 / kScale, 1e-9);
  vessel.setSurface(0, 0, 0, 700);  // a zero reading keeps the last normal
  EXPECT_FLOAT_EQ(vessel.buoyancy().normal.x, 0.6f);

  const float bottom = vessel.wallB()->GetPosition().y;
  vessel.placeFloor(true, 320, 200, 0.2);
  EXPECT_NEAR(vessel.wallB()->GetPosition().x * kScale, 320, 1e-3);
  // On ice the floor's usual 99 percent of the height is added to the height measured from the
  // bottom: 1136 - 200 + 1124.64 = 2060.64 px.
  EXPECT_NEAR(vessel.wallB()->GetPosition().y * kScale, kH - 200 + kH * 0.99, 1e-2);
  EXPECT_FLOAT_EQ(vessel.wallB()->GetAngle(), 0.2f);
  vessel.placeFloor(false, 0, 0, 0);
  EXPECT_EQ(vessel.wallB()->GetPosition().x, 0.0f);
  EXPECT_EQ(vessel.wallB()->GetPosition().y, bottom);
  EXPECT_EQ(vessel.wallB()->GetAngle(), 0.0f);
  // Once back, the floor is left alone.
  vessel.wallB()->SetTransform(b2Vec2(0, 5), 0.1f);
  vessel.placeFloor(false, 0, 0, 0);
  EXPECT_EQ(vessel.wallB()->GetPosition().y, 5.0f);
}

TEST(VesselDrag, ReleaseLineAndDestroyedBody) {
  struct Row {
    double releaseY;  // pixels
    bool removed;
  } rows[] = {{kH * 0.2, true}, {kH * 0.2 + 0.5, false}, {10, true}, {900, false}};
  for (const Row& row : rows) {
    VesselWorld vessel(kW, kH);
    vessel.buoyancy().offset = -kH / kScale;
    b2Body* piece = vessel.AddSolid(320, 600, 0, 1, 60, 60, "box", 5);
    ASSERT_TRUE(vessel.startDrag(piece, piece->GetPosition()));
    EXPECT_FALSE(vessel.startDrag(piece, piece->GetPosition()));  // one drag at a time
    EXPECT_FLOAT_EQ(vessel.mouseJoint()->GetMaxForce(), 600 * piece->GetMass());
    for (int i = 0; i < 30; ++i) {
      // The pointer goes to the joint in world units, whereas endDrag takes the release height in
      // pixels.
      vessel.moveDrag(b2Vec2(float(320 / kScale), float(row.releaseY / kScale)));
      vessel.applyTilt(0, 1);
      vessel.step();
    }
    // At a release height of 10 the piece is measured against 30, half its own height, and not
    // against the pointer.
    EXPECT_NEAR(piece->GetPosition().y * kScale, std::max(row.releaseY, 30.0), 40);  // it followed the pointer
    // Returns the handle of the piece to remove, or 0 when it stays, so 0 cannot serve as a
    // piece's handle.
    EXPECT_EQ(vessel.endDrag(row.releaseY), row.removed ? 5u : 0u) << row.releaseY;
    EXPECT_FALSE(vessel.isDragging());
    EXPECT_EQ(vessel.mouseJoint(), nullptr);
  }
  // A dragged body destroyed (a reaction consumed it) ends the drag.
  VesselWorld vessel(kW, kH);
  b2Body* piece = vessel.AddSolid(320, 600, 0, 1, 60, 60, "box", 5);
  ASSERT_TRUE(vessel.startDrag(piece, piece->GetPosition()));
  // Box2D destroys a body's joints together with the body, so the vessel must drop its mouse joint
  // pointer here or the calls below would use a freed joint.
  vessel.destroyBody(piece);
  EXPECT_FALSE(vessel.isDragging());
  EXPECT_EQ(vessel.mouseJoint(), nullptr);
  vessel.moveDrag(b2Vec2(1, 1));
  // Height 0 is well above the release line, but without a drag there is nothing to remove.
  EXPECT_EQ(vessel.endDrag(0), 0u);
  vessel.step();
  EXPECT_EQ(vessel.world().GetJointCount(), 0);
}

TEST(VesselContacts, PairsAreHandledAfterTheStep) {
  VesselWorld vessel(kW, kH);
  vessel.buoyancy().offset = -kH / kScale;
  vessel.AddSolid(320, 1100, 0, 1, 60, 40, "box", 1);
  vessel.AddSolid(320, 1000, 0, 1, 60, 40, "box", 2);
  std::vector<TouchingPair> pairs;
  for (int i = 0; i < 60; ++i) {
    vessel.applyTilt(0, 1);
    vessel.step();
    for (const TouchingPair& p : vessel.takeTouching()) pairs.push_back(p);
  }
  ASSERT_FALSE(pairs.empty());
  for (const TouchingPair& p : pairs) {  // walls never take part
    // Which piece comes first in a pair is not fixed. Piece 1 also comes to rest on the floor, and
    // that contact must not show up as a pair.
    EXPECT_TRUE((p.a == 1 && p.b == 2) || (p.a == 2 && p.b == 1));
  }
  std::vector<Hit> hits = vessel.takeHits();
  EXPECT_FALSE(hits.empty());
  for (const Hit& hit : hits) EXPECT_NE(hit.piece, 0u);
}

// Each touching pair splits both pieces into two halves, outside the step;
// new pieces keep arriving, so that splitting goes on through the 200 frames.
TEST(VesselContacts, SplittingPairsEveryStep) {
  VesselWorld vessel(kW, kH);
  vessel.buoyancy().offset = -600 / kScale;
  vessel.setFluid(1, 1);
  std::map<PieceHandle, b2Body*> alive;
  // Handles start at 1 and are never reused, so a pair that names a destroyed piece cannot match a
  // newer one by accident.
  PieceHandle next = 1;
  auto add = [&](double x, double y, double size) {
    PieceHandle h = next++;
    alive[h] = vessel.AddSolid(x, y, 0.3, 1.5, size, size, "box", h);
  };
  for (int i = 0; i < 6; ++i) add(300 + 10 * i, 1050 - 70 * i, 60);
  int splits = 0;
  int framesWithSplits = 0;
  for (int frame = 0; frame < 200; ++frame) {
    // Tops the vessel up by at most one piece a frame, dropped in at 450 px, above the liquid's
    // surface at 600.
    if (alive.size() < 6) add(280 + 8 * (frame % 10), 450, 60);
    vessel.applyTilt(0.2, 1);
    vessel.step();
    // Box2D locks its world during a step, and bodies may not be created or destroyed then.
    // Splitting therefore works from the pairs handed over afterwards.
    std::vector<TouchingPair> pairs = vessel.takeTouching();
    const int before = splits;
    for (const TouchingPair& pair : pairs) {
      auto a = alive.find(pair.a), b = alive.find(pair.b);
      // A piece can touch several others in one step. The first pair destroys it, and later pairs
      // that name it find no entry in the map.
      if (a == alive.end() || b == alive.end()) continue;  // already split this frame
      // Erasing from a std::map invalidates only the erased iterator, and inserting invalidates
      // none, so b stays usable after a is erased and its halves are added.
      for (auto it : {a, b}) {
        b2Body* body = it->second;
        // Vertex 2 of a box made by SetAsBox is (half width, half height), so twice its x in
        // pixels is the side: 2 * 1 * 30 = 60.
        double size = body->GetFixtureList()->GetShape()->m_type == b2Shape::e_polygon
                          ? 2 * static_cast<b2PolygonShape*>(body->GetFixtureList()->GetShape())->m_vertices[2].x * kScale
                          : 10;
        // The position is copied before destroyBody, because the halves are placed from it after
        // the body is gone.
        b2Vec2 at = body->GetPosition();
        alive.erase(it);
        vessel.destroyBody(body);
        // Ends the splitting: sides go 60, 30, 15, 7.5, and a piece of 7.5 px vanishes without
        // leaving halves.
        if (size > 8) {
          // The halves' centres lie a quarter of the old side to the left and right. For 60 px
          // that is 15 each way, so two 30 px pieces start 30 px apart.
          add(at.x * kScale - size / 4, at.y * kScale, size / 2);
          add(at.x * kScale + size / 4, at.y * kScale, size / 2);
        }
      }
      ++splits;
    }
    if (splits > before) ++framesWithSplits;
    vessel.takeHits();
  }
  std::printf("%d splits on %d of 200 frames, %zu pieces left\n", splits, framesWithSplits, alive.size());
  // Makes sure the scenario really split pieces on many frames; without collisions the checks
  // below would pass and prove little.
  EXPECT_GT(framesWithSplits, 50);
  for (auto& [handle, body] : alive) {
    EXPECT_EQ(VesselWorld::pieceOf(body), handle);
    EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y));
  }
  // Destroyed pieces must have left the buoyancy controller and new ones joined it, so after all
  // the splits its count equals the number of pieces alive.
  EXPECT_EQ(vessel.buoyancy().m_bodyCount, int(alive.size()));
}

}  // namespace
}  // namespace lab::physics
