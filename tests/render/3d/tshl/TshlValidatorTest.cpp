// The program checks beyond the tool's table: header arguments, limits
// records by version, conditional blocks and the temporaries they write,
// operand checks, the internal form, and the error record's core and
// deferral.

#include "render/3d/tshl/TshlErrorIds.h"
#include "render/3d/tshl/TshlValidator.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace render::test {
namespace {

constexpr int32_t kBaseline = 1;
constexpr int32_t kStandard = 4;
constexpr int32_t kStandardExtended = 5;

struct Case {
    const char* name;
    std::string text;
    int32_t profile;
    int32_t id;                // 0: valid
    const char* messagePart;   // a part of the message that must appear, or null
};

std::string repeated(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

std::vector<Case> cases()
{
    const std::string thenOnly = "ife va0.x, va1.x\nmov vt0, va0\neif\n";
    return {
        {"version 4", "vertex 4\nmov vo, va0\n", kStandard, 3617, "Current version is 3."},
        {"opcode 46", "vertex 1\nraw 2e000000 000000000000000000000000000000000000000000000000\n", kBaseline, 3620,
         "value out of range: 46 at token 1"},
        {"version 3 under standard", "vertex 3\nmov vo, va0\n", kStandard, 3725, "version (3)"},
        {"bad magic before type tag", "header 00 01000000 00 00\nmov vo, va0\n", kBaseline, 3616, nullptr},
        {"bad type tag", "header A0 01000000 00 00\nmov vo, va0\n", kBaseline, 3618, nullptr},
        {"shader type 2", "header A0 01000000 A1 02\nmov vo, va0\n", kBaseline, 3619, nullptr},
        // Version 1 keeps record 1's limits whatever the context.
        {"200 tokens version 1", "vertex 1\n" + repeated("mov vo, va0\n", 200), kStandardExtended, 0, nullptr},
        {"201 tokens version 1", "vertex 1\n" + repeated("mov vo, va0\n", 201), kStandardExtended, 3629,
         "Too many tokens (201)"},
        {"201 tokens version 0", "vertex 0\n" + repeated("mov vo, va0\n", 201), kStandardExtended, 0, nullptr},
        {"vt8 version 1", "vertex 1\nmov vt8, va0\nmov vo, vt8\n", kStandardExtended, 3661, nullptr},
        {"vt8 version 0", "vertex 0\nmov vt8, va0\nmov vo, vt8\n", kStandardExtended, 0, nullptr},
        {"ife version 1", "vertex 1\nife va0.x, va1.x\nmov vt0, va0\neif\nmov vo, va0\n", kStandard, 3726,
         "Opcode ife requires"},
        // Records without nesting are the records before version 2's opcodes.
        {"ife version 0 under baseline", "vertex 0\nife va0.x, va1.x\nmov vt0, va0\neif\nmov vo, va0\n", kBaseline, 3726,
         nullptr},
        {"five levels", "vertex 2\n" + repeated("ife va0.x, va1.x\n", 5) + repeated("mov vt0, va0\neif\n", 5),
         kStandard, 3624, "At token 5 of vertex"},
        {"then only not written after", "vertex 2\n" + thenOnly + "mov vo, vt0\n", kStandard, 3647, nullptr},
        {"both branches written after",
         "vertex 2\nife va0.x, va1.x\nmov vt0, va0\nels\nmov vt0, va1\neif\nmov vo, vt0\n", kStandard, 0, nullptr},
        {"branches share xy only",
         "vertex 2\nife va0.x, va1.x\nmov vt0.xy, va0\nels\nmov vt0, va1\neif\nmov vo, vt0\n", kStandard, 3648,
         "component read without being written to for source operand 1 at token 6"},
        {"branches share xy, xy read",
         "vertex 2\nife va0.x, va1.x\nmov vt0.xy, va0\nels\nmov vt0, va1\neif\nmov vo, vt0.xy\n", kStandard, 0, nullptr},
        {"els right after ife", "vertex 2\nife va0.x, va1.x\nels\nmov vt0, va0\neif\nmov vo, va0\n", kStandard, 0, nullptr},
        {"eif right after els", "vertex 2\nife va0.x, va1.x\nmov vt0, va0\nels\neif\nmov vo, va0\n", kStandard, 3748,
         nullptr},
        {"els without ife", "vertex 2\nels\nmov vo, va0\n", kStandard, 3752, nullptr},
        {"second els", "vertex 2\nife va0.x, va1.x\nmov vt0, va0\nels\nmov vt0, va0\nels\nmov vt0, va0\neif\nmov vo, va0\n",
         kStandard, 3752, nullptr},
        {"eif without ife", "vertex 2\nmov vo, va0\neif\n", kStandard, 3623, nullptr},
        {"open block", "vertex 2\nmov vo, va0\nife va0.x, va1.x\nmov vt0, va0\n", kStandard, 3739,
         "Open conditional block at end of vertex program."},
        {"output inside block", "vertex 2\nife va0.x, va1.x\nmov vo, va0\neif\n", kStandard, 3751, nullptr},
        {"ife of two constants", "vertex 2\nife vc0.x, vc1.x\nmov vt0, va0\neif\nmov vo, va0\n", kStandard, 0, nullptr},
        {"add of two constants", "vertex 1\nadd vo, vc0, vc1\n", kBaseline, 3625, "at token 1 of vertex"},
        {"kil of a constant", "fragment 1\nkil fc0.x\nmov oc, fc0\n", kBaseline, 3625, nullptr},
        {"scalar swizzle", "vertex 2\nife va0.xy, va1.x\nmov vt0, va0\neif\nmov vo, va0\n", kStandard, 3703, nullptr},
        {"m44 swizzled", "vertex 1\nm44 vo, va0, vc0.yxzw\n", kBaseline, 3689, "swizzle second operand for m44"},
        {"m44 past the constants", "vertex 1\nm44 vo, va0, vc125\n", kBaseline, 3659, nullptr},
        {"m44 last rows", "vertex 1\nm44 vo, va0, vc124\n", kBaseline, 0, nullptr},
        // Two indirect sources are two constants: only a conditional may have them.
        {"both indirect", "vertex 2\nife vc0[va0.x].x, vc4[va1.y].x\nmov vt0, va0\neif\nmov vo, va0\n", kStandard, 3626,
         "Opcode ife, both operands are indirect reads at token 1"},
        {"add of two indirect", "vertex 1\nadd vo, vc0[va0.x], vc4[va1.y]\n", kBaseline, 3625, nullptr},
        {"indirect in fragment", "fragment 1\nmov oc, fc0[ft0.x]\n", kBaseline, 3639, nullptr},
        {"indirect on a temporary", "vertex 1\nmov vo, vt0[va0.x]\n", kBaseline, 3640, nullptr},
        {"indirect by unwritten temporary", "vertex 1\nmov vo, vc0[vt0.x]\n", kBaseline, 3647, nullptr},
        {"indirect by unwritten component", "vertex 1\nmov vt0.x, va0\nmov vo, vc0[vt0.y]\n", kBaseline, 3648, nullptr},
        {"indirect by written component", "vertex 1\nmov vt0.x, va0\nmov vo, vc0[vt0.x+4]\n", kBaseline, 0, nullptr},
        {"direct with index fields", "vertex 1\nraw 00000000 0000 0f 03 0000 00 e4 00 01 00 00 0000000000000000\n",
         kBaseline, 3643, nullptr},
        {"reserved bits", "vertex 1\nraw 00000000 0000 0f 03 0000 00 e4 00 00 00 01 0000000000000000\n", kBaseline,
         3654, nullptr},
        {"reserved source type", "vertex 1\nraw 00000000 0000 0f 03 0000 00 e4 11 00 00 00 0000000000000000\n",
         kBaseline, 3654, nullptr},
        {"unknown source type", "vertex 1\nraw 00000000 0000 0f 03 0000 00 e4 09 00 00 00 0000000000000000\n",
         kBaseline, 3655, nullptr},
        {"unknown destination type", "vertex 1\nraw 00000000 0000 0f 09 0000 00 e4 00 00 00 00 0000000000000000\n",
         kBaseline, 3655, nullptr},
        {"internal destination type", "vertex 1\nraw 00000000 0000 0f 12 0000 00 e4 00 00 00 00 0000000000000000\n",
         kBaseline, 3654, nullptr},
        {"destination mask above 15", "vertex 1\nraw 00000000 0000 1f 03 0000 00 e4 00 00 00 00 0000000000000000\n",
         kBaseline, 3654, nullptr},
        {"zero mask", "vertex 1\nraw 00000000 0000 00 02 0000 00 e4 00 00 00 00 0000000000000000\nmov vo, va0\n",
         kBaseline, 3653, nullptr},
        {"eif with a destination", "vertex 2\nife va0.x, va1.x\nmov vt0, va0\nraw 21000000 00000f02 0000000000000000 0000000000000000\nmov vo, va0\n",
         kStandard, 3627, "Opcode eif destination operand must be all zero"},
        {"attribute in fragment", "fragment 1\nmov oc, va0\n", kBaseline, 3645, nullptr},
        {"varying read in vertex", "vertex 1\nmov vo, v0\n", kBaseline, 3644, nullptr},
        {"output read", "vertex 1\nmov vt0, vo\nmov vo, vt0\n", kBaseline, 3646, nullptr},
        {"varying written in fragment", "fragment 1\nmov v0, fc0\nmov oc, fc0\n", kBaseline, 3650, nullptr},
        {"colour mask", "fragment 1\nmov oc.xyz, fc0\n", kBaseline, 3701, nullptr},
        {"depth in vertex", "vertex 1\nmov fd0.x, va0\n", kBaseline, 3750, nullptr},
        {"depth beyond baseline", "fragment 1\nmov fd0.x, fc0\nmov oc, fc0\n", kBaseline, 3749, nullptr},
        {"depth mask", "fragment 0\nmov fd0.xy, fc0\nmov oc, fc0\n", kStandard, 3756, nullptr},
        {"instance id in fragment", "fragment 1\nmov oc, vi0\n", kBaseline, 3788, nullptr},
        {"instance id written", "vertex 1\nmov vi0, va0\nmov vo, va0\n", kBaseline, 3786, nullptr},
        {"second output in vertex", "vertex 1\nmov vo1, va0\n", kBaseline, 3660, nullptr},
        {"ddx in block", "fragment 2\nife v0.x, fc0.x\nddx ft0, v0\neif\nmov oc, fc0\n", kStandard, 3742, nullptr},
        {"computed coordinates in block",
         "fragment 2\nmov ft1, v0\nife v0.x, fc0.x\ntex ft0, ft1, fs0 <2d>\neif\nmov oc, fc0\n", kStandard, 3741, nullptr},
        {"sampler 8 under baseline", "fragment 1\ntex ft0, v0, fs8 <2d>\nmov oc, ft0\n", kBaseline, 3656, nullptr},
        {"sampler as source 1", "fragment 1\nmov oc, fs0 <2d>\n", kBaseline, 3638, nullptr},
        {"tex without sampler", "fragment 1\ntex ft0, v0, fc0\nmov oc, ft0\n", kBaseline, 3693, nullptr},
        {"cube with wrap", "fragment 1\ntex ft0, v0, fs0 <cube,repeat>\nmov oc, ft0\n", kBaseline, 3662, nullptr},
        {"dimension 2", "fragment 1\ntex ft0, v0, fs0 <dim=2>\nmov oc, ft0\n", kBaseline, 3664,
         "Unknown sampler dimension 2 for source operand 2"},
        {"filter 6", "fragment 1\ntex ft0, v0, fs0 <filter=6>\nmov oc, ft0\n", kBaseline, 3665, nullptr},
        {"mipmap 3", "fragment 1\ntex ft0, v0, fs0 <mip=3>\nmov oc, ft0\n", kBaseline, 3666, nullptr},
        {"wrap 4", "fragment 1\ntex ft0, v0, fs0 <wrap=4>\nmov oc, ft0\n", kBaseline, 3667, nullptr},
        {"special 8 externally", "fragment 1\ntex ft0, v0, fs0 <special=8>\nmov oc, ft0\n", kBaseline, 3668,
         "special flag used in sampler: 8"},
        {"not implemented", "vertex 1\nraw 22000000 000000000000000000000000000000000000000000000000\n", kBaseline, 3621,
         "___ is not implemented"},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TshlValidatorCases : public testing::TestWithParam<Case> { };

TEST_P(TshlValidatorCases, GivesItsErrorOrPasses)
{
    const Case& c = GetParam();
    const std::vector<uint8_t> program = assembled(c.text);
    const bool fragment = program.size() > 6 && program[6] == 1;
    const tshltool::CheckOutcome outcome =
        tshltool::validateProgram(program, fragment ? kTshlFragmentKind : kTshlVertexKind, c.profile, false);
    EXPECT_EQ(outcome.id, c.id) << outcome.message;
    EXPECT_EQ(outcome.valid, c.id == 0);
    if (c.messagePart) {
        EXPECT_NE(outcome.message.find(c.messagePart), std::string::npos) << outcome.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, TshlValidatorCases, testing::ValuesIn(cases()), caseName<Case>);

// Checks through an error record without the tool's environment.
int validateWith(const std::string& text, bool internal, TshlErrorRecord& record)
{
    return TshlValidator::validate(assembled(text), internal, 4, record,
                                   text.starts_with("fragment") ? kTshlFragmentKind : kTshlVertexKind);
}

TEST(TshlValidatorForms, InternalFormAcceptsItsOwnRegistersAndFlag)
{
    struct FormCase {
        std::string text;
        int32_t externalId;
    };
    const FormCase forms[] = {
        // An internal temporary written and read.
        {"vertex 0\nraw 00000000 0000 0f 12 0000 00 e4 00 00 00 00 0000000000000000\n"
         "raw 00000000 0000 0f 03 0000 00 e4 12 00 00 00 0000000000000000\n",
         3654},
        // Sampler special flag 8 (already rewritten by the optimiser).
        {"fragment 0\ntex ft0, v0, fs0 <special=8>\nmov oc, ft0\n", 3668},
        // rcp of a constant: the single-source constant rule is external only.
        {"vertex 0\nrcp vo, vc0\n", 3625},
        // 2049 tokens: no token maximum internally.
        {"vertex 0\n" + repeated("mov vo, va0\n", 2049), 3629},
    };
    for (const FormCase& f : forms) {
        SCOPED_TRACE(f.text);
        TshlErrorRecord record;
        record.init(nullptr, false);
        EXPECT_EQ(validateWith(f.text, true, record), 1);
        EXPECT_EQ(record.id, 0);
        record.init(nullptr, false);
        EXPECT_EQ(validateWith(f.text, false, record), 0);
        EXPECT_EQ(record.id, f.externalId);
    }
}

TEST(TshlValidatorForms, InternalFragmentReadsNeedOnlyAnyWrite)
{
    const std::string text = "fragment 0\nmov ft0.x, v0\nmov oc, ft0\n";
    TshlErrorRecord record;
    record.init(nullptr, false);
    EXPECT_EQ(validateWith(text, true, record), 1);
    record.init(nullptr, false);
    EXPECT_EQ(validateWith(text, false, record), 0);
    EXPECT_EQ(record.id, 3648);
    record.init(nullptr, false);
    EXPECT_EQ(validateWith("fragment 0\nmov oc, ft0\n", true, record), 0);
    EXPECT_EQ(record.id, 3647);
}

struct Raised {
    int32_t id;
    std::vector<std::string> args;
};

class RecordingEnvironment final : public Context3DEnvironment {
public:
    [[noreturn]] void raise(Context3DErrorClass, int32_t id, std::initializer_list<std::string> args) override
    {
        throw Raised {id, std::vector<std::string>(args)};
    }
};

TEST(TshlErrorRecordTest, CoreRaisesAtOnceDeferralWaitsNullCoreStaysSilent)
{
    const std::string bad = "fragment 1\nmov oc, fc0\nmov ft0, fs0 <2d>\n";
    RecordingEnvironment environment;
    TshlErrorRecord record;
    record.init(&environment, false);
    try {
        validateWith(bad, false, record);
        ADD_FAILURE() << "nothing raised";
    } catch (const Raised& raised) {
        EXPECT_EQ(raised.id, 3638);
        EXPECT_EQ(raised.args, (std::vector<std::string> {"fragment", "source operand 1", "2", "0"}));
    }
    record.init(&environment, true);
    EXPECT_EQ(validateWith(bad, false, record), 0);
    EXPECT_EQ(record.kind, 6);
    EXPECT_EQ(record.id, 3638);
    EXPECT_THROW(record.raise(), Raised);
    record.init(nullptr, false);
    EXPECT_EQ(validateWith(bad, false, record), 0);
    EXPECT_EQ(record.id, 3638);
    EXPECT_TRUE(record.tokenText.empty());
    EXPECT_TRUE(record.operandText.empty());
    record.raise();  // no core: returns
}

TEST(TshlErrorRecordTest, TextAndNativeLimitKinds)
{
    RecordingEnvironment environment;
    TshlErrorRecord record;
    record.init(&environment, true);
    record.reportNativeLimit(3614, 16, 20, true);
    try {
        record.raise();
        ADD_FAILURE() << "nothing raised";
    } catch (const Raised& raised) {
        EXPECT_EQ(raised.args, (std::vector<std::string> {"vertex", "16", "20"}));
    }
    record.init(&environment, false);
    try {
        record.reportWithText(3632, "7");
        ADD_FAILURE() << "nothing raised";
    } catch (const Raised& raised) {
        EXPECT_EQ(raised.id, 3632);
        EXPECT_EQ(raised.args, (std::vector<std::string> {"7"}));
    }
    record.init(&environment, false);
    record.kind = 9;
    record.raise();  // an unknown kind returns
}

} // namespace
} // namespace render::test
