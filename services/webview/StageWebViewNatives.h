#pragma once
// The native side of zolvo.media::StageWebView and StageWebViewImpl: the
// argument and usability checks, the viewport, stage attachment, the
// deferred disposal and the events the platform web view raises through
// the object's client. The platform web view of this system is the
// loading-only LoadingWebView (services/webview/LoadingWebView.h): it
// fetches and keeps history but renders nothing.

#include "gc/barriers/RCPtr.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/display/script/objects/SpriteObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "services/webview/PlatformWebView.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

#include <memory>

namespace coreplayer {

class BitmapDataObject;
class CorePlayer;
class StageObject;
class StageWebViewImplObject;
class StageWebViewObject;
class WebViewTeardownTimer;

class StageWebViewClass final : public qorex::ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // True in the root player.
    bool get_isSupported();

    // What the web views of this class's code load with (the trust store
    // of the URL loading).
    const platform::UrlLoaderSettings& loaderSettings() const { return m_loaderSettings; }
    void setLoaderSettings(platform::UrlLoaderSettings settings) { m_loaderSettings = std::move(settings); }

private:
    platform::UrlLoaderSettings m_loaderSettings;
};

// What a running teardown timer and its object share (the interval manager
// deletes the timer on its own schedule).
struct WebViewTeardownLink {
    WebViewTeardownTimer* timer = nullptr;
};

class StageWebViewObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Without dispose, the teardown happens here (nothing is dispatched).
    ~StageWebViewObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    StageWebViewImplObject* impl() const;
    // The platform view; null when none was made or after the teardown.
    PlatformWebView* platformView() const { return m_view; }
    // The deferred half of dispose (the teardown timer calls it).
    void tearDown();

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
    // How the platform view reports: the events of the object, none once
    // it is disposed.
    class Client final : public CoreWebViewClient {
    public:
        explicit Client(StageWebViewObject& owner) : m_owner(&owner) { }
        bool locationChanging(const std::string& url) override;
        void locationChange() override;
        void error(const std::string& text, int32_t id) override;
        void complete() override;
        void focusIn(WebViewFocusDirection direction) override;
        void focusOut(WebViewFocusDirection direction) override;

    private:
        StageWebViewObject* m_owner;
    };

    CorePlayer* player() const;
    qorex::String* string(const std::string& utf8) const;
    qorex::String* interned(const char* latin1) const;
    void dispatchFocus(const char* type);
    // TypeError 2007 naming 'name' when 'value' is null.
    void requireArgument(const void* value, const char* name);
    // ArgumentError 2004 without a platform view or after dispose.
    PlatformWebView& usable();
    StageObject* implStage() const;
    void leaveStage(bool removeImpl);
    void releaseView();

    Client m_client {*this};
    PlatformWebView* m_view = nullptr;
    KKgc::RCPtr<qorex::OxmObject> m_impl;
    std::shared_ptr<WebViewTeardownLink> m_teardown;
    bool m_disposed = false;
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
