// NetStream's attachAudio and attachCamera: the compiled methods that take a
// Microphone or a Camera sit with the devices' classes and run the stream's
// command through its own invoke (NetStreamCommands.h), and give the
// stream's core its link to the device's media.

#include "media/capture/script/camera/CameraNatives.h"
#include "media/capture/script/camera/CameraStreamLink.h"
#include "media/capture/script/microphone/MicrophoneNatives.h"
#include "media/capture/script/microphone/MicrophoneStreamLink.h"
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
    // The microphone's packets reach a publishing stream through its
    // microphone link; null (or a Microphone of no device) detaches.
    if (media::stream::NetStreamCore* core = self->streamCore())
        coreplayer::MicrophoneStreamLink::attach(*core, microphone ? microphone->instance() : nullptr);
}

void NetStreamBodies::attachCamera(script::Env env, NetStreamObject* self, CameraObject* camera, int32_t snapshotMilliseconds)
{
    invokeStreamCommand(env, self, NetStreamStaticSlots::get_kAttachVideo, atomOf(camera), script::toAtom(env, snapshotMilliseconds));
    // The camera's frames reach a publishing stream through the stream's
    // camera link; null (or a Camera of no device) detaches.
    if (media::stream::NetStreamCore* core = self->streamCore())
        coreplayer::CameraStreamLink::attach(*core, camera ? camera->instance() : nullptr);
}

} // namespace qorex::scriptblocks::player
