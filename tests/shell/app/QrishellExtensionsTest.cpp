// qrishell running the vibration bundle (examples/bundles/vibration)
// headless: the extensions it lists are loaded from its packages before its
// code runs, the vibration extension answers through ExtensionContext, and
// its entry points write their lines to the shell's system log.

#include "tests/support/FileText.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace shell {
namespace {

namespace fs = std::filesystem;

using qx::test::readFile;

void replaceIn(const fs::path& path, const std::string& from, const std::string& to)
{
    std::string text = readFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << path << " has no " << from;
    text.replace(at, from.size(), to);
    qx::test::writeFile(path, text);
}

const char* const kVibrationLog =
    "Entering ExtInitializer()\nExiting ExtInitializer()\n"
    "Entering ContextInitializer()\nExiting ContextInitializer()\n"
    "Entering IsSupported()\nExiting IsSupported()\n"
    "Entering VibrateDevice()\nSystem sound 4095 played\nExiting VibrateDevice()\n"
    "Entering ContextFinalizer()\nExiting ContextFinalizer()\n";

const char* const kVibrationOut =
    "com.mirel.Vibration context\nisSupported true\nvibrateDevice null\ndisposed\nmissing.package null\nno.library null\n";

TEST(QrishellExtensions, TheBundlesExtensionsThroughTheirContexts)
{
    const char* source = std::getenv("VIBRATION_BUNDLE");
    ASSERT_NE(source, nullptr) << "VIBRATION_BUNDLE names no bundle (run through ctest)";
    const std::string package = "META-INF/QRI/extensions/com.mirel.Vibration/META-INF/QNE";
    const struct {
        const char* name;
        std::function<void(const fs::path& bundle)> change;
        const char* out;
        const char* log;
    } cases[] = {
        { "as built", [](const fs::path&) { }, kVibrationOut, kVibrationLog },
        // Entry points looked up as "<id>_<name>": the program has those rows too.
        { "hidden symbols", [](const fs::path& b) {
              replaceIn(b / "Info.plist", "<key>Extensions</key>", "<key>CTHideQneSymbols</key><true/><key>Extensions</key>");
          }, kVibrationOut, kVibrationLog },
        { "no script library", [&](const fs::path& b) { fs::remove(b / package / "default/library.qvx"); },
          "com.mirel.Vibration null\nmissing.package null\nno.library null\n", "" },
        { "no entry for this platform", [&](const fs::path& b) {
              replaceIn(b / package / "extension.xml", "name=\"default\"", "name=\"Other\"");
          }, "com.mirel.Vibration null\nmissing.package null\nno.library null\n", "" },
        { "not listed", [](const fs::path& b) {
              replaceIn(b / "Info.plist", "<string>com.mirel.Vibration</string>", "");
          }, "com.mirel.Vibration null\nmissing.package null\nno.library null\n", "" },
    };
    for (const auto& c : cases) {
        char folder[] = "/tmp/qx-qrishell-ext-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const fs::path root = folder;
        const fs::path bundle = root / "vibration.bundle";
        fs::copy(source, bundle, fs::copy_options::recursive);
        c.change(bundle);
        const fs::path sandbox = root / "sandbox";
        const qx::test::CommandRun run = qx::test::runCommand(
            "QRISHELL", bundle.string() + " --headless --frames 2 --sandbox " + sandbox.string());
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(readFile(sandbox / "Documents/Logs/system.txt"), c.log) << c.name;
        fs::remove_all(root);
    }
}

} // namespace
} // namespace shell
