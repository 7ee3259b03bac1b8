// The vessel's rigid-body world: the screen-sized box of four walls (the top
// one the lid, off until closed), gravity from the device's tilt, the liquid's
// buoyancy and drag controller, the pieces' bodies, stirring and explosions,
// and the touching piece pairs of each step recorded for after the step.
//
// Units: world units are pixels / scale (30); y points down the screen.
// A body's user data is a piece handle (non-zero), never a pointer; walls
// carry 0.
#pragma once

#include "lab/model/physics/Controllers.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace lab::physics {

inline constexpr double kScale = 30;             // pixels per world unit
inline constexpr double kG = 6.9688888888888885; // the lab's gravity constant
inline constexpr float kTimeStep = 0.03333333333333333f;
inline constexpr int kVelocityIterations = 10;
inline constexpr int kPositionIterations = 10;
inline constexpr float kRestitutionThreshold = 50;

// The length of the tilt (x, y) when it gives a direction: positive and
// finite. Otherwise 0: both shares 0 (the device lying flat) or no reading
// yet, and whoever divides by the length keeps the direction it had.
double tiltLength(double x, double y);

// Gravity and the surface normal from the smoothed accelerometer readings.
// Both divide by the readings' length: a length of 0 or one that is not finite
// keeps the last values (at start (0, G x scale) and (0, -1)).
class TiltGravity {
public:
    b2Vec2 gravity(double xfact, double yfact, double antiG);
    b2Vec2 normal(double xfact, double yfact);

private:
    b2Vec2 lastGravity_ {0, float(kG* kScale)};
    b2Vec2 lastNormal_ {0, -1};
};

// The drag factors a liquid's viscosity gives: min(8, 5 / v) and min(4, 2 / v).
struct Drags {
    double linear;
    double angular;
};
Drags dragsForViscosity(double viscosity);

using PieceHandle = std::uintptr_t;

struct TouchingPair {
    PieceHandle a;
    PieceHandle b;
};

struct Hit {
    PieceHandle piece; // the body of the contact's first fixture
    double energy;     // the sum of the squared normal impulses
};

class VesselWorld : private b2ContactListener, private b2DestructionListener {
public:
    // width and height: the screen in pixels.
    VesselWorld(double width, double height);
    ~VesselWorld() override;

    ControllerWorld& controllerWorld() { return world_; }
    b2World& world() { return world_.world(); }
    b2BuoyancyController& buoyancy() { return bc_; }
    b2Body* wallUp() const { return wallUp_; }
    b2Body* wallB() const { return wallB_; }
    double antiG() const { return antiG_; }

    // The frame's gravity from the readings (Test's Update, steps 1 to 3).
    void applyTilt(double xfact, double yfact);
    void setFluid(double density, double viscosity);
    // The surface line from the tilt: the normal against the tilted gravity and
    // the offset -cos(angle) x surfaceY / scale (surfaceY: the surface's screen
    // y at the liquid's reference x, pixels). Without a liquid the line lies at
    // the bottom edge of the screen.
    void setSurface(double xfact, double yfact, double angle, double surfaceY);
    void clearSurface();
    // The floor on frozen liquid (liquidX, liquidY: the liquid's reference point,
    // liquidY above the bottom, pixels; angle its surface's tilt), else back at
    // the vessel's bottom once.
    void placeFloor(bool frozen, double liquidX, double liquidY, double angle);
    // One fixed step: controllers, then the world, then the forces cleared.
    void step();

    void OpenUp(bool open);
    void MoveUp(double yPixels);
    void SetAntiG(bool on);
    // shape: "circle" (width is the radius) or "box"; any other is refused.
    b2Body* AddSolid(double x, double y, double angle, double density, double width, double height,
        std::string_view shape, PieceHandle piece, double friction = 0.5, double restitution = 0.3);
    void destroyBody(b2Body* body);
    void Blend(b2Vec2 pointPixels);
    void physExplosion(b2Vec2 centre, double radius, double power);
    // The first non-static body (any body with includeStatic) whose shape holds
    // the point, in world units.
    b2Body* bodyAt(b2Vec2 point, bool includeStatic = false);

    // Dragging with a mouse joint from the ground body: started only when no
    // drag runs; the target follows the pointer (world units). Ending it at a
    // pointer y (pixels) at or above H(20) gives the dragged piece, which is to
    // be removed, else 0. Dropping it ends it with nothing to remove. A
    // dragged body that is destroyed ends the drag.
    bool startDrag(b2Body* body, b2Vec2 target);
    void moveDrag(b2Vec2 target);
    PieceHandle endDrag(double pointerYPixels);
    void dropDrag();
    bool isDragging() const { return isDragging_; }
    b2MouseJoint* mouseJoint() const { return mouseJoint_; }

    // The touching piece pairs and the hits recorded by the steps since the
    // last take (AddSolid's extra step included), in recorded order.
    std::vector<TouchingPair> takeTouching() { return std::exchange(touching_, {}); }
    std::vector<Hit> takeHits() { return std::exchange(hits_, {}); }
    static PieceHandle pieceOf(b2Body* body) { return body->GetUserData().pointer; }

private:
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override { }
    b2Body* wall(double cx, double cy, double hx, double hy);

    ControllerWorld world_;
    b2BuoyancyController bc_;
    TiltGravity tilt_;
    double width_;
    double height_;
    double antiG_ = 1;
    b2Body* wallUp_ = nullptr;
    b2Body* wallB_ = nullptr;
    b2Body* ground_ = nullptr;
    b2MouseJoint* mouseJoint_ = nullptr;
    bool isDragging_ = false;
    std::vector<TouchingPair> touching_;
    std::vector<Hit> hits_;
};

} // namespace lab::physics
