// Arbitrary bytes as a request's header text and as a response's header
// lines: a built request is header text line by line, its first four names
// are the fixed headers' (the text may give them new values, never new
// places), and exactly one Content-Length line carries the body's length
// (in the text's place when the text names it first); a read response has
// a final status of at least 200 and "Name: value" lines without stray
// line ends.

#include "platform/urlloading/HttpIdentity.h"
#include "platform/urlloading/HttpMessageText.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    if (platform::buildRequestHeaders(text, uint32_t(size), lines, platform::kPlayerUserAgent)) {
        const char* fixed[] = { "Connection: ", "User-Agent: ", "x-zolvo-version: ", "Accept-Types: " };
        if (lines.size() < 5)
            abort();
        for (size_t i = 0; i < 4; ++i)
            if (lines[i].rfind(fixed[i], 0) != 0)
                abort();
        size_t lengths = 0;
        for (const std::string& line : lines) {
            if (!platform::isHeaderText(line) || line.find(": ") == std::string::npos)
                abort();
            if (line.size() >= 16 && strncasecmp(line.c_str(), "Content-Length: ", 16) == 0) {
                ++lengths;
                if (line.substr(16) != std::to_string(size))
                    abort();
            }
        }
        if (lengths != 1)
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
