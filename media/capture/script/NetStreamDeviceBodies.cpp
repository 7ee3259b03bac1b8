// NetStream's attachAudio and attachCamera: the compiled methods that take a
// Microphone or a Camera sit with the devices' classes and run the stream's
// command through its own invoke (NetStreamCommands.h).

#include "media/capture/script/camera/CameraNatives.h"
#include "media/capture/script/microphone/MicrophoneNatives.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/NetStreamCommands.h"
#include "scriptblocks/player/classes/NetStream.h"

#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

Atom atomOf(OxmObject* device) { return device ? device->atom() : kNullObjectAtom; }

} // namespace

void NetStreamBodies::attachAudio(script::Env env, NetStreamObject* self, MicrophoneObject* microphone)
{
    invokeStreamCommand(env, self, NetStreamStaticSlots::get_kAttachAudio, atomOf(microphone));
}

void NetStreamBodies::attachCamera(script::Env env, NetStreamObject* self, CameraObject* camera, int32_t snapshotMilliseconds)
{
    invokeStreamCommand(env, self, NetStreamStaticSlots::get_kAttachVideo, atomOf(camera), script::toAtom(env, snapshotMilliseconds));
}

} // namespace qorex::scriptblocks::player
