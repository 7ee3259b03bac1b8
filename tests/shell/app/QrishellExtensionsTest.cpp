// qrishell running the vibration bundle (examples/bundles/vibration)
// headless: the extensions it lists are loaded from its packages before its
// code runs (their script libraries played, so the classes they define are
// there for the root content's first code), the vibration extension
// answers through ExtensionContext, and its entry points write their lines
// to the shell's system log.

#include "tests/support/FileText.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"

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

const char* const kGreeted = "qx.test.LibraryGreeter: root greeted by the library\n";
const char* const kUndefined = "qx.test.LibraryGreeter undefined\n";
const char* const kVibrationOut =
    "com.mirel.Vibration context\nisSupported true\nvibrateDevice null\ndisposed\nmissing.package null\nno.library null\n";
const char* const kNoVibrationOut = "com.mirel.Vibration null\nmissing.package null\nno.library null\n";
const char* const kLibraryContext = "qx.test.Library context\n";
const char* const kLibraryNull = "qx.test.Library null\n";

TEST(QrishellExtensions, TheBundlesExtensionsThroughTheirContexts)
{
    const char* source = std::getenv("VIBRATION_BUNDLE");
    ASSERT_NE(source, nullptr) << "VIBRATION_BUNDLE names no bundle (run through ctest)";
    const std::string package = "META-INF/QRI/extensions/com.mirel.Vibration/META-INF/QNE";
    const std::string greeter = "META-INF/QRI/extensions/qx.test.Library/META-INF/QNE";
    const std::string out = std::string(kGreeted) + kVibrationOut + kLibraryContext;
    // The greeter package's library defines qx.test.LibraryGreeter, which
    // the root content's first code (its document class's constructor)
    // constructs; the vibration package's library is an empty movie.
    const struct {
        const char* name;
        std::function<void(const fs::path& bundle)> change;
        std::string out;
        const char* log;
    } cases[] = {
        { "as built", [](const fs::path&) { }, out, kVibrationLog },
        // Entry points looked up as "<id>_<name>": the program has those rows too.
        { "hidden symbols", [](const fs::path& b) {
              replaceIn(b / "Info.plist", "<key>Extensions</key>", "<key>CTHideQneSymbols</key><true/><key>Extensions</key>");
          }, out, kVibrationLog },
        { "no script library", [&](const fs::path& b) { fs::remove(b / package / "default/library.qvx"); },
          std::string(kGreeted) + kNoVibrationOut + kLibraryContext, "" },
        { "no entry for this platform", [&](const fs::path& b) {
              replaceIn(b / package / "extension.xml", "name=\"default\"", "name=\"Other\"");
          }, std::string(kGreeted) + kNoVibrationOut + kLibraryContext, "" },
        { "not listed", [](const fs::path& b) {
              replaceIn(b / "Info.plist", "<string>com.mirel.Vibration</string>", "");
          }, std::string(kGreeted) + kNoVibrationOut + kLibraryContext, "" },
        // Without its library the package is absent, and so is its class.
        { "greeter without its library", [&](const fs::path& b) { fs::remove(b / greeter / "default/library.qvx"); },
          std::string(kUndefined) + kVibrationOut + kLibraryNull, kVibrationLog },
        // A library that is no movie defines nothing, but the package is registered.
        { "greeter library not a movie", [&](const fs::path& b) { qx::test::writeFile(b / greeter / "default/library.qvx", "QVX?"); },
          std::string(kUndefined) + kVibrationOut + kLibraryContext, kVibrationLog },
        // Listed twice: its library is played twice, the first record kept.
        { "greeter listed twice", [](const fs::path& b) {
              replaceIn(b / "Info.plist", "<string>qx.test.Library</string>",
                        "<string>qx.test.Library</string><string>qx.test.Library</string>");
          }, out, kVibrationLog },
        { "greeter not listed", [](const fs::path& b) {
              replaceIn(b / "Info.plist", "<string>qx.test.Library</string>", "");
          }, std::string(kUndefined) + kVibrationOut + kLibraryNull, kVibrationLog },
    };
    for (const auto& c : cases) {
        std::string folderText = qx::test::temporaryPath("qx-qrishell-ext-XXXXXX");
        char* folder = folderText.data();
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
