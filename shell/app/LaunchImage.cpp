/*
 * Tries candidate image names from the most specific to the most general and asks the FileExists
 * callback about each. currentLaunchImage drives the choice: a device that is not a pad goes
 * straight to defaultImage, while a pad tries the declared orientation, then the device's, then
 * the wanted aspect. launchImageFileBase builds the name, namedImage finds the file and rotated
 * adds the code. defaultImage may set m_landscapeImageAbsent, which changes later names and
 * rotations, so answers depend on earlier calls to the same selector.
 */
#include "shell/app/LaunchImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace shell {

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string withoutPngExtension(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 ? name.substr(0, name.size() - 4) : name;
}

// Searches from the start again after each erase, so a match formed by the joined ends goes too.
// 'word' must not be empty: an empty one is found at 0 forever.
void eraseAll(std::string& text, const std::string& word)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word))
        text.erase(at, word.size());
}

} // namespace

int scaleSuffixOf(const std::string& name)
{
    const std::string stem = withoutPngExtension(name);
    // "Default@2x" has '@' third from the end, so the digit 2 is returned. "Icon@10x" has '1'
    // there and gives 0.
    if (stem.size() > 3 && stem[stem.size() - 3] == '@' && stem.back() == 'x') {
        const char digit = stem[stem.size() - 2];
        if (digit >= '1' && digit <= '9')
            return digit - '0';
    }
    return 0;
}

// The descriptor is held by reference and must outlive the selector; the screen and the callback
// are the selector's own.
LaunchImageSelector::LaunchImageSelector(const CTAppDescriptor& descriptor, LaunchScreen screen, FileExists exists)
    : m_descriptor(descriptor)
    , m_screen(std::move(screen))
    , m_exists(std::move(exists))
{
}

std::string LaunchImageSelector::deviceModelSuffix() const
{
    if (m_screen.model == "iPad")
        return "ipad";
    if (m_screen.model == "iPhone")
        return "iphone";
    if (m_screen.model == "iPod Touch")
        return "ipod";
    // Other model names are lowercased whole, so "iPad Simulator" becomes "ipad simulator" and
    // still passes isPad's prefix test.
    std::string lower = m_screen.model;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

bool LaunchImageSelector::isPad() const { return startsWith(deviceModelSuffix(), "ipad"); }

std::string LaunchImageSelector::namedImage(const std::string& name) const
{
    const std::string stem = withoutPngExtension(name);
    if (scaleSuffixOf(stem) == 0) {
        // A scale of 3 or more tries "@3x" and then "@2x"; a scale of 1 skips the loop and leaves
        // the plain file.
        for (int scale = std::min(3, int(std::lround(m_screen.scale))); scale >= 2; --scale) {
            const std::string scaled = stem + "@" + std::to_string(scale) + "x.png";
            if (m_exists(scaled))
                return scaled;
        }
    }
    const std::string plain = stem + ".png";
    return m_exists(plain) ? plain : std::string();
}

std::string LaunchImageSelector::launchImageFileBase() const
{
    const std::string suffix = deviceModelSuffix();
    // The device's own key wins outright: its value gets no length suffix.
    if (std::optional<std::string> specific = m_descriptor.infoString("UILaunchImageFile~" + suffix))
        return *specific;
    std::string base = m_descriptor.infoString("UILaunchImageFile").value_or("Default");
    const double length = m_screen.length;
    if (length == 568 && (startsWith(suffix, "iphone") || startsWith(suffix, "ipod")))
        return base + "-568h";
    if (length == 667 && startsWith(suffix, "iphone"))
        return base + "-375w-667h";
    if (length == 736 && startsWith(suffix, "iphone")) {
        const int32_t bar = m_screen.statusBarOrientation;
        // Bar orientations 3 and 4 replace even a base named by the descriptor, giving
        // "Default-Landscape-414w-736h", until the landscape image is known to be absent.
        if (!m_landscapeImageAbsent && (bar == 3 || bar == 4))
            base = "Default-Landscape";
        return base + "-414w-736h";
    }
    return base;
}

LaunchImage LaunchImageSelector::defaultImage()
{
    if (m_screen.nativeScale && m_screen.length == 736 && *m_screen.nativeScale > 2.1f) {
        if (m_exists("Default-Portrait.png"))
            return {namedImage("Default-Portrait.png")};
        if (m_exists("Default-Portrait@2x.png"))
            return {namedImage("Default-Portrait@2x.png")};
        if (std::string found = namedImage(launchImageFileBase() + "@3x.png"); !found.empty())
            return {found};
        m_landscapeImageAbsent = true;
        return {namedImage(launchImageFileBase() + "@3x.png")};
    }
    return {namedImage(launchImageFileBase() + ".png")};
}

LaunchImage LaunchImageSelector::defaultImageForOrientationSuffix(const std::string& suffix,
    const std::optional<std::string>& fallback, bool doFallback, int& didFallback)
{
    didFallback = 0;
    const std::string base = launchImageFileBase();
    LaunchImage image {namedImage(base + "-" + suffix + ".png")};
    if (image || !doFallback)
        return image;
    // A given fallback suffix is final: if its file is missing too, the result is empty and
    // defaultImage is not tried.
    if (fallback) {
        didFallback = 1;
        return {namedImage(base + "-" + *fallback + ".png")};
    }
    didFallback = 2;
    return defaultImage();
}

// An empty image keeps rotation 0, so it still equals a default LaunchImage.
LaunchImage LaunchImageSelector::rotated(LaunchImage image, int32_t code)
{
    if (image)
        image.rotation = code;
    return image;
}

LaunchImage LaunchImageSelector::launchImageForDescriptorOrientation()
{
    std::optional<std::string> declared = m_descriptor.interfaceOrientation();
    if (!declared)
        return {};
    // "UIInterfaceOrientationLandscapeLeft" becomes "LandscapeLeft", looked up as
    // "Default-LandscapeLeft.png" with the default base. A miss returns empty, so the caller goes
    // on to its next choice.
    eraseAll(*declared, "UIInterfaceOrientation");
    int didFallback = 0;
    return rotated(defaultImageForOrientationSuffix(*declared, std::nullopt, false, didFallback),
        m_descriptor.wantsLandscape() ? 3 : 0);
}

LaunchImage LaunchImageSelector::defaultImageForDeviceOrientation(int32_t o)
{
    const bool fromVersion8 = m_screen.systemMajorVersion >= 8;
    if (isPad()) {
        struct Choice {
            const char* suffix;
            const char* fallback;
            int32_t code;
        };
        const Choice choice = o == 4 ? Choice {"LandscapeLeft", "Landscape", 2}
            : o == 3                 ? Choice {"LandscapeRight", "Landscape", 3}
            : o == 2                 ? Choice {"PortraitUpsideDown", "Portrait", 1}
                                     : Choice {"Portrait", nullptr, 0};
        int didFallback = 0;
        LaunchImage image = defaultImageForOrientationSuffix(choice.suffix,
            choice.fallback ? std::optional<std::string>(choice.fallback) : std::nullopt, true, didFallback);
        int32_t code = choice.code;
        const int32_t device = m_screen.deviceOrientation;
        // Reached with the Portrait choice, the one without a fallback suffix. With o 1, device 4
        // and no portrait file, the default image gets code 3. currentLaunchImage passes the
        // device's orientation as 'o', so there the code stays 0.
        if (device != 1 && didFallback == 2)
            code = device >= 2 && device <= 4 ? device - 1 : 0;
        return fromVersion8 ? image : rotated(image, code);
    }
    // Runs before the tests below because it may set m_landscapeImageAbsent, which decides whether
    // a 736-point image is turned.
    LaunchImage image = defaultImage();
    if (!fromVersion8)
        return image;
    if (m_screen.length != 736)
        return rotated(image, m_descriptor.wantsLandscape() ? 2 : 0);
    if (o == 3 || o == 4)
        return m_landscapeImageAbsent ? rotated(image, 2) : image;
    if (o == 2)
        return rotated(image, 1);
    return image;
}

LaunchImage LaunchImageSelector::currentLaunchImage()
{
    if (!isPad())
        return defaultImage();
    if (LaunchImage declared = launchImageForDescriptorOrientation())
        return declared;
    if (m_descriptor.autoOrients()) {
        if (LaunchImage turned = defaultImageForDeviceOrientation(m_screen.deviceOrientation))
            return turned;
    }
    const bool landscape = m_descriptor.wantsLandscape();
    int didFallback = 0;
    // With no fallback suffix, a missing aspect image leads to defaultImage. It is turned by code
    // 3 when landscape is wanted but the device is at orientation 1.
    LaunchImage image = defaultImageForOrientationSuffix(landscape ? "Landscape" : "Portrait", std::nullopt, true, didFallback);
    return rotated(image, landscape && m_screen.deviceOrientation == 1 ? 3 : 0);
}

LaunchImageSelector::FileExists bundleFileExists(const std::string& bundlePath)
{
    return [bundlePath](const std::string& name) {
        std::error_code error;
        // The error_code overload makes a missing or unreachable file answer false instead of
        // throwing.
        return std::filesystem::is_regular_file(std::filesystem::path(bundlePath) / name, error);
    };
}

} // namespace shell
