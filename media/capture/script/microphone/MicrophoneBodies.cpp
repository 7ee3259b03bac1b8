// Microphone's constructor and the enhanced options' members: a mode is
// one of the five mode names (compared by content), the echo path 128 or
// 256; other values leave the member as it was. Automatic gain is never on.

#include "player/events/EventNatives.h"
#include "media/capture/script/microphone/MicrophoneNatives.h"
#include "scriptblocks/player/classes/Microphone.h"
#include "scriptblocks/player/classes/MicrophoneEnhancedOptions.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// constinit rules out dynamic initialisation, so these literals are ready whatever order other
// static objects are set up in.
constinit script::Literal kFullDuplex {"fullDuplex"};
constinit script::Literal kHalfDuplex {"halfDuplex"};
constinit script::Literal kHeadset {"headset"};
constinit script::Literal kSpeakerMute {"speakerMute"};
constinit script::Literal kOff {"off"};

// Null is turned away before String::equals sees it, so assigning null to mode changes nothing.
// The list holds pointers, so the loop uses the literals above and not copies of them.
bool isMode(script::Env env, String* value)
{
    if (!value)
        return false;
    for (const script::Literal* mode : {&kFullDuplex, &kHalfDuplex, &kHeadset, &kSpeakerMute, &kOff})
        if (String::equals(value, script::literal(env, *mode)))
            return true;
    return false;
}

} // namespace

void MicrophoneBodies::instanceInit(script::Env env, MicrophoneObject* self) { eb::constructBase(env, self, {}); }

void MicrophoneEnhancedOptionsBodies::instanceInit(script::Env env, OxmObject* self)
{
    // Writes the slot directly, since the literal needs no check by set_mode. The other slots are
    // not touched here and keep the values they start with.
    MicrophoneEnhancedOptionsSlots::set__mode(self, script::literal(env, kFullDuplex));
}

String* MicrophoneEnhancedOptionsBodies::get_mode(script::Env, OxmObject* self)
{
    return MicrophoneEnhancedOptionsSlots::get__mode(self);
}

// A refused value raises no error: after setting "on", which is none of the five names, a new
// object still reads "fullDuplex". An accepted value is stored as the string the caller passed,
// not as the matching literal.
void MicrophoneEnhancedOptionsBodies::set_mode(script::Env env, OxmObject* self, String* mode)
{
    if (isMode(env, mode))
        MicrophoneEnhancedOptionsSlots::set__mode(self, mode);
}

int32_t MicrophoneEnhancedOptionsBodies::get_echoPath(script::Env, OxmObject* self)
{
    return MicrophoneEnhancedOptionsSlots::get__echoPath(self);
}

void MicrophoneEnhancedOptionsBodies::set_echoPath(script::Env, OxmObject* self, int32_t echoPath)
{
    // Values in between are not rounded to the nearest choice: with 128 stored, assigning 200
    // leaves 128.
    if (echoPath == 128 || echoPath == 256)
        MicrophoneEnhancedOptionsSlots::set__echoPath(self, echoPath);
}

bool MicrophoneEnhancedOptionsBodies::get_nonLinearProcessing(script::Env, OxmObject* self)
{
    return MicrophoneEnhancedOptionsSlots::get__nonLinearProcessing(self);
}

void MicrophoneEnhancedOptionsBodies::set_nonLinearProcessing(script::Env, OxmObject* self, bool enabled)
{
    MicrophoneEnhancedOptionsSlots::set__nonLinearProcessing(self, enabled);
}

bool MicrophoneEnhancedOptionsBodies::get_autoGain(script::Env, OxmObject*) { return false; }

// Script may assign true without an error, but reading the property back still gives false.
void MicrophoneEnhancedOptionsBodies::set_autoGain(script::Env, OxmObject*, bool) { }

int32_t MicrophoneEnhancedOptionsBodies::get_isVoiceDetected(script::Env, OxmObject* self)
{
    return MicrophoneEnhancedOptionsSlots::get__isVoiceDetected(self);
}

// No range check is made: any integer is stored, and the getter hands it back.
void MicrophoneEnhancedOptionsBodies::set_isVoiceDetected(script::Env, OxmObject* self, int32_t voiceDetected)
{
    MicrophoneEnhancedOptionsSlots::set__isVoiceDetected(self, voiceDetected);
}

} // namespace qorex::scriptblocks::player
