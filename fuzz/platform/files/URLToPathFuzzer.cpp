// Arbitrary bytes as a URL through both URL-to-path readers: a path is
// given only with Ok, never holds a NUL, is never empty, and the strict
// reader's path is a prefix of the other's and holds no "#".

#include "platform/files/FileURL.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string url(reinterpret_cast<const char*>(data), size);
    std::string path, strictPath;
    platform::URLPathStatus status = platform::fileURLToPath(url, false, path);
    platform::URLPathStatus strictStatus = platform::fileURLToPath(url, true, strictPath);
    if ((status == platform::URLPathStatus::DecodedNul) != (strictStatus == platform::URLPathStatus::DecodedNul))
        abort();
    if (status != platform::URLPathStatus::Ok) {
        if (!path.empty())
            abort();
        return 0;
    }
    if (path.empty() || path.find('\0') != std::string::npos)
        abort();
    if (strictStatus == platform::URLPathStatus::Ok) {
        if (strictPath.find('#') != std::string::npos || strictPath.find('\0') != std::string::npos)
            abort();
        if (path.compare(0, strictPath.size(), strictPath) != 0)
            abort();
    }
    return 0;
}
