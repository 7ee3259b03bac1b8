#include "shell/app/DescriptorText.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace shell {
namespace {

class Bundle {
public:
    Bundle()
    {
        char folder[] = "/tmp/qx-qrishell-XXXXXX";
        m_root = mkdtemp(folder) ? folder : "";
        std::filesystem::create_directories(path());
    }
    ~Bundle() { std::filesystem::remove_all(m_root); }
    std::string path() const { return m_root + "/Lab.app"; }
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
    ASSERT_TRUE(descriptor.load(bundle.path(), "Lab", standInDevice(false), error));
    std::string expected;
    for (const std::string& line : descriptorLines(descriptor))
        expected += line + "\n";
    EXPECT_EQ(run.out, expected);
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
    bundle.writeInfo("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>A</key><strin>x</strin>\n</dict></plist>\n");
    qx::test::CommandRun run = qx::test::runCommand("QRISHELL", "--print-descriptor " + bundle.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "descriptor: line 4: unknown element <strin>\n");
    run = qx::test::runCommand("QRISHELL", "--print-descriptor");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out.rfind("usage: qrishell", 0), 0u) << run.out;
}

} // namespace
} // namespace shell
