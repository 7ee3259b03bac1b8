#pragma once
// Where the application's own files are: "app:/" URLs and file URLs inside
// the sandbox's bundle directory, mapped to their native paths. The URL
// stream provider reads local loads from what this answers.

#include "player/core/url/UrlResolution.h"

#include <string>

namespace platform { class CTFileManager; }

namespace coreplayer {

class BundlePaths {
public:
    explicit BundlePaths(const platform::CTFileManager& files);

    enum class Mapping { NotBundle, Outside, Path };
    // The native path of a bundle URL: the bundle directory followed by the
    // percent-decoded path of an "app:" URL, or the path of a "file:" URL
    // (empty host or "localhost"); Outside when the normalised path is not
    // inside the bundle directory or decodes a zero byte.
    Mapping bundlePath(const UrlResolution& url, std::string& path) const;

private:
    const platform::CTFileManager& m_files;
};

} // namespace coreplayer
