/*
 * Keeps world holders in one process-wide table under numeric ids, and maps piece handles to
 * bodies inside a holder. makeWorldHolder stores a new holder and returns its id as a double;
 * worldHolder turns that id back into a pointer, which the table still owns. The mutex covers the
 * table itself and is released before the caller uses the pointer.
 */
#include "lab/model/physics/TestObject.h"

#include <map>
#include <mutex>

namespace lab::physics {

namespace {

struct Table {
    std::mutex lock;
    std::map<uint64_t, std::unique_ptr<WorldHolder>> holders;
    uint64_t next = 1;
};

Table& table()
{
    // Allocated on first use and not deleted, so it outlasts the destruction of statics at exit.
    static Table* t = new Table;
    return *t;
}

} // namespace

WorldHolder::WorldHolder(double width, double height)
    : m_world(std::make_unique<VesselWorld>(width, height))
{
    m_bodies[kWallUpHandle] = m_world->wallUp();
    m_bodies[kWallBHandle] = m_world->wallB();
}

b2Body* WorldHolder::body(PieceHandle handle) const
{
    auto found = m_bodies.find(handle);
    return found == m_bodies.end() ? nullptr : found->second;
}

bool WorldHolder::destroyBody(PieceHandle handle)
{
    // The walls stay for the life of the world.
    if (handle < kFirstPieceHandle)
        return false;
    auto found = m_bodies.find(handle);
    if (found == m_bodies.end())
        return false;
    b2Body* body = found->second;
    m_bodies.erase(found);
    m_world->destroyBody(body);
    return true;
}

double makeWorldHolder(double width, double height)
{
    auto holder = std::make_unique<WorldHolder>(width, height);
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const uint64_t id = t.next++;
    t.holders.emplace(id, std::move(holder));
    return double(id);
}

WorldHolder* worldHolder(double id)
{
    // Negated so that NaN is refused too; 1.9 would truncate to id 1.
    if (!(id >= 1))
        return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.holders.find(uint64_t(id));
    return found == t.holders.end() ? nullptr : found->second.get();
}

} // namespace lab::physics
