#pragma once
// The process's one EGL display on the surfaceless platform, shared by
// every headless EAGL context and terminated when the last holder lets it
// go; a context that presents into a window shares that window's X11
// connection's display the same way.

#include <memory>
#include <string>

namespace eagl {

class EglDisplay {
public:
    // The shared display, initialised on first use; null with 'error' set
    // when the platform has no surfaceless display.
    static std::shared_ptr<EglDisplay> acquire(std::string& error);
    // The shared display of an X11 connection ('nativeDisplay' a Display*),
    // for contexts that present into a window of it.
    static std::shared_ptr<EglDisplay> acquireX11(void* nativeDisplay, std::string& error);
    ~EglDisplay();
    EglDisplay(const EglDisplay&) = delete;
    EglDisplay& operator=(const EglDisplay&) = delete;

    void* handle() const { return m_display; }
    int majorVersion() const { return m_major; }
    int minorVersion() const { return m_minor; }
    // Whether the display lists 'name' among its extensions.
    bool hasExtension(const char* name) const;

private:
    EglDisplay() = default;
    static std::shared_ptr<EglDisplay> initialize(void* display, void* key, std::string& error);

    void* m_display = nullptr;
    void* m_key = nullptr;
    int m_major = 0;
    int m_minor = 0;
};

} // namespace eagl
