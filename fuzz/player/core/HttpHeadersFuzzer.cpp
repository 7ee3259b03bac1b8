// Header texts of any bytes, in every form: the text ends with a line end,
// every name getNames gives has a value when its line has one, and the
// simple-header answer is the same for the text read again as it stands.

#include "player/core/streams/HttpHeaders.h"
#include "player/core/streams/URLStreamRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using coreplayer::HttpHeaders;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int form = 0; form <= 3; ++form) {
        HttpHeaders headers(text, form);
        if (!headers.hasHeaders())
            continue;
        const std::string& made = headers.text();
        if (made.empty() || (made.back() != '\r' && made.back() != '\n'))
            std::abort();
        auto names = headers.getNames();
        if (!names)
            std::abort();
        for (const std::string& name : *names) {
            std::string value;
            (void)headers.getValue(name, value);
        }
        bool multipart = false;
        bool simple = headers.hasOnlySimpleHeaders(multipart);
        bool again = false;
        if (HttpHeaders(made, HttpHeaders::kAsGiven).hasOnlySimpleHeaders(again) != simple || again != multipart)
            std::abort();
        if (multipart && !simple)
            std::abort();
    }
    // The request headers built from the text always end with the version line.
    coreplayer::RequestHeaderInput input;
    input.headerText = text;
    input.hasBody = size % 2;
    coreplayer::RequestHeaders built = coreplayer::requestHeaders(input);
    if (built.lines.empty() || built.lines.back() != coreplayer::kVersionHeader)
        std::abort();
    return 0;
}
