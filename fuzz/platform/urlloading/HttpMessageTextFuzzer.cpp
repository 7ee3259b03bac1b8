// Arbitrary bytes as a request's header text and as a response's header
// lines: a built request is header text line by line, starts with the four
// fixed headers and ends with Content-Length; a read response has a final
// status of at least 200 and "Name: value" lines without stray line ends.

#include "platform/urlloading/HttpIdentity.h"
#include "platform/urlloading/HttpMessageText.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    if (platform::buildRequestHeaders(text, uint32_t(size), lines, platform::kPlayerUserAgent)) {
        if (lines.size() < 5 || lines[0].rfind("Connection: ", 0) != 0 || lines[3] != "Accept-Types: text/*"
            || lines.back() != "Content-Length: " + std::to_string(size))
            abort();
        for (const std::string& line : lines)
            if (!platform::isHeaderText(line) || line.find(": ") == std::string::npos)
                abort();
    }

    platform::ResponseHeaderReader reader;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end + 1;
        reader.line(text.substr(at, end - at));
        at = end;
    }
    reader.line("\r\n");
    if (reader.done()) {
        if (reader.status() < 200 || reader.status() > 9999)
            abort();
        const std::string& headers = reader.headers();
        for (const std::string& line : platform::splitHeaderLines(headers)) {
            if (!line.empty() && line.find(": ") == std::string::npos)
                abort();
        }
        if (!headers.empty() && headers.substr(headers.size() - 2) != "\r\n")
            abort();
        (void)platform::headerValue(headers, "Location");
    }
    return 0;
}
