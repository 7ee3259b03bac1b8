#pragma once
// The one-tag-per-line text form of a movie (docs/qvx-writer.md) read into a
// QvxWriter. Errors are reported as "line N: message".

#include "tools/qvx/QvxWriter.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace qvx {

class QvxTextError : public std::runtime_error {
public:
    QvxTextError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), m_line(line) { }
    int line() const { return m_line; }

private:
    int m_line;
};

struct TextMovie {
    QvxWriter writer { 10, {}, 0 };
    ContainerOptions options;
};

// Throws QvxTextError.
TextMovie readMovieText(std::string_view text);

} // namespace qvx
