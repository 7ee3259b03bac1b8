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

} // namespace

void NetStreamBodies::attachAudio(script::Env env, NetStreamObject* self, MicrophoneObject* microphone)
{
    invokeStreamCommand(env, self, NetStreamStaticSlots::get_kAttachAudio, atomOf(microphone));
    // The microphone's packets reach a publishing stream through its
    // microphone link; null (or a Microphone of no device) detaches.
    media::stream::NetStreamCore* core = self->streamCore();
    coreplayer::CorePlayer* player = coreplayer::corePlayerOf(env.core());
    if (!core || !player)
        return;
    coreplayer::PlayerStreamDevices devices(*player);
    coreplayer::MicrophoneInstance* instance = microphone ? microphone->instance() : nullptr;
    core->attachMicrophone(&devices, instance ? instance->legacyObject() : nullptr);
}

void NetStreamBodies::attachCamera(script::Env env, NetStreamObject* self, CameraObject* camera, int32_t snapshotMilliseconds)
{
    invokeStreamCommand(env, self, NetStreamStaticSlots::get_kAttachVideo, atomOf(camera), script::toAtom(env, snapshotMilliseconds));
    // The camera's frames reach a publishing stream through the stream's
    // camera link; null (or a Camera of no device) detaches.
    media::stream::NetStreamCore* core = self->streamCore();
    coreplayer::CorePlayer* player = coreplayer::corePlayerOf(env.core());
    if (!core || !player)
        return;
    coreplayer::PlayerStreamDevices devices(*player);
    coreplayer::CameraInstance* instance = camera ? camera->instance() : nullptr;
    core->attachCamera(&devices, instance ? instance->legacyObject() : nullptr, snapshotMilliseconds);
}

} // namespace qorex::scriptblocks::player
