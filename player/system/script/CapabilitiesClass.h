#pragma once
// The class object of zolvo.system::Capabilities. Every getter but two
// reads the same-named member of the legacy capabilities object
// (_global.System.capabilities) by one of four rules; a missing member gives
// the rule's default. hasPrinting and touchscreenType ask the class object's
// platform support object, made with the class object.

#include "player/system/script/CapabilitiesSupport.h"
#include "vm/core/classes/ClassClosure.h"

#include <memory>
#include <string_view>

namespace coreplayer {
class PlayerToplevel;
}

namespace qorex {

class CapabilitiesClass final : public ClassClosure {
public:
    explicit CapabilitiesClass(DispatchTable* cvtable)
        : ClassClosure(cvtable), m_support(std::make_unique<PlayerCapabilitiesSupport>(this)) { }
    CapabilitiesClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance), m_support(std::make_unique<PlayerCapabilitiesSupport>(this)) { }

    CapabilitiesSupport* capabilitiesSupport() const { return m_support.get(); }

    // Only the legacy constant true counts.
    bool getBooleanCapability(std::string_view name);
    // A string member, else null.
    String* getStringCapability(std::string_view name);
    // A number member, else 0.
    double getNumberCapability(std::string_view name);
    // An array member's string elements (others dropped), else null.
    OxmObject* getArrayCapability(std::string_view name);

    // The first of `languages`, or null.
    static String* firstLanguage(coreplayer::PlayerToplevel* toplevel);
    // The user agent of URL requests, naming the first language.
    static std::string defaultUserAgent(coreplayer::PlayerToplevel* toplevel);

#define QX_CAPABILITY_BOOLEAN(name) bool get_##name() { return getBooleanCapability(#name); }
#define QX_CAPABILITY_STRING(name) String* get_##name() { return getStringCapability(#name); }
#define QX_CAPABILITY_NUMBER(name) double get_##name() { return getNumberCapability(#name); }
    QX_CAPABILITY_BOOLEAN(avHardwareDisable)
    QX_CAPABILITY_BOOLEAN(hasAccessibility)
    QX_CAPABILITY_BOOLEAN(hasAudio)
    QX_CAPABILITY_BOOLEAN(hasAudioEncoder)
    QX_CAPABILITY_BOOLEAN(hasEmbeddedVideo)
    QX_CAPABILITY_BOOLEAN(hasIME)
    QX_CAPABILITY_BOOLEAN(hasMP3)
    QX_CAPABILITY_BOOLEAN(hasScreenBroadcast)
    QX_CAPABILITY_BOOLEAN(hasScreenPlayback)
    QX_CAPABILITY_BOOLEAN(hasStreamingAudio)
    QX_CAPABILITY_BOOLEAN(hasStreamingVideo)
    QX_CAPABILITY_BOOLEAN(hasTLS)
    QX_CAPABILITY_BOOLEAN(hasVideoEncoder)
    QX_CAPABILITY_BOOLEAN(isDebugger)
    QX_CAPABILITY_BOOLEAN(isEmbeddedInPaladin)
    QX_CAPABILITY_BOOLEAN(localFileReadDisable)
    QX_CAPABILITY_BOOLEAN(supports32BitProcesses)
    QX_CAPABILITY_BOOLEAN(supports64BitProcesses)
    QX_CAPABILITY_STRING(cpuArchitecture)
    QX_CAPABILITY_STRING(language)
    QX_CAPABILITY_STRING(manufacturer)
    QX_CAPABILITY_STRING(maxLevelIDC)
    QX_CAPABILITY_STRING(os)
    QX_CAPABILITY_STRING(playerType)
    QX_CAPABILITY_STRING(screenColor)
    QX_CAPABILITY_STRING(serverString)
    QX_CAPABILITY_STRING(version)
    QX_CAPABILITY_NUMBER(pixelAspectRatio)
    QX_CAPABILITY_NUMBER(screenDPI)
    QX_CAPABILITY_NUMBER(screenResolutionX)
    QX_CAPABILITY_NUMBER(screenResolutionY)
#undef QX_CAPABILITY_BOOLEAN
#undef QX_CAPABILITY_STRING
#undef QX_CAPABILITY_NUMBER
    OxmObject* get_languages() { return getArrayCapability("languages"); }
    // The number rule, then to unsigned.
    uint32_t get__internal();
    bool get_hasPrinting() { return m_support->hasPrinting(); }
    String* get_touchscreenType() { return m_support->touchscreenType(); }

private:
    std::unique_ptr<CapabilitiesSupport> m_support;
};

} // namespace qorex
