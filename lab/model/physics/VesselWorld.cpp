/*
 * Builds a Box2D world for one screen-sized vessel and turns tilt, liquid and pointer input into
 * forces on its bodies. The constructor places the walls, adds the buoyancy controller and
 * registers this object as listener; the destructor detaches them again. applyTilt, setFluid and
 * setSurface store what the next step works with, and during a step PreSolve and PostSolve append
 * to touching_ and hits_, which grow until they are taken. AddSolid and destroyBody throw when
 * called inside a step.
 */
#include "lab/model/physics/VesselWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lab::physics {

double tiltLength(double x, double y)
{
    double d = std::sqrt(x * x + y * y);
    // NaN fails d > 0, so it gives 0 as well.
    return d > 0 && std::isfinite(d) ? d : 0;
}

b2Vec2 TiltGravity::gravity(double xfact, double yfact, double antiG)
{
    // Reversed gravity ignores the tilt and points straight up the screen, about -209.07 (G x
    // scale).
    if (antiG == -1) {
        lastGravity_ = b2Vec2(0, float(-kG * kScale));
        return lastGravity_;
    }
    double d = tiltLength(xfact, yfact);
    if (d == 0)
        return lastGravity_;
    // A tilt of (3, 4) with antiG 1 has d = 5 and a = 41.81, giving (-125.4, 167.3): the length
    // stays 209.07 however strong the reading.
    double a = kG / d * kScale;
    lastGravity_ = b2Vec2(float(-a * xfact * antiG), float(a * yfact * antiG));
    return lastGravity_;
}

b2Vec2 TiltGravity::normal(double xfact, double yfact)
{
    double len = tiltLength(xfact, yfact);
    if (len == 0)
        return lastNormal_;
    // The same tilt gives (0.6, -0.8), exactly against the gravity above.
    lastNormal_ = b2Vec2(float(xfact / len), float(-yfact / len));
    return lastNormal_;
}

// Viscosity 1 gives drags 5 and 2; at 0.5 both are at their caps, 8 and 4.
Drags dragsForViscosity(double viscosity)
{
    // A viscosity of 0 divides to infinity and takes the caps.
    return Drags {std::min(8.0, 5 / viscosity), std::min(4.0, 2 / viscosity)};
}

VesselWorld::VesselWorld(double width, double height)
    : world_(b2Vec2(0, 10))
    , width_(width)
    , height_(height)
{
    b2World& w = world_.world();
    w.SetAllowSleeping(false);
    w.SetWarmStarting(true);
    double s = kScale;
    double h99 = height * 0.99;
    // The side walls are 200 pixels thick and centred 100 outside the screen, so their inner faces
    // lie at x = 0 and x = width.
    wall(-100 / s, 0, 100 / s, height / s);
    wall((width + 100) / s, 0, 100 / s, height / s);
    // At height 600 the floor's centre is 1194 and its half height 600, so its top is at 594, one
    // percent above the screen's bottom edge.
    wallB_ = wall(0, (height + h99) / s, width / s, height / s);
    wallUp_ = wall(0, -10 / s, width / s, 10 / s);
    wallUp_->SetEnabled(false);
    bc_.normal = b2Vec2(0, -1);
    bc_.useDensity = true;
    world_.AddController(&bc_);
    w.SetContactListener(this);
    w.SetDestructionListener(this);
    b2BodyDef groundDef;
    ground_ = w.CreateBody(&groundDef);
}

VesselWorld::~VesselWorld()
{
    // Box2D must not call back into this object while its members are torn down.
    world_.world().SetContactListener(nullptr);
    world_.world().SetDestructionListener(nullptr);
    // bc_ is declared after world_ and so destroyed before it; it has to leave the world first.
    bc_.Clear();
    world_.RemoveController(&bc_);
}

// Centre and half extents are in world units. The definition keeps Box2D's defaults, a static body
// with user data 0, which is how pieceOf tells a wall from a piece.
b2Body* VesselWorld::wall(double cx, double cy, double hx, double hy)
{
    b2BodyDef def;
    def.position.Set(float(cx), float(cy));
    b2Body* body = world_.world().CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(float(hx), float(hy));
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 0;
    fixture.restitutionThreshold = kRestitutionThreshold;
    body->CreateFixture(&fixture);
    return body;
}

void VesselWorld::applyTilt(double xfact, double yfact)
{
    world_.world().SetGravity(tilt_.gravity(xfact, yfact, antiG_));
}

void VesselWorld::setFluid(double density, double viscosity)
{
    Drags drags = dragsForViscosity(viscosity);
    bc_.density = density;
    bc_.linearDrag = drags.linear;
    bc_.angularDrag = drags.angular;
}

void VesselWorld::setSurface(double xfact, double yfact, double angle, double surfaceY)
{
    bc_.normal = tilt_.normal(xfact, yfact);
    // With angle 0 and surfaceY 300 the offset is -10: the distance along the upward normal, hence
    // the minus sign.
    bc_.offset = -(std::cos(angle) * surfaceY) / kScale;
}

void VesselWorld::clearSurface()
{
    bc_.normal = b2Vec2(0, -1);
    bc_.offset = -height_ / kScale;
}

void VesselWorld::placeFloor(bool frozen, double liquidX, double liquidY, double angle)
{
    const double h99 = height_ * 0.99;
    if (frozen) {
        // At height 600, liquidY 200 and angle 0 the centre is 994 and the top 394, just above the
        // liquid's surface at 400.
        wallB_->SetTransform(b2Vec2(float(liquidX / kScale), float((height_ - liquidY + h99) / kScale)), float(angle));
    } else if (wallB_->GetPosition().x != 0) {
        wallB_->SetTransform(b2Vec2(0, float((height_ + h99) / kScale)), 0);
    }
}

void VesselWorld::step()
{
    world_.Step(kTimeStep, kVelocityIterations, kPositionIterations);
}

void VesselWorld::OpenUp(bool open) { wallUp_->SetEnabled(!open); }

void VesselWorld::MoveUp(double yPixels)
{
    // yPixels is the lid's lower edge; its half height of 10 puts the centre 10 higher.
    wallUp_->SetTransform(b2Vec2(0, float((yPixels - 10) / kScale)), wallUp_->GetAngle());
}

void VesselWorld::SetAntiG(bool on)
{
    // Gravity itself turns at the next applyTilt; the controller stops using the world's gravity
    // at once.
    antiG_ = on ? -1 : 1;
    bc_.useWorldGravity = !on;
}

b2Body* VesselWorld::AddSolid(double x, double y, double angle, double density, double width, double height,
    std::string_view shape, PieceHandle piece, double friction, double restitution)
{
    // Both shapes are declared out here because the fixture definition holds a pointer to one of
    // them until CreateFixture clones it.
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef fixture;
    if (shape == "circle") {
        circle.m_radius = float(width / kScale);
        fixture.shape = &circle;
    } else if (shape == "box") {
        // SetAsBox takes half extents: a 60 pixel side becomes 1 world unit either way. For a
        // circle the width is taken as the radius.
        box.SetAsBox(float(width / kScale * 0.5), float(height / kScale * 0.5));
        fixture.shape = &box;
    } else {
        throw std::invalid_argument("AddSolid: the shape must be \"circle\" or \"box\"");
    }
    if (world_.world().IsLocked())
        throw std::logic_error("AddSolid inside a world step");
    // The bodies already present advance one time step before the new one exists.
    world_.Step(kTimeStep, kVelocityIterations, kPositionIterations);
    fixture.density = float(density);
    fixture.friction = float(friction);
    fixture.restitution = float(restitution);
    fixture.restitutionThreshold = kRestitutionThreshold;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(float(x / kScale), float(y / kScale));
    def.angle = float(angle);
    // Must not be 0, or the contact callbacks would take the piece for a wall.
    def.userData.pointer = piece;
    b2Body* body = world_.world().CreateBody(&def);
    body->CreateFixture(&fixture);
    // Bodies added here feel buoyancy and drag; the walls do not join the controller.
    bc_.AddBody(body);
    return body;
}

void VesselWorld::destroyBody(b2Body* body)
{
    if (world_.world().IsLocked())
        throw std::logic_error("destroying a body inside a world step");
    world_.DestroyBody(body);
}

namespace {

// Lets a lambda serve as Box2D's query callback. Returning false ends the query, true goes on to
// the next fixture.
template<typename F>
struct QueryAll : b2QueryCallback {
    explicit QueryAll(F f)
        : fn(f)
    {
    }
    bool ReportFixture(b2Fixture* fixture) override { return fn(fixture); }
    F fn;
};

template<typename F>
void query(b2World& world, b2Vec2 lo, b2Vec2 hi, F f)
{
    QueryAll<F> callback(f);
    b2AABB box;
    box.lowerBound = lo;
    box.upperBound = hi;
    world.QueryAABB(&callback, box);
}

} // namespace

void VesselWorld::Blend(b2Vec2 pointPixels)
{
    b2Vec2 p(float(pointPixels.x / kScale), float(pointPixels.y / kScale));
    // The query works on bounding boxes, so the distance is checked again below.
    query(world_.world(), p - b2Vec2(100, 20), p + b2Vec2(100, 20), [&](b2Fixture* fixture) {
        b2Body* body = fixture->GetBody();
        b2Vec2 c = body->GetWorldCenter();
        b2Vec2 d = c - p;
        float dist = d.Normalize();
        if (dist <= 30) {
            // Falls off linearly to 0 at 30 units and scales with mass, so heavy and light bodies
            // gain the same speed: mass 2 at distance 15 gets 0.5 x 2 x 30 = 30.
            double k = (30 - dist) / 30.0 * body->GetMass() * 30;
            body->ApplyLinearImpulse(b2Vec2(float(k * d.x), float(k * d.y * 0.4)), c, true);
        }
        return true;
    });
}

void VesselWorld::physExplosion(b2Vec2 centre, double radius, double power)
{
    const b2Vec2 r {float(radius), float(radius)};
    query(world_.world(), centre - r, centre + r, [&](b2Fixture* fixture) {
        b2Body* body = fixture->GetBody();
        b2Vec2 c = body->GetWorldCenter();
        b2Vec2 d = c - centre;
        float dist = d.Normalize();
        if (dist <= radius) {
            // Mass plays no part here, so light bodies fly faster. Radius 10, power 50 and
            // distance 4 give 30. The centre and radius are in world units, unlike Blend's point.
            double k = (radius - dist) / radius * power;
            body->ApplyLinearImpulse(b2Vec2(float(d.x * k), float(d.y * k)), c, true);
        }
        return true;
    });
}

b2Body* VesselWorld::bodyAt(b2Vec2 point, bool includeStatic)
{
    b2Body* found = nullptr;
    b2Vec2 e(0.001f, 0.001f);
    query(world_.world(), point - e, point + e, [&](b2Fixture* fixture) {
        b2Body* body = fixture->GetBody();
        // A bounding box can overlap the point where the shape does not, so the exact shape
        // decides.
        if ((includeStatic || body->GetType() != b2_staticBody) && fixture->GetShape()->TestPoint(body->GetTransform(), point)) {
            found = body;
            return false;
        }
        return true;
    });
    return found;
}

bool VesselWorld::startDrag(b2Body* body, b2Vec2 target)
{
    if (mouseJoint_ || !body || body->GetType() == b2_staticBody)
        return false;
    b2MouseJointDef def;
    def.bodyA = ground_;
    def.bodyB = body;
    def.target = target;
    def.collideConnected = true;
    // Force and spring scale with the body's mass, so heavy and light pieces follow the pointer
    // alike, at 5 Hz with damping ratio 0.7.
    def.maxForce = 600 * body->GetMass();
    b2LinearStiffness(def.stiffness, def.damping, 5.0f, 0.7f, ground_, body);
    mouseJoint_ = static_cast<b2MouseJoint*>(world_.world().CreateJoint(&def));
    body->SetAwake(true);
    isDragging_ = true;
    return true;
}

void VesselWorld::moveDrag(b2Vec2 target)
{
    if (mouseJoint_)
        mouseJoint_->SetTarget(target);
}

PieceHandle VesselWorld::endDrag(double pointerYPixels)
{
    if (!mouseJoint_)
        return 0;
    // Read before dropDrag, which destroys the joint. At height 600 a pointer y of 120 or less
    // gives the piece.
    PieceHandle piece = pointerYPixels <= height_ * 0.2 ? pieceOf(mouseJoint_->GetBodyB()) : 0;
    dropDrag();
    return piece;
}

void VesselWorld::dropDrag()
{
    if (!mouseJoint_)
        return;
    world_.world().DestroyJoint(mouseJoint_);
    // Box2D does not announce a joint destroyed explicitly, so the state is cleared by hand.
    mouseJoint_ = nullptr;
    isDragging_ = false;
}

void VesselWorld::SayGoodbye(b2Joint* joint)
{
    // Reached when the joint dies with one of its bodies; without this the pointer would dangle.
    if (joint == mouseJoint_) {
        mouseJoint_ = nullptr;
        isDragging_ = false;
    }
}

// Inside the step only the pairs and impulses are written down; whatever
// they start (reactions, sounds, splitting) runs after the step.
void VesselWorld::PreSolve(b2Contact* contact, const b2Manifold*)
{
    if (!contact->IsTouching())
        return;
    PieceHandle a = pieceOf(contact->GetFixtureA()->GetBody());
    PieceHandle b = pieceOf(contact->GetFixtureB()->GetBody());
    // Walls have handle 0 and drop out. A pair still touching on a later step is recorded again.
    if (a && b)
        touching_.push_back(TouchingPair {a, b});
}

void VesselWorld::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    PieceHandle a = pieceOf(contact->GetFixtureA()->GetBody());
    if (!a)
        return;
    // Normal impulses of 3 and 4 give 25; no root is taken.
    double energy = 0;
    for (int i = 0; i < impulse->count; ++i)
        energy += double(impulse->normalImpulses[i]) * impulse->normalImpulses[i];
    hits_.push_back(Hit {a, energy});
}

} // namespace lab::physics
