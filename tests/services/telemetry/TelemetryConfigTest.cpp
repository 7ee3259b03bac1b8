// The telemetry configuration: the file's syntax, the values each key takes,
// and which source wins.

#include "platform/files/CTFileManager.h"
#include "services/telemetry/connection/TelemetryConfig.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace services::telemetry::test {
namespace {

// An address counts only as a whole: a port of 0 or 70000, or an empty host, leaves the host empty
// and the port at its default 7934. Keys match in any case, a space can stand for the equals sign,
// and digits before a key are skipped.
TEST(TelemetryConfig, FileEntriesAndTheirValues)
{
    struct Case {
        const char* text;
        std::string host;
        int32_t port;
    };
    const Case addresses[] = {
        {"#TelemetryAddress=h\n", "", 7934},
        {"TelemetryAddress=h:0\n", "", 7934},
        {"TelemetryAddress=h:70000\n", "", 7934},
        {"TelemetryAddress=::1\n", "", 7934},
        {"TelemetryAddress=:80\n", "", 7934},
        {"TelemetryAddress=h\n", "h", 7934},
        {"TelemetryAddress=h:9000\n", "h", 9000},
        {"telemetryaddress  =  h.example:81   \n", "h.example", 81},
        {"TelemetryAddress h:82\n", "h", 82},
        {"   7TelemetryAddress=h:83\n", "h", 83},
        {"x=1\r\nTelemetryAddress=h:84#not a comment\r\n", "h", 84},
    };
    for (const Case& c : addresses) {
        SCOPED_TRACE(c.text);
        TelemetryConfig config;
        config.applyText(c.text);
        EXPECT_EQ(config.host, c.host);
        EXPECT_EQ(config.port, c.port);
        // The host alone decides whether telemetry is on; the port always has a value.
        EXPECT_EQ(config.isEnabled(), !c.host.empty());
    }

    TelemetryConfig config;
    // Each switch has its own set of words. "standby" turns on the sampler and the Stage3D capture
    // but not the traces of all GC allocations, and "TRUE" in capitals does not turn on the CPU
    // capture. The threshold is read up to its first non-digit, so "2048kb" gives 2048. A password
    // keeps inner spaces and "#", which would end an address, and loses only its trailing blanks.
    config.applyText("CPUCapture=TRUE\nSamplerEnabled=standby\nStage3DCapture=standby\nDisplayObjectCapture=on\n"
                     "ScriptObjectAllocationTraces=yes\nAllGCAllocationTraces=standby\nGCAllocationTracesThreshold=2048kb\n"
                     "TelemetryPassword=Se cret#1  \n");
    EXPECT_FALSE(config.cpuCapture);
    EXPECT_TRUE(config.samplerEnabled);
    EXPECT_TRUE(config.stage3DCapture);
    EXPECT_TRUE(config.displayObjectCapture);
    EXPECT_TRUE(config.scriptObjectAllocationTraces);
    EXPECT_FALSE(config.allGCAllocationTraces);
    EXPECT_EQ(config.gcAllocationTracesThreshold, 2048);
    EXPECT_EQ(config.password, "Se cret#1");

    TelemetryConfig lower;
    // The value "kb" has no leading digits, so the threshold becomes 0.
    lower.applyText("cpucapture=true\nGCAllocationTracesThreshold=kb\n");
    EXPECT_TRUE(lower.cpuCapture);
    EXPECT_EQ(lower.gcAllocationTracesThreshold, 0);
    // applySetting compares keys exactly.
    lower.applySetting("cpucapture", "false");
    EXPECT_TRUE(lower.cpuCapture);
}

// An application bundle in a temporary folder, into which a test writes configuration files. The
// root path is declared first because the file manager is built from it.
class BundleFiles {
public:
    BundleFiles() : m_root(qx::test::temporaryPath("sandbox")), m_files(m_root)
    {
        EXPECT_TRUE(m_files.createLayout());
    }
    void write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next load(). Binary mode keeps the bytes of UTF-16 text as they are.
        std::ofstream(m_files.bundleDirectory() + "/" + name, std::ios::binary) << text;
    }
    const platform::CTFileManager& files() const { return m_files; }

private:
    std::string m_root;
    platform::CTFileManager m_files;
};

TEST(TelemetryConfig, TheHiddenFileWinsAndAFileBeatsTheCompanion)
{
    // Companion settings are shared by the whole process, so they are dropped before and after the
    // test to keep other tests out of it.
    TelemetryConfig::freeCompanionConfig();
    {
        BundleFiles bundle;
        TelemetryConfig config;
        config.load(bundle.files().bundleDirectory());
        EXPECT_FALSE(config.isEnabled());

        TelemetryConfig::applyCompanionSettings("TelemetryAddress=companion:7000\nCPUCapture=1\n");
        // The same config object is loaded again and again, so each step also shows that load()
        // leaves nothing over from the one before.
        config.load(bundle.files().bundleDirectory());
        EXPECT_EQ(config.host, "companion");
        EXPECT_EQ(config.port, 7000);
        EXPECT_TRUE(config.cpuCapture);

        bundle.write("telemetry.cfg", "TelemetryAddress=plain\n");
        config.load(bundle.files().bundleDirectory());
        EXPECT_EQ(config.host, "plain");
        // The sources are not merged: the plain file says nothing of CPUCapture, and the
        // companion's 1 does not show through.
        EXPECT_FALSE(config.cpuCapture);

        // UTF-16 with its byte-order mark, little-endian.
        const std::string text = "TelemetryAddress=hidden:7001\n";
        std::string utf16 = "\xFF\xFE";
        // Each ASCII character becomes two bytes, the low one first: "T" is 54 00.
        for (char c : text) {
            utf16 += c;
            utf16 += '\0';
        }
        // The plain file is still in place, so the hidden one must win over it and not just
        // replace it.
        bundle.write(".telemetry.cfg", utf16);
        config.load(bundle.files().bundleDirectory());
        EXPECT_EQ(config.host, "hidden");
        EXPECT_EQ(config.port, 7001);
    }
    TelemetryConfig::freeCompanionConfig();
}

} // namespace
} // namespace services::telemetry::test
