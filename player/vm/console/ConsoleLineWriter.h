#pragma once
// The VM console of a player core: text is buffered until a newline, which
// sends the buffered line (without it) to the line sink and empties the
// buffer. A final text without newline stays buffered.

#include "vm/core/printer/OutputStream.h"

#include <functional>
#include <string>
#include <string_view>

namespace coreplayer {

class ConsoleLineWriter final : public qorex::OutputStream {
public:
    using LineSink = std::function<void(std::string_view line)>;
    explicit ConsoleLineWriter(LineSink sink) : m_sink(std::move(sink)) { }

    void writeText(const char* text) override;
    // A count of 0 writes nothing.
    void writeRun(const char* bytes, int32_t length) override;
    const std::string& pending() const { return m_buffer; }

private:
    LineSink m_sink;
    std::string m_buffer;
};

} // namespace coreplayer
