#pragma once
// The native side of zolvo.text::RadazEdad and RadazEdadImpl as this layer
// sees it: the natives the script halves call, each handed on to the
// platform's native half installed for the player's VM core. Without one
// they do nothing (onNativeSoftKeyboardActivating answers false): the
// platform control, its properties and its events are the platform's.

#include "gc/barriers/RCPtr.h"
#include "player/display/script/objects/SpriteObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "text/classic/native/RadazEdadPlatform.h"
#include "vm/core/strings/String.h"

#include <memory>

namespace qorex {
class OxmCore;
}

namespace coreplayer {

class BitmapDataObject;
class StageObject;
class RadazEdadImplObject;
class RadazEdadObject;
class RadazEdadInitOptionsObject;
namespace text {
class RichEdit;
}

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

// The stage view that takes the overlay editors of a player's RadazEdads
// (the shell's); none: editors are kept off screen and never focused.
void setNativeTextHost(const qorex::OxmCore* core, textinput::NativeTextHost* host);
textinput::NativeTextHost* nativeTextHost(const qorex::OxmCore* core);

class RadazEdadObject final : public EventDispatcherObject, public textinput::RadazEdadCallback {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~RadazEdadObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    textinput::RadazEdadPlatform* platformObject() const { return m_platform.get(); }
    RadazEdadImplObject* impl() const;
    StageObject* stageOf() const;
    // The full-screen state's answer (no interaction in full screen).
    void onDisplayStateChange();
    // The stage moved or scaled: the viewport is carried again.
    void applyViewPort();
    // 3731 outside the root player (the instance factory's check).
    static void checkRootPlayer(qorex::OxmObject* anyOfTheCore);
    // The stage setter's native steps around the impl's script methods.
    void leaveStage(StageObject* old);
    void enterStage(StageObject* stage, bool hadStage);

    // ---- Callback ----
    void onFocusChange(bool focusIn) override;
    bool onMouseFocusChange() override;
    void onChange() override;
    bool onSoftKeyboardActivating() override;
    void onSoftKeyboardActivate(const render::SRECT& keyboard) override;
    void onSoftKeyboardDeactivate(const char* trigger) override;
    bool onKeyEvent(bool down) override;
    void onComplete() override;

    // ---- Natives ----
    void init(RadazEdadInitOptionsObject* initOptions);
    bool get_editable();
    void set_editable(bool value);
    qorex::String* get_text();
    void set_text(qorex::String* value);
    qorex::String* get_fontFamily();
    void set_fontFamily(qorex::String* value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    uint32_t get_color();
    void set_color(uint32_t value);
    qorex::String* get_fontWeight();
    void set_fontWeight(qorex::String* value);
    qorex::String* get_fontPosture();
    void set_fontPosture(qorex::String* value);
    bool get_displayAsPassword();
    void set_displayAsPassword(bool value);
    int32_t get_maxChars();
    void set_maxChars(int32_t value);
    bool get_multiline() { return m_multiline; }
    qorex::String* get_restrict();
    void set_restrict(qorex::String* value);
    qorex::String* get_returnKeyLabel();
    void set_returnKeyLabel(qorex::String* value);
    qorex::String* get_textAlign();
    void set_textAlign(qorex::String* value);
    qorex::String* get_softKeyboardType();
    void set_softKeyboardType(qorex::String* value);
    qorex::String* get_autoCapitalize();
    void set_autoCapitalize(qorex::String* value);
    bool get_autoCorrect();
    void set_autoCorrect(bool value);
    qorex::String* get_locale();
    void set_locale(qorex::String* value);
    int32_t get_selectionAnchorIndex();
    int32_t get_selectionActiveIndex();
    bool get_visible();
    void set_visible(bool value);
    qorex::OxmObject* get_viewPort();
    void set_viewPort(qorex::OxmObject* rect);
    StageObject* get_stage();
    void assignFocus();
    void selectRange(int32_t anchorIndex, int32_t activeIndex);
    void drawViewPortToBitmapData(BitmapDataObject* bitmap);
    void dispose();

private:
    // Error 3694 once disposed; else the platform object.
    textinput::RadazEdadPlatform& live();
    // The code of 'value' in 'names', else ArgumentError 2008 naming 'property'.
    int32_t codeOrThrow(const char* const* names, qorex::String* value, const char* property);
    qorex::String* nameOf(const char* const* names, int32_t code, int32_t fallback);
    int32_t contentVersion() const;
    void dispatchFocus(const char* type, bool bubbles, bool cancelable, bool* prevented);

    KKgc::RCPtr<qorex::OxmObject> m_impl;
    std::unique_ptr<textinput::RadazEdadPlatform> m_platform;
    text::RichEdit* m_overlayField = nullptr;   // the platform's view shows it
    double m_viewPort[4] = {kEmptyViewPort, kEmptyViewPort, kEmptyViewPort, kEmptyViewPort};
    bool m_multiline = false;
    static constexpr double kEmptyViewPort = 134217727;
};

class RadazEdadImplObject final : public SpriteObject {
public:
    using SpriteObject::SpriteObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    RadazEdadObject* owner() const { return static_cast<RadazEdadObject*>(m_owner.get()); }
    void setOwner(RadazEdadObject* owner) { m_owner = owner; }

    // ---- Natives ----
    void onNativeFocusOut();
    void onNativeSoftKeyboardActivate();
    bool onNativeSoftKeyboardActivating();
    void onNativeSoftKeyboardDeactivate(qorex::String* triggerType);
    void onNativeDisplayStateChangeForStage();
    // The stage's layout changed: the editor is placed again over its
    // RadazEdad's viewport through the new stage matrix.
    void stageGeometryChanged() override;

private:
    KKgc::RCPtr<qorex::OxmObject> m_owner;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::RadazEdadImplObject;
using coreplayer::StageObject;
using coreplayer::RadazEdadObject;
} // namespace qorex
