#include "lab/model/physics/Controllers.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace lab::physics {

b2Controller::~b2Controller()
{
    if (m_world) {
        Clear();
        m_world->RemoveController(this);
    }
}

void b2Controller::Step(const b2TimeStep&) { }
void b2Controller::Draw(b2Draw*) { }

void b2Controller::AddBody(b2Body* body)
{
    if (!m_world)
        throw std::logic_error("controller: AddBody before the controller is registered with a world");
    auto* edge = new b2ControllerEdge;
    edge->controller = this;
    edge->body = body;
    edge->nextBody = m_bodyList;
    if (m_bodyList)
        m_bodyList->prevBody = edge;
    m_bodyList = edge;
    ++m_bodyCount;
    ControllerWorld::BodyLinks& links = m_world->links(body);
    edge->nextController = links.first;
    if (links.first)
        links.first->prevController = edge;
    links.first = edge;
    ++links.count;
}

void b2Controller::RemoveBody(b2Body* body)
{
    ControllerWorld::BodyLinks* links = m_world ? &m_world->links(body) : nullptr;
    b2ControllerEdge* edge = links ? links->first : nullptr;
    while (edge && edge->controller != this)
        edge = edge->nextController;
    if (!edge) {
        if (links && links->count == 0)
            m_world->dropLinks(body);
        throw std::logic_error("controller: RemoveBody of a body that is not attached");
    }
    if (edge->prevBody)
        edge->prevBody->nextBody = edge->nextBody;
    if (edge->nextBody)
        edge->nextBody->prevBody = edge->prevBody;
    if (m_bodyList == edge)
        m_bodyList = edge->nextBody;
    --m_bodyCount;
    if (edge->prevController)
        edge->prevController->nextController = edge->nextController;
    if (edge->nextController)
        edge->nextController->prevController = edge->prevController;
    if (links->first == edge)
        links->first = edge->nextController;
    if (--links->count == 0)
        m_world->dropLinks(body);
    delete edge;
}

void b2Controller::Clear()
{
    while (m_bodyList)
        RemoveBody(m_bodyList->body);
}

namespace {

Submerged polygonPart(const b2PolygonShape& poly, const b2Transform& xf, b2Vec2 normal, double offset)
{
    // Clip the placed polygon by the half-plane, then the shoelace area and centroid.
    std::vector<double> xs, ys;
    int n = poly.m_count;
    auto depth = [&](double x, double y) { return offset - (normal.x * x + normal.y * y); };
    for (int i = 0; i < n; ++i) {
        b2Vec2 a = b2Mul(xf, poly.m_vertices[i]);
        b2Vec2 b = b2Mul(xf, poly.m_vertices[(i + 1) % n]);
        double da = depth(a.x, a.y), db = depth(b.x, b.y);
        if (da > 0) {
            xs.push_back(a.x);
            ys.push_back(a.y);
        }
        if ((da > 0) != (db > 0)) {
            double t = da / (da - db);
            xs.push_back(a.x + t * (double(b.x) - a.x));
            ys.push_back(a.y + t * (double(b.y) - a.y));
        }
    }
    Submerged out;
    size_t m = xs.size();
    if (m < 3)
        return out;
    double area2 = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < m; ++i) {
        size_t j = (i + 1) % m;
        double cross = xs[i] * ys[j] - xs[j] * ys[i];
        area2 += cross;
        cx += (xs[i] + xs[j]) * cross;
        cy += (ys[i] + ys[j]) * cross;
    }
    if (area2 == 0)
        return out;
    out.area = std::fabs(area2) / 2;
    out.centroid = b2Vec2(float(cx / (3 * area2)), float(cy / (3 * area2)));
    return out;
}

Submerged circlePart(const b2CircleShape& circle, const b2Transform& xf, b2Vec2 normal, double offset)
{
    b2Vec2 c = b2Mul(xf, circle.m_p);
    double r = circle.m_radius;
    // l: how far the centre lies below the line; the submerged part is the
    // segment beyond d = -l from the centre, on the side opposite the normal.
    double l = offset - (double(normal.x) * c.x + double(normal.y) * c.y);
    Submerged out;
    if (l <= -r)
        return out;
    if (l >= r) {
        out.area = b2_pi * r * r;
        out.centroid = c;
        return out;
    }
    double d = -l;
    double root = std::sqrt(r * r - d * d);
    out.area = r * r * std::acos(d / r) - d * root;
    if (out.area <= 0)
        return Submerged {};
    double along = 2 * root * root * root / (3 * out.area);
    out.centroid = b2Vec2(float(c.x - normal.x * along), float(c.y - normal.y * along));
    return out;
}

} // namespace

Submerged submergedPart(const b2Shape& shape, const b2Transform& xf, b2Vec2 normal, double offset)
{
    switch (shape.GetType()) {
    case b2Shape::e_polygon: return polygonPart(static_cast<const b2PolygonShape&>(shape), xf, normal, offset);
    case b2Shape::e_circle: return circlePart(static_cast<const b2CircleShape&>(shape), xf, normal, offset);
    default: return Submerged {};
    }
}

void b2BuoyancyController::Step(const b2TimeStep&)
{
    if (!m_bodyList)
        return;
    if (useWorldGravity) {
        gravity = m_world->world().GetGravity();
        hasGravity = true;
    }
    for (b2ControllerEdge* edge = m_bodyList; edge; edge = edge->nextBody) {
        b2Body* body = edge->body;
        if (!body->IsAwake())
            continue;
        double area = 0, cx = 0, cy = 0;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            Submerged part = submergedPart(*f->GetShape(), body->GetTransform(), normal, offset);
            area += part.area;
            cx += part.area * part.centroid.x;
            cy += part.area * part.centroid.y;
        }
        if (area < DBL_TRUE_MIN)
            continue;
        b2Vec2 centre(float(cx / area), float(cy / area));
        b2Vec2 lift(float(-gravity.x * density * area), float(-gravity.y * density * area));
        body->ApplyForce(lift, centre, true);
        b2Vec2 v = body->GetLinearVelocityFromWorldPoint(centre) - velocity;
        body->ApplyForce(b2Vec2(float(v.x * -linearDrag * area), float(v.y * -linearDrag * area)), centre, true);
        if (body->GetMass() > 0) {
            double torque = -(double(body->GetInertia()) / body->GetMass()) * area * body->GetAngularVelocity() * angularDrag;
            body->ApplyTorque(float(torque), true);
        }
    }
}

ControllerWorld::ControllerWorld(b2Vec2 gravity)
    : world_(gravity)
{
}

ControllerWorld::~ControllerWorld()
{
    while (controllers_) {
        b2Controller* c = controllers_;
        c->Clear();
        RemoveController(c);
    }
}

void ControllerWorld::AddController(b2Controller* controller)
{
    controller->m_world = this;
    controller->m_prev = nullptr;
    controller->m_next = controllers_;
    if (controllers_)
        controllers_->m_prev = controller;
    controllers_ = controller;
    ++controllerCount_;
}

void ControllerWorld::RemoveController(b2Controller* controller)
{
    if (controller->m_world != this)
        return;
    if (controller->m_prev)
        controller->m_prev->m_next = controller->m_next;
    if (controller->m_next)
        controller->m_next->m_prev = controller->m_prev;
    if (controllers_ == controller)
        controllers_ = controller->m_next;
    controller->m_next = controller->m_prev = nullptr;
    controller->m_world = nullptr;
    --controllerCount_;
}

void ControllerWorld::Step(float dt, int velocityIterations, int positionIterations)
{
    b2TimeStep step {};
    step.dt = dt;
    step.inv_dt = dt > 0 ? 1.0f / dt : 0.0f;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.warmStarting = world_.GetWarmStarting();
    for (b2Controller* c = controllers_; c; c = c->m_next)
        c->Step(step);
    world_.Step(dt, velocityIterations, positionIterations);
    world_.ClearForces();
}

const ControllerWorld::BodyLinks* ControllerWorld::findLinks(b2Body* body) const
{
    auto it = links_.find(body);
    return it == links_.end() ? nullptr : &it->second;
}

void ControllerWorld::DestroyBody(b2Body* body)
{
    while (const BodyLinks* links = findLinks(body)) {
        if (!links->first) {
            links_.erase(body);
            break;
        }
        links->first->controller->RemoveBody(body);
    }
    world_.DestroyBody(body);
}

} // namespace lab::physics
