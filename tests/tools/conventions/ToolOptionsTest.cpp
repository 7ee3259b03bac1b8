// The tools' shared command-line reader: the forms it takes and what it
// refuses, read in-process.

#include "base/commandline/ToolOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ios>
#include <string>
#include <vector>

namespace {

using qorex::tools::OptionSpec;
using qorex::tools::ToolOptions;
using qorex::tools::ToolSpec;

// Runs the command-line reader on word lists made up in the tests and checks the parsed options,
// the exit status and the exact text printed. kOptions and kExamples feed kSpec, the one tool
// description that each parse here uses, so the expected messages repeat its name and argument
// text. The local parse() turns words into an argv and returns a Parsed; the typed-value test then
// asks its options for numbers and choices, while the last two tests call the file helpers and
// guardedMain() directly. Only one capture per stream may be open at a time, so each is read back
// before the next begins.
constexpr OptionSpec kOptions[] = {
    { "frames", "N", "frames to run" },
    { "use", "FILE", "repeatable" },
    { "summary", "", "a flag" },
};

// The help test looks for this line under "examples:", indented by two spaces, so both must change
// together.
constexpr std::string_view kExamples[] = { "probe --frames 2 in.qvx" };

// One or two plain arguments are allowed: none gives the "missing" message, and a third gives
// "unexpected argument".
constexpr ToolSpec kSpec {
    .name = "probe",
    .arguments = "IN [OUT]",
    .about = "A tool of the test.",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 2,
};

// The result of one parse. options is empty both after an error and after --help; status tells
// them apart, 2 for the error and 0 for the help.
struct Parsed {
    std::optional<ToolOptions> options;
    // Starts at a value that no test expects, so a reader that leaves the status unset fails the
    // comparison.
    int status = -1;
    std::string out;
    std::string err;
};

// Parses 'words' as a command line, catching what the reader prints.
Parsed parse(std::vector<std::string> words)
{
    // By convention argv[0] is the program, so the caller's words start at index 1.
    words.insert(words.begin(), "probe");
    // The pointers lead into the strings of words. They are taken after the insert, which may move
    // the strings, and words must not change until the parse returns. No null pointer follows the
    // last one, so the reader has to go by the count.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    Parsed p;
    // Help goes to standard output and errors to standard error; catching both lets a test check
    // that the other stream stayed empty.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.options = ToolOptions::parse(kSpec, int(argv.size()), argv.data(), p.status);
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TEST(ToolOptions, TakesBothValueFormsAndOptionsAnywhere)
{
    // The value of --frames sits in the same word, the first value of --use in the next one. The
    // "--" itself is dropped, and the --frames behind it becomes the second of the two allowed
    // arguments.
    const Parsed p = parse({ "--frames=3", "in.qvx", "--use", "a", "--summary", "--use=b", "--", "--frames" });
    ASSERT_TRUE(p.options) << p.err;
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.options->arguments(), (std::vector<std::string> { "in.qvx", "--frames" }));
    EXPECT_EQ(p.options->value("frames"), "3");
    // A repeated option keeps its values in command-line order, whichever form each was given in.
    EXPECT_EQ(p.options->values("use"), (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(p.options->has("summary"));
    // This name is not in kOptions either: asking for it gives false, not a failure.
    EXPECT_FALSE(p.options->has("missing"));
    // After "--" every word is an argument: here one too many.
    const Parsed three = parse({ "in", "--", "--frames", "x" });
    // "in" and "--frames" fill the two places, so "x" is the word that gets named.
    EXPECT_FALSE(three.options);
    EXPECT_EQ(three.status, 2);
    EXPECT_EQ(three.err, "probe: unexpected argument 'x'; see 'probe --help'\n");
    // A word with one dash is an argument; a value may start with one.
    const Parsed dashes = parse({ "-", "--frames", "-1", "-2" });
    ASSERT_TRUE(dashes.options) << dashes.err;
    // "-1" was used up as the value of --frames, so it is absent here.
    EXPECT_EQ(dashes.options->arguments(), (std::vector<std::string> { "-", "-2" }));
    EXPECT_EQ(dashes.options->value("frames"), "-1");
}

TEST(ToolOptions, HelpAndUsageErrors)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* text;  // the whole of standard error, or the first line of standard output for --help
    };
    // The first row has no argument and still gets status 0, so help is answered before the
    // minimum is enforced. Unlike "-2" above, "-h" is read as an option. The last row shows that a
    // flag does not count as an argument.
    const Case cases[] = {
        { { "--help" }, 0, "usage: probe [options] IN [OUT]" },
        { { "in", "-h" }, 0, "usage: probe [options] IN [OUT]" },
        { {}, 2, "probe: missing IN [OUT]; see 'probe --help'\n" },
        { { "--bogus", "in" }, 2, "probe: unknown option '--bogus'; see 'probe --help'\n" },
        { { "in", "--frames" }, 2, "probe: --frames needs a value (N); see 'probe --help'\n" },
        { { "in", "--summary=yes" }, 2, "probe: --summary takes no value; see 'probe --help'\n" },
        { { "--summary" }, 2, "probe: missing IN [OUT]; see 'probe --help'\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Parsed p = parse(c.words);
        EXPECT_FALSE(p.options);
        EXPECT_EQ(p.status, c.status);
        if (c.status == 0) {
            // If the output has no line end, find() gives npos and substr() takes the whole text.
            EXPECT_EQ(p.out.substr(0, p.out.find('\n')), c.text);
            // The help shows the options with their values and the examples.
            EXPECT_NE(p.out.find("  --frames N"), std::string::npos) << p.out;
            EXPECT_NE(p.out.find("examples:\n  probe --frames 2 in.qvx\n"), std::string::npos) << p.out;
            EXPECT_EQ(p.err, "");
        } else {
            EXPECT_EQ(p.err, c.text);
            EXPECT_EQ(p.out, "");
        }
    }
}

TEST(ToolOptions, TypedValuesNameTheOptionAndTheAllowedValues)
{
    struct Case {
        std::vector<std::string> words;
        bool ok;
        const char* err;
    };
    // The refused rows are a number just below the range, a number with a tail, an empty value and
    // a number too large for int64_t. Each of these still parses as a command line; the refusal
    // comes from integer().
    const Case cases[] = {
        { { "in", "--frames", "12" }, true, "" },
        { { "in" }, true, "" },
        { { "in", "--frames", "0" }, false, "probe: --frames: '0' is not a whole number from 1 to 100; see 'probe --help'\n" },
        { { "in", "--frames", "12x" }, false, "probe: --frames: '12x' is not a whole number from 1 to 100; see 'probe --help'\n" },
        { { "in", "--frames", "" }, false, "probe: --frames: '' is not a whole number from 1 to 100; see 'probe --help'\n" },
        { { "in", "--frames", "99999999999999999999" }, false,
          "probe: --frames: '99999999999999999999' is not a whole number from 1 to 100; see 'probe --help'\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Parsed p = parse(c.words);
        ASSERT_TRUE(p.options);
        // The 7 plays the caller's default, which integer() may replace only when the option was
        // given.
        int64_t frames = 7;
        int status = 0;
        testing::internal::CaptureStderr();
        const bool ok = p.options->integer("frames", 1, 100, frames, status);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(status, c.ok ? 0 : 2);
        if (c.ok) {
            // Of the two accepted rows, the one with more than one word gives --frames 12; the row
            // with just "in" must leave 7.
            EXPECT_EQ(frames, c.words.size() > 1 ? 12 : 7) << "an absent option keeps the default";
        }
    }
    // choice() compares the option's text with a list, so --frames can carry a word here.
    const Parsed p = parse({ "in", "--frames", "lzma" });
    std::string kind = "plain";
    int status = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.options->choice("frames", { "plain", "zlib" }, kind, status));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "probe: --frames: 'lzma' is not one of plain, zlib; see 'probe --help'\n");
    EXPECT_EQ(kind, "plain");
}

TEST(ToolOptions, InputFilesAreReadOrRefusedWithTheReason)
{
    const std::string dir = testing::TempDir();
    // The process id keeps test runs at the same time from sharing the file. The name is appended
    // directly, which relies on TempDir() ending in a separator.
    const std::string path = dir + "tool-options-" + std::to_string(::getpid()) + ".bin";
    // The length is passed because a plain C string would end at the zero byte.
    const std::string bytes("a\0b\xff", 4);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing writes out the buffered bytes, which the read below needs to find.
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
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "probe: " + path + ".missing: cannot read: No such file or directory\n");
    // A parser over the bytes: the reasons of the reader and of the parser, each after the path.
    const qorex::tools::TextParser firstByteIsA = [](std::string_view text, std::string& error) {
        if (text.starts_with("a"))
            return true;
        error = "line 1: no a";
        return false;
    };
    std::string error;
    EXPECT_TRUE(qorex::tools::parseInputFile(path, firstByteIsA, error)) << error;
    // parseInputFile() hands its message back in error without a tool name, where readInputFile()
    // above prints one with the name in front.
    EXPECT_FALSE(qorex::tools::parseInputFile(dir, firstByteIsA, error));
    EXPECT_EQ(error, dir + ": cannot read: Is a directory");
    // The steps share one path, so their order counts: the file is now gone for the missing-file
    // case, then written again with "b" for the parser's own refusal.
    std::remove(path.c_str());
    EXPECT_FALSE(qorex::tools::parseInputFile(path, firstByteIsA, error));
    EXPECT_EQ(error, path + ": cannot read: No such file or directory");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("b", f);
        std::fclose(f);
    }
    EXPECT_FALSE(qorex::tools::parseInputFile(path, firstByteIsA, error));
    EXPECT_EQ(error, path + ": line 1: no a");
    std::remove(path.c_str());
    // An empty string means that the folder has no problem.
    EXPECT_EQ(qorex::tools::folderProblem(dir), "");
    EXPECT_EQ(qorex::tools::folderProblem(path), "No such file or directory");
}

// The last-resort handler of every tool's main: the status of the body, or
// one line naming the tool and the error with status 70.
TEST(ToolOptions, AnExceptionThatReachesMainIsReportedOnce)
{
    struct Case {
        int (*body)(int, char**);
        int status;
        const char* err;
    };
    const Case cases[] = {
        { [](int, char**) { return 3; }, 3, "" },
        { [](int, char**) -> int { throw std::ios_base::failure("basic_filebuf::underflow error reading the file"); }, 70,
          "probe: internal error: basic_filebuf::underflow error reading the file" },
        { [](int, char**) -> int { throw 7; }, 70, "probe: internal error: an exception of no standard type\n" },
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(qorex::tools::guardedMain("probe", 0, nullptr, c.body), c.status);
        const std::string err = testing::internal::GetCapturedStderr();
        // Only the start is compared, because what() of ios_base::failure may go on with the
        // library's own text. That is why the second row has no line end.
        EXPECT_TRUE(err.starts_with(c.err)) << err;
        // A single line end shows that the error was reported once; a body that returns normally
        // prints nothing.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.status == 70 ? 1 : 0) << err;
    }
}

} // namespace
