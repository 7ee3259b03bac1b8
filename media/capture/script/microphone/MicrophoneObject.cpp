/*
 * Connects script Microphone objects with the player's microphone instances in both directions.
 * From script, a member that needs the device resolves the wrapped legacy object to a
 * MicrophoneInstance through the manager, and from there reaches the CoreMicrophone. Towards
 * script, the manager is given one shared ScriptEvents object, which tests for listeners and
 * dispatches activity, sample and error events. MicrophoneClass sits between script and its
 * support object: script's requests go to the support object, which calls back into the class for
 * the legacy values.
 */
#include "vm/core/strings/String.h"   // before the natives, whose counted fields need it
#include "media/capture/script/microphone/MicrophoneNatives.h"

#include "media/sound/microphone/CoreMicrophone.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "media/sound/script/SoundXform.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/exec/script/ScriptFactories.h"

#include <string>

namespace qorex {

using media::CoreMicrophone;
using legacy::ScriptAtom;
using coreplayer::MicrophoneInstance;
using coreplayer::MicrophoneInstanceManager;
using coreplayer::PlayerOxmCore;
using coreplayer::PlayerToplevel;

namespace {

constexpr const char* kUnknownCodecText = "The codec string was unknown.";

// The result can be null, which instances() and instance() check for. Code that already holds a
// MicrophoneInstance may skip the check, because an instance is found only through a player.
coreplayer::CorePlayer* playerOf(const OxmObject* object)
{
    return static_cast<PlayerOxmCore*>(object->core())->corePlayer();
}

// Listener errors on the tick are reported like every uncaught error.
template<class F> void dispatchGuarded(MicrophoneObject* target, F&& dispatch)
{
    // Declared outside the try block so that it is still alive in the handler, where beginCatch
    // comes before the pending exception is read. Only ScriptException is caught; other C++
    // exceptions pass through.
    ExceptionFrame frame(target->core());
    try {
        dispatch();
    } catch (const ScriptException&) {
        frame.beginCatch();
        auto* core = static_cast<PlayerOxmCore*>(target->core());
        // The exception ends here once it is reported, so the code that raised the event carries
        // on as if the listener had returned normally.
        core->handleUncaughtExceptionIn(CoreErrors::of(core).pendingException(),
                                        static_cast<PlayerToplevel*>(target->toplevel()));
    }
}

// The instances' script side: listener tests and the two tick events.
class ScriptEvents final : public coreplayer::MicrophoneScriptEvents {
public:
    // The cast is unchecked, here and in the dispatch methods below: the object passed in has to
    // be a MicrophoneObject.
    bool hasSampleDataListener(OxmObject* microphone) override
    {
        auto* target = static_cast<MicrophoneObject*>(microphone);
        return target->hasEventListener(CoreStrings::of(target->core()).internStringLatin1("sampleData"));
    }

    void dispatchActivity(OxmObject* microphone, bool activating) override
    {
        auto* target = static_cast<MicrophoneObject*>(microphone);
        String* type = CoreStrings::of(target->core()).internStringLatin1("activity");
        dispatchGuarded(target, [&] { coreplayer::dispatchActivityEvent(target, type, false, false, activating); });
    }

    // All events of one microphone share a single ByteArray, which is refilled each time. A
    // listener that wants to keep the samples has to copy them before the next event.
    void dispatchSampleData(OxmObject* microphone, const std::vector<int16_t>& samples, double position) override
    {
        auto* target = static_cast<MicrophoneObject*>(microphone);
        ByteArrayObject* bytes = target->sampleBytes();
        ByteArrayBuffer& buffer = bytes->array()->buffer();
        // A listener may have left the array with any length and position, so both are reset;
        // otherwise old bytes could remain around the new samples.
        buffer.setLength(0);
        buffer.setPosition(0);
        // Dividing by 32768 maps the 16-bit range to -1.0 up to just under 1.0: -32768 gives -1.0,
        // 16384 gives 0.5 and 32767 gives about 0.99997.
        for (int16_t s : samples)
            buffer.writeFloat(double(s) / 32768.0);
        // Writing moved the position to the end. Without this rewind a listener would start
        // reading behind the last sample.
        buffer.setPosition(0);
        String* type = CoreStrings::of(target->core()).internStringLatin1("sampleData");
        dispatchGuarded(target, [&] { coreplayer::dispatchSampleDataEvent(target, type, false, false, position, bytes); });
    }

    void dispatchUnknownCodec(OxmObject* microphone) override
    {
        auto* target = static_cast<MicrophoneObject*>(microphone);
        dispatchGuarded(target, [&] { target->reportUnknownCodec(); });
    }
};

// Holds no state, so one object can serve every manager. Its static lifetime keeps the raw pointer
// given to the manager valid.
ScriptEvents g_scriptEvents;

} // namespace

// ---- MicrophoneClass ----

MicrophoneClass::MicrophoneClass(DispatchTable* cvtable, CreateInstanceProc)
    : ClassClosure(cvtable, &MicrophoneClass::checkCreate)
{
    // Without a player there is no manager to register with, and the class still gets built.
    if (MicrophoneInstanceManager* manager = instances())
        manager->setScriptEvents(&g_scriptEvents);
}

MicrophoneClass::~MicrophoneClass()
{
    // The support object was given this class both as the class closure and as its
    // MicrophoneDevices, so it is destroyed while both are still intact.
    m_support.reset();
}

MicrophoneInstanceManager* MicrophoneClass::instances() const
{
    coreplayer::CorePlayer* player = playerOf(this);
    return player ? &microphonesOf(*player) : nullptr;
}

coreplayer::MicrophoneProvider& MicrophoneClass::support()
{
    if (!m_support)
        m_support = coreplayer::platformObjectsOf(*static_cast<PlayerToplevel*>(toplevel())).createMicrophoneSupport(this, *this);
    return *m_support;
}

// The check throws, so an unsupported platform never reaches createInstance. Asking
// get_isSupported also creates the support object if this is its first use.
OxmObject* MicrophoneClass::checkCreate(ClassClosure* cls)
{
    auto* self = static_cast<MicrophoneClass*>(cls);
    if (!self->get_isSupported())
        cls->toplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, coreplayer::kFeatureNotAvailable);
    return script::createInstance<MicrophoneObject>(cls);
}

bool MicrophoneClass::get_isSupported() { return support().isSupported(); }

// The provider's result comes from constructing this class, which is what the cast relies on. A
// null for a missing microphone stays null.
MicrophoneObject* MicrophoneClass::getMicrophone(int32_t index)
{
    return static_cast<MicrophoneObject*>(support().getMicrophone(index));
}

OxmObject* MicrophoneClass::get_names() { return support().names(); }

MicrophoneObject* MicrophoneClass::getEnhancedMicrophone(int32_t index)
{
    return static_cast<MicrophoneObject*>(support().getEnhancedMicrophone(index));
}

// With no player the atom holds no object, and the provider turns that into a null Microphone.
ScriptAtom MicrophoneClass::microphoneAt(int32_t index)
{
    MicrophoneInstanceManager* manager = instances();
    return manager ? ScriptAtom::object(manager->getMicrophone(index)) : ScriptAtom();
}

// Not what script reads directly: get_names goes to the support object, which calls this for the
// legacy list and copies it into a script Array.
ScriptAtom MicrophoneClass::names()
{
    MicrophoneInstanceManager* manager = instances();
    return manager ? ScriptAtom::object(manager->names()) : ScriptAtom();
}

coreplayer::MicrophoneScriptLink* MicrophoneClass::findMicrophone(const ScriptAtom& microphone)
{
    MicrophoneInstanceManager* manager = instances();
    return manager ? manager->findMicrophone(microphone.objectValue()) : nullptr;
}

void MicrophoneClass::setNativeMicrophone(OxmObject* made, coreplayer::LegacyObject* native)
{
    static_cast<MicrophoneObject*>(made)->setLegacyObject(native);
}

// ---- MicrophoneObject ----

MicrophoneObject::MicrophoneObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

MicrophoneObject::~MicrophoneObject()
{
    m_sampleBytes.clear();
    m_legacy = nullptr;
}

// Everything is marked in a single pass, so the cursor is not used. A new garbage-collected field
// has to be marked here as well, or its object could be collected while still in use. The legacy
// object is not marked because ScriptObjectRoot holds it.
bool MicrophoneObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_sampleBytes.get());
    return false;
}

// Null has three causes: no legacy object was set, there is no player, or the manager knows no
// instance for the object. Callers look it up afresh for each operation and do not store the
// pointer.
MicrophoneInstance* MicrophoneObject::instance() const
{
    if (!m_legacy)
        return nullptr;
    coreplayer::CorePlayer* player = playerOf(this);
    return player ? microphonesOf(*player).findMicrophone(m_legacy) : nullptr;
}

media::CoreMicrophone* MicrophoneObject::device() const
{
    MicrophoneInstance* found = instance();
    return found ? &found->device() : nullptr;
}

ByteArrayObject* MicrophoneObject::sampleBytes()
{
    if (!m_sampleBytes)
        m_sampleBytes = ByteArrayObject::create(toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    return m_sampleBytes.get();
}

// Has no guard of its own. The event path wraps it in dispatchGuarded, while set_codec calls it
// directly from script.
void MicrophoneObject::reportUnknownCodec()
{
    String* type = CoreStrings::of(core()).internStringLatin1("error");
    coreplayer::dispatchErrorEvent(this, type, false, false, CoreStrings::of(core()).newStringUTF8(kUnknownCodecText), 0);
}

// Adding and removing take the same path: the instance is told to recompute, not which of the two
// happened. Listeners for other event types leave capture alone.
void MicrophoneObject::sampleListenersChanged(String* type)
{
    if (!type || !String::equals(type, CoreStrings::of(core()).internStringLatin1("sampleData")))
        return;
    if (MicrophoneInstance* found = instance())
        found->updateCapture(false);
}

void MicrophoneObject::listenerAdded(String* type) { sampleListenersChanged(type); }

void MicrophoneObject::listenerRemoved(String* type) { sampleListenersChanged(type); }

// Without a device the answer is 0, which script cannot tell from a real gain of 0. The numeric
// getters below do the same.
double MicrophoneObject::get_gain()
{
    media::CoreMicrophone* d = device();
    return d ? d->gain() : 0;
}

void MicrophoneObject::set_gain(double gain)
{
    if (media::CoreMicrophone* d = device())
        d->setGain(gain);
}

int32_t MicrophoneObject::get_rate()
{
    media::CoreMicrophone* d = device();
    return d ? d->rate() : 0;
}

void MicrophoneObject::set_rate(int32_t rate)
{
    if (media::CoreMicrophone* d = device())
        d->setRate(rate);
}

String* MicrophoneObject::get_codec()
{
    media::CoreMicrophone* d = device();
    return d ? CoreStrings::of(core()).newStringUTF8(d->codecName()) : nullptr;
}

void MicrophoneObject::set_codec(String* codec)
{
    // Checked before the device is looked up, so a null codec throws even on an object without a
    // device.
    if (!codec)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).newStringUTF8("codecString"));
    media::CoreMicrophone* d = device();
    if (!d)
        return;
    // The string_view below borrows this copy's bytes, so the copy has to stay alive until
    // setCodec returns.
    StringUtf8Copy name(codec);
    // True means the name was not recognised; script learns of it through an error event and not
    // an exception.
    if (d->setCodec(std::string_view(name.data(), size_t(name.length()))))
        reportUnknownCodec();
}

int32_t MicrophoneObject::get_framesPerPacket()
{
    media::CoreMicrophone* d = device();
    return d ? d->framesPerPacket() : 0;
}

void MicrophoneObject::set_framesPerPacket(int32_t frames)
{
    if (media::CoreMicrophone* d = device())
        d->setFramesPerPacket(frames);
}

int32_t MicrophoneObject::get_encodeQuality()
{
    media::CoreMicrophone* d = device();
    return d ? d->encodeQuality() : 0;
}

void MicrophoneObject::set_encodeQuality(int32_t quality)
{
    if (media::CoreMicrophone* d = device())
        d->setEncodeQuality(quality);
}

int32_t MicrophoneObject::get_noiseSuppressionLevel()
{
    media::CoreMicrophone* d = device();
    return d ? d->noiseSuppressionLevel() : 0;
}

void MicrophoneObject::set_noiseSuppressionLevel(int32_t level)
{
    if (media::CoreMicrophone* d = device())
        d->setNoiseSuppressionLevel(level);
}

bool MicrophoneObject::get_enableVAD()
{
    media::CoreMicrophone* d = device();
    // The device keeps this setting as a number, and only exactly 1 counts as on.
    return d && d->enableVAD() == 1;
}

void MicrophoneObject::set_enableVAD(bool enable)
{
    if (media::CoreMicrophone* d = device())
        d->setEnableVAD(enable ? 1 : 0);
}

void MicrophoneObject::setSilenceLevel(double silenceLevel, int32_t timeout)
{
    if (media::CoreMicrophone* d = device())
        d->setSilenceLevel(silenceLevel, timeout);
}

double MicrophoneObject::get_silenceLevel()
{
    media::CoreMicrophone* d = device();
    return d ? d->silenceLevel() : 0;
}

int32_t MicrophoneObject::get_silenceTimeout()
{
    media::CoreMicrophone* d = device();
    return d ? d->silenceTimeout() : 0;
}

void MicrophoneObject::setUseEchoSuppression(bool useEchoSuppression)
{
    if (media::CoreMicrophone* d = device())
        d->setUseEchoSuppression(useEchoSuppression);
}

bool MicrophoneObject::get_useEchoSuppression()
{
    media::CoreMicrophone* d = device();
    return d && d->useEchoSuppression();
}

double MicrophoneObject::get_activityLevel()
{
    media::CoreMicrophone* d = device();
    return d ? double(d->activityLevel()) : 0;
}

int32_t MicrophoneObject::get_index()
{
    media::CoreMicrophone* d = device();
    return d ? d->index() : 0;
}

String* MicrophoneObject::get_name()
{
    MicrophoneInstance* found = instance();
    if (!found)
        return nullptr;
    // The name is not read from the device: its index is looked up in the manager, which may have
    // no name for it, and then the result is null. The player needs no check, since instance()
    // found one.
    const std::optional<std::string> name = microphonesOf(*playerOf(this)).deviceName(found->device().index());
    return name ? CoreStrings::of(core()).newStringUTF8(name->data(), int32_t(name->size())) : nullptr;
}

// Without an instance script still gets a transform object, built from a default SoundXform, and
// not null. Changes to the returned object take effect by assigning it back.
OxmObject* MicrophoneObject::get_soundTransform()
{
    MicrophoneInstance* found = instance();
    return coreplayer::newScriptSoundTransform(static_cast<PlayerToplevel*>(toplevel()),
                                               found ? found->transform() : media::SoundXform());
}

void MicrophoneObject::set_soundTransform(OxmObject* sndTransform)
{
    if (!sndTransform)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).newStringUTF8("sndTransform"));
    MicrophoneInstance* found = instance();
    if (!found)
        return;
    // The script object's values are read into a local transform, which is then set as a whole, so
    // later edits to the script object need another assignment.
    media::SoundXform xform;
    coreplayer::soundXformFromTransform(xform, sndTransform);
    found->setTransform(xform);
}

// The setting is passed on together with the movie of the calling code. A call without a code
// context or movie does nothing, even when the microphone exists.
void MicrophoneObject::setLoopBack(bool state)
{
    MicrophoneInstance* found = instance();
    CodeContext* context = core()->findCodeContext();
    const void* movie = context ? coreplayer::PlayerCodeContext::from(context)->movie() : nullptr;
    if (!found || !movie)
        return;
    microphonesOf(*playerOf(this)).setLoopBack(found, movie, state);
}

} // namespace qorex
