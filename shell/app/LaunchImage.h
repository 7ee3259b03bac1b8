#pragma once
// Which launch image the shell shows while the runtime starts, by the
// device family, the screen's length and scale, the declared aspect and
// orientation, whether the application turns, the device's orientation and
// the system version. Images are looked up by name in the bundle: a name
// without a scale suffix finds the "@3x" or "@2x" file of the screen's
// scale first, then the plain one; a name with one finds that file alone.
// The answer is the file found (relative to the bundle) and the image
// rotation code to show it with.

#include "shell/app/CTAppDescriptor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace shell {

struct LaunchScreen {
    std::string model = "iPhone";   // the device's model name
    double length = 568;            // the longer side of the screen's bounds, in points
    float scale = 2;
    std::optional<float> nativeScale;   // none on screens that do not report one
    int32_t statusBarOrientation = 1;
    int32_t deviceOrientation = 1;
    int systemMajorVersion = 9;
};

struct LaunchImage {
    std::string file;   // empty: no image
    int32_t rotation = 0;
    explicit operator bool() const { return !file.empty(); }
    friend bool operator==(const LaunchImage&, const LaunchImage&) = default;
};

class LaunchImageSelector {
public:
    // Whether the bundle has a file of this name (relative to the bundle).
    using FileExists = std::function<bool(const std::string& name)>;

    LaunchImageSelector(const CTAppDescriptor& descriptor, LaunchScreen screen, FileExists exists);

    std::string deviceModelSuffix() const;
    std::string launchImageFileBase() const;
    LaunchImage defaultImage();
    // 'didFallback': 0 the suffix's image (or none without fallback), 1 the
    // fallback suffix's, 2 the default image.
    LaunchImage defaultImageForOrientationSuffix(const std::string& suffix, const std::optional<std::string>& fallback,
        bool doFallback, int& didFallback);
    LaunchImage launchImageForDescriptorOrientation();
    LaunchImage defaultImageForDeviceOrientation(int32_t orientation);
    LaunchImage currentLaunchImage();

    // Set once a 736-point phone had no landscape "@3x" image.
    bool landscapeImageAbsent() const { return m_landscapeImageAbsent; }

    // The file the named-image lookup finds for 'name', or empty.
    std::string namedImage(const std::string& name) const;

private:
    bool isPad() const;
    static LaunchImage rotated(LaunchImage image, int32_t code);

    const CTAppDescriptor& m_descriptor;
    LaunchScreen m_screen;
    FileExists m_exists;
    bool m_landscapeImageAbsent = false;
};

// The scale a file name carries ("Default@2x.png" 2); 0 without one.
int scaleSuffixOf(const std::string& name);

// A lookup over the files of a bundle folder.
LaunchImageSelector::FileExists bundleFileExists(const std::string& bundlePath);

} // namespace shell
