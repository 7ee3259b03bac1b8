#include "player/display/script/stage/Stage3DObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/Stage3DIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptFactories.h"

#include <cmath>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

constexpr double kCoordinateMin = -8192;
constexpr double kCoordinateMax = 8191;

const EnumName kRenderModes[] = { { "auto", 0 },      { "software", 1 },  { "opengl", 2 }, { "directx9", 3 },
                                  { "directx10", 6 }, { "opengles2", 4 }, { "empty", 23 }, { nullptr, 0 } };
const EnumName kProfiles[] = { { "baseline", 1 },            { "baselineConstrained", 0 }, { "baselineExtended", 2 },
                               { "standardConstrained", 3 }, { "standard", 4 },            { "standardExtended", 5 },
                               { nullptr, 0 } };
// The first content version that may ask for each profile code.
constexpr int32_t kProfileMinVersion[] = { 0, 0, 30, 42, 38, 44 };

OxmObject* makeStage3D(ClassClosure* cls) { return script::createInstance<Stage3DObject>(cls); }

} // namespace

Stage3DObject::Stage3DObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

Stage3DObject::~Stage3DObject() { m_stage.clear(); }

bool Stage3DObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_stage.get());
    return false;
}

Stage3DObject* Stage3DObject::create(PlayerToplevel& top)
{
    ClassClosure* cls = top.playerClass(ids::classes::Stage3D::id);
    Atom argv[1] = { cls->atom() };
    return static_cast<Stage3DObject*>(atomPointer<OxmObject>(cls->constructWith(&makeStage3D, 0, argv)));
}

void Stage3DObject::attach(StageObject* stage, int32_t index)
{
    m_stage.set(gc(), this, stage);
    m_index = index;
}

PlayerToplevel* Stage3DObject::top() const { return static_cast<PlayerToplevel*>(toplevel()); }

int32_t Stage3DObject::contentVersion() const
{
    CorePlayer* player = corePlayerOf(playerCore());
    return player ? contentVersionOf(*player) : 0;
}

void Stage3DObject::requireCreateListener()
{
    if (!hasEventListener(core()->strings().internConstantString("context3DCreate")))
        top()->throwArgumentError(kNeedsCreateListener);
}

int32_t Stage3DObject::profileCode(String* profile, bool& tooNew)
{
    const int32_t code = top()->enumStringToInt(kProfiles, "profile", profile);
    tooNew = code >= 0 && code <= 5 && contentVersion() < kProfileMinVersion[code];
    return code;
}

void Stage3DObject::requestContext3D(String* renderMode, String* profile)
{
    requireCreateListener();
    const int32_t mode = top()->enumStringToInt(kRenderModes, "renderMode", renderMode);
    int32_t p = 1;
    if (profile) {
        bool tooNew = false;
        p = profileCode(profile, tooNew);
        if (tooNew)
            top()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("profile"));
    }
    // The constrained-profile rule only concerns Stage3Ds past index 0,
    // and this window has no other.
    const uint32_t compatibility = core()->currentCompatibilityFlags().flags();
    if (!m_pendingRequest) {
        m_requestedRenderMode = mode;
        m_requestedProfile = p;
        m_requestCompatibility = compatibility;
        m_pendingRequest = true;
    } else if (mode != m_requestedRenderMode || p != m_requestedProfile || compatibility != m_requestCompatibility) {
        top()->throwArgumentError(kCouldNotCreate);
    }
    m_retryCount = 0;
    m_profileMask = 0;
}

void Stage3DObject::requestContext3DMatchingProfiles(OxmObject* profiles)
{
    m_requestedRenderMode = 0;
    m_requestedProfile = -1;
    if (m_pendingRequest)
        top()->throwArgumentError(kCouldNotCreate);
    requireCreateListener();
    if (!profiles)
        top()->throwArgumentError(kInvalidArgument, core()->strings().internConstantString("profiles"));
    uint32_t mask = 0;
    const uint32_t count = profiles->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i) {
        bool tooNew = false;
        const int32_t code = profileCode(core()->atomToStringOrNull(profiles->getUintProperty(i)), tooNew);
        if (!tooNew && code >= 0 && code <= 31)
            mask |= 1u << uint32_t(code);
    }
    m_profileMask = mask;
    if (mask == 0)
        top()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("profiles"));
    m_requestCompatibility = core()->currentCompatibilityFlags().flags();
    m_pendingRequest = true;
    m_retryCount = 0;
}

void Stage3DObject::tick()
{
    if (!m_pendingRequest)
        return;
    // No back end makes a context here, for any render mode: the attempt
    // ends at once, and a new request is accepted afterwards.
    m_retryCount = 0;
    m_pendingRequest = false;
    dispatchErrorEventById(this, core()->strings().internConstantString("error"), false, false, kContextUnavailable);
}

void Stage3DObject::setCoordinate(double& field, double value)
{
    if (value == field)
        return;
    if (std::isnan(value) || value > kCoordinateMax || value < kCoordinateMin)
        top()->throwArgumentError(kIndexOutOfBounds);
    // Without a context the viewport is empty, so there is nothing to
    // repaint and no constrained-bounds check to run.
    field = value;
}

void Stage3DObject::set_x(double value) { setCoordinate(m_x, value); }

void Stage3DObject::set_y(double value) { setCoordinate(m_y, value); }

} // namespace coreplayer
