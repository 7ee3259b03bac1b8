// tshltool native end to end: text programs rewritten into native tokens
// under the two baseline profiles, checked by the instructions printed
// (names, and parameter tokens where the form matters) and the limit
// check's last line.

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// The line must bring its own newline, as nothing is put between the copies; a count of zero or
// less gives an empty string.
std::string repeated(const std::string& line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

// One program with what must be printed for it. The text is a std::string, unlike the other
// fields, because the longer programs are put together at start-up from literals and repeated()
// results.
struct NativeCase {
    const char* name;
    std::string text;
    const char* kind;
    const char* profile;
    // Instruction names, comma separated, that appear in this order.
    const char* names;
    // A whole line, or a part of the counts line, that must be printed.
    const char* line;
    // Compared with the whole last line of the output. It also sets the exit status the test
    // expects: 0 for "ok", 1 for anything else.
    const char* last;
};

// Defined ahead of kCases because that table reads it during dynamic initialisation, which runs in
// order of definition within a translation unit. The coordinates come from v0 and not from an
// earlier result, unlike the reads in the dependent-reads case.
const std::string kTex = "tex ft1, v0, fs0 <2d,linear,mipnone,clamp>\n";

// The long programs are sized to cross a limit. One mov, 95 adds and a last mov make 97 slots
// against 96; that also breaks the arithmetic limit of 64, and the slot error is the one expected.
// One mov, 20 texture reads, 63 adds and a mov make 85 slots, within the limit, but 65 arithmetic
// ones, so the arithmetic error is reached. The same 97 slot program passes under baseline, where
// the limit is 2048.
const NativeCase kCases[] = {
    // Four setup instructions, then a sincos and mov pair per written component;
    // shader model 2 gives sincos the two series constants.
    {"sin-xyz", "fragment 1\nsin ft0.xyz, v0\nmov oc, ft0.xyzz\n", "fragment", "baselineConstrained",
     "mov, mad, frc, mad, sincos, mov, sincos, mov, sincos, mov, mov", "sincos 80020008 80550007 a0e4001d a0e4001e",
     "ok"},
    {"sin-literals", "fragment 1\nsin ft0.xyz, v0\nmov oc, ft0.xyzz\n", "fragment", "baselineConstrained", "def, def, def, def",
     "constants 4/32", "ok"},
    // The indirect read gets its relative-address token, counted as a parameter.
    {"indirect-vertex", "vertex 1\nmov vt0, vc0[va0.x+2]\nmov vo, vt0\n", "vertex", "baselineConstrained",
     "mova, mov, mov, mad", "mov 800f0000 a0e42002 b0000000", "ok"},
    {"seq-constrained", "fragment 1\nseq ft0, v0, fc0\nmov oc, ft0\n", "fragment", "baselineConstrained",
     "add, cmp, add, cmp, mul, mov", "cmp 800f0008 80e40008 a055001c a000001c", "ok"},
    {"seq-baseline", "fragment 1\nseq ft0, v0, fc0\nmov oc, ft0\n", "fragment", "baseline",
     "setp, (p) mov, (p) mov, mov", "(p) mov 800f0000 bde41000 a000001c", "ok"},
    {"vertex-version-baseline", "vertex 1\nmov vo, va0\n", "vertex", "baseline", "mov, mad", "version fffe0201", "ok"},
    {"slots-before-arithmetic", "fragment 1\nmov ft0, v0\n" + repeated("add ft0, ft0, v0\n", 95) + "mov oc, ft0\n",
     "fragment", "baselineConstrained", "mov, add, mov", "slots 97/96 arithmetic 97/64",
     "Error #3715: Too many instructions used in native shader. Detected 97 but can only support 96 for fragment program."},
    {"slots-under-baseline", "fragment 1\nmov ft0, v0\n" + repeated("add ft0, ft0, v0\n", 95) + "mov oc, ft0\n",
     "fragment", "baseline", "mov, add, mov", "slots 97/2048", "ok"},
    {"arithmetic-slots",
     "fragment 1\nmov ft0, v0\n" + repeated(kTex, 20) + repeated("add ft0, ft0, ft1\n", 63) + "mov oc, ft0\n", "fragment",
     "baselineConstrained", "mov, texld, add, mov", "slots 85/96 arithmetic 65/64 texture 20/32",
     "Error #3716: Too many ALU instructions in native shader. Detected 65 but can only support 64 for fragment program."},
    {"dependent-reads",
     "fragment 1\nmov ft0, v0\n" + repeated("tex ft0, ft0, fs0 <2d,linear,mipnone,clamp>\n", 4) + "mov oc, ft0\n",
     "fragment", "baselineConstrained", "texld, texld, texld, texld", "dependent-reads 7/4",
     "Error #3721: Too many indirect texture reads in native shader. Detected 7 but can only support 3 for fragment "
     "program."},
    {"eight-attributes",
     "vertex 1\nmov vt0, va0\nadd vt0, vt0, va1\nadd vt0, vt0, va2\nadd vt0, vt0, va3\nadd vt0, vt0, va4\n"
     "add vt0, vt0, va5\nadd vt0, vt0, va6\nadd vt0, vt0, va7\nmov vo, vt0\n",
     "vertex", "baselineConstrained", "dcl, dcl, dcl, dcl, dcl, dcl, dcl, dcl", "inputs 8/8", "ok"},
    // Register 0 alone is one input; the position constant 254 alone is one constant.
    {"register-zero", "vertex 1\nmov vo, va0\n", "vertex", "baselineConstrained", "dcl, mov, mad",
     "constants 1/256 temporaries 1/12 inputs 1/8", "ok"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NativeCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const NativeCase& c, std::ostream* os) { *os << c.name; }

// The instruction lines' names: each line without its hex parameter tokens.
std::string namesOf(const std::string& output)
{
    std::istringstream lines(output);
    std::string line;
    std::string names;
    while (std::getline(lines, line)) {
        // The version, counts and result lines hold no instruction. What is left counts as one, so
        // a new kind of report line would need its prefix here or its words would join the names.
        if (line.starts_with("version") || line.starts_with("slots") || line.starts_with("ok")
            || line.starts_with("Error"))
            continue;
        std::istringstream words(line);
        std::string word;
        std::string name;
        while (words >> word) {
            // The first word of exactly eight lower-case hex digits ends the name: "mov 800f0000
            // a0e42002 b0000000" gives "mov". Words before it are joined with a space, so a
            // predicated instruction stays "(p) mov".
            if (word.size() == 8 && word.find_first_not_of("0123456789abcdef") == std::string::npos)
                break;
            name += (name.empty() ? "" : " ") + word;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

// 'names' appear in 'all' in this order (others may come between).
bool inOrder(const std::string& all, const std::string& names)
{
    // Names are split at commas alone, so one with a space inside, such as "(p) mov", stays in one
    // piece.
    std::istringstream wanted(names);
    std::string name;
    size_t at = 0;
    // Putting a separator on both ends makes each name match as a whole, the first and last
    // included. Without it "mov" would be found inside "mova".
    const std::string padded = ", " + all + ",";
    while (std::getline(wanted, name, ',')) {
        while (name.starts_with(' '))
            name.erase(0, 1);
        const size_t found = padded.find(", " + name + ",", at);
        if (found == std::string::npos)
            return false;
        // The search goes on from the comma that closes the match, since that comma also opens the
        // next name. In ", mova, mov," the name "mov" is found at 6 and the next search starts at
        // 11. A name listed twice therefore needs two separate occurrences.
        at = found + name.size() + 2;
    }
    return true;
}

std::string lastLine(const std::string& text)
{
    // Newlines at the end are passed over first, otherwise the last line would come out empty. For
    // "a\nok\n" end is 3 and start is 1, so two characters are taken from position 2: "ok". On
    // empty text end is npos, the length wraps round to 0 and the result is empty.
    const size_t end = text.find_last_not_of('\n');
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Holds no state; it only ties the parameter type to the test and gives the suite its name.
class TshltoolNativeTest : public testing::TestWithParam<NativeCase> { };

TEST_P(TshltoolNativeTest, RewritesAndCounts)
{
    const NativeCase& c = GetParam();
    // The case name goes into the file name, so cases with different names do not overwrite each
    // other's program.
    const std::string source = qx::test::temporaryPath(std::string(c.name) + ".txt");
    qx::test::writeFile(source, c.text);
    const qx::test::ToolRun run =
        qx::test::runTool({QX_TSHLTOOL, "native", source, "--text", "--kind", c.kind, "--profile", c.profile});
    EXPECT_TRUE(inOrder(namesOf(run.output), c.names)) << namesOf(run.output);
    // Searched for anywhere in the output, which is why a case may give just a part of the counts
    // line.
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_EQ(lastLine(run.output), c.last) << run.output;
    // The status is in the form wait() returns, so the exit code has to be taken out with
    // WEXITSTATUS. The std::string makes this a comparison of text and not of pointers.
    EXPECT_EQ(WEXITSTATUS(run.status), std::string(c.last) == "ok" ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, TshltoolNativeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NativeCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "sin-xyz" is registered as sin_xyz. Two cases
                             // must not end up with the same name.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST(TshltoolNative, OtherProfilesAndInvalidProgramsAreRefused)
{
    const std::string source = qx::test::temporaryPath("native-refused.txt");
    qx::test::writeFile(source, "fragment 1\nmov oc, fc0\n");
    // This program is valid, so the profile is the one reason to refuse it: exit status 2, with a
    // message that mentions the baseline profiles.
    const qx::test::ToolRun standard = qx::test::runTool({QX_TSHLTOOL, "native", source, "--text", "--profile", "standard"});
    EXPECT_EQ(WEXITSTATUS(standard.status), 2);
    EXPECT_NE(standard.output.find("baseline"), std::string::npos) << standard.output;
    // The same path is written again, so this has to follow the first run. Here ft0 is read with
    // no earlier write, which makes the program itself invalid: exit status 1, and the error opens
    // the output.
    qx::test::writeFile(source, "fragment 1\nmov oc, ft0\n");
    const qx::test::ToolRun invalid =
        qx::test::runTool({QX_TSHLTOOL, "native", source, "--text", "--profile", "baseline"});
    EXPECT_EQ(WEXITSTATUS(invalid.status), 1);
    EXPECT_TRUE(invalid.output.starts_with("Error #3647:")) << invalid.output;
}

} // namespace
