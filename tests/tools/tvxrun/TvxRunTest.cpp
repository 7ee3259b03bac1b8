// The runner end to end: the examples print their values, uncaught errors
// and refused programs become their texts and exit statuses, and the
// command reads files of both forms.

#include "tools/tvxrun/TvxRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qorex::tvxrun {
namespace {

std::string examplePath(const char* name) { return std::string(QX_SOURCE_DIR) + "/examples/" + name; }

Outcome runText(const std::string& source)
{
    std::string error;
    std::vector<uint8_t> block = assembleProgram(source, &error);
    if (!error.empty())
        return {Outcome::Kind::BadProgram, error};
    Runner runner;
    return runner.run(block);
}

// A script whose entry runs 'body' with max_stack 3 and two locals.
std::string script(const std::string& body)
{
    return ".method main\n.body main max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n" + body + ".script main\n";
}

TEST(TvxRun, ExamplesPrintTheirValues)
{
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"fib.tvxs", "832040"},
        {"strings.tvxs", "0,1,2,3,4,5,6,7,8,9,"},
        {"trycatch.tvxs", "caught a TypeError, then thrown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        std::vector<uint8_t> block = readProgram(examplePath(c.file), &error);
        ASSERT_EQ(error, "");
        Runner runner;
        Outcome outcome = runner.run(block);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.exitCode(), 0);
    }
}

TEST(TvxRun, UncaughtErrorsAndRefusedProgramsBecomeTheirTexts)
{
    struct Case {
        std::string source;
        Outcome::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {script("    pushnull\n    getproperty \"x\"\n    returnvalue\n"), Outcome::Kind::Raised,
         "TypeError #1009: Cannot access a property or method of a null object reference."},
        {script("    pushstring \"boom\"\n    throw\n"), Outcome::Kind::Raised, "uncaught exception: boom"},
        {script("    add\n    returnvalue\n"), Outcome::Kind::Raised, "VerifyError #1024: Stack underflow occurred."},
        {script("    pushtrue\n    returnvalue\n"), Outcome::Kind::Returned, "true"},
        {script("    returnvoid\n"), Outcome::Kind::Returned, "undefined"},
        {".method main\n.body main\n", Outcome::Kind::BadProgram, "line 2: .body needs max_stack="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome outcome = runText(c.source);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
    }
}

// A script whose entry runs 'prelude', keeps new XML(text) in local 1, then
// returns the value 'body' leaves. 'flags' are the entry's method flags.
std::string xmlScript(const char* text, const std::string& body, const std::string& prelude = "",
                      const char* flags = "")
{
    return std::string(".method main\n") + (*flags ? std::string("    .flags ") + flags + "\n" : "") +
           ".body main max_stack=6 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n" + prelude +
           "    findpropstrict \"XML\"\n    pushstring \"" + text + "\"\n    constructprop \"XML\", 1\n    setlocal1\n" +
           body + "    returnvalue\n.script main\n";
}

TEST(TvxRun, E4XOperatorsRunAgainstTheBuiltinClasses)
{
    const char* tree = "<r><b id='1'>x</b><c><b id='2'>y</b></c></r>";
    struct Case {
        const char* what;
        std::string program;
        const char* text;
    };
    const Case cases[] = {
        {"x..b.length() | (x.b + x.c).length() | escaped text | escaped attribute value",
         xmlScript(tree,
                   "    getlocal1\n    checkfilter\n    getdescendants \"b\"\n    callproperty \"length\", 0\n"
                   "    pushstring \"|\"\n    add\n"
                   "    getlocal1\n    getproperty \"b\"\n    getlocal1\n    getproperty \"c\"\n    add\n"
                   "    callproperty \"length\", 0\n    add\n"
                   "    pushstring \"|\"\n    add\n    pushstring \"a<b&c>\"\n    esc_xelem\n    add\n"
                   "    pushstring \"|\"\n    add\n    pushstring \"q&<>\"\n    esc_xattr\n    add\n"),
         "2|2|a&lt;b&amp;c&gt;|q&amp;&lt;>"},
        {"descendants of a list, and attribute descendants",
         xmlScript(tree,
                   "    getlocal1\n    getproperty \"c\"\n    getdescendants \"b\"\n    callproperty \"toXMLString\", 0\n"
                   "    pushstring \"|\"\n    add\n"
                   "    getlocal1\n    getdescendants @qname(package(\"\"), \"id\")\n    callproperty \"toString\", 0\n    add\n"),
         "<b id=\"2\">y</b>|12"},
        {"two XML values add to a list; XML and a String add as text",
         xmlScript("<a>t</a>",
                   "    getlocal1\n    getlocal1\n    callproperty \"copy\", 0\n    add\n    callproperty \"toXMLString\", 0\n"
                   "    pushstring \"|\"\n    add\n    getlocal1\n    pushstring \"!\"\n    add\n    add\n"),
         "<a>t</a>\n<a>t</a>|t!"},
        {"a filter passes lists through; esc_xelem of XML is its markup",
         xmlScript(tree,
                   "    getlocal1\n    getproperty \"b\"\n    checkfilter\n    callproperty \"length\", 0\n"
                   "    getlocal1\n    getproperty \"c\"\n    esc_xelem\n    add\n"),
         "1<c>\n  <b id=\"2\">y</b>\n</c>"},
        {"dxns makes the default namespace of parsed elements",
         xmlScript("<a><b/></a>", "    getlocal1\n    callproperty \"name\", 0\n    getproperty \"uri\"\n",
                   "    dxns \"urn:d\"\n", "SETS_DEFAULT_XML_NS"),
         "urn:d"},
        {"dxnslate takes the namespace from the stack",
         xmlScript("<a/>", "    getlocal1\n    callproperty \"toXMLString\", 0\n",
                   "    pushstring \"urn:late\"\n    dxnslate\n", "SETS_DEFAULT_XML_NS"),
         "<a xmlns=\"urn:late\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = runText(c.program);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Returned) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST(TvxRun, E4XOperatorsRefuseWhatTheyCannotWorkOn)
{
    struct Case {
        std::string program;
        const char* prefix;
    };
    const Case cases[] = {
        {script("    pushint 5\n    checkfilter\n    returnvalue\n"), "TypeError #1123: Filter operator not supported on type Number."},
        {script("    pushnull\n    checkfilter\n    returnvalue\n"), "TypeError #1009: "},
        {script("    pushint 5\n    getdescendants \"b\"\n    returnvalue\n"),
         "TypeError #1016: Descendants operator (..) not supported on type Number."},
        {xmlScript("<a/>", "    getlocal1\n", "    dxns \"urn:d\"\n"), "VerifyError #1015: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Outcome refused = runText(c.program);
        EXPECT_EQ(refused.kind, Outcome::Kind::Raised);
        EXPECT_EQ(refused.text.rfind(c.prefix, 0), 0u) << refused.text;
    }
}

TEST(TvxRun, EndlessRecursionRaisesTheStackOverflowError)
{
    std::string source = ".method r\n.method main\n"
                         ".body r max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                         "    getlocal0\n    callproperty \"r\", 0\n    returnvalue\n"
                         ".body main max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                         "    getlocal0\n    pushscope\n    getlocal0\n    callproperty \"r\", 0\n    returnvalue\n"
                         ".script main\n    .trait method \"r\" r\n";
    Outcome outcome = runText(source);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Raised);
    EXPECT_EQ(outcome.text, "Error #1023: Stack overflow occurred.");
}

TEST(TvxRun, CommandRunsAssemblyAndBinaryBlocks)
{
    const char* tvxrun = std::getenv("TVXRUN");
    ASSERT_NE(tvxrun, nullptr);
    std::string error;
    std::vector<uint8_t> block = readProgram(examplePath("strings.tvxs"), &error);
    ASSERT_EQ(error, "");
    std::string binary = ::testing::TempDir() + "strings.tvx";
    std::ofstream(binary, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    struct Case {
        std::string arguments;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {examplePath("fib.tvxs"), 0, "832040\n"},
        {binary, 0, "0,1,2,3,4,5,6,7,8,9,\n"},
        {::testing::TempDir() + "missing.tvxs", 2, ""},
        {"--timeout 2.5 --gc=greedy " + examplePath("fib.tvxs"), 0, "832040\n"},
        {"", 64, ""},
        {"--timeout 0 " + examplePath("fib.tvxs"), 64, ""},
        {"--timeout -1 " + examplePath("fib.tvxs"), 64, ""},
        {"--timeout 2s " + examplePath("fib.tvxs"), 64, ""},
        {examplePath("fib.tvxs") + " --timeout", 64, ""},
        {"--gc=eager " + examplePath("fib.tvxs"), 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string command = std::string(tvxrun) + " " + c.arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        int status = pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(output, c.output);
    }
}

} // namespace
} // namespace qorex::tvxrun
