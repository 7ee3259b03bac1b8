/*
 * Feeds property list text to the application descriptor and checks what its getters answer, from
 * an empty dictionary up to keys with odd types. Most tests go through descriptorOf, which wraps a
 * few entries in a complete document and loads them together with a device identity; the identity
 * matters because the render mode and the pad answer depend on it. The value conversions are also
 * tested directly, without a document. The last test loads from a real bundle folder and checks
 * the messages for files that cannot be used.
 */
#include "shell/app/CTAppDescriptor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace shell {
namespace {

// The first field is the machine string that device lists are matched against; the second is the
// model name that decides isPadDevice().
const DeviceIdentity kPhone { "Linux1,1", "iPhone" };

std::string infoPlist(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries + "</dict>\n</plist>\n";
}

// Uses EXPECT_TRUE because a fatal assertion cannot be used in a function that returns a value.
// After a failed load the test therefore goes on with the descriptor as it stands.
CTAppDescriptor descriptorOf(const std::string& entries, const DeviceIdentity& device = kPhone)
{
    CTAppDescriptor descriptor;
    PropertyListError error;
    EXPECT_TRUE(descriptor.loadText(infoPlist(entries), "/apps/Torvin.app", "Torvin", device, error))
        << describePropertyListError(error);
    return descriptor;
}

TEST(CTAppDescriptor, NoKeysGiveExactlyTheDefaults)
{
    CTAppDescriptor d = descriptorOf("");
    // Made from the last part of the bundle path and the name given to loadText:
    // "/apps/Torvin.app" and "Torvin" give "Torvin.app/Torvin.qvx". The title and the application
    // id below do not use that name.
    EXPECT_EQ(d.initialWindowContent(), "Torvin.app/Torvin.qvx");
    EXPECT_EQ(d.initialWindowTitle(), "TestApp");
    EXPECT_EQ(d.version(), "1.0");
    EXPECT_EQ(d.namespaceURI(), kDefaultNamespaceURI);
    EXPECT_EQ(d.appID(), "com.mirel.qri.TestApp");
    EXPECT_TRUE(d.wantsFullScreen());
    EXPECT_FALSE(d.wantsLandscape());
    EXPECT_FALSE(d.wantsPortrait());
    EXPECT_FALSE(d.autoOrients());
    EXPECT_EQ(d.renderMode(), "auto");
    // An absent list is nullopt rather than an empty string, so callers can tell a missing key
    // from an empty value.
    EXPECT_EQ(d.forceRenderModeCPUDevices(), std::nullopt);
    EXPECT_EQ(d.softKeyboardBehavior(), "pan");
    EXPECT_EQ(d.debugHost(), std::nullopt);
    EXPECT_FALSE(d.debugMode());
    EXPECT_FALSE(d.enablePingback());
    EXPECT_FALSE(d.pushNotificationEnabled());
    EXPECT_EQ(d.displayMode(), "standard");
    EXPECT_EQ(d.displayModeExcludedDevices(), std::nullopt);
    EXPECT_FALSE(d.resolveURLAgainstRootQVX());
    EXPECT_EQ(d.maxQVXMajorVersion(), 32);
    EXPECT_EQ(d.wantsTextureUploadTracking(), 0);
    EXPECT_EQ(d.incomingDebugPort(), -1);
    EXPECT_FALSE(d.exitsOnSuspend());
    EXPECT_EQ(d.extensions(), std::nullopt);
    EXPECT_FALSE(d.hasDefaultOrientation());
    EXPECT_FALSE(d.isPadDevice());
    EXPECT_FALSE(d.initialWindowVisible());
}

// The list is split at blanks. An entry with a comma names one model and must equal the machine
// string; an entry without one names a family and matches as a prefix. So "iPad2,5" does not match
// "iPad2,50", but "iPhone4" does match "iPhone41,1". A match turns any mode into "cpu"; otherwise
// the mode stays as written.
TEST(CTAppDescriptor, RenderModeIsForcedToCpuOnListedDevices)
{
    struct Case {
        std::string mode, list, machine, result;
    } cases[] = {
        { "gpu", "iPhone4 iPad2,5", "iPhone4,1", "cpu" },
        { "gpu", "iPhone4 iPad2,5", "iPad2,6", "gpu" },
        { "gpu", "iPhone4 iPad2,5", "iPad2,5", "cpu" },
        { "gpu", "iPhone4  iPad2,5", "iPad2,5", "cpu" },     // two blanks act as one
        { "gpu", " iPhone4 ", "iPhone41,1", "cpu" },          // a family matches by prefix
        { "direct", "iPad2,5", "iPad2,50", "direct" },        // a model matches exactly
        { "cpu", "Linux", "Linux1,1", "cpu" },
        { "gpu", "Linux", "", "gpu" },                        // no machine string: no match
        { "auto", "Linux", "Linux1,1", "cpu" },
    };
    for (const Case& c : cases) {
        // The machine string differs per case, so each builds its own identity instead of using
        // kPhone.
        CTAppDescriptor d = descriptorOf("<key>renderMode</key><string>" + c.mode + "</string>\n"
                "<key>CTForceRenderModeCPUDevices</key><string>" + c.list + "</string>\n",
            DeviceIdentity { c.machine, "iPhone" });
        EXPECT_EQ(d.renderMode(), c.result) << c.mode << " [" << c.list << "] " << c.machine;
    }
}

TEST(CTAppDescriptor, AspectOrientationAndKeyValues)
{
    // The aspect ratio counts only as a string in exact lower case. For UIInterfaceOrientation the
    // mere presence of the key is enough, even with an empty string or 0.
    struct Case {
        std::string entries;
        bool landscape, portrait, defaultOrientation;
    } aspects[] = {
        { "<key>CTAspectRatio</key><string>landscape</string>", true, false, false },
        { "<key>CTAspectRatio</key><string>portrait</string>", false, true, false },
        { "<key>CTAspectRatio</key><string>Landscape</string>", false, false, false },
        { "<key>CTAspectRatio</key><true/>", false, false, false },
        { "<key>UIInterfaceOrientation</key><string></string>", false, false, true },
        { "<key>UIInterfaceOrientation</key><integer>0</integer>", false, false, true },
    };
    for (const Case& c : aspects) {
        CTAppDescriptor d = descriptorOf(c.entries);
        EXPECT_EQ(d.wantsLandscape(), c.landscape) << c.entries;
        EXPECT_EQ(d.wantsPortrait(), c.portrait) << c.entries;
        EXPECT_EQ(d.hasDefaultOrientation(), c.defaultOrientation) << c.entries;
    }
    // Each entry uses a type or spelling its getter has to convert, and all sit in one document to
    // show that one odd value does not disturb the others.
    CTAppDescriptor d = descriptorOf("<key>CTInitialWindowContent</key><string>main.qvx</string>\n"
                                     "<key>UIStatusBarHidden</key><string>NO</string>\n"
                                     "<key>CTAutoOrients</key><string>yes</string>\n"
                                     "<key>CTMaxQVXMajorVersion</key><string> 31 apples</string>\n"
                                     "<key>incomingDebugPort</key><real>7935.9</real>\n"
                                     "<key>CTTextureUploadTracking</key><integer>5</integer>\n"
                                     "<key>CFBundleIdentifier</key><integer>5</integer>\n"
                                     "<key>Extensions</key><array><string>com.mirel.Vibration</string><integer>1</integer></array>\n",
        DeviceIdentity { "Linux1,1", "iPad" });
    // A given content path is returned as written, without the bundle folder that the default puts
    // in front.
    EXPECT_EQ(d.initialWindowContent(), "main.qvx");
    EXPECT_FALSE(d.wantsFullScreen());
    EXPECT_TRUE(d.autoOrients());
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // " 31 apples" gives 31.
    EXPECT_EQ(d.maxQVXMajorVersion(), 31);
    // A real is cut toward zero, not rounded: 7935.9 gives 7935.
    EXPECT_EQ(d.incomingDebugPort(), 7935);
    // The tracking value is reduced to 0 or 1, so 5 reads as 1.
    EXPECT_EQ(d.wantsTextureUploadTracking(), 1);
    EXPECT_EQ(d.appID(), "com.mirel.qri.TestApp") << "a value that is not a string counts as absent";
    // Items that are not strings are left out of the list without making the whole array count as
    // absent.
    EXPECT_EQ(d.extensions(), (std::vector<std::string> { "com.mirel.Vibration" }));
    EXPECT_TRUE(d.isPadDevice());
}

// The two conversions are independent: the real 0.5 is true as a boolean but 0 as an integer, and
// "YES" is true while its integer is 0. Integers beyond 32 bits stop at INT32_MAX, whether they
// come from text or from a number. Arrays and dictionaries give false and 0.
TEST(CTAppDescriptor, ValueRules)
{
    // Fills the fields directly, so a case can hold a value without going through the property
    // list parser.
    auto of = [](PropertyValue::Kind kind, const std::string& text = {}, int64_t integer = 0, double real = 0, bool boolean = false) {
        PropertyValue value;
        value.kind = kind;
        value.text = text;
        value.integer = integer;
        value.real = real;
        value.boolean = boolean;
        return value;
    };
    using K = PropertyValue::Kind;
    struct Case {
        PropertyValue value;
        bool boolean;
        int32_t integer;
    } cases[] = {
        { of(K::String, "YES"), true, 0 }, { of(K::String, "  true"), true, 0 }, { of(K::String, "no"), false, 0 },
        { of(K::String, "0"), false, 0 }, { of(K::String, "007"), true, 7 }, { of(K::String, "-3x"), true, -3 },
        { of(K::String, ""), false, 0 }, { of(K::String, "99999999999"), true, INT32_MAX },
        { of(K::Integer, "", -5), true, -5 }, { of(K::Integer, "", 0), false, 0 },
        { of(K::Integer, "", int64_t(1) << 40), true, INT32_MAX },
        { of(K::Real, "", 0, 0.5), true, 0 }, { of(K::Real, "", 0, -2.7), true, -2 },
        { of(K::Boolean, "", 0, 0, true), true, 1 }, { of(K::Array), false, 0 }, { of(K::Dictionary), false, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTAppDescriptor::boolValue(c.value), c.boolean) << c.value.text << " " << c.value.integer << " " << c.value.real;
        EXPECT_EQ(CTAppDescriptor::intValue(c.value), c.integer) << c.value.text << " " << c.value.integer << " " << c.value.real;
    }
}

TEST(CTAppDescriptor, LoadsTheBundlesInfoPlistOrReportsItsLine)
{
    std::string folderText = qx::test::temporaryPath("qx-bundle-XXXXXX");
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer;
    // afterwards folderText holds the real folder name.
    char* folder = folderText.data();
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string bundle = folder;
    CTAppDescriptor d;
    PropertyListError error;
    ASSERT_TRUE(d.load(bundle, "qrishell", kPhone, error)) << "no Info.plist: defaults";
    EXPECT_EQ(d.initialWindowTitle(), "TestApp");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before load() reads it. The later writes rely on the same and replace the whole file.
    std::ofstream(bundle + "/Info.plist") << infoPlist("<key>CTInitialWindowTitle</key><string>Lab</string>\n");
    // The same descriptor is loaded again, and the title from the file takes the place of the
    // earlier default.
    ASSERT_TRUE(d.load(bundle, "qrishell", kPhone, error));
    EXPECT_EQ(d.initialWindowTitle(), "Lab");
    std::ofstream(bundle + "/Info.plist") << infoPlist("<key>A</key>\n<key>B</key><string>x</string>\n");
    EXPECT_FALSE(d.load(bundle, "qrishell", kPhone, error));
    EXPECT_EQ(describePropertyListError(error), "line 5: unknown element <key>");
    // This text is well formed but its root is an array, so the message speaks of the missing
    // dictionary and carries no line number.
    std::ofstream(bundle + "/Info.plist") << "<plist version=\"1.0\"><array/></plist>";
    EXPECT_FALSE(d.load(bundle, "qrishell", kPhone, error));
    EXPECT_EQ(describePropertyListError(error), "Info.plist holds no dictionary");
    EXPECT_EQ(qx::test::shell(("rm -rf " + bundle).c_str()), 0);
}

} // namespace
} // namespace shell
