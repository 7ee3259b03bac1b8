// Arbitrary bytes as the header lines of an http input's first response:
// the length is -1 or a count whose decimal digits stand in the text, and
// ranges are only ever allowed with a length. The same lines with a
// known length put first read that length.

#include "platform/mediaplayer/HttpMediaInput.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const platform::HttpInputResponse response = platform::readInputResponse(text);
    if (response.size < -1 || (response.ranges && response.size < 0))
        abort();
    if (response.size >= 0 && text.find(std::to_string(response.size)) == std::string::npos)
        abort();
    const platform::HttpInputResponse first = platform::readInputResponse("content-length: 4096\r\n" + text);
    if (first.size != 4096)
        abort();
    return 0;
}
