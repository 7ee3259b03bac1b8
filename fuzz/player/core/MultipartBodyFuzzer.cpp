// The multipart check: the bytes up to the first line end are the
// Content-Type, the rest is the body. The answer is always 0 or 1 and a
// boundary found never exceeds 70 characters.

#include "player/core/urlvars/MultipartBody.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t lineEnd = input.find('\n');
    std::string contentType(input.substr(0, lineEnd));
    std::string body(lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1));
    int refused = checkMultipartBody(contentType, body);
    if (refused != 0 && refused != 1)
        std::abort();
    // The same body under a fixed boundary, and the pieces on their own.
    int fixed = checkMultipartBody("multipart/form-data; boundary=B", body);
    if (fixed != 0 && fixed != 1)
        std::abort();
    checkMultipartPart(body);
    hasOnlyCRLFLineEnds(body);
    std::string boundary;
    findMultipartBoundary(contentType, boundary);
    if (boundary.size() > 70)
        std::abort();
    return 0;
}
