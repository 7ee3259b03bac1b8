// The controller family beside the rigid-body world: a controller holds a list
// of bodies (threaded through edges that also sit in each body's own list of
// controllers) and is stepped by its world just before each solve. The
// buoyancy controller pushes the submerged part of each body against gravity
// and drags it through the fluid.
#pragma once

#include <box2d/box2d.h>

#include <unordered_map>

namespace lab::physics {

class ControllerWorld;
class b2Controller;

struct b2ControllerEdge {
    b2Controller* controller = nullptr;
    b2Body* body = nullptr;
    b2ControllerEdge* prevBody = nullptr;
    b2ControllerEdge* nextBody = nullptr;
    b2ControllerEdge* prevController = nullptr;
    b2ControllerEdge* nextController = nullptr;
};

class b2Controller {
public:
    b2Controller() = default;
    b2Controller(const b2Controller&) = delete;
    b2Controller& operator=(const b2Controller&) = delete;
    virtual ~b2Controller();

    virtual void Step(const b2TimeStep& step);
    virtual void Draw(b2Draw* draw);
    // Adding needs the controller registered with a world (which keeps each
    // body's controller list); removing a body that is not attached is refused.
    void AddBody(b2Body* body);
    void RemoveBody(b2Body* body);
    void Clear();
    b2Controller* GetNext() const { return m_next; }
    ControllerWorld* GetWorld() const { return m_world; }
    b2ControllerEdge* GetBodyList() const { return m_bodyList; }

    int m_bodyCount = 0;
    b2Controller* m_next = nullptr;
    b2Controller* m_prev = nullptr;
    b2ControllerEdge* m_bodyList = nullptr;
    ControllerWorld* m_world = nullptr;
};

// The submerged part of one shape placed by a transform, below the line
// {q : normal . q = offset} (submerged where normal . q < offset).
struct Submerged {
    double area = 0;
    b2Vec2 centroid {0, 0};
};
Submerged submergedPart(const b2Shape& shape, const b2Transform& xf, b2Vec2 normal, double offset);

class b2BuoyancyController : public b2Controller {
public:
    void Step(const b2TimeStep& step) override;

    b2Vec2 normal {0, -1};
    double offset = 0;
    double density = 0;
    b2Vec2 velocity {0, 0};
    double linearDrag = 2;
    double angularDrag = 1;
    bool useDensity = false; // accepted; every shape counts with density 1
    bool useWorldGravity = true;
    bool hasGravity = false;
    b2Vec2 gravity {0, 0};
};

// The rigid-body world with its list of controllers. Bodies are destroyed
// through it so that they leave every controller first.
class ControllerWorld {
public:
    explicit ControllerWorld(b2Vec2 gravity);
    ControllerWorld(const ControllerWorld&) = delete;
    ControllerWorld& operator=(const ControllerWorld&) = delete;
    ~ControllerWorld();

    b2World& world() { return world_; }
    void AddController(b2Controller* controller);
    void RemoveController(b2Controller* controller);
    b2Controller* GetControllerList() const { return controllers_; }
    int GetControllerCount() const { return controllerCount_; }
    // Steps every controller in list order, then the world, then clears forces.
    void Step(float dt, int velocityIterations, int positionIterations);
    void DestroyBody(b2Body* body);

    struct BodyLinks {
        b2ControllerEdge* first = nullptr;
        int count = 0;
    };
    BodyLinks& links(b2Body* body) { return links_[body]; }
    const BodyLinks* findLinks(b2Body* body) const;
    void dropLinks(b2Body* body) { links_.erase(body); }

private:
    b2World world_;
    b2Controller* controllers_ = nullptr;
    int controllerCount_ = 0;
    std::unordered_map<b2Body*, BodyLinks> links_;
};

} // namespace lab::physics
