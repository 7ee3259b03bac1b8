// NetStream's attachAudio and attachCamera: the compiled methods that take a
// Microphone or a Camera sit with the devices' classes and run the stream's
// command through its own invoke (NetStreamCommands.h), and attach the
// device's legacy object to the stream's core as the legacy class does.

#include "media/capture/script/PlayerStreamDevices.h"
#include "media/capture/script/camera/CameraNatives.h"
#include "media/capture/script/camera/CameraStreamLink.h"
#include "media/capture/script/microphone/MicrophoneNatives.h"
#include "media/capture/script/microphone/MicrophoneStreamLink.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/NetStreamCommands.h"
#include "scriptblocks/player/classes/NetStream.h"

#include "player/vm/oxmcore/CorePlayerOf.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

Atom atomOf(OxmObject* device) { return device ? device->atom() : kNullObjectAtom; }

// 'attach'(core, devices, the device's legacy object or null) on the
// stream's core, with the player's devices.
template<class Instance, class Attach> void attachDevice(script::Env env, NetStreamObject* self, Instance* instance, Attach attach)
{
    media::stream::NetStreamCore* core = self->streamCore();
    coreplayer::CorePlayer* player = coreplayer::corePlayerOf(env.core());
    if (!core || !player)
        return;
    coreplayer::PlayerStreamDevices devices(*player);
    attach(*core, devices, instance ? instance->legacyObject() : nullptr);
}

} // namespace

void NetStreamBodies::attachAudio(script::Env env, NetStreamObject* self, MicrophoneObject* microphone)
{
    invokeStreamCommand(env, self, NetStreamStaticSlots::get_kAttachAudio, atomOf(microphone));
    // The microphone's packets reach a publishing stream through its
    // microphone link; null (or a Microphone of no device) detaches.
    attachDevice(env, self, microphone ? microphone->instance() : nullptr,
        [](media::stream::NetStreamCore& core, coreplayer::PlayerStreamDevices& devices, ::legacy::ScriptObject* device) {
            core.attachMicrophone(&devices, device);
        });
}

void NetStreamBodies::attachCamera(script::Env env, NetStreamObject* self, CameraObject* camera, int32_t snapshotMilliseconds)
{
    invokeStreamCommand(env, self, NetStreamStaticSlots::get_kAttachVideo, atomOf(camera), script::toAtom(env, snapshotMilliseconds));
    // The camera's frames reach a publishing stream through the stream's
    // camera link; null (or a Camera of no device) detaches.
    attachDevice(env, self, camera ? camera->instance() : nullptr,
        [snapshotMilliseconds](media::stream::NetStreamCore& core, coreplayer::PlayerStreamDevices& devices, ::legacy::ScriptObject* device) {
            core.attachCamera(&devices, device, snapshotMilliseconds);
        });
}

} // namespace qorex::scriptblocks::player
