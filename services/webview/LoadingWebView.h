#pragma once
// The web view of this system: a loading-only stand-in. There is no HTML
// engine behind it, and it does not pretend otherwise:
//   - it fetches documents through the URL-loading stand-in (http and
//     https, with that loader's trust store) and reads file URLs and
//     absolute paths from disk;
//   - it treats HTTP redirects as navigations (a cancelable
//     "locationChanging" for each);
//   - it keeps back and forward history and replays string content for
//     the base URLs that loadString registered;
//   - it answers location, and title from the document's <title> ("" while
//     loading);
//   - it renders nothing: the viewport is stored and never shown, and a
//     capture fills it with opaque white;
//   - no script runs ("javascript:" URLs evaluate nothing), links inside
//     pages are never followed (there is no page to click), data: URLs
//     fail with a load error;
//   - a tap inside the viewport gives focusIn, outside it focusOut.
// The loader's results reach it as player messages, so every event is
// raised on the main thread inside the player's entry guard.

#include "platform/urlloading/UrlLoader.h"
#include "player/core/async/ASyncManager.h"
#include "services/webview/NavigationController.h"
#include "services/webview/PlatformWebView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class CorePlayer;

class LoadingWebView final : public PlatformWebView, public ASyncObject, private WebNavigationParent {
public:
    // The largest document kept; the rest of a longer one is dropped.
    static constexpr size_t kMaxDocumentBytes = 16 << 20;

    LoadingWebView(CorePlayer& player, CoreWebViewClient* client, const platform::UrlLoaderSettings& settings);
    ~LoadingWebView() override;

    // PlatformWebView
    void release() override;
    void stop() override;
    void reload() override;
    std::optional<std::string> location() override;
    std::optional<std::string> title() override;
    bool isHistoryBackEnabled() override;
    void historyBack() override;
    bool isHistoryForwardEnabled() override;
    void historyForward() override;
    void loadURL(const std::string& url) override;
    void loadString(const std::string& text, const std::string& mimeType) override;
    void assignFocus(WebViewFocusDirection) override { }
    void applyViewport() override { }
    void addToStage() override { m_onStage = true; }
    void removeFromStage() override { m_onStage = false; }
    void nativeFocusOut() override { }
    bool drawViewPort(uint32_t* pixels, int32_t width, int32_t height, int32_t stride) override;

    // The player ends: the transfer under way stops, and nothing more is raised.
    void onPlayerEnd() override;

    // A tap on the stage at (x, y) in stage pixels.
    void tap(double x, double y);

    // Main thread: one posted step of a load.
    struct Step;
    void handle(Step& step);

    const WebNavigationController& controller() const { return m_controller; }
    bool onStage() const { return m_onStage; }

private:
    // How the navigation under way changes the history when it commits.
    enum class Commit : uint8_t { NewEntry, ToIndex, Stay };

    // WebNavigationParent
    bool programmaticNavigation() const override { return m_programmatic; }
    void clearProgrammaticNavigation() override { m_programmatic = false; }
    bool pendingStringContent() const override { return m_stringContent; }
    bool raiseLocationChanging(const std::string& url) override;
    void raiseLocationChange() override;
    void raiseLoadError(const std::string& description) override;
    void raiseProtocolError(const std::string& url) override;
    void finishLoading() override;
    void replayStringContent(const std::string& baseURL, const std::string& text, const std::string& mimeType) override;

    void beginProgrammatic(Commit commit, int32_t targetIndex);
    void navigate(const std::string& url, WebNavigationType type);
    void startRequest(const std::string& url);
    void startTransfer(const std::string& url);
    void loadContent(const std::string& baseURL, const std::string& text);
    void commitHistory();
    void post(Step* step);
    void handleLoaderEvent(uint64_t transfer, platform::UrlLoadEvent& event);
    std::string newBaseURL();

    CorePlayer& m_player;
    WebNavigationController m_controller;
    std::unique_ptr<platform::UrlLoader> m_loader;
    uint64_t m_transfer = 0;
    // Bumped by every stop: steps of an older load are dropped.
    uint64_t m_generation = 0;
    std::string m_requestURL;    // the top-level request, "" before any
    std::string m_currentURL;    // the document's URL as the view shows it
    std::string m_document;      // the bytes of the shown document
    std::string m_incoming;      // the bytes of the load under way
    bool m_loading = false;
    bool m_redirecting = false;
    std::vector<std::string> m_history;
    int32_t m_historyIndex = -1;
    Commit m_commit = Commit::NewEntry;
    int32_t m_commitIndex = -1;
    uint32_t m_baseCount = 0;
    bool m_programmatic = false;
    bool m_focused = false;
    bool m_error = false;
    bool m_stringContent = false;
    bool m_disposed = false;
    bool m_onStage = false;
};

} // namespace coreplayer
