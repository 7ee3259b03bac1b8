#pragma once
// The web view of the platform behind a StageWebView, and the client
// through which it reports to its script object. The viewport is in stage
// pixels; all four edges zero means unset.

#include <cstdint>
#include <optional>
#include <string>

namespace coreplayer {

struct WebViewport {
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;

    bool isUnset() const { return xmin == 0 && xmax == 0 && ymin == 0 && ymax == 0; }
    bool isEmpty() const { return xmax <= xmin || ymax <= ymin; }
    int32_t width() const { return xmax - xmin; }
    int32_t height() const { return ymax - ymin; }
    bool contains(double x, double y) const { return x >= xmin && x < xmax && y >= ymin && y < ymax; }
    bool operator==(const WebViewport&) const = default;
};

// Focus directions as the client passes them: 1 "none", 2 "top", 3 "bottom".
enum class WebViewFocusDirection : int8_t { None = 1, Top = 2, Bottom = 3 };

class CoreWebViewClient {
public:
    // Ids of the error events.
    static constexpr int32_t kLoadError = 3228;
    static constexpr int32_t kProtocolError = 3229;

    virtual ~CoreWebViewClient() = default;
    // Answers whether a listener prevented the navigation.
    virtual bool locationChanging(const std::string& url) = 0;
    virtual void locationChange() = 0;
    // An id of 0 is 3228.
    virtual void error(const std::string& text, int32_t id) = 0;
    virtual void complete() = 0;
    virtual void focusIn(WebViewFocusDirection direction) = 0;
    virtual void focusOut(WebViewFocusDirection direction) = 0;
};

class PlatformWebView {
public:
    explicit PlatformWebView(CoreWebViewClient* client) : m_client(client) { }
    virtual ~PlatformWebView() = default;
    PlatformWebView(const PlatformWebView&) = delete;
    PlatformWebView& operator=(const PlatformWebView&) = delete;

    // The teardown of the deferred disposal: deletes the view.
    virtual void release() { delete this; }
    virtual void stop() = 0;
    virtual void reload() = 0;
    // Nothing once disposed.
    virtual std::optional<std::string> location() = 0;
    virtual std::optional<std::string> title() = 0;
    virtual bool isHistoryBackEnabled() = 0;
    virtual void historyBack() = 0;
    virtual bool isHistoryForwardEnabled() = 0;
    virtual void historyForward() = 0;
    virtual void loadURL(const std::string& url) = 0;
    virtual void loadString(const std::string& text, const std::string& mimeType) = 0;
    virtual void assignFocus(WebViewFocusDirection direction) = 0;
    virtual void applyViewport() = 0;
    virtual void addToStage() = 0;
    virtual void removeFromStage() = 0;
    virtual void nativeFocusOut() = 0;
    // Draws the viewport into 32-bit pixels of exactly its size (rows of
    // 'stride' words); false when it cannot.
    virtual bool drawViewPort(uint32_t* pixels, int32_t width, int32_t height, int32_t stride) = 0;
    virtual void setMediaPlaybackRequiresUserAction(bool) { }
    virtual bool mediaPlaybackRequiresUserAction() { return true; }

    const WebViewport& viewport() const { return m_viewport; }
    void setViewport(const WebViewport& viewport)
    {
        m_viewport = viewport;
        applyViewport();
    }

protected:
    CoreWebViewClient* client() const { return m_client; }
    void dropClient() { m_client = nullptr; }

private:
    CoreWebViewClient* m_client;
    WebViewport m_viewport;
};

} // namespace coreplayer
