#pragma once
// The native side of zolvo.text::RadazEdad and RadazEdadImpl as this layer
// sees it: the natives the script halves call, each handed on to the
// platform's native half installed for the player's VM core. Without one
// they do nothing (onNativeSoftKeyboardActivating answers false): the
// platform control, its properties and its events are the platform's.

#include "player/display/objects/SpriteObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/strings/String.h"

namespace qorex {
class OxmCore;
}

namespace coreplayer {

class RadazEdadImplObject;
class RadazEdadObject;
class RadazEdadInitOptionsObject;

class RadazEdadNativeHalf {
public:
    virtual ~RadazEdadNativeHalf() = default;
    // The RadazEdad constructor's last step, with the options it settled on.
    virtual void init(RadazEdadObject& edad, RadazEdadInitOptionsObject& options) = 0;
    virtual void onNativeFocusOut(RadazEdadImplObject& impl) = 0;
    virtual void onNativeSoftKeyboardActivate(RadazEdadImplObject& impl) = 0;
    // True: the activating event's default is to be prevented.
    virtual bool onNativeSoftKeyboardActivating(RadazEdadImplObject& impl) = 0;
    virtual void onNativeSoftKeyboardDeactivate(RadazEdadImplObject& impl, qorex::String* triggerType) = 0;
    virtual void onNativeDisplayStateChangeForStage(RadazEdadImplObject& impl) = 0;
};

// Installs the native half for the objects of 'core' (null removes it);
// the caller keeps it alive while installed.
void setRadazEdadNativeHalf(const qorex::OxmCore* core, RadazEdadNativeHalf* half);
RadazEdadNativeHalf* radazEdadNativeHalf(const qorex::OxmCore* core);

class RadazEdadObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // ---- Natives ----
    void init(RadazEdadInitOptionsObject* initOptions);
};

class RadazEdadImplObject final : public SpriteObject {
public:
    using SpriteObject::SpriteObject;

    // ---- Natives ----
    void onNativeFocusOut();
    void onNativeSoftKeyboardActivate();
    bool onNativeSoftKeyboardActivating();
    void onNativeSoftKeyboardDeactivate(qorex::String* triggerType);
    void onNativeDisplayStateChangeForStage();
};

} // namespace coreplayer

namespace qorex {
using coreplayer::RadazEdadImplObject;
using coreplayer::RadazEdadObject;
} // namespace qorex
