#pragma once
// The process's one EGL display on the surfaceless platform, shared by
// every EAGL context and terminated when the last holder lets it go.

#include <memory>
#include <string>

namespace eagl {

class EglDisplay {
public:
    // The shared display, initialised on first use; null with 'error' set
    // when the platform has no surfaceless display.
    static std::shared_ptr<EglDisplay> acquire(std::string& error);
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

    void* m_display = nullptr;
    int m_major = 0;
    int m_minor = 0;
};

} // namespace eagl
