/*
 * Keeps one table of GL entry points, filled by name through eglGetProcAddress, and a pointer to
 * the table that callers read. loadGlFunctions fills g_loaded under a once flag and remembers
 * whether a required entry came back null. installGlFunctions only moves the pointer, so a load
 * writes to g_loaded even while another table is in use.
 */
#include "platform/eagl/GlFunctions.h"

#include <EGL/egl.h>

#include <mutex>
#include <string_view>

namespace eagl {

namespace {

GlFunctions g_loaded;
const GlFunctions* g_current = &g_loaded;
bool g_complete = false;
std::once_flag g_loadOnce;

template <typename F>
void resolve(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(eglGetProcAddress(name));
}

// Entry points that an ES 2 driver may lack: the table still counts as
// complete without them (their users test for them).
bool isOptional(const char* name)
{
    // A name listed here may resolve to null without making loadGlFunctions return false, so code
    // calling it has to test the entry first.
    static constexpr const char* kOptional[] = { "glRenderbufferStorageMultisample", "glBlitFramebuffer",
                                                 "glInvalidateFramebuffer", "glDiscardFramebufferEXT",
                                                 "glDrawElementsInstanced", "glDrawBuffers" };
    for (const char* optional : kOptional) {
        if (std::string_view(optional) == name)
            return true;
    }
    return false;
}

} // namespace

const GlFunctions& gl() { return *g_current; }

const GlFunctions& loadedGlFunctions() { return g_loaded; }

bool loadGlFunctions()
{
    // Later calls skip the lambda and return the first result, so a failed load is not tried
    // again.
    std::call_once(g_loadOnce, [] {
        bool complete = true;
#define EAGL_GL_RESOLVE(ret, name, params, args)                                                                       \
    resolve(g_loaded.name, #name);                                                                                     \
    if (!g_loaded.name && !isOptional(#name))                                                                          \
        complete = false;
        EAGL_GL_FUNCTIONS(EAGL_GL_RESOLVE)
#undef EAGL_GL_RESOLVE
        g_complete = complete;
    });
    return g_complete;
}

void installGlFunctions(const GlFunctions* table) { g_current = table ? table : &g_loaded; }

} // namespace eagl
