// The launch image chosen over fake bundle listings, by device family,
// screen length and scale, declared keys and orientations, and the system
// version.

#include "shell/app/LaunchImage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace shell {
namespace {

// Wraps the given entries in a property list and loads it as the descriptor of an app on the given
// device model. The entries go in as raw XML, so they have to be well formed. A load failure is
// reported and the test goes on, because a fatal gtest assertion cannot be used in a function that
// returns a value.
CTAppDescriptor descriptorOf(const std::string& entries, const std::string& model)
{
    CTAppDescriptor descriptor;
    PropertyListError error;
    const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries
        + "</dict>\n</plist>\n";
    EXPECT_TRUE(descriptor.loadText(plist, "/apps/Torvin.app", "Torvin", DeviceIdentity {"Linux1,1", model}, error))
        << describePropertyListError(error);
    return descriptor;
}

// Writes string entries, without escaping the value; a boolean entry such as CTAutoOrients has to
// be spelled out by the caller.
std::string key(const char* name, const char* value)
{
    return std::string("<key>") + name + "</key><string>" + value + "</string>\n";
}

// Stands in for the bundle's folder: it answers from a set of names and keeps each name asked for,
// in order. The lookup it hands out captures this object's address, so a listing must stay in
// place and outlive the selector that uses it.
struct Listing {
    std::set<std::string> files;
    std::vector<std::string> asked;
    LaunchImageSelector::FileExists lookup()
    {
        return [this](const std::string& name) {
            // Recorded before the answer is known, so misses appear in the list as well as hits.
            asked.push_back(name);
            return files.count(name) != 0;
        };
    }
};

// An upright phone on system 9 with the shell and the screen at the same scale. Tests change
// single fields of the copy they get.
LaunchScreen phone(double length, float scale) { return LaunchScreen {"iPhone", length, scale, scale, 1, 1, 9}; }
LaunchScreen pad() { return LaunchScreen {"iPad", 1024, 2, 2.0f, 1, 1, 9}; }

TEST(LaunchImage, TheCurrentImage)
{
    LaunchScreen landscape736 = phone(736, 3);
    // Orientation 3 puts the status bar in landscape, which makes the 736-point phone look for its
    // landscape file first.
    landscape736.statusBarOrientation = 3;
    LaunchScreen ipod667 = phone(667, 2);
    ipod667.model = "iPod Touch";
    LaunchScreen padLeft = pad();
    padLeft.deviceOrientation = 4;
    LaunchScreen padRightOld = pad();
    padRightOld.deviceOrientation = 3;
    // With system 7 the expected image is the landscape file plus a rotation of 3; the pad held
    // left on system 9 gets its landscape file with rotation 0.
    padRightOld.systemMajorVersion = 7;
    const std::string landscapeAspect = key("CTAspectRatio", "landscape");
    const std::string autoOrients = "<key>CTAutoOrients</key><true/>\n";
    // Each row's file set holds just enough to force one decision. In the second row the phone has
    // scale 2 but the folder has no "@2x" file, so the plain "Default-568h.png" is the answer.
    // Rows with several files show which name wins.
    const struct {
        const char* name;
        std::string entries;
        LaunchScreen screen;
        std::set<std::string> files;
        LaunchImage expected;
        // True just where the landscape file was asked for and missed. The rows with a
        // Default-Portrait image expect false, because that image is found before the landscape
        // name matters.
        bool landscapeAbsent;
    } cases[] = {
        { "568 points: the -568h base", "", phone(568, 2), {"Default@2x.png", "Default-568h@2x.png"}, {"Default-568h@2x.png", 0}, false },
        { "568 points, only a plain file", "", phone(568, 2), {"Default-568h.png"}, {"Default-568h.png", 0}, false },
        { "an iPod at 667: no size suffix", "", ipod667, {"Default@2x.png", "Default-375w-667h@2x.png"}, {"Default@2x.png", 0}, false },
        { "an iPhone at 667", "", phone(667, 2), {"Default@2x.png", "Default-375w-667h@2x.png"}, {"Default-375w-667h@2x.png", 0}, false },
        { "the named base", key("UILaunchImageFile", "Splash"), phone(568, 2), {"Splash-568h@2x.png"}, {"Splash-568h@2x.png", 0}, false },
        { "the device key replaces the base and its size suffix",
          key("UILaunchImageFile", "Splash") + key("UILaunchImageFile~iphone", "Phone"), phone(568, 2),
          {"Splash-568h@2x.png", "Phone@2x.png"}, {"Phone@2x.png", 0}, false },
        { "736 in landscape without the landscape @3x file", "", landscape736,
          {"Default-414w-736h@3x.png", "Default@3x.png"}, {"Default-414w-736h@3x.png", 0}, true },
        { "736 in landscape with it", "", landscape736,
          {"Default-Landscape-414w-736h@3x.png", "Default-414w-736h@3x.png"}, {"Default-Landscape-414w-736h@3x.png", 0}, false },
        { "736 with a Default-Portrait image", "", landscape736,
          {"Default-Portrait.png", "Default-Landscape-414w-736h@3x.png"}, {"Default-Portrait.png", 0}, false },
        { "736 with a Default-Portrait@2x image", "", landscape736,
          {"Default-Portrait@2x.png"}, {"Default-Portrait@2x.png", 0}, false },
        { "no image at all", "", phone(568, 2), {}, {}, false },
        { "UILaunchImageFile~ipad replaces the base on a pad",
          key("UILaunchImageFile", "Other") + key("UILaunchImageFile~ipad", "Splash"), pad(),
          {"Other-Portrait.png", "Splash-Portrait.png"}, {"Splash-Portrait.png", 0}, false },
        { "a pad with a declared landscape right", landscapeAspect + key("UIInterfaceOrientation", "UIInterfaceOrientationLandscapeRight"),
          pad(), {"Default-LandscapeRight.png", "Default-Landscape.png", "Default.png"}, {"Default-LandscapeRight.png", 3}, false },
        { "a pad in portrait asking for landscape", landscapeAspect, pad(), {"Default-Landscape.png"}, {"Default-Landscape.png", 3}, false },
        { "a pad in portrait with no portrait image: the default one", "", pad(), {"Default.png"}, {"Default.png", 0}, false },
        { "an auto-orienting pad held left: the landscape fallback", autoOrients, padLeft,
          {"Default-Landscape.png", "Default-Portrait.png"}, {"Default-Landscape.png", 0}, false },
        { "before system 8 the pad's image is turned", autoOrients, padRightOld, {"Default-Landscape.png"}, {"Default-Landscape.png", 3}, false },
        // A missing fallback image is no image: the pad's last rule answers.
        { "held right with no landscape image", autoOrients, padRightOld, {"Default.png"}, {"Default.png", 0}, false },
    };
    for (const auto& c : cases) {
        // The descriptor is loaded for the same model as the screen, since keys with a device
        // ending such as "~ipad" have to match the device being tested.
        const CTAppDescriptor descriptor = descriptorOf(c.entries, c.screen.model);
        Listing listing {c.files, {}};
        LaunchImageSelector selector(descriptor, c.screen, listing.lookup());
        // The image has to be asked for before the flag below is read, because it is the search
        // that sets the flag. The second call in the message runs only when the expectation fails.
        EXPECT_EQ(selector.currentLaunchImage(), c.expected) << c.name << ": " << selector.currentLaunchImage().file;
        EXPECT_EQ(selector.landscapeImageAbsent(), c.landscapeAbsent) << c.name;
    }
}

TEST(LaunchImage, TheOrderOfTheLookups)
{
    // The declared orientation's name first, at the screen's scale, then plain.
    {
        const CTAppDescriptor descriptor = descriptorOf(
            key("CTAspectRatio", "landscape") + key("UIInterfaceOrientation", "UIInterfaceOrientationLandscapeRight"), "iPad");
        // Just the general landscape file exists, so the two names for the declared orientation
        // both miss and stay visible at the front of the list.
        Listing listing {{"Default-Landscape.png"}, {}};
        LaunchImageSelector selector(descriptor, pad(), listing.lookup());
        selector.currentLaunchImage();
        // Fatal, because the next lines index into the list.
        ASSERT_GE(listing.asked.size(), 3u);
        EXPECT_EQ(listing.asked[0], "Default-LandscapeRight@2x.png");
        EXPECT_EQ(listing.asked[1], "Default-LandscapeRight.png");
    }
    // The 736-point phone in landscape asks for the landscape base, marks it
    // absent, and from then on builds the portrait base.
    {
        const CTAppDescriptor descriptor = descriptorOf("", "iPhone");
        LaunchScreen screen = phone(736, 3);
        screen.statusBarOrientation = 4;
        Listing listing {{"Default-414w-736h@3x.png"}, {}};
        LaunchImageSelector selector(descriptor, screen, listing.lookup());
        // Asked before any landscape lookup has failed, so the base still names the landscape
        // file.
        EXPECT_EQ(selector.launchImageFileBase(), "Default-Landscape-414w-736h");
        selector.defaultImage();
        // The whole list is compared, so an extra lookup or a changed order fails too. The two
        // Default-Portrait names come first, then the landscape file misses, and the portrait file
        // ends the search.
        EXPECT_EQ(listing.asked, (std::vector<std::string> {"Default-Portrait.png", "Default-Portrait@2x.png",
                                     "Default-Landscape-414w-736h@3x.png", "Default-414w-736h@3x.png"}));
        EXPECT_TRUE(selector.landscapeImageAbsent());
        // The mark stays in the selector: the same question as before the search now gets the
        // portrait base.
        EXPECT_EQ(selector.launchImageFileBase(), "Default-414w-736h");
    }
}

// A phone's image for a device orientation: unrotated before system 8;
// from 8 turned for a landscape application, or by the 736-point rules.
TEST(LaunchImage, APhonesImageForADeviceOrientation)
{
    // The rows differ in one condition at a time. Orientation 4 at 736 points without the
    // landscape file gives rotation 2 on system 9 and 0 on system 7; a landscape application held
    // at orientation 1 gives 2 at 568 points but 0 at 736.
    const struct {
        double length;
        bool landscapeApp;
        int32_t orientation;
        int version;
        bool landscapeFileThere;
        int32_t rotation;
    } cases[] = {
        { 568, false, 3, 9, true, 0 },
        { 568, true, 1, 9, true, 2 },
        { 568, true, 1, 7, true, 0 },
        { 736, true, 1, 9, true, 0 },
        { 736, false, 2, 9, true, 1 },
        { 736, false, 3, 9, true, 0 },
        { 736, false, 4, 9, false, 2 },
        { 736, false, 4, 7, false, 0 },
    };
    for (const auto& c : cases) {
        const CTAppDescriptor descriptor = descriptorOf(c.landscapeApp ? key("CTAspectRatio", "landscape") : "", "iPhone");
        LaunchScreen screen = phone(c.length, 3);
        screen.statusBarOrientation = 3;
        screen.systemMajorVersion = c.version;
        // Both lengths have their portrait file at scale 3, so an image is found in each row and
        // just the rotation is in question.
        std::set<std::string> files {"Default-414w-736h@3x.png", "Default-568h@3x.png"};
        if (c.landscapeFileThere)
            files.insert("Default-Landscape-414w-736h@3x.png");
        Listing listing {files, {}};
        LaunchImageSelector selector(descriptor, screen, listing.lookup());
        const LaunchImage image = selector.defaultImageForDeviceOrientation(c.orientation);
        EXPECT_TRUE(image) << c.length << " " << c.orientation;
        EXPECT_EQ(image.rotation, c.rotation) << c.length << " " << c.orientation << " version " << c.version;
    }
}

TEST(LaunchImage, DeviceSuffixes)
{
    // The model is put in lower case, but "iPod Touch" shrinks to "ipod" while the unknown "Linux
    // Tablet" keeps both words and the space.
    const struct {
        const char* model;
        const char* suffix;
    } cases[] = { {"iPad", "ipad"}, {"iPhone", "iphone"}, {"iPod Touch", "ipod"}, {"Linux Tablet", "linux tablet"} };
    for (const auto& c : cases) {
        const CTAppDescriptor descriptor = descriptorOf("", c.model);
        LaunchScreen screen = phone(568, 2);
        screen.model = c.model;
        LaunchImageSelector selector(descriptor, screen, [](const std::string&) { return false; });
        EXPECT_EQ(selector.deviceModelSuffix(), c.suffix);
    }
}

} // namespace
} // namespace shell
