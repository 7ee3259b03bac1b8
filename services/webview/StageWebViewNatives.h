#pragma once
// The native side of zolvo.media::StageWebView and StageWebViewImpl.
// There is no platform web view on this system: isSupported answers false,
// init makes the impl (the Sprite that keeps the focus for the view) and
// no view, and every member then fails its usability check with
// ArgumentError 2004, after the null checks of loadURL, loadString and
// drawViewPortToBitmapData (TypeError 2007 naming the argument).
// onNativeFocusOut has no view to tell.

#include "gc/barriers/RCPtr.h"
#include "player/display/objects/SpriteObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

class BitmapDataObject;
class StageObject;
class StageWebViewImplObject;

class StageWebViewClass final : public qorex::ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // No web view of the platform exists.
    bool get_isSupported() { return false; }
};

class StageWebViewObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    StageWebViewImplObject* impl() const;

    // ---- Natives ----
    void init(bool useNative);
    void loadURL(qorex::String* url);
    void loadString(qorex::String* text, qorex::String* mimeType);
    void stop();
    void reload();
    bool get_isHistoryBackEnabled();
    void historyBack();
    bool get_isHistoryForwardEnabled();
    void historyForward();
    qorex::String* get_location();
    qorex::String* get_title();
    qorex::OxmObject* get_viewPort();
    void set_viewPort(qorex::OxmObject* rect);
    StageObject* get_stage();
    void set_stage(StageObject* value);
    void dispose();
    void assignFocus(qorex::String* direction);
    void drawViewPortToBitmapData(BitmapDataObject* bitmap);
    bool get_mediaPlaybackRequiresUserAction();
    void set_mediaPlaybackRequiresUserAction(bool value);

private:
    // TypeError 2007 naming 'name' when 'value' is null.
    void requireArgument(const void* value, const char* name);
    // ArgumentError 2004: there is no platform view to act on.
    [[noreturn]] void unusable();

    KKgc::RCPtr<qorex::OxmObject> m_impl;
};

class StageWebViewImplObject final : public SpriteObject {
public:
    using SpriteObject::SpriteObject;

    // ---- Natives ----
    void onNativeFocusOut() { }
};

} // namespace coreplayer

namespace qorex {
using coreplayer::StageObject;
using coreplayer::StageWebViewClass;
using coreplayer::StageWebViewImplObject;
using coreplayer::StageWebViewObject;
} // namespace qorex
