#pragma once
// A GL ES context on the shared surfaceless display: the EAGL context of
// one display context. It draws into framebuffer objects only (there is no
// window surface); the drawable is an EaglLayer's renderbuffer.

#include "platform/eagl/EglDisplay.h"

#include <memory>
#include <string>

namespace eagl {

class EaglContext {
public:
    // An ES 2 context (the driver may give a later version), with the GL
    // dispatch table loaded; null with 'error' set when none can be made.
    static std::unique_ptr<EaglContext> create(std::string& error);
    ~EaglContext();
    EaglContext(const EaglContext&) = delete;
    EaglContext& operator=(const EaglContext&) = delete;

    bool makeCurrent();
    bool isCurrent() const;
    // Leaves no context current on this thread when it is this one.
    void releaseCurrent();
    // The entry point of that name, or null.
    static void* procAddress(const char* name);

private:
    EaglContext() = default;

    std::shared_ptr<EglDisplay> m_display;
    void* m_context = nullptr;
};

} // namespace eagl
