#pragma once
// A GL dispatch table that records the name of every call and forwards it
// to the loaded driver; glGetError first hands out injected results (the
// driver never raises GL_OUT_OF_MEMORY). One at a time: installed for its
// life.

#include "platform/eagl/GlFunctions.h"

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace render::testing {

// "name(a, b)": integers and pointers (offsets into buffers, often) in
// decimal, floats as printed by a stream: how callTexts() shows a call,
// and how a test writes the call it expects.
template <class... Args>
std::string glCallText(const char* name, Args... args)
{
    std::ostringstream out;
    out << name << '(';
    const char* separator = "";
    auto put = [&](auto value) {
        out << separator;
        separator = ", ";
        using T = decltype(value);
        if constexpr (std::is_pointer_v<T>)
            out << reinterpret_cast<uintptr_t>(value);
        else if constexpr (std::is_floating_point_v<T>)
            out << value;
        else
            out << static_cast<long long>(value);
    };
    (put(args), ...);
    static_cast<void>(put);
    out << ')';
    return out.str();
}

class RecordingGl {
public:
    RecordingGl();
    ~RecordingGl();
    RecordingGl(const RecordingGl&) = delete;
    RecordingGl& operator=(const RecordingGl&) = delete;

    const std::vector<std::string>& calls() const { return m_calls; }
    // The same calls with their arguments (glCallText).
    const std::vector<std::string>& callTexts() const { return m_callTexts; }
    void clear()
    {
        m_calls.clear();
        m_callTexts.clear();
    }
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
    void recordText(std::string text) { m_callTexts.push_back(std::move(text)); }
    bool takeInjected(GLenum& error);

private:
    std::vector<std::string> m_calls;
    std::vector<std::string> m_callTexts;
    std::deque<GLenum> m_errors;
    size_t m_queries = 0;
    size_t m_failAt = 0;
    GLenum m_failError = GL_NO_ERROR;
    eagl::GlFunctions m_table;
};

} // namespace render::testing
