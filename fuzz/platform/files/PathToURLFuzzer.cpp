// Arbitrary bytes as an absolute path through both path-to-URL converters:
// every URL is "file://" and printable ASCII with no byte the converter
// should have escaped, and a path with no NUL comes back from the URL as
// it went in (less the final "/" the reader drops, and for the file form
// the one it drops itself).

#include "platform/files/FileURL.h"

#include <cstdlib>
#include <string>

namespace {

// Less one final "/", unless it is the whole text.
std::string withoutFinalSlash(const std::string& text)
{
    return text.size() > 1 && text.back() == '/' ? text.substr(0, text.size() - 1) : text;
}

void checkURL(const std::string& url, const char* keep)
{
    if (url.compare(0, 7, "file://") != 0)
        abort();
    for (size_t at = 7; at < url.size(); ++at) {
        unsigned char c = static_cast<unsigned char>(url[at]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '%') {
            if (at + 2 >= url.size())
                abort();
            at += 2;
        } else if (!plain && std::string(keep).find(char(c)) == std::string::npos) {
            abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = "/" + std::string(reinterpret_cast<const char*>(data), size);
    std::string url = platform::pathToURL(path);
    std::string fileURL = platform::pathToFileURL(path);
    checkURL(url, "-._~/!'()*");
    checkURL(fileURL, "-._~/");
    std::string back;
    platform::URLPathStatus status = platform::fileURLToPath(url, false, back);
    if (path.find('\0') != std::string::npos) {
        if (status != platform::URLPathStatus::DecodedNul)
            abort();
        return 0;
    }
    // The reader drops a final "/"; the file form has dropped one already.
    std::string expected = withoutFinalSlash(path);
    if (status != platform::URLPathStatus::Ok || back != expected)
        abort();
    if (platform::fileURLToPath(fileURL, false, back) != platform::URLPathStatus::Ok || back != withoutFinalSlash(expected))
        abort();
    return 0;
}
