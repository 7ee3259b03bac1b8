#pragma once
// Extra request headers as content gives them: one header a line, a name,
// a colon and a value. Lines without a colon are ignored.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {

class HttpHeaders {
public:
    explicit HttpHeaders(std::string_view text);

    // The value of the first header of the name (any case), trimmed of
    // spaces and tabs; false when there is none.
    bool getValue(std::string_view name, std::string& value) const;
    size_t size() const { return m_headers.size(); }

private:
    std::vector<std::pair<std::string, std::string>> m_headers;
};

} // namespace coreplayer
