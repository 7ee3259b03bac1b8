// The Stage's stageVideos vector: one StageVideo per plane the window
// offers. Hardware planes are always disabled here, so the window offers
// one software plane.

#include "player/display/stage/StageObject.h"

#include "player/host/toplevel/PlayerToplevel.h"
#include "player/video/script/StageVideoObject.h"
#include "player/video/stagevideo/StageVideoPlanes.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr bool kHardwareVideoPlanesDisabled = true;

OxmObject* newStageVideoVector(PlayerToplevel* top, uint32_t length)
{
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    return vectors->newVector(top->playerClass(scriptblocks::player::classes::StageVideo::id), length);
}

} // namespace

// Keeps two vectors: m_stageVideoObjects holds the StageVideos themselves, and m_stageVideos is
// the one handed to the caller, refilled from the first on every read.
OxmObject* StageObject::get_stageVideos()
{
    requireOwnerPermissions();
    PlayerToplevel* top = playerToplevel();
    uint32_t count = uint32_t(stageVideoPlaneCount(true, nullptr, kHardwareVideoPlanesDisabled, 0));
    // Rebuilt only when the plane count differs, so repeated reads give the same StageVideo
    // objects; new ones on each read would break identity and lose their state.
    if (!m_stageVideoObjects || m_stageVideoObjects->getLengthProperty() != count) {
        OxmObject* objects = newStageVideoVector(top, count);
        for (uint32_t i = 0; i < count; ++i)
            objects->setUintProperty(i, StageVideoObject::create(*top)->atom());
        m_stageVideoObjects.set(gc(), this, objects);
    }
    // The caller holds this vector and may have changed its length; a length other than the plane
    // count gets a fresh vector.
    if (!m_stageVideos || m_stageVideos->getLengthProperty() != count)
        m_stageVideos.set(gc(), this, newStageVideoVector(top, count));
    // Undoes element writes by the caller: after it overwrites element 0, the next read puts the
    // original StageVideo back.
    for (uint32_t i = 0; i < count; ++i)
        m_stageVideos->setUintProperty(i, m_stageVideoObjects->getUintProperty(i));
    return m_stageVideos.get();
}

} // namespace coreplayer
