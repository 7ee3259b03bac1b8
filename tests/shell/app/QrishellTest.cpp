/*
 * Runs the qrishell program as a separate command and checks its exit status and the text it
 * prints. Each test builds a temporary bundle folder, with or without an Info.plist, passes its
 * path on the command line and compares the captured output. The descriptor test also loads the
 * same bundle inside the test process, so that the program's printout can be held against the
 * descriptor code it includes directly. The other tests cover a plist that does not parse and the
 * handling of arguments.
 */
#include "shell/app/DescriptorText.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace shell {
namespace {

// A temporary folder holding an empty Lab.app, which lives as long as the object. There is no
// Info.plist until writeInfo is called, and CommandLine relies on that absence.
class Bundle {
public:
    Bundle()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs this writable string rather
        // than a literal.
        std::string folderText = qx::test::temporaryPath("qx-qrishell-XXXXXX");
        char* folder = folderText.data();
        m_root = mkdtemp(folder) ? folder : "";
        std::filesystem::create_directories(path());
    }
    ~Bundle() { std::filesystem::remove_all(m_root); }
    std::string path() const { return m_root + "/Lab.app"; }
    // The unnamed stream is closed at the end of the statement, so the text is on disk before a
    // command reads it. A second call replaces the file.
    void writeInfo(const std::string& text) const { std::ofstream(path() + "/Info.plist") << text; }

private:
    std::string m_root;
};

TEST(Qrishell, PrintsEveryAccessorOfTheDescriptor)
{
    Bundle bundle;
    bundle.writeInfo("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
                     "<key>renderMode</key><string>gpu</string>\n"
                     "<key>CTForceRenderModeCPUDevices</key><string>Linux</string>\n"
                     "<key>Extensions</key><array><string>com.mirel.Vibration</string></array>\n"
                     "</dict></plist>\n");
    qx::test::CommandRun run = qx::test::runCommand("QRISHELL", "--print-descriptor " + bundle.path());
    ASSERT_EQ(run.status, 0) << run.out;
    CTAppDescriptor descriptor;
    PropertyListError error;
    // The in-process load takes a device that is not a pad, which has to agree with what the
    // command assumes when --device is absent.
    ASSERT_TRUE(descriptor.load(bundle.path(), "Lab", standInDevice(false), error));
    std::string expected;
    for (const std::string& line : descriptorLines(descriptor))
        expected += line + "\n";
    EXPECT_EQ(run.out, expected);
    // These literal lines pin values that the comparison above would miss if both sides were wrong
    // alike. For instance, the plist asks for gpu but lists Linux among the forced-CPU devices, so
    // cpu is expected.
    EXPECT_NE(run.out.find("initialWindowContent: Lab.app/Lab.qvx\n"), std::string::npos);
    EXPECT_NE(run.out.find("renderMode: cpu\n"), std::string::npos);
    EXPECT_NE(run.out.find("extensions: [com.mirel.Vibration]\n"), std::string::npos);
    EXPECT_NE(run.out.find("isPadDevice: false\n"), std::string::npos);
    run = qx::test::runCommand("QRISHELL", "--print-descriptor --device pad " + bundle.path());
    EXPECT_NE(run.out.find("isPadDevice: true\n"), std::string::npos) << run.out;
}

TEST(Qrishell, AMalformedInfoPlistGivesOneLineAndStatusOne)
{
    Bundle bundle;
    // The newlines put the misspelt <strin> on the fourth line, the number the message must give.
    bundle.writeInfo("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>A</key><strin>x</strin>\n</dict></plist>\n");
    qx::test::CommandRun run = qx::test::runCommand("QRISHELL", "--print-descriptor " + bundle.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "qrishell: " + bundle.path() + "/Info.plist: line 4: unknown element <strin>\n");
}

// The command line: usage errors are one line with the reason, status 2;
// --help prints the usage with status 0; a folder without a descriptor is
// refused, not shown with the values a missing one stands for.
TEST(Qrishell, CommandLine)
{
    Bundle bundle;
    const std::string hint = "; see 'qrishell --help'";
    struct Case {
        std::string arguments;
        int status;
        // Only a prefix of the output: entries without the hint leave the rest of the message
        // open, such as what follows "'tablet' is not".
        std::string firstLine;
        bool usage;
    };
    // Status 2 goes with arguments that are refused, status 1 with well-formed arguments whose
    // bundle cannot be used.
    const Case cases[] = {
        { "", 2, "qrishell: missing BUNDLE [-- LAUNCH ARGUMENTS]" + hint, false },
        { "--print-descriptor", 2, "qrishell: missing BUNDLE [-- LAUNCH ARGUMENTS]" + hint, false },
        { "--print-descriptor " + bundle.path() + " " + bundle.path(), 2, "qrishell: unexpected argument '" + bundle.path() + "'" + hint, false },
        { "--print-descriptor --speed 3 " + bundle.path(), 2, "qrishell: unknown option '--speed'" + hint, false },
        { "--print-descriptor --device tablet " + bundle.path(), 2, "qrishell: --device: 'tablet' is not", false },
        // No application.xml in the bundle: the run stops before its window or any frame.
        { "--headless " + bundle.path(), 1, "qrishell: " + bundle.path() + ": no application descriptor META-INF/QRI/application.xml (Error #3003)", false },
        { "--headless --frames 0 " + bundle.path(), 2, "qrishell: --frames: '0' is not", false },
        { "--headless --seed -1 " + bundle.path(), 2, "qrishell: --seed: '-1' is not", false },
        { "--headless --snapshots 1,x --png out " + bundle.path(), 2, "qrishell: --snapshots: '1,x' is not", false },
        { "--headless --snapshots 2 " + bundle.path(), 2, "qrishell: --snapshots needs --png DIR" + hint, false },
        { "--headless " + bundle.path() + " extra", 2, "qrishell: unexpected argument 'extra'" + hint, false },
        { "--help", 0, "usage: qrishell", true },
        { "--print-descriptor --device=phone " + bundle.path(), 1, "qrishell: " + bundle.path() + ": no descriptor Info.plist", false },
        { "--print-descriptor " + bundle.path() + "/Info.plist", 1, "qrishell: " + bundle.path() + "/Info.plist: not a bundle folder: No such file or directory", false },
    };
    for (const Case& c : cases) {
        const qx::test::CommandRun run = qx::test::runCommand("QRISHELL", c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
        // rfind with position 0 can match only at the start, so a result of 0 means the output
        // begins with firstLine.
        EXPECT_EQ(run.out.rfind(c.firstLine, 0), 0u) << c.arguments << "\n" << run.out;
        EXPECT_EQ(run.out.find("usage: qrishell") != std::string::npos, c.usage) << c.arguments << "\n" << run.out;
        if (c.status != 0) {
            // One newline in the whole output proves the error is a single line, including the
            // part the prefix leaves unchecked.
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.arguments << "\n" << run.out;
        }
    }
}

} // namespace
} // namespace shell
