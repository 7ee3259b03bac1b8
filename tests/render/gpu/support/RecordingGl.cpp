/*
 * Puts a table of wrappers in front of the loaded GL driver, so that a test sees which calls were
 * made and can choose what glGetError answers. A wrapper notes the call in the object behind
 * g_current, then forwards it and returns the driver's result. The error query asks takeInjected()
 * first and returns the driver's answer only when nothing is injected. The table and g_current
 * stay in place for the object's life.
 */
#include "tests/render/gpu/support/RecordingGl.h"

#include <algorithm>

namespace render::testing {

namespace {

RecordingGl* g_current = nullptr;

// textOf(name)(arguments...): the call's text, so that the wrapper can
// append its parenthesised argument list.
auto textOf(const char* name)
{
    return [name](auto... arguments) { return glCallText(name, arguments...); };
}

#define RECORDING_GL_WRAPPER(ret, name, params, args)                                                                  \
    ret GL_APIENTRY record_##name params                                                                               \
    {                                                                                                                  \
        if (g_current) {                                                                                               \
            g_current->record(#name);                                                                                  \
            g_current->recordText(textOf(#name) args);                                                       \
        }                                                                                                              \
        return eagl::loadedGlFunctions().name args;                                                                    \
    }
EAGL_GL_FUNCTIONS(RECORDING_GL_WRAPPER)
#undef RECORDING_GL_WRAPPER

GLenum GL_APIENTRY injectedGetError()
{
    GLenum error = GL_NO_ERROR;
    if (g_current) {
        g_current->record("glGetError");
        g_current->recordText("glGetError()");
        if (g_current->takeInjected(error))
            return error;
    }
    return eagl::loadedGlFunctions().glGetError();
}

} // namespace

RecordingGl::RecordingGl()
{
// A function the driver did not load stays null here too, so code that tests the pointer before a
// call still finds it absent.
#define RECORDING_GL_INSTALL(ret, name, params, args) m_table.name = eagl::loadedGlFunctions().name ? record_##name : nullptr;
    EAGL_GL_FUNCTIONS(RECORDING_GL_INSTALL)
#undef RECORDING_GL_INSTALL
    m_table.glGetError = injectedGetError;
    g_current = this;
    eagl::installGlFunctions(&m_table);
}

RecordingGl::~RecordingGl()
{
    // The installed table is a member, so it is taken out before the object's storage goes.
    eagl::installGlFunctions(nullptr);
    g_current = nullptr;
}

RecordingGl* RecordingGl::current() { return g_current; }

size_t RecordingGl::count(const std::string& name) const { return size_t(std::count(m_calls.begin(), m_calls.end(), name)); }

bool RecordingGl::takeInjected(GLenum& error)
{
    // Counting comes before comparing: after 5 queries failQuery(1) sets m_failAt to 6, which the
    // next query reaches. The initial 0 matches no query. Errors queued by injectError() stay
    // queued for later ones.
    if (++m_queries == m_failAt) {
        // The driver's own error state is read (and cleared) as well.
        eagl::loadedGlFunctions().glGetError();
        error = m_failError;
        return true;
    }
    if (m_errors.empty())
        return false;
    error = m_errors.front();
    m_errors.pop_front();
    return true;
}

} // namespace render::testing
