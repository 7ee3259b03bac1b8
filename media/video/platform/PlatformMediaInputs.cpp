#include "media/video/platform/PlatformMediaInputs.h"

#include <cctype>

namespace media::video::platform {

namespace {

bool startsWithNoCase(const std::string& text, const char* start)
{
    for (size_t i = 0; start[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::string pathOfFileURL(const std::string& url)
{
    if (!startsWithNoCase(url, "file:"))
        return {};
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && !startsWithNoCase(host, "localhost"))
            return {};
        if (slash == std::string::npos)
            return {};
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() + 0 && hexDigit(rest[i + 1]) >= 0 && hexDigit(rest[i + 2]) >= 0) {
            const char decoded = char(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            if (decoded == '\0')
                return {};
            path += decoded;
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    return path;
}

std::unique_ptr<::platform::MediaInput> PlatformMediaInputs::open(const std::string& url)
{
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"))
        return m_network ? m_network->open(url) : nullptr;
    const std::string path = pathOfFileURL(url);
    if (path.empty())
        return nullptr;
    return ::platform::FileMediaInput::open(path);
}

} // namespace media::video::platform
