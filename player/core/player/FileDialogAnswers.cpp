/*
 * Splits a comma-separated list into paths and hands them over only once all are non-empty, so a
 * failed parse leaves the caller's vector untouched.
 */
#include "player/core/player/FileDialogAnswers.h"

namespace coreplayer {

bool FixedFileDialogAnswers::parse(const std::string& list, std::vector<std::string>& paths)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t comma = list.find(',', at);
        std::string path = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // "a,,b", "a," and an empty list all fail here.
        if (path.empty())
            return false;
        out.push_back(std::move(path));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    paths = std::move(out);
    return true;
}

} // namespace coreplayer
