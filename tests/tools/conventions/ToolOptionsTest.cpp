// The tools' shared command-line reader: the forms it takes and what it
// refuses, read in-process.

#include "base/commandline/ToolOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qorex::tools::OptionSpec;
using qorex::tools::ToolOptions;
using qorex::tools::ToolSpec;

constexpr OptionSpec kOptions[] = {
    { "frames", "N", "frames to run" },
    { "use", "FILE", "repeatable" },
    { "summary", "", "a flag" },
};

constexpr ToolSpec kSpec {
    .name = "probe",
    .arguments = "IN [OUT]",
    .about = "A tool of the test.",
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 2,
};

struct Parsed {
    std::optional<ToolOptions> options;
    int status = -1;
    std::string out;
    std::string err;
};

// Parses 'words' as a command line, catching what the reader prints.
Parsed parse(std::vector<std::string> words)
{
    words.insert(words.begin(), "probe");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    Parsed p;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.options = ToolOptions::parse(kSpec, int(argv.size()), argv.data(), p.status);
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TEST(ToolOptions, TakesBothValueFormsAndOptionsAnywhere)
{
    const Parsed p = parse({ "--frames=3", "in.qvx", "--use", "a", "--summary", "--use=b", "--", "--frames" });
    ASSERT_TRUE(p.options) << p.err;
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.options->arguments(), (std::vector<std::string> { "in.qvx", "--frames" }));
    EXPECT_EQ(p.options->value("frames"), "3");
    EXPECT_EQ(p.options->values("use"), (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(p.options->has("summary"));
    EXPECT_FALSE(p.options->has("missing"));
    // After "--" every word is an argument: here one too many.
    const Parsed three = parse({ "in", "--", "--frames", "x" });
    EXPECT_FALSE(three.options);
    EXPECT_EQ(three.status, 2);
    EXPECT_TRUE(three.err.starts_with("probe: unexpected argument 'x'\nusage: probe [options] IN [OUT]\n")) << three.err;
    // A word with one dash is an argument; a value may start with one.
    const Parsed dashes = parse({ "-", "--frames", "-1", "-2" });
    ASSERT_TRUE(dashes.options) << dashes.err;
    EXPECT_EQ(dashes.options->arguments(), (std::vector<std::string> { "-", "-2" }));
    EXPECT_EQ(dashes.options->value("frames"), "-1");
}

TEST(ToolOptions, HelpAndUsageErrors)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* firstLine;  // of standard error, or of standard output for --help
    };
    const Case cases[] = {
        { { "--help" }, 0, "usage: probe [options] IN [OUT]" },
        { { "in", "-h" }, 0, "usage: probe [options] IN [OUT]" },
        { {}, 2, "usage: probe [options] IN [OUT]" },
        { { "--bogus", "in" }, 2, "probe: unknown option '--bogus'" },
        { { "in", "--frames" }, 2, "probe: --frames needs a value (N)" },
        { { "in", "--summary=yes" }, 2, "probe: --summary takes no value" },
        { { "--summary" }, 2, "probe: missing IN [OUT]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Parsed p = parse(c.words);
        EXPECT_FALSE(p.options);
        EXPECT_EQ(p.status, c.status);
        const std::string& stream = c.status == 0 ? p.out : p.err;
        EXPECT_EQ(stream.substr(0, stream.find('\n')), c.firstLine);
        EXPECT_EQ((c.status == 0 ? p.err : p.out), "");
        // Every refusal and the help show the options with their values.
        EXPECT_NE(stream.find("  --frames N"), std::string::npos) << stream;
    }
}

TEST(ToolOptions, TypedValuesNameTheOptionAndTheAllowedValues)
{
    struct Case {
        std::vector<std::string> words;
        bool ok;
        const char* err;
    };
    const Case cases[] = {
        { { "in", "--frames", "12" }, true, "" },
        { { "in" }, true, "" },
        { { "in", "--frames", "0" }, false, "probe: --frames: '0' is not a whole number from 1 to 100\n" },
        { { "in", "--frames", "12x" }, false, "probe: --frames: '12x' is not a whole number from 1 to 100\n" },
        { { "in", "--frames", "" }, false, "probe: --frames: '' is not a whole number from 1 to 100\n" },
        { { "in", "--frames", "99999999999999999999" }, false,
          "probe: --frames: '99999999999999999999' is not a whole number from 1 to 100\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Parsed p = parse(c.words);
        ASSERT_TRUE(p.options);
        int64_t frames = 7;
        int status = 0;
        testing::internal::CaptureStderr();
        const bool ok = p.options->integer("frames", 1, 100, frames, status);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(status, c.ok ? 0 : 2);
        if (c.ok) {
            EXPECT_EQ(frames, c.words.size() > 1 ? 12 : 7) << "an absent option keeps the default";
        }
    }
    const Parsed p = parse({ "in", "--frames", "lzma" });
    std::string kind = "plain";
    int status = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.options->choice("frames", { "plain", "zlib" }, kind, status));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "probe: --frames: 'lzma' is not one of plain, zlib\n");
    EXPECT_EQ(kind, "plain");
}

TEST(ToolOptions, InputFilesAreReadOrRefusedWithTheReason)
{
    const std::string dir = testing::TempDir();
    const std::string path = dir + "tool-options-" + std::to_string(::getpid()) + ".bin";
    const std::string bytes("a\0b\xff", 4);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string reason;
    EXPECT_EQ(qorex::tools::readFileBytes(path, reason), bytes);
    EXPECT_EQ(qorex::tools::readFileBytes(dir, reason), std::nullopt);
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_EQ(qorex::tools::readFileBytes(path + ".missing", reason), std::nullopt);
    EXPECT_EQ(reason, "No such file or directory");
    testing::internal::CaptureStderr();
    EXPECT_EQ(qorex::tools::readInputFile("probe", path + ".missing"), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "probe: cannot read " + path + ".missing: No such file or directory\n");
    std::remove(path.c_str());
}

} // namespace
