#pragma once
// The text of HTTP messages as the HTTP connection builds and reads them:
// the header lines of a request built from a caller's header text, and the
// response header block read line by line (interim 1xx blocks skipped).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ASCII without control bytes (a tab passes): what a header line may hold.
bool isHeaderText(std::string_view text);

// Splits text at CR, LF or CR LF; the first line may be empty.
std::vector<std::string> splitHeaderLines(std::string_view text);

// The request header lines, in this order: "Connection: Close",
// "User-Agent", "x-zolvo-version", "Accept-Types: text/*", then the header
// text (its first line, when not empty, is the "Content-Type"; each later
// "Name: value" line sets that header, one space after the colon skipped,
// lines without a name ignored), then "Content-Length". A name set again
// keeps its first place and takes the new value (names compare without
// case). False when a line is not header text, the user agent included.
bool buildRequestHeaders(std::string_view headerText, uint32_t bodyLength, std::vector<std::string>& lines,
    std::string_view userAgent);

// A response's header lines as curl hands them over, one a call.
class ResponseHeaderReader {
public:
    void line(std::string_view raw);
    // The first final (2xx and above) block has ended.
    bool done() const { return m_done; }
    int32_t status() const { return m_status; }
    // "Name: value\r\n" per header of the final block.
    const std::string& headers() const { return m_headers; }

private:
    std::string m_block;
    int32_t m_blockStatus = 0;
    int32_t m_status = 0;
    std::string m_headers;
    bool m_done = false;
};

// The value of the first header 'name' (no case) in "Name: value\r\n" lines.
std::string headerValue(std::string_view headers, std::string_view name);

} // namespace platform
