// Hostile programs end the tool with their script error and status 1, or
// with the heap-limit line and its status, never with a signal: native
// recursion on cyclic and deep data, strings and buffers beyond their
// limits, decompression bombs, scripts and natives that run past the time
// limit. Every case runs with the default collector and with collection
// work on every allocation.

#include "tests/tools/support/ToolCommandTest.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

const char* const kByteArray = "qname(package(\"zolvo.utils\"), \"ByteArray\")";

// The entry script with locals 1-4 free; 'body' leaves its result on the stack.
std::string entry(const std::string& body)
{
    return ".method main\n"
           ".body main max_stack=8 local_count=6 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n" +
           body + "    returnvalue\n.script main\n";
}

// 'body' 'count' times, counting in local 5; 'tag' makes the labels unique.
std::string repeat(const std::string& tag, int count, const std::string& body)
{
    return "    pushbyte 0\n    setlocal 5\n    jump " + tag + "_test\n" + tag + "_body:\n    label\n" + body +
           "    inclocal_i 5\n" + tag + "_test:\n    getlocal 5\n    pushint " + std::to_string(count) + "\n    iflt " +
           tag + "_body\n";
}

// Local 1 := the string 'unit' doubled 'doublings' times.
std::string doubledString(const std::string& tag, const char* unit, int doublings)
{
    return std::string("    pushstring \"") + unit + "\"\n    setlocal1\n" +
           repeat(tag, doublings, "    getlocal1\n    getlocal1\n    add\n    setlocal1\n");
}

// Local 'local' := an Array nested 'depth' deep ([[[...]]]).
std::string nestedArray(const std::string& tag, int local, int depth)
{
    std::string l = std::to_string(local);
    return "    newarray 0\n    setlocal " + l + "\n" +
           repeat(tag, depth, "    getlocal " + l + "\n    newarray 1\n    setlocal " + l + "\n");
}

// Local 1 := an Array holding itself.
const char* const kSelfArray = "    newarray 0\n    setlocal1\n    getlocal1\n    getlocal1\n    callpropvoid \"push\", 1\n";

// Local 2 := a new ByteArray.
std::string newByteArray()
{
    return std::string("    findpropstrict ") + kByteArray + "\n    constructprop " + kByteArray + ", 0\n    setlocal2\n";
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

// Local 2 := a ByteArray of 'bytes', decoded in the script from hex text.
std::string byteArrayOf(const std::string& bytes)
{
    std::string decode = "    getlocal2\n    findpropstrict \"parseInt\"\n    pushstring \"" + hex(bytes) +
                         "\"\n    getlocal 5\n    pushbyte 2\n    multiply\n    pushbyte 2\n"
                         "    callproperty \"substr\", 2\n    pushbyte 16\n    callproperty \"parseInt\", 2\n"
                         "    callpropvoid \"writeByte\", 1\n";
    return newByteArray() + repeat("hex", int(bytes.size()), decode);
}

std::string fixture(const char* name)
{
    return readFile(std::string(QX_SOURCE_DIR) + "/tests/tools/tvxrun/fixtures/" + name);
}

// An XML object of <a> elements nested 2^'doublings' deep, parsed from text.
std::string nestedXml(int doublings)
{
    return doubledString("open", "<a>", doublings) + "    getlocal1\n    setlocal3\n" +
           doubledString("close", "</a>", doublings) +
           "    getlocal3\n    getlocal1\n    add\n    setlocal1\n"
           "    findpropstrict \"XML\"\n    getlocal1\n    constructprop \"XML\", 1\n";
}

// A function r(n) calling itself n deep, and the entry calling r(depth).
std::string recursion(int depth)
{
    return ".method r\n    .param *\n.method main\n"
           ".body r max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal1\n    pushbyte 0\n    ifngt done\n"
           "    getlocal0\n    getlocal1\n    decrement\n    callproperty \"r\", 1\n    returnvalue\n"
           "done:\n    pushbyte 0\n    returnvalue\n"
           ".body main max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n    getlocal0\n    pushint " +
           std::to_string(depth) + "\n    callproperty \"r\", 1\n    returnvalue\n.script main\n    .trait method \"r\" r\n";
}

const char* const kStackOverflow = "Error #1023: Stack overflow occurred.\n";
const char* const kOutOfMemory = "MemoryError #1000: The system is out of memory.\n";
const char* const kTimeout = "Error #1502: A script has executed for longer than the default timeout period of 15 seconds.\n";
const char* const kTerminated = "Error #1503: A script failed to exit after 30 seconds and was terminated.\n";

struct Case {
    const char* what;
    bool probe;             // a tvxprobe expression, else a tvxrun program
    std::string program;
    const char* options;    // before the program
    int status;
    std::string output;     // standard error of tvxrun, standard output of tvxprobe
    // Builds 10^5 or more objects first: with collection work on every
    // allocation that alone is quadratic, so the case runs with the default
    // collector only.
    bool defaultCollectorOnly = false;
    // With collection work on every allocation, the stack (KiB) the tool
    // runs on: a recursion that allocates at every level collects the whole
    // heap at every level, so the depth the stack allows sets the time.
    int greedyStackKiB = 0;
};

class HostileProgram : public ToolCommandTest, public testing::WithParamInterface<const char*> {
protected:
    HostileProgram() : ToolCommandTest("TVXRUN") { }

    void check(const Case& c)
    {
        SCOPED_TRACE(std::string(c.what) + " " + GetParam());
        if (c.defaultCollectorOnly && *GetParam())
            return;
        // Cases that do not test the time limit get a long one, which only
        // guards against a hang on a busy machine.
        std::string limit = *c.options ? c.options : "--timeout 240";
        std::string args = std::string(GetParam()) + " " + limit + " ";
        std::string stack;
        if (c.greedyStackKiB && *GetParam())
            stack = "ulimit -s " + std::to_string(c.greedyStackKiB) + "; ";
        std::filesystem::path out = m_dir / "stdout.txt";
        std::filesystem::path err = m_dir / "stderr.txt";
        std::string command;
        if (c.probe) {
            command = stack + "'" + QX_TVXPROBE + "' " + args + "'" + c.program + "'";
        } else {
            std::filesystem::path path = m_dir / "program.tvxs";
            writeFile(path, c.program);
            command = stack + quoted(m_tool) + " " + args + quoted(path);
        }
        command += " >'" + out.string() + "' 2>'" + err.string() + "'";
        int raw = qx::test::shell(command.c_str());
        int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::string output = readFile(c.probe ? out : err);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(output, c.output);
    }
};

TEST_P(HostileProgram, NativeRecursionOnScriptDataRaisesTheStackOverflowError)
{
    const Case cases[] = {
        {"a.join(\"-\") of an Array holding itself", false,
         entry(std::string(kSelfArray) + "    getlocal1\n    pushstring \"-\"\n    callproperty \"join\", 1\n"), "", 1,
         kStackOverflow},
        {"toString of an Array holding itself", false,
         entry(std::string(kSelfArray) + "    getlocal1\n    callproperty \"toString\", 0\n"), "", 1, kStackOverflow},
        {"toLocaleString of an Array holding itself", false,
         entry(std::string(kSelfArray) + "    getlocal1\n    callproperty \"toLocaleString\", 0\n"), "", 1,
         kStackOverflow},
        {"a + \"\" of an Array holding itself", false,
         entry(std::string(kSelfArray) + "    getlocal1\n    pushstring \"\"\n    add\n"), "", 1, kStackOverflow},
        {"join of a Vector.<Object> holding itself", false,
         entry("    getlex qname(package(\"__TV3__.vec\"), \"Vector\")\n    getlex \"Object\"\n    applytype 1\n"
               "    construct 0\n    coerce_a\n    setlocal1\n"
               "    getlocal1\n    getlocal1\n    callpropvoid \"push\", 1\n    getlocal1\n    callproperty \"join\", 0\n"),
         "", 1, kStackOverflow},
        {"toString of an Array nested 30,000 deep", false,
         entry(nestedArray("n", 1, 30000) + "    getlocal1\n    callproperty \"toString\", 0\n"), "", 1,
         kStackOverflow, true},
        {"sort of [a, a], a nested 100,000 deep", false,
         entry(nestedArray("n", 1, 100000) + "    getlocal1\n    getlocal1\n    newarray 2\n    callproperty \"sort\", 0\n"),
         "", 1, kStackOverflow, true},
        {"a script function recursing 10^6 deep", false, recursion(1000000), "", 1, kStackOverflow},
        {"JSON.parse of 2^20 \"[\"", false,
         entry(doubledString("d", "[", 20) + "    getlex \"JSON\"\n    getlocal1\n    callproperty \"parse\", 1\n"), "",
         1, kStackOverflow, false, 512},
        {"XML nested 2^17 deep, parsed and copied", false,
         entry(nestedXml(17) + "    callproperty \"copy\", 0\n"), "", 1, kStackOverflow, true},
        {"XML nested 2^17 deep, parsed and serialised without indentation", false,
         entry("    getlex \"XML\"\n    pushfalse\n    setproperty \"prettyPrinting\"\n" + nestedXml(17) +
               "    callproperty \"toXMLString\", 0\n"),
         "", 1, kStackOverflow, true},
        {"an AMF3 stream of Arrays nested 10^6 deep", false,
         entry(newByteArray() +
               repeat("w", 1000000,
                      "    getlocal2\n    pushbyte 9\n    callpropvoid \"writeByte\", 1\n"
                      "    getlocal2\n    pushbyte 3\n    callpropvoid \"writeByte\", 1\n"
                      "    getlocal2\n    pushbyte 1\n    callpropvoid \"writeByte\", 1\n") +
               "    getlocal2\n    pushbyte 1\n    callpropvoid \"writeByte\", 1\n"
               "    getlocal2\n    pushbyte 0\n    setproperty \"position\"\n"
               "    getlocal2\n    callproperty \"readObject\", 0\n"),
         "", 1, kStackOverflow, true},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_P(HostileProgram, LengthsBeyondTheLimitsRaiseTheOutOfMemoryError)
{
    const Case cases[] = {
        {"\"x\" doubled 64 times", false,
         entry(doubledString("d", "x", 64) +
               "    getlocal1\n    getlocal1\n    getproperty \"length\"\n    decrement\n"
               "    callproperty \"charCodeAt\", 1\n"),
         "", 1, kOutOfMemory},
        {"new Array(4294967295).join(\"x\")", true, "new Array(4294967295).join(\"x\")", "", 1, "MemoryError #1000\n"},
        // "$`" 2^11 times after the subject's 2^20 units: one expansion of
        // 2^31 bytes, refused before any of it is built.
        {"a RegExp replacement expanding to 2^31 units", false,
         entry(doubledString("s", "x", 20) + "    getlocal1\n    setlocal3\n" + doubledString("r", "$`", 11) +
               "    getlocal3\n    findpropstrict \"RegExp\"\n    pushstring \"$\"\n    constructprop \"RegExp\", 1\n"
               "    getlocal1\n    callproperty \"replace\", 2\n    getproperty \"length\"\n"),
         "", 1, kOutOfMemory},
        {"a ByteArray's length set to 1 GiB", false,
         entry(newByteArray() + "    getlocal2\n    pushint 1073741824\n    setproperty \"length\"\n"
                                "    getlocal2\n    getproperty \"length\"\n"),
         "", 1, kOutOfMemory},
        {"1.5 GiB of zeros compressed twice, uncompressed twice", false,
         entry(byteArrayOf(fixture("zeros-1536MiB.zz.zz")) +
               "    getlocal2\n    callpropvoid \"uncompress\", 0\n    getlocal2\n    callpropvoid \"uncompress\", 0\n"
               "    getlocal2\n    getproperty \"length\"\n"),
         "", 1, kOutOfMemory},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_P(HostileProgram, TheHeapLimitEndsTheProcessWithItsLineAndStatus)
{
    // A hard limit of 16384 pages (64 MiB, above the tools' initial heap)
    // that the doubling passes long before the string length limit.
    const Case cases[] = {
        {"\"x\" doubled 64 times under a 64 MiB heap", false,
         entry(doubledString("d", "x", 64) + "    getlocal1\n"), "", 3,
         "error: out of memory\ntvxrun: the heap limit was reached\n"},
    };
    setenv("KKGC_HEAP_LIMIT", "16384", 1);
    for (const Case& c : cases)
        check(c);
    unsetenv("KKGC_HEAP_LIMIT");
}

TEST_P(HostileProgram, TheScriptTimeLimitStopsScriptsAndLongNatives)
{
    // while (true) {}, once bare and once inside try { } catch { } that loops again.
    std::string loop = "spin:\n    label\n    jump spin\n";
    std::string caught = ".method main\n"
                         ".body main max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=2\n"
                         "    getlocal0\n    pushscope\n"
                         "start:\n    label\n    jump start\nend:\n"
                         "handler:\n    getlocal0\n    pushscope\n    pop\n"
                         "again:\n    label\n    jump again\n"
                         "    .exception start end handler\n"
                         ".script main\n";
    const Case cases[] = {
        {"an endless loop", false, entry(loop), "--timeout 1", 1, kTimeout},
        {"fib(45): calls nested 45 deep, no loop", false,
         readFile(std::string(QX_SOURCE_DIR) + "/tests/tools/tvxrun/programs/fib45.tvxs"), "--timeout 1", 1, kTimeout},
        {"an endless loop that catches the first timeout", false, caught, "--timeout 1", 1, kTerminated},
        {"indexOf over 2^32 - 1 missing elements", true, "new Array(4294967295).indexOf(1)", "--timeout 1", 1,
         "Error #1502\n"},
        {"reverse of 2^32 - 1 missing elements", true, "new Array(4294967295).reverse()", "--timeout 1", 1,
         "Error #1502\n"},
    };
    for (const Case& c : cases)
        check(c);
}

INSTANTIATE_TEST_SUITE_P(Collectors, HostileProgram, testing::Values("", "--gc=greedy"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string("Greedy") : std::string("Default");
                         });

} // namespace
} // namespace qorex::test
