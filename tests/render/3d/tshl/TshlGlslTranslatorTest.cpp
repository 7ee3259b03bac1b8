// The GLSL text of translated programs: exact lines of the templates,
// special forms, declarations and closing lines for chosen programs and
// GPUs; the bindings a translation makes; and the text-builder half.

#include "tests/render/3d/tshl/TshlGlslFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render::test {
namespace {

// One program, the target it is translated for and what its source must show. The two lists are
// matched differently: present holds complete lines that are counted, absent holds fragments
// searched for anywhere in the text. A null vendor and renderer give a translation without GPU
// strings.
struct LinesCase {
    const char* name;
    const char* program;
    int level;
    const char* vendor;
    const char* renderer;
    std::vector<std::string> present;  // whole lines of the source, each as often as listed
    std::vector<std::string> absent;   // text found nowhere in the source
    // Needed by rows whose raw tokens use literals or internal temporaries, which are written in
    // the optimiser's form. Being last, it can be left out of the other rows.
    bool internal = false;
};

// Splits at each newline and drops the newline itself. Text that ends in a newline yields a final
// empty entry: "a\nb\n" gives "a", "b" and "", and an empty source gives one empty line.
std::vector<std::string> linesOf(const std::string& source)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The bound includes size() because start lands there after a trailing newline; substr at that
    // position is valid and gives "". As start never passes size(), the loop ends through the
    // break below.
    while (start <= source.size()) {
        const size_t end = source.find('\n', start);
        lines.push_back(source.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Counts exact matches, so blanks count too: the "#extension ... : enable " entries of the table
// must keep their trailing space to be found.
size_t countLine(const std::vector<std::string>& lines, const std::string& line)
{
    size_t count = 0;
    for (const std::string& l : lines)
        count += l == line;
    return count;
}

class TshlGlslLinesTest : public testing::TestWithParam<LinesCase> {};

// Each row gets a fresh translator inside translated(), so neither bindings nor a GPU flag from
// one row can reach the next.
TEST_P(TshlGlslLinesTest, SourceHoldsTheLines)
{
    const LinesCase& c = GetParam();
    const std::string source = translated(validProgram(c.program, c.internal), glslTarget(c.level, c.vendor, c.renderer));
    ASSERT_FALSE(source.empty());
    const std::vector<std::string> lines = linesOf(source);
    // The count in the source must equal the count in the list, so a line that appears too often
    // fails as well. The version-1 kill row lists "} else { discard;}" twice because its two kil
    // instructions each close one block; a third such line would be an error.
    for (const std::string& line : c.present)
        EXPECT_EQ(countLine(lines, line), countLine(c.present, line)) << "line: " << line << "\nsource:\n" << source;
    // A plain substring search, so the fragment has to be chosen with care. "FragColor;" matches
    // the declaration of a level-3 output but not "gl_FragColor=vec4(v0);", which the same row
    // expects to find.
    for (const std::string& text : c.absent)
        EXPECT_EQ(source.find(text), std::string::npos) << "text: " << text << "\nsource:\n" << source;
}

const LinesCase kLines[] = {
    {"indirect reads index the constant array",
     "vertex 1\nmov vt0, vc200[va0.x+55]\nadd vt0, vt0, vc3[va1.w]\nmul vo, vt0, vc7\n", 2, nullptr, nullptr,
     {"uniform highp vec4 vcarrr[250];", "t0=vec4(vcarrr[int(a0.x)+255]);", "t0=vec4(t0 + vcarrr[int(a1.w)+3]);",
      "outpos=vec4(t0 * vcarrr[7]);"},
     {"vec4 vc7", "vec4 vc3"}},
    {"per-register constants without indirect reads", "vertex 1\nadd vt0, va0, vc7\nmov vo, vt0\n", 2, nullptr, nullptr,
     {"uniform highp vec4 vc7;", "t0=vec4(a0 + vc7);"},
     {"vcarrr"}},
    {"masked read takes the masked selectors",
     "vertex 1\nmov vt1, va0\nmov vt0.xy, vt1.zwxy\nmov vt0.zw, vt1.wzyx\nmov vo, vt0\n", 2, nullptr, nullptr,
     {"t0.xy=vec2(t1.zw);", "t0.zw=vec2(t1.yx);"},
     {}},
    {"whole-register swizzle", "vertex 1\nmov vt0, va0.wzyx\nmov vo, vt0.xyzw\n", 2, nullptr, nullptr,
     {"t0=vec4(a0.wzyx);", "outpos=vec4(t0);"},
     {}},
    {"dot products read all four components", "vertex 1\ndp3 vt0.x, va0, vc0\ndp4 vt0.y, va0.yyyy, vc1\nmov vo, vt0.xyyy\n", 2,
     nullptr, nullptr,
     {"t0.x=float(dot(vec3(a0),vec3(vc0)));", "t0.y=float(dot(vec4(a0.yyyy),vec4(vc1)));"},
     {}},
    {"position conversion", "vertex 1\nmov vo, va0\n", 2, nullptr, nullptr,
     {"highp vec4 outpos;", "gl_Position = vec4(outpos.x, yflip*outpos.y, outpos.z*2.0 - outpos.w, outpos.w);"},
     {}},
    {"texture without bias", "fragment 1\ntex ft0, v0, fs0 <2d,linear>\nmov oc, ft0\n", 2, nullptr, nullptr,
     {"t0=vec4(texture2D(s0,vec2(v0)));", "uniform sampler2D s0;"},
     {"float("}},
    {"texture bias of -8 eighths", "fragment 1\ntex ft0.xy, v0, fs0 <2d,linear,bias=248>\nmov oc, ft0.xyyy\n", 2, nullptr, nullptr,
     {"t0.xy=vec2(texture2D(s0,vec2(v0),float(-1.000000)).xy);"},
     {}},
    {"texture bias of 3 eighths at level 3",
     "fragment 2\ntex ft0, v0, fs1 <cube,linear,bias=3>\nmov oc, ft0\n", 3, nullptr, nullptr,
     {"#version 300 es", "t0=vec4(texture(s1,vec3(v0),float(0.375000)));", "uniform samplerCube s1;"},
     {}},
    {"cube texture in GLSL ES 1.00", "fragment 1\ntex ft0, v0, fs2 <cube>\nmov oc, ft0\n", 3, nullptr, nullptr,
     {"t0=vec4(textureCube(s2,vec3(v0)));"},
     {"#version"}},
    {"version-1 kills close at the end",
     "fragment 1\nkil v0.x\nkil v0.y\nmov oc, v0\n", 2, nullptr, nullptr,
     {"if(float(v0.x)>=0.0) {", "if(float(v0.y)>=0.0) {", "} else { discard;}", "} else { discard;}"},
     {"discard; }", "dodiscard"}},
    {"version-2 kills discard at once", "fragment 2\nkil v0.x\nmov oc, v0\n", 3, nullptr, nullptr,
     {"if(float(v0.x)<0.0) discard;"},
     {"} else {"}},
    {"version 2 at level 3 writes FragColor", "fragment 2\nmov oc, v0\n", 3, nullptr, nullptr,
     {"#version 300 es", "out mediump vec4 FragColor;", "in mediump vec4 v0;", "FragColor=vec4(v0);"},
     {"gl_FragColor", "varying"}},
    {"version 2 at level 2 stays GLSL ES 1.00", "fragment 2\nmov oc, v0\n", 2, nullptr, nullptr,
     {"varying highp vec4 v0;", "gl_FragColor=vec4(v0);"},
     {"#version", "FragColor;"}},
    {"Tegra 3: highp, no discard workaround", "fragment 1\nmov ft0, v0\nkil ft0.x\nmov oc, ft0\n", 2,
     "NVIDIA Corporation", "NVIDIA Tegra 3",
     {"highp vec4 t0;", "} else { discard;}", "gl_FragColor=vec4(t0);"},
     {"mediump", "dodiscard"}},
    {"Tegra: kills collected into one discard", "fragment 1\nmov ft0, v0\nkil ft0.x\nkil ft0.y\nmov oc, ft0\n", 2,
     "NVIDIA Corporation", "NVIDIA Tegra",
     {"highp vec4 outColor = vec4(1.0, 1.0, 1.0, 1.0);", "bool dodiscard=false;", "highp float dummy;",
      "} else { dodiscard=true;}", "} else { dodiscard=true;}",
      "outColor=vec4(t0);", "dummy = outColor.r / 100.0 + outColor.b;",
      "if (dodiscard && ((outColor.r + outColor.b * 100.0) / 100.0 - dummy) < 0.1) { discard; }",
      "gl_FragColor=outColor;"},
     {"} else { discard;}"}},
    {"Tegra without kills: no workaround", "fragment 1\nmov oc, v0\n", 2, "NVIDIA Corporation", "NVIDIA Tegra",
     {"gl_FragColor=vec4(v0);"},
     {"outColor", "mediump"}},
    {"Adreno 330 normalises through ht", "fragment 1\nnrm ft0.xyz, v0\nmov oc, ft0.xyzz\n", 2, "Qualcomm", "Adreno (TM) 330",
     {"highp vec4 ht;", "t0.xyz=vec3(normalize((ht.xyz=v0.xyz)));", "mediump vec4 t0;"},
     {}},
    {"Adreno vertex programs normalise plainly", "vertex 1\nnrm vt0.xyz, va0\nmov vo, vt0.xyzz\n", 2, "Qualcomm",
     "Adreno (TM) 330",
     {"t0.xyz=vec3(normalize(a0.xyz));"},
     {"ht"}},
    {"ddy is flipped with the back buffer", "fragment 2\nddx ft0, v0\nddy ft1, v0\nadd oc, ft0, ft1\n", 2, nullptr, nullptr,
     {"uniform highp float yflip;", "t0=vec4(dFdx(v0));", "t1=vec4(-yflip*dFdy(v0));",
      "#extension GL_OES_standard_derivatives : enable "},
     {}},
    {"derivatives of a version-0 program at level 3 take the extension", "fragment 0\nddx ft0, v0\nmov oc, ft0\n", 3,
     nullptr, nullptr,
     {"#extension GL_OES_standard_derivatives : enable ", "t0=vec4(dFdx(v0));"},
     {"#version"}},
    {"derivatives of a version-2 program at level 3 need no extension",
     "fragment 2\nddx ft0, v0\nmov oc, ft0\n", 3, nullptr, nullptr,
     {"#version 300 es", "t0=vec4(dFdx(v0));"},
     {"#extension"}},
    {"one-component comparisons compare scalars",
     "fragment 1\nsge ft0.x, v0, fc0\nslt ft0.y, v0, fc0\nseq ft0.z, v0, fc0\nsne ft0.w, v0, fc0\nsge ft1.xy, v0, fc1\n"
     "sne ft1.zw, v0, fc1\nmov oc, ft0\n",
     2, nullptr, nullptr,
     {"t0.x=float(v0.x>=fc0.x);", "t0.y=float(v0.y<fc0.y);", "t0.z=float(v0.z==fc0.z);", "t0.w=float(v0.w!=fc0.w);",
      "t1.xy=vec2(greaterThanEqual(v0.xy,fc1.xy));", "t1.zw=vec2(notEqual(v0.zw,fc1.zw));"},
     {}},
    {"conditionals compare single components",
     "vertex 2\nife va0.y, vc0.z\nmov vt0, va0\nels\nmov vt0, va1\neif\nmov vo, vt0\n", 2, nullptr, nullptr,
     {"if (float(a0.y)==float(vc0.z)) {;", "} else {;", "};"},
     {}},
    {"several outputs at level 3", "fragment 2\nmov oc, v0\nmov oc2, v0\n", 3, nullptr, nullptr,
     {"out mediump vec4 FragData[3];", "FragData[0]=vec4(v0);", "FragData[2]=vec4(v0);"},
     {"FragColor"}},
    {"several outputs at level 2", "fragment 2\nmov oc, v0\nmov oc1, v0\n", 2, nullptr, nullptr,
     {"gl_FragData[0]=vec4(v0);", "gl_FragData[1]=vec4(v0);", "#extension GL_EXT_draw_buffers : enable "},
     {}},
    {"depth output at level 2", "fragment 2\nmov fd0.x, v0.y\nmov oc, v0\n", 2, nullptr, nullptr,
     {"#extension GL_EXT_frag_depth : enable ", "highp float tmp_FragDepth;", "tmp_FragDepth=float(v0.y);",
      "gl_FragDepthEXT = clamp(tmp_FragDepth,0.0,1.0);"},
     {}},
    {"depth output of a version-2 program at level 3", "fragment 2\nmov fd0.x, v0.y\nmov oc, v0\n", 3, nullptr, nullptr,
     {"highp float tmp_FragDepth;", "gl_FragDepth = clamp(tmp_FragDepth,0.0,1.0);"},
     {"#extension"}},
    // A version-0 program is GLSL ES 1.00 at either level, so its depth
    // output takes the extension at level 3 too.
    {"depth output of a version-0 program at level 3", "fragment 0\nmov fd0.x, v0.y\nmov oc, v0\n", 3, nullptr, nullptr,
     {"#extension GL_EXT_frag_depth : enable ", "gl_FragDepthEXT = clamp(tmp_FragDepth,0.0,1.0);"},
     {"#version"}},
    {"attributes in use get packed locations at level 3", "vertex 2\nadd vt0, va0, va2\nmov vo, vt0\nmov v0, vt0\n", 3, nullptr,
     nullptr,
     {"layout(location=0) in highp vec4 a0;", "layout(location=1) in highp vec4 a2;", "out highp vec4 v0;"},
     {"a1"}},
    {"attributes at level 2", "vertex 1\nadd vt0, va0, va2\nmov vo, vt0\n", 2, nullptr, nullptr,
     {"attribute highp vec4 a0;", "attribute highp vec4 a2;"},
     {"layout"}},
    {"declarations of temporaries and varyings in order", "vertex 1\nmov vt3, va0\nmov v4, vt3\nmov vo, vt3\n", 2, nullptr,
     nullptr,
     {"highp vec4 t3;", "varying highp vec4 v4;"},
     {"t0;"}},
    // Literal vectors and internal temporaries occur in the optimiser's
    // programs: mov intt1, literal0.yxzw; mov intt0, literal3.
    {"literal vectors and internal temporaries",
     "vertex 1\nraw 00000000 01000f12 000000e111000000 0000000000000000\n"
     "raw 00000000 00000f12 030000e411000000 0000000000000000\nmov vo, va0\n",
     2, nullptr, nullptr,
     {"highp vec4 intt0;", "highp vec4 intt1;", "intt1=vec4(vec4(0.000000,1.000000,0.000000,0.000000).yxzw);",
      "intt0=vec4(vec4(0.159155,0.500000,6.283185,-3.141593));"},
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Programs, TshlGlslLinesTest, testing::ValuesIn(kLines), caseName<LinesCase>);

using Bound = std::vector<std::pair<int32_t, std::string>>;

// Reduces the bindings to number and name pairs, in their order, so that a whole list can be
// compared with ==. A missing, extra or reordered binding then fails the comparison.
Bound pairsOf(const std::vector<GlslBinding>& bindings)
{
    Bound pairs;
    for (const GlslBinding& binding : bindings)
        pairs.emplace_back(binding.value, binding.name);
    return pairs;
}

TEST(TshlGlslTranslatorTest, SplitSamplerShiftsLaterUnits)
{
    // Sampler 0 read in the split alpha format (the optimiser's form): its
    // alpha read names w0 on the next unit, and sampler 1 moves up one.
    const std::vector<uint8_t> program = validProgram(
        "fragment 1\ntex ft0, v0, fs0 <2d,format=2,special=8>\ntex ft1.x, v0, fs0 <2d,format=2,special=8>\n"
        "tex ft2, v0, fs1 <2d>\nadd ft0, ft0, ft1\nadd oc, ft0, ft2\n",
        true);
    // Held here instead of calling translated(), because the bindings are read from the translator
    // after the source has been made.
    TshlGlslTranslator translator;
    const std::string source = translateInto(translator, program, glslTarget(2));
    const std::vector<std::string> lines = linesOf(source);
    EXPECT_EQ(countLine(lines, "uniform sampler2D s0;"), 1u) << source;
    EXPECT_EQ(countLine(lines, "uniform sampler2D w0;"), 1u) << source;
    EXPECT_EQ(countLine(lines, "uniform sampler2D s1;"), 1u) << source;
    // Only a whole-mask read takes the alpha sampler.
    EXPECT_EQ(countLine(lines, "t0=vec4(texture2D(w0,vec2(v0)));"), 1u) << source;
    // Same sampler and format as the read above, but the mask is only x: it stays on s0, and the
    // result is narrowed with .x and float().
    EXPECT_EQ(countLine(lines, "t1.x=float(texture2D(s0,vec2(v0)).x);"), 1u) << source;
    // Sampler 0 takes two units, 0 for s0 and 1 for w0, so sampler 1 lands on 1 + 1 = 2. Textures
    // bound by sampler number alone would miss s1.
    const Bound expected = {{0, "s0"}, {1, "w0"}, {2, "s1"}};
    EXPECT_EQ(pairsOf(translator.uniformBindings()), expected);
}

// Attribute registers with gaps get consecutive locations, and the list of bindings must say so
// whether or not the source carries layout qualifiers.
TEST(TshlGlslTranslatorTest, AttributeBindingsArePackedAtBothLevels)
{
    for (const char* text : {"vertex 1\nadd vt0, va0, va2\nadd vo, vt0, va5\n", "vertex 2\nadd vt0, va0, va2\nadd vo, vt0, va5\n"}) {
        for (int level : {2, 3}) {
            // A new translator for each pairing, so the list cannot hold bindings from an earlier
            // turn.
            TshlGlslTranslator translator;
            ASSERT_FALSE(translateInto(translator, validProgram(text), glslTarget(level)).empty());
            // Registers 0, 2 and 5 are in use, so they take locations 0, 1 and 2 in register
            // order. The name keeps the register number: a5 sits at location 2.
            const Bound expected = {{0, "a0"}, {1, "a2"}, {2, "a5"}};
            EXPECT_EQ(pairsOf(translator.attributeBindings()), expected) << text << " at level " << level;
        }
    }
}

TEST(TshlGlslTranslatorTest, MatrixOpcodesWithoutARewriteAreRefused)
{
    // Matrix operations have no template: without the rewrite step that
    // expands them, the translation fails and leaves the stage alone.
    TshlGlslTranslator translator(nullptr);
    // Text put into the stage beforehand makes it visible if the failed translation clears or
    // overwrites it.
    translator.appendSource(0, "// kept\n");
    // The m44 program passes validation, so the empty string comes from translate() answering
    // false, which translateInto turns into "".
    EXPECT_EQ(translateInto(translator, validProgram("vertex 1\nm44 vo, va0, vc0\n"), glslTarget(2)), "");
    EXPECT_EQ(translator.state(0), TshlGlslTranslator::StageState::Appended);
    // source() wraps the appended text on request: with nothing given for the body, it adds an
    // empty main after the kept line.
    EXPECT_EQ(translator.source(0), "// kept\nvoid main() {\n}");
    // The program reads va0, yet no a0 binding may remain from the refused translation.
    EXPECT_TRUE(translator.attributeBindings().empty());
}

// The input program is ignored, so registers that appear in the output can be traced to this
// function. It has the signature the translator's constructor takes and reports success only for
// the exact option words the tests expect.
bool expandingRewrite(std::span<const uint8_t> program, uint32_t options, uint32_t options2, TshlProgramInfo& summary,
                      std::vector<uint8_t>& rewritten)
{
    // Stands for the optimiser: answers the option words it was asked with
    // through the program it returns, with the summary rebuilt from it.
    EXPECT_EQ(options2, 0u);
    // The vertex text reads va3 and vc4 where the test's own program reads va0 and vc0, and the
    // fragment text reads v1 in place of v0. A translation of the original would show at once.
    rewritten = assembled(options == TshlOptimizerOptions::kGlslVertex ? "vertex 1\ndp4 vo.x, va3, vc4\nmov vo.yzw, va3\n"
                                                                       : "fragment 1\nmov oc, v1\n");
    // The summary has to describe the program handed back, since the old one still lists the
    // registers of the matrix form.
    TshlProgramInfo::build(rewritten, summary);
    // The vertex answer needs kGlslVertex alone. The fragment answer needs kGlslSeparateAlpha as
    // well, so a fragment request without that flag is refused even though a program has been
    // written.
    return options == TshlOptimizerOptions::kGlslVertex || options == (TshlOptimizerOptions::kGlslFragment | TshlOptimizerOptions::kGlslSeparateAlpha);
}

// Follows the rewrite hook through both stages: the vertex part checks that the new program and
// summary are used, the fragment part that the target's separateAlpha reaches the option word.
TEST(TshlGlslTranslatorTest, RewrittenProgramIsTranslatedWithItsSummary)
{
    TshlGlslTranslator translator(expandingRewrite);
    const std::vector<uint8_t> vertex = validProgram("vertex 1\nm44 vo, va0, vc0\n");
    TshlProgramInfo summary;
    // Built from the unexpanded m44 program, so at this point it records va0 as read and va3 as
    // unused.
    TshlProgramInfo::build(vertex, summary);
    ASSERT_TRUE(translator.translate(0, vertex, summary, glslTarget(2)));
    // Two instructions, the dp4 and the mov of the rewritten program, against the single m44 that
    // went in.
    EXPECT_EQ(summary.tokenCount, 2u);
    // The dp4 reads all four components of va3, hence 0xF. The zero for register 0 below shows
    // that the caller's summary was replaced and not added to.
    EXPECT_EQ(summary.attributeMasks[3], 0xF);
    EXPECT_EQ(summary.attributeMasks[0], 0);
    const std::string source = translator.source(0);
    EXPECT_NE(source.find("outpos.x=float(dot(vec4(a3),vec4(vc4)));\n"), std::string::npos) << source;
    EXPECT_EQ(source.find("a0"), std::string::npos) << source;
    // The fragment options: the separate-alpha flag picks the split read.
    const std::vector<uint8_t> fragment = validProgram("fragment 1\nmov oc, v0\n");
    // The same summary object is used again, rebuilt here because it still describes the rewritten
    // vertex program.
    TshlProgramInfo::build(fragment, summary);
    // glslTarget does not set separateAlpha, so the rewrite is asked without the flag and answers
    // false. The translator must pass that on as a refusal and leave the stage Empty.
    EXPECT_FALSE(translator.translate(1, fragment, summary, glslTarget(2)));
    EXPECT_EQ(translator.state(1), TshlGlslTranslator::StageState::Empty);
    GlslTarget separate = glslTarget(2);
    separate.separateAlpha = true;
    ASSERT_TRUE(translator.translate(1, fragment, summary, separate));
    // v1 occurs only in the rewritten text; the program passed in reads v0.
    EXPECT_NE(translator.source(1).find("gl_FragColor=vec4(v1);"), std::string::npos);
}

// The flag belongs to the translator and outlives a translation, so the three runs share one
// object and their order matters: set, kept, cleared.
TEST(TshlGlslTranslatorTest, HtFlagFollowsTheLastRendererGiven)
{
    TshlGlslTranslator translator;
    const std::vector<uint8_t> program = validProgram("fragment 1\nnrm ft0.xyz, v0\nmov oc, ft0.xyzz\n");
    // ASSERT, because the next step only means something if this renderer string has switched the
    // ht form on.
    ASSERT_NE(translateInto(translator, program, glslTarget(2, "Qualcomm", "Adreno (TM) 320")).find("ht.xyz"),
              std::string::npos);
    // Empties the stages between the runs but must not touch the flag, as the next check relies on
    // it still being set.
    translator.resetStages();
    // Without a renderer string the flag stays as the last one left it.
    ASSERT_NE(translateInto(translator, program, glslTarget(2)).find("ht.xyz"), std::string::npos);
    translator.resetStages();
    // A different renderer string clears the flag. The search is for "ht" and not "ht.xyz", so a
    // leftover declaration of the temporary would fail too.
    EXPECT_EQ(translateInto(translator, program, glslTarget(2, "Mesa/X.org", "llvmpipe")).find("ht"), std::string::npos);
}

// Builds sources by hand, without a program. Stage 0 is assembled from pieces and stage 1 is given
// whole, so both ways are checked on one translator.
TEST(TshlGlslTranslatorTest, TextBuilderPlacesAppendedText)
{
    TshlGlslTranslator translator;
    // An untouched stage gives an empty string, not an empty main; the wrapper appears once text
    // has been appended.
    EXPECT_EQ(translator.source(0), "");
    translator.appendSource(0, "attribute vec4 p;\n");
    // Despite its name, appendHeader fills the body of main. It is called between the two
    // appendSource calls to show that the pieces are sorted by kind and not by call order.
    translator.appendHeader(0, "gl_Position = p;\n");
    translator.appendSource(0, "uniform vec4 u;\n");
    EXPECT_EQ(translator.state(0), TshlGlslTranslator::StageState::Appended);
    // Both declarations come first, then main with the header text. The text ends at the closing
    // brace, with no newline after it.
    EXPECT_EQ(translator.source(0), "attribute vec4 p;\nuniform vec4 u;\nvoid main() {\ngl_Position = p;\n}");
    translator.setCompleteSource(1, "void main() { gl_FragColor = vec4(1.0); }");
    // A complete source comes back unchanged, without a second main around it.
    EXPECT_EQ(translator.source(1), "void main() { gl_FragColor = vec4(1.0); }");
    // A name of 70 characters is still bound, but the stored name has exactly kMaxName characters.
    // Names that differ only beyond that length would be stored alike.
    translator.bindAttribute(3, std::string(70, 'n'));
    EXPECT_EQ(translator.attributeBindings().back().name.size(), GlslBinding::kMaxName);
    // One call clears both stages, whether they were filled by appending or by a complete source,
    // and source() is back to the empty string.
    translator.resetStages();
    EXPECT_EQ(translator.state(0), TshlGlslTranslator::StageState::Empty);
    EXPECT_EQ(translator.state(1), TshlGlslTranslator::StageState::Empty);
    EXPECT_EQ(translator.source(0), "");
}

} // namespace
} // namespace render::test
