// CameraRoot: Camera.getCamera() in a new Video(320, 240) added to the
// root; logs "camera <name>" or "no camera".

#include "scriptblocks/cliptest/classes/CameraRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/CameraIds.h"
#include "scriptblocks/player/ids/VideoIds.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kGetCamera {"getCamera"};
constinit script::Literal kAttachCamera {"attachCamera"};

} // namespace

void CameraRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The base constructor comes before addChild below uses self as a container.
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    Atom cameraClass = top->playerClass(scriptblocks::player::classes::Camera::id)->atom();
    Atom camera = script::callProperty(env, cameraClass, kGetCamera);
    // When getCamera gives no object, the constructor ends after this one line, so no Video is
    // made or added to the root.
    if (!isObjectAtom(camera)) {
        log(env, "no camera");
        return;
    }
    // CameraRunTest compares the whole line with "vm: camera Front Camera", so the prefix and its
    // single space matter.
    log(env, "camera " + text(env, script::getProperty(env, camera, kName)));
    // The test compares screen column x with camera column x / 2, so it relies on this size and on
    // the Video staying at the root's origin.
    Atom video = newOf(env, scriptblocks::player::classes::Video::id, {num(env, 320), num(env, 240)});
    script::callProperty(env, video, kAttachCamera, {camera});
    script::callProperty(env, self->atom(), kAddChild, {video});
}

} // namespace qorex::scriptblocks::cliptest
