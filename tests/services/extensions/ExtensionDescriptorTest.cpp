// The extension descriptor reader: what it takes from extension.xml, and
// that it calls a document well formed exactly when xmllint does.

#include "services/extensions/ExtensionDescriptor.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace services {
namespace {

namespace fs = std::filesystem;

// Flattens the platform list into one string, so a table row can check order, deployment kind and
// all three optional fields with a single comparison. A missing optional prints as "-" while an
// empty text would print as nothing, which keeps the two apart: a platform with only an empty
// deviceDeployment gives "[Linux-x86_64 device lib=- init=- fini=-]".
std::string platformsOf(const CTExtensionDescriptor& d)
{
    std::string out;
    for (const CTExtensionPlatform& p : d.platformInfoArray()) {
        out += "[" + p.platformName + (p.extIsAppDeployed ? " app" : " device");
        out += " lib=" + p.nativeLibrary.value_or("-") + " init=" + p.initializerName.value_or("-") +
               " fini=" + p.finalizerName.value_or("-") + "]";
    }
    return out;
}

// One document with its expected verdict and fields. Both table-driven tests read the rows. When
// wellFormed is false the four fields after it are not compared, so those rows leave them empty.
struct DescriptorCase {
    const char* name;
    const char* xml;
    bool wellFormed;
    const char* id;
    const char* version;
    const char* namespaceURI;
    const char* platforms;
};

// Where a text arrives in pieces, the expected value is the last piece: "a&amp;b" comes as "a",
// "&", "b" and leaves "b", and the initializer on its own line leaves just the final line break.
// In the billion laughs row each entity is ten times the one before, from 10 characters for a to
// 10^9 for i. The xmllint test finds the row "an undefined prefix" by its name, so renaming it
// there means changing both places.
const DescriptorCase kCases[] = {
    { "full",
      "<extension xmlns=\"urn:qne:1\"><id>com.mirel.Vibration</id><versionNumber>1.0.0</versionNumber>"
      "<platforms><platform name=\"default\"><applicationDeployment><nativeLibrary>lib.a</nativeLibrary>"
      "<initializer>ExtInitializer</initializer><finalizer>ExtFinalizer</finalizer></applicationDeployment></platform>"
      "<platform name=\"Linux-x86_64\"><deviceDeployment/></platform></platforms></extension>",
      true, "com.mirel.Vibration", "1.0.0", "urn:qne:1",
      "[default app lib=lib.a init=ExtInitializer fini=ExtFinalizer][Linux-x86_64 device lib=- init=- fini=-]" },
    // Expat hands a text with line breaks over in pieces: the last one counts.
    { "a name on its own line",
      "<extension><platforms><platform name=\"default\"><initializer>\n  ExtInitializer\n</initializer>"
      "<finalizer>ExtFinalizer</finalizer></platform></platforms></extension>",
      true, "", "", "", "[default device lib=- init=\n fini=ExtFinalizer]" },
    { "an entity splits the text",
      "<extension><id>a&amp;b</id></extension>", true, "b", "", "", "" },
    { "an empty initializer",
      "<extension><platforms><platform name=\"default\"><initializer></initializer><initializer/></platform></platforms></extension>",
      true, "", "", "", "[default device lib=- init=- fini=-]" },
    { "prefixed names and a later platforms list",
      "<q:extension xmlns:q=\"urn:x\"><q:id>a</q:id><q:platforms><q:platform name=\"one\"/></q:platforms>"
      "<q:platforms><q:platform name=\"two\"/></q:platforms></q:extension>",
      true, "a", "", "urn:x", "[two device lib=- init=- fini=-]" },
    // Text after a nested element's end tag belongs to no element.
    { "text after an inner end tag",
      "<extension><id><b/>late</id></extension>", true, "", "", "", "" },
    { "an external entity is not read",
      "<!DOCTYPE extension [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]><extension><id>&secret;</id></extension>",
      true, "", "", "", "" },
    { "an unclosed element", "<extension><id>a</extension>", false, "", "", "", "" },
    { "two roots", "<extension/><extension/>", false, "", "", "", "" },
    { "an undefined prefix", "<q:extension/>", false, "", "", "", "" },
    { "no document", "", false, "", "", "", "" },
    { "billion laughs",
      "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
      "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]><extension><id>&i;</id></extension>",
      false, "", "", "", "" },
};

TEST(ExtensionDescriptor, ReadsWhatTheDescriptorSays)
{
    for (const DescriptorCase& c : kCases) {
        std::optional<CTExtensionDescriptor> d = CTExtensionDescriptor::parse(c.xml, "file:///x/extension.xml");
        // An ASSERT, because the checks below dereference d: a wrong verdict ends the test here.
        // Refused rows that were expected to be refused go on to the next row.
        ASSERT_EQ(d.has_value(), c.wellFormed) << c.name;
        if (!d)
            continue;
        EXPECT_EQ(d->extensionId(), c.id) << c.name;
        EXPECT_EQ(d->versionNumber(), c.version) << c.name;
        EXPECT_EQ(d->namespaceURI(), c.namespaceURI) << c.name;
        EXPECT_EQ(platformsOf(*d), c.platforms) << c.name;
        EXPECT_EQ(d->fileUrl(), "file:///x/extension.xml") << c.name;
    }
}

// Every verdict above is xmllint's, the refusal of billion laughs included,
// except one: an unbound prefix is well-formed XML 1.0 (xmllint only warns)
// but not namespace-well-formed, and the descriptor is read with namespaces.
TEST(ExtensionDescriptor, WellFormednessAgreesWithXmllint)
{
    if (qx::test::shell("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
    // The process id keeps test processes that run at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("qx-descriptors-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const DescriptorCase& c : kCases) {
        const fs::path file = dir / "extension.xml";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before xmllint and the reader open it. Each row overwrites the one before.
        std::ofstream(file, std::ios::binary) << c.xml;
        const bool lint = qx::test::shell(("xmllint --noout --nonet " + file.string() + " 2>/dev/null").c_str()) == 0;
        const bool ours = CTExtensionDescriptor::initWithContentsOfFile(file.string()).has_value();
        if (std::string(c.name) == "an undefined prefix") {
            EXPECT_TRUE(lint);
            EXPECT_FALSE(ours);
            continue;
        }
        EXPECT_EQ(ours, lint) << c.name;
    }
    // A directory where the descriptor should be, and no file at all.
    fs::create_directories(dir / "folder.xml");
    // On Linux a directory can be opened for reading and only the read fails, so a successful open
    // alone must not count as a document.
    EXPECT_FALSE(CTExtensionDescriptor::initWithContentsOfFile((dir / "folder.xml").string()).has_value());
    EXPECT_FALSE(CTExtensionDescriptor::initWithContentsOfFile((dir / "absent.xml").string()).has_value());
    // The checks in the loop and after it are EXPECTs, which do not leave the function, so a
    // mismatch still reaches this cleanup.
    fs::remove_all(dir);
}

// A bomb of twelve levels would expand to 10^12 characters; it is refused
// while the process has grown by a few megabytes at most.
TEST(ExtensionDescriptor, AnEntityBombIsRefusedInBoundedMemory)
{
    std::string doctype = "<!DOCTYPE l [<!ENTITY e0 \"aaaaaaaaaa\">";
    // Each level names the one below ten times: e0 is 10 characters, e1 is 100, e11 is 10^12. The
    // document itself stays under a kilobyte, so its own size adds nothing noticeable to the
    // measurement.
    for (int level = 1; level < 12; ++level) {
        doctype += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doctype += "&e" + std::to_string(level - 1) + ";";
        doctype += "\">";
    }
    const std::string bomb = doctype + "]><extension><id>&e11;</id></extension>";
    rusage before {};
    // The peak never falls during the life of the process, so the difference shows only growth
    // beyond what earlier work had already reached. The limit of 64 * 1024 kilobytes is 64 MB, far
    // below the full expansion.
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(CTExtensionDescriptor::parse(bomb, "file:///bomb.xml").has_value());
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the peak in kilobytes.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);
}

} // namespace
} // namespace services
