#pragma once
// The text form of request and response headers: "Name: value" lines, each
// ended by CR/LF; an absent text means no headers. Request header texts
// as content builds them carry the content type on their first line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class HttpHeaders {
public:
    // The text as given.
    static constexpr int kAsGiven = 0;
    // "Content-Type: " followed by the text.
    static constexpr int kContentType = 1;
    // The text after its first line (the content-type line).
    static constexpr int kAfterFirstLine = 2;

    HttpHeaders() = default;
    // Other forms give no headers; so does an empty text. A last character
    // other than CR and LF gets "\r\n" appended.
    HttpHeaders(std::string_view text, int form);
    virtual ~HttpHeaders() = default;

    bool hasHeaders() const { return m_text.has_value(); }
    const std::string& text() const { return m_text ? *m_text : empty(); }

    // Appends every value of the header (any case; leading tab, LF, CR and
    // space skipped; up to CR or LF) to 'out', joined by ", "; true when
    // 'out' is then not empty.
    bool getValue(std::string_view name, std::string& out) const;
    // The names, in order (the text before ':' on each line); none when the
    // text is absent.
    std::optional<std::vector<std::string>> getNames() const;
    // Only "Accept", "Accept-Language", "Content-Language" and a
    // "Content-Type" of form data, multipart (which sets 'multipart') or
    // plain text. An absent or empty text is simple.
    bool hasOnlySimpleHeaders(bool& multipart) const;

private:
    static const std::string& empty();
    std::optional<std::string> m_text;
};

// One character of RFC 2616's token set.
bool isHttpTokenCharacter(char c);

} // namespace coreplayer
