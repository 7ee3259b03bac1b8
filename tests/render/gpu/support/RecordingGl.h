#pragma once
// A GL dispatch table that records the name of every call and forwards it
// to the loaded driver; glGetError first hands out injected results (the
// driver never raises GL_OUT_OF_MEMORY). One at a time: installed for its
// life.

#include "platform/eagl/GlFunctions.h"

#include <deque>
#include <string>
#include <vector>

namespace render::testing {

class RecordingGl {
public:
    RecordingGl();
    ~RecordingGl();
    RecordingGl(const RecordingGl&) = delete;
    RecordingGl& operator=(const RecordingGl&) = delete;

    const std::vector<std::string>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    // How many calls of that name were recorded.
    size_t count(const std::string& name) const;
    // glGetError answers these first, in order.
    void injectError(GLenum error) { m_errors.push_back(error); }
    // The n-th glGetError from now (1 the next one) answers 'error'.
    void failQuery(size_t n, GLenum error)
    {
        m_failAt = m_queries + n;
        m_failError = error;
    }

    static RecordingGl* current();
    void record(const char* name) { m_calls.emplace_back(name); }
    bool takeInjected(GLenum& error);

private:
    std::vector<std::string> m_calls;
    std::deque<GLenum> m_errors;
    size_t m_queries = 0;
    size_t m_failAt = 0;
    GLenum m_failError = GL_NO_ERROR;
    eagl::GlFunctions m_table;
};

} // namespace render::testing
