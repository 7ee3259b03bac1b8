// tshltool end to end: each text program is assembled by "asm", then its
// bytes are checked by "validate" under a profile, whose one output line is
// "ok" or the error the upload would raise, with the player's message.

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/wait.h>

namespace {

// One text program and the verdict expected under one profile. Its first word matters to the test
// as well, since it picks the program kind given to "validate".
struct ProgramCase {
    const char* name;
    const char* text;
    const char* profile;
    // Compared with the whole first output line, so the message must match to the last character.
    // "ok" also means exit status 0, anything else 1.
    const char* expected;
};

// Many cases come in pairs that differ in one thing, to pin where a rule starts. A constant source
// is refused for rcp but accepted for mov; identical sge sources fail under standard and pass
// under baseline; an indirect vi0 index fails in version 1 and passes in version 3. A second use
// of a sampler may add ignoresampler but may not change the filter. Tokens are counted from 1, so
// the second mov to oc is reported at token 2.
const ProgramCase kCases[] = {
    {"shortest", "fragment 1\nmov oc, fc0\n", "baseline", "ok"},
    {"thirty-bytes", "raw 000000000000000000000000000000000000000000000000000000000000\n", "baseline",
     "Error #3615: TSHL validation failed: Program size below minimum length for fragment program."},
    {"rcp-constant", "fragment 1\nrcp oc, fc0\n", "baseline",
     "Error #3625: TSHL validation failed: Bad TSHL source operands. Both are constants (this must be precomputed) "
     "at token 1 of fragment program."},
    {"mov-constant", "fragment 1\nmov ft0, fc0\nmov oc, ft0\n", "baseline", "ok"},
    {"sge-same-standard", "vertex 0\nsge vt0, va0, va0\nmov vo, vt0\n", "standard",
     "Error #3758: TSHL validation failed: Conditional source are exactly the same, condition is constant. At token 1 "
     "of vertex program."},
    {"sge-same-baseline", "vertex 0\nsge vt0, va0, va0\nmov vo, vt0\n", "baseline", "ok"},
    {"eif-after-ife", "fragment 2\nife fc0.x, fc1.x\neif\nmov oc, fc0\n", "standard",
     "Error #3748: TSHL validation failed: Empty conditional branch in TSHL of fragment program."},
    {"second-colour-write", "fragment 1\nmov oc, fc0\nmov oc, fc1\n", "baseline",
     "Error #3744: TSHL validation failed: Color output written to multiple times. At token 2 of fragment program."},
    {"nrm-xy", "fragment 1\nnrm ft0.xy, v0\nmov oc, ft0\n", "baseline",
     "Error #3628: TSHL validation failed: The destination operand for the nrm instruction must mask w (use .xyz or "
     "less) at token 1 of fragment program."},
    {"tex-other-filter",
     "fragment 1\ntex ft0, v0, fs0 <2d,linear,mipnone,clamp>\ntex ft1, v0, fs0 <2d,nearest,mipnone,clamp>\n"
     "add ft0, ft0, ft1\nmov oc, ft0\n",
     "baseline",
     "Error #3696: TSHL validation failed: Second use of sampler register needs to specify the exact same properties. "
     "At token 2 of fragment program."},
    {"tex-other-special-flag",
     "fragment 1\ntex ft0, v0, fs0 <2d,linear,mipnone,clamp>\ntex ft1, v0, fs0 <2d,linear,mipnone,clamp,ignoresampler>\n"
     "add ft0, ft0, ft1\nmov oc, ft0\n",
     "baseline", "ok"},
    {"indirect-instance-id", "vertex 1\nmov vo, vc0[vi0.x]\n", "standardExtended",
     "Error #3789: TSHL validation failed: Instance id register is supported in Tshl version 3 and above."},
    {"indirect-instance-id-v3", "vertex 3\nmov vo, vc0[vi0.x]\n", "standardExtended", "ok"},
    {"direct-instance-id", "vertex 1\nmov vo, vi0\n", "baseline", "ok"},
    {"version-2-baseline", "vertex 2\nmov vo, va0\n", "baseline",
     "Error #3725: The requested TSHL version (2) is not valid under the Context3D profile. For example TSHL version 2 "
     "requires standard profile."},
    {"sampler-in-vertex", "vertex 1\ntex vt0, va0, fs0 <2d>\n", "baseline",
     "Error #3622: TSHL validation failed: Opcode tex only allowed in fragment programs at token 1 of vertex program."},
    {"unused-operand", "fragment 1\nmov oc, fc0, fc1\n", "baseline",
     "Error #3636: TSHL validation failed: Unused operand is not set to zero for source operand 2 at token 1 of "
     "fragment program."},
};

// When there is no newline find() gives npos, and substr() then returns the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Lets GoogleTest print the case by name; it has to be in the same namespace as ProgramCase to be
// found.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// An empty fixture: what a case needs is in its parameter and in the two files the test writes.
class TshltoolTest : public testing::TestWithParam<ProgramCase> { };

TEST_P(TshltoolTest, AssembledProgramValidatesAsExpected)
{
    const ProgramCase& c = GetParam();
    const std::string source = qx::test::temporaryPath(std::string(c.name) + ".txt");
    // Kept apart from the source by its extension. "asm" writes this file and "validate" reads it,
    // so the two runs must stay in this order.
    const std::string program = qx::test::temporaryPath(std::string(c.name) + ".tshl");
    qx::test::writeFile(source, c.text);
    const qx::test::ToolRun assembled = qx::test::runTool({QX_TSHLTOOL, "asm", source, "--out", program});
    // An assert, because without an assembled program the check below would have nothing
    // meaningful to read. The whole status is compared with 0, so a run ended by a signal fails
    // here too.
    ASSERT_EQ(assembled.status, 0) << assembled.output;
    // The kind is passed separately and taken from the first word of the text. A text that does
    // not start with "vertex" is checked as a fragment program, and that includes the "raw" case.
    const qx::test::ToolRun checked =
        qx::test::runTool({QX_TSHLTOOL, "validate", program, "--kind", std::string(c.text).starts_with("vertex") ? "vertex" : "fragment",
                           "--profile", c.profile});
    EXPECT_EQ(firstLine(checked.output), c.expected);
    // Both sides are compared as text and numbers: a refusal has to show in the exit status as
    // well as in the printed line.
    EXPECT_EQ(WEXITSTATUS(checked.status), std::string(c.expected) == "ok" ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, TshltoolTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             // Dashes are not allowed in GoogleTest parameter names, so
                             // "rcp-constant" becomes rcp_constant.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST(TshltoolProgram, ShortestProgramIsThirtyOneBytes)
{
    const std::string source = qx::test::temporaryPath("colour.txt");
    const std::string program = qx::test::temporaryPath("colour.tshl");
    qx::test::writeFile(source, "fragment 1\nmov oc, fc0\n");
    ASSERT_EQ(qx::test::runTool({QX_TSHLTOOL, "asm", source, "--out", program}).status, 0);
    const std::string bytes = qx::test::readFile(program);
    // Seven header bytes and 24 bytes for the single instruction make 31. This is the length that
    // the thirty-bytes case falls short of by one. It is an assert because the checks below index
    // into the string.
    ASSERT_EQ(bytes.size(), 31u);
    // Magic, version 1, type tag, fragment; then opcode 0, oc with mask 15, fc0 with the identity swizzle.
    EXPECT_EQ(bytes.substr(0, 7), std::string("\xA0\x01\x00\x00\x00\xA1\x01", 7));
    // The length is given because the literal starts with a zero byte; built without it, the
    // string would be empty. Twelve bytes from offset 7 reach up to offset 18, and the next check
    // takes the one at 19.
    EXPECT_EQ(bytes.substr(7, 12), std::string("\x00\x00\x00\x00\x00\x00\x0F\x03\x00\x00\x00\xE4", 12));
    EXPECT_EQ(bytes[19], '\x01');
}

TEST(TshltoolProgram, SummaryAndLinkOfAPair)
{
    const std::string vertex = qx::test::temporaryPath("pair-vertex.txt");
    const std::string fragment = qx::test::temporaryPath("pair-fragment.txt");
    // The m44 reads four constant registers starting at vc0, which is why the summary must show
    // the single range {0,4}, first register and count.
    qx::test::writeFile(vertex, "vertex 1\nm44 vo, va0, vc0\nmov v0, va1\n");
    qx::test::writeFile(fragment, "fragment 1\ntex ft0, v0, fs1 <2d,linear,miplinear,repeat>\nmov oc, ft0\n");
    const qx::test::ToolRun summary = qx::test::runTool({QX_TSHLTOOL, "summary", vertex, "--text"});
    ASSERT_EQ(summary.status, 0) << summary.output;
    // The three lines are searched for as one string, so they must follow each other in this order
    // with nothing between them.
    EXPECT_NE(summary.output.find("attribute 0 xyzw\nattribute 1 xyzw\nvarying 0 xyzw\n"), std::string::npos)
        << summary.output;
    EXPECT_NE(summary.output.find("constant-ranges 1 {0,4}\n"), std::string::npos) << summary.output;
    const qx::test::ToolRun linked = qx::test::runTool({QX_TSHLTOOL, "link", vertex, fragment, "--text"});
    // The whole output is compared, so a link that succeeds prints nothing besides "ok". The
    // fragment program reads v0 and the vertex program writes all of it.
    EXPECT_EQ(linked.output, "ok\n");
    // The fragment program reads x and y alone: still every component must be written.
    qx::test::writeFile(vertex, "vertex 1\nm44 vo, va0, vc0\nmov v0.xy, va1\n");
    qx::test::writeFile(fragment, "fragment 1\ntex ft0, v0.xyyy, fs1 <2d,linear,miplinear,repeat>\nmov oc, ft0\n");
    // Both files were rewritten under the same paths, so this run must come after the one that
    // links cleanly.
    const qx::test::ToolRun partial = qx::test::runTool({QX_TSHLTOOL, "link", vertex, fragment, "--text"});
    EXPECT_EQ(partial.output, "Error #3633: TSHL linkage: Varying 0 is only partially written to. Must write all four components.\n");
}

TEST(TshltoolProgram, BadTextNamesItsLine)
{
    const std::string source = qx::test::temporaryPath("bad.txt");
    qx::test::writeFile(source, "vertex 1\nmov vo, va0\nfoo vo, va0\n");
    // The output path is given although nothing should be written there, so that the unknown
    // opcode is the only fault in the command.
    const qx::test::ToolRun run = qx::test::runTool({QX_TSHLTOOL, "asm", source, "--out", qx::test::temporaryPath("bad.tshl")});
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(run.output.find("line 3: unknown opcode 'foo'"), std::string::npos) << run.output;
}

TEST(TshltoolProgram, OptimisePrintsTheRewrittenProgramAsText)
{
    const std::string source = qx::test::temporaryPath("optimise.txt");
    qx::test::writeFile(source, "vertex 1\nm44 vo, va0, vc4\nmov v0, va1\n");
    // 0x20001 is the same number as the 131073 used further down, so the two runs also cover the
    // hexadecimal and the decimal spelling.
    const qx::test::ToolRun expanded = qx::test::runTool({QX_TSHLTOOL, "optimise", source, "--text", "--options", "0x20001"});
    ASSERT_EQ(expanded.status, 0) << expanded.output;
    // The m44 becomes one dp4 per component, x to w, reading vc4, vc5, vc6 and vc7 in turn. The
    // results gather in intt0 and reach the output in one mov. The second mov of the source comes
    // through as it was.
    EXPECT_EQ(expanded.output,
              "vertex 1\ndp4 intt0.x, va0, vc4\ndp4 intt0.y, va0, vc5\ndp4 intt0.z, va0, vc6\ndp4 intt0.w, va0, vc7\n"
              "mov vo0, intt0\nmov v0, va1\n");
    // The printed text is a program again: in the internal form it validates, and nothing more changes.
    const std::string again = qx::test::temporaryPath("optimised.txt");
    // The exact printed text is fed back, in a file of its own so that the source can be reused
    // below. It holds the name intt0, which is why the runs on it pass --internal.
    qx::test::writeFile(again, expanded.output);
    EXPECT_EQ(qx::test::runTool({QX_TSHLTOOL, "validate", again, "--text", "--internal"}).output, "ok\n");
    const qx::test::ToolRun unchanged = qx::test::runTool({QX_TSHLTOOL, "optimise", again, "--text", "--internal",
                                                           "--options", "131073", "--options2", "0"});
    // With nothing left to do, the tool puts one remark line in front and prints the program
    // unchanged. This pins that a second pass over its own output is stable.
    EXPECT_EQ(unchanged.output, "# no pass changed the program\n" + expanded.output);
    // A refused program gives its error, a bad word a usage error.
    qx::test::writeFile(source, "fragment 1\nmov oc, fc0, fc1\n");
    const qx::test::ToolRun refused = qx::test::runTool({QX_TSHLTOOL, "optimise", source, "--text"});
    EXPECT_EQ(WEXITSTATUS(refused.status), 1);
    // "Error #3636:" is twelve characters long, so only the number is checked here; the full
    // message is compared in the unused-operand case.
    EXPECT_EQ(firstLine(refused.output).substr(0, 12), "Error #3636:");
    // The program in this file has already been accepted, so the g at the end of 0x1g is the one
    // thing to refuse. The usage error has exit status 2, against 1 for a refused program, and
    // names the option.
    const qx::test::ToolRun bad = qx::test::runTool({QX_TSHLTOOL, "optimise", again, "--text", "--internal", "--options", "0x1g"});
    EXPECT_EQ(WEXITSTATUS(bad.status), 2);
    EXPECT_NE(bad.output.find("--options"), std::string::npos) << bad.output;
}

} // namespace
