#pragma once
// The native half of the vessel's world holder (Box2D::Test and its
// subclass Solid): the rigid-body world itself and the bodies by handle,
// kept in a table under the id the holder's m_worldId slot names.
//
// Script code reaches a body through a b2Body object that holds the
// world's Test and the body's handle, never a pointer. A piece's handle is
// also its body's user data and its index in the Test's traced piece table
// (m_pieces); the walls have handles of their own and user data 0. A body
// destroyed through the world leaves the table, so a b2Body kept after it
// finds nothing.

#include "lab/model/physics/VesselWorld.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace lab::physics {

inline constexpr PieceHandle kWallUpHandle = 1;
inline constexpr PieceHandle kWallBHandle = 2;
inline constexpr PieceHandle kFirstPieceHandle = 3;

class WorldHolder {
public:
    WorldHolder(double width, double height);

    VesselWorld* world() const { return m_world.get(); }
    // The body of a handle; null when there is none (never made, or destroyed).
    b2Body* body(PieceHandle handle) const;
    // A new handle for a piece's body, and the body registered under it.
    PieceHandle nextHandle() { return m_nextHandle++; }
    void addBody(PieceHandle handle, b2Body* body) { m_bodies[handle] = body; }
    // Destroys a piece's body in the world (outside a step); false when the handle has none.
    bool destroyBody(PieceHandle handle);

private:
    std::unique_ptr<VesselWorld> m_world;
    std::unordered_map<PieceHandle, b2Body*> m_bodies;
    PieceHandle m_nextHandle = kFirstPieceHandle;
};

// The worlds of the holders made so far, by id (ids start at 1 and are
// never reused). Main thread of each player; guarded for several players.
double makeWorldHolder(double width, double height);
WorldHolder* worldHolder(double id);

} // namespace lab::physics
