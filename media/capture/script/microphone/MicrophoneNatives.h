#pragma once
// The native halves of zolvo.media::Microphone.
//
// MicrophoneClass owns its support object (a MicrophoneProvider), made on
// first use through the platform object factory and destroyed with the
// class object; the static members ask it. It also answers the support
// object's questions about the player's microphones (MicrophoneDevices),
// over the player's MicrophoneInstanceManager. Creating a Microphone first
// asks whether microphones are supported: IllegalOperationError 2014 when
// not.
//
// A MicrophoneObject holds no device state: it keeps the older engine's
// Microphone object of its instance and finds the instance (and its device)
// through it on every use. Without one (made with new, or its instance
// gone) getters answer defaults and setters do nothing. Adding or removing
// a "sampleData" listener recomputes capture.
//
// Main thread only.

#include "gc/barriers/RCPtr.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ScriptAtom.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "media/capture/script/microphone/MicrophoneProvider.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

namespace media { class CoreMicrophone; }

namespace coreplayer {
class CorePlayer;
class MicrophoneInstance;
class MicrophoneInstanceManager;
class PlayerToplevel;
}

namespace qorex {

class ArrayObject;
class ByteArrayObject;
class MicrophoneObject;

class MicrophoneClass final : public ClassClosure, public coreplayer::MicrophoneDevices {
public:
    // The creation procedure given is replaced by checkCreate.
    explicit MicrophoneClass(DispatchTable* cvtable, CreateInstanceProc createInstance = nullptr);
    ~MicrophoneClass() override;

    // ---- Natives ----
    bool get_isSupported();
    MicrophoneObject* getMicrophone(int32_t index);
    // An Array of the names; null when there is no list.
    OxmObject* get_names();
    MicrophoneObject* getEnhancedMicrophone(int32_t index);

    // The support object, made once.
    coreplayer::MicrophoneProvider& support();
    bool hasSupport() const { return m_support != nullptr; }
    // The instance-creation procedure: 2014 when microphones are not
    // supported, else a new MicrophoneObject.
    static OxmObject* checkCreate(ClassClosure* cls);

    // ---- The support object's questions ----
    legacy::ScriptAtom microphoneAt(int32_t index) override;
    legacy::ScriptAtom names() override;
    coreplayer::MicrophoneScriptLink* findMicrophone(const legacy::ScriptAtom& microphone) override;
    void setNativeMicrophone(OxmObject* made, coreplayer::LegacyObject* native) override;

private:
    coreplayer::MicrophoneInstanceManager* instances() const;

    std::unique_ptr<coreplayer::MicrophoneProvider> m_support;
};

class MicrophoneObject final : public coreplayer::EventDispatcherObject {
public:
    MicrophoneObject(DispatchTable* ivtable, OxmObject* delegate);
    ~MicrophoneObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    double get_gain();
    void set_gain(double gain);
    int32_t get_rate();
    void set_rate(int32_t rate);
    String* get_codec();
    void set_codec(String* codec);
    int32_t get_framesPerPacket();
    void set_framesPerPacket(int32_t frames);
    int32_t get_encodeQuality();
    void set_encodeQuality(int32_t quality);
    int32_t get_noiseSuppressionLevel();
    void set_noiseSuppressionLevel(int32_t level);
    bool get_enableVAD();
    void set_enableVAD(bool enable);
    void setSilenceLevel(double silenceLevel, int32_t timeout);
    double get_silenceLevel();
    int32_t get_silenceTimeout();
    void setUseEchoSuppression(bool useEchoSuppression);
    bool get_useEchoSuppression();
    double get_activityLevel();
    bool get_muted() { return false; }
    int32_t get_index();
    String* get_name();
    OxmObject* get_soundTransform();
    void set_soundTransform(OxmObject* sndTransform);
    void setLoopBack(bool state);
    OxmObject* get_enhancedOptions() { return nullptr; }
    void set_enhancedOptions(OxmObject*) { }

    void setLegacyObject(coreplayer::LegacyObject* object) { m_legacy = object; }
    coreplayer::LegacyObject* legacyObject() const { return m_legacy; }
    // The ByteArray every "sampleData" event carries, made on first use.
    ByteArrayObject* sampleBytes();
    // Dispatches "codec string unknown" as an ErrorEvent on this object.
    void reportUnknownCodec();

    void listenerAdded(String* type) override;
    void listenerRemoved(String* type) override;
    // The player's instance behind the wrapped legacy object; null when none.
    coreplayer::MicrophoneInstance* instance() const;

private:
    media::CoreMicrophone* device() const;
    void sampleListenersChanged(String* type);

    legacy::ScriptObjectRoot m_legacy;
    KKgc::RCPtr<ByteArrayObject> m_sampleBytes;
};

} // namespace qorex
