/*
 * Translates legacy script calls into operations on a CoreMicrophone, and the device's state back
 * into script values. The constructor hands the method table to the base class, while the property
 * list is put together in initInstance. Calls carry a numeric id from those tables, on which
 * callMethod and readProperty switch; findInstance maps a script object to the instance they work
 * on. get and names go to the manager instead, which owns the instances and knows the devices.
 */
#include "player/core/microphone/LegacyMicrophoneClass.h"

#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "media/sound/microphone/CoreMicrophone.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/movie/RootMovie.h"

#include <iterator>
#include <vector>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;

namespace {

using Named = legacy::NativeClass::Member;

// An id listed here needs a case in callMethod; without one it lands in the default branch and the
// call does nothing.
constexpr Named kMethods[] = {
    { "setSilenceLevel", LegacyMicrophoneClass::kSetSilenceLevel },
    { "setRate", LegacyMicrophoneClass::kSetRate },
    { "setGain", LegacyMicrophoneClass::kSetGain },
    { "setUseEchoSuppression", LegacyMicrophoneClass::kSetUseEchoSuppression },
    { "setCodec", LegacyMicrophoneClass::kSetCodec },
    { "setFramesPerPacket", LegacyMicrophoneClass::kSetFramesPerPacket },
    { "setEncodeQuality", LegacyMicrophoneClass::kSetEncodeQuality },
};

constexpr Named kProperties[] = {
    { "index", LegacyMicrophoneClass::kIndex },
    { "activityLevel", LegacyMicrophoneClass::kActivityLevel },
    { "name", LegacyMicrophoneClass::kName },
    { "silenceLevel", LegacyMicrophoneClass::kSilenceLevel },
    { "silenceTimeout", LegacyMicrophoneClass::kSilenceTimeout },
    { "rate", LegacyMicrophoneClass::kRate },
    { "gain", LegacyMicrophoneClass::kGain },
    { "useEchoSuppression", LegacyMicrophoneClass::kUseEchoSuppression },
    { "muted", LegacyMicrophoneClass::kMuted },
};

// Content of version 10 on (or no movie) also sees these.
constexpr Named kNewerProperties[] = {
    { "codec", LegacyMicrophoneClass::kCodec },
    { "framesPerPacket", LegacyMicrophoneClass::kFramesPerPacket },
    { "encodeQuality", LegacyMicrophoneClass::kEncodeQuality },
};

} // namespace

// The base is built first and takes the heap from manager.host(), so the manager must have its
// host in place before it makes this class.
LegacyMicrophoneClass::LegacyMicrophoneClass(MicrophoneInstanceManager& manager)
    : LegacyDeviceClass(manager.host().legacyHeap(), "Microphone", kMethods)
    , m_manager(manager)
{
}

void LegacyMicrophoneClass::initInstance(LegacyObject* object, MicrophoneInstance* instance)
{
    // The version is read when an object is set up, not when the class is built. Version 9 gives a
    // list of nine properties, version 10 one of twelve.
    std::vector<Named> properties(std::begin(kProperties), std::end(kProperties));
    // A movie without a known version counts as the newest (kDefaultVersion).
    if (m_manager.host().rootMovie().version >= 10)
        properties.insert(properties.end(), std::begin(kNewerProperties), std::end(kNewerProperties));
    initInstanceObject(object, instance, ScriptObject::kMicrophoneKind, properties);
}

ScriptAtom LegacyMicrophoneClass::get(NativeCall& call)
{
    const ScriptAtom index = call.arg(0);
    // -1 asks the manager for the default device. A number that rounds to -1 does the same: -0.6
    // becomes -1, while 0.4 becomes 0 and means device 0.
    LegacyObject* found = m_manager.getMicrophone(index.isUndefined() ? -1 : legacy::toRoundedInt(index));
    return found ? ScriptAtom::object(found) : ScriptAtom::null();
}

ScriptAtom LegacyMicrophoneClass::names()
{
    return ScriptAtom::object(m_manager.names());
}

MicrophoneInstance* LegacyMicrophoneClass::findInstance(LegacyObject* object)
{
    return m_manager.findMicrophone(object);
}

void LegacyMicrophoneClass::callMethod(NativeCall& call, MicrophoneInstance& instance)
{
    media::CoreMicrophone& device = instance.device();
    switch (call.id) {
    case kSetSilenceLevel:
        // The argument count, not the value, decides whether a timeout was given:
        // setSilenceLevel(10) passes -1 and setSilenceLevel(10, 500) passes 500.
        device.setSilenceLevel(legacy::toFiniteNumber(call.arg(0)),
                               call.args.size() > 1 ? legacy::toRoundedInt(call.arg(1)) : -1);
        return;
    case kSetRate:
        device.setRate(legacy::toRoundedInt(call.arg(0)));
        return;
    case kSetGain:
        device.setGain(legacy::toFiniteNumber(call.arg(0)));
        return;
    case kSetUseEchoSuppression:
        // The rules for turning a value into a Boolean are picked by the content's version, so the
        // conversion must be told which ones apply.
        device.setUseEchoSuppression(legacy::atomToBoolean(call.arg(0), legacy::ConversionRules::forVersion(m_manager.host().contentVersion())));
        return;
    case kSetCodec: {
        const ScriptAtom name = call.arg(0);
        // setCodec answers true for a name no codec has.
        if (!name.isString() || !device.setCodec(name.stringValue()))
            return;
        // The event needs a script object to go to; for an instance that has just its legacy
        // object, an unknown name passes silently.
        MicrophoneScriptEvents* events = m_manager.scriptEvents();
        if (instance.scriptObject() && events)
            events->dispatchUnknownCodec(instance.scriptObject());
        return;
    }
    case kSetFramesPerPacket:
        device.setFramesPerPacket(legacy::toRoundedInt(call.arg(0)));
        return;
    case kSetEncodeQuality:
        device.setEncodeQuality(legacy::toRoundedInt(call.arg(0)));
        return;
    default:
        return;
    }
}

void LegacyMicrophoneClass::readProperty(NativeCall& call, MicrophoneInstance& instance)
{
    media::CoreMicrophone& device = instance.device();
    ScriptHeap& heap = call.heap;
    switch (call.id) {
    case kIndex:
        call.result = heap.number(device.index());
        return;
    case kActivityLevel:
        // -1 tells script that the device is not capturing, as distinct from a level measured
        // while it is.
        call.result = heap.number(device.capturing() ? device.activityLevel() : -1);
        return;
    case kName:
        // With no name for this index, the result is left as the call brought it in.
        if (const std::optional<std::string> name = m_manager.deviceName(device.index()))
            call.result = heap.string(*name);
        return;
    case kSilenceLevel:
        call.result = heap.number(device.silenceLevel());
        return;
    case kSilenceTimeout:
        call.result = heap.number(device.silenceTimeout());
        return;
    case kRate:
        call.result = heap.number(device.rate());
        return;
    case kGain:
        call.result = heap.number(device.gain());
        return;
    case kUseEchoSuppression:
        // Script gets the number 1 or 0 here, not a Boolean as it does for muted.
        call.result = heap.number(device.useEchoSuppression() ? 1 : 0);
        return;
    case kMuted:
        call.result = ScriptAtom::boolean(false);
        return;
    case kCodec:
        call.result = heap.string(device.codecName());
        return;
    case kFramesPerPacket:
        call.result = heap.number(device.framesPerPacket());
        return;
    case kEncodeQuality:
        call.result = heap.number(device.encodeQuality());
        return;
    default:
        return;
    }
}

} // namespace coreplayer
