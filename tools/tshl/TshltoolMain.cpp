// tshltool: the TSHL assembler and checks. "asm TEXT --out FILE" writes the
// bytes of a text program (see tools/tshl/TshlAssembler.h); "validate FILE"
// prints "ok" or the error the upload would raise; "summary FILE" validates,
// then prints the usage summary; "link VERTEX FRAGMENT" validates both and
// checks that they may be linked; "optimise FILE" validates, optimises and
// prints the result's text form; "glsl FILE" validates, then prints the
// GLSL source of the program's stage; "caps" prints what GPU detection
// makes of the driver at hand or of a described device.

#include "base/commandline/ToolOptions.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlProgramBytes.h"
#include "tools/tshl/TshlAssembler.h"
#include "tools/tshl/TshlCapsCommand.h"
#include "tools/tshl/TshlCheck.h"
#include "tools/tshl/TshlGlslCommand.h"
#include "tools/tshl/TshlNativeCommand.h"
#include "tools/tshl/TshlOptimiseCommand.h"
#include "tools/tshl/TshlSummaryText.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using namespace qorex::tools;

// Parses the command line, picks a command by its first argument and runs it on program files that
// are read as bytes or, with --text, assembled first. The function body does the dispatch, in an
// order that lets caps and asm leave before the profile and kind are examined. validate, summary,
// link and optimise share check, which validates a program before anything else looks inside it.
// Validation results go to standard output, and the exit status tells success from failure.
constexpr OptionSpec kOptions[] = {
    {"out", "FILE", "asm: the file the bytes go to"},
    {"kind", "K", "validate, summary, native: vertex or fragment (default: the header's shader type)"},
    {"profile", "NAME", "the context profile whose limits apply (default standard)"},
    {"internal", "", "validate, summary, optimise: check the optimiser's internal form"},
    {"text", "", "validate, summary, link, optimise, glsl: the files are text programs, assembled first"},
    {"options", "WORD", "optimise: the option word (0x... or decimal; default 0)"},
    {"options2", "WORD", "optimise: the second option word (default 0)"},
    {"stage", "0|1", "glsl: vertex (0) or fragment (1) stage (default: the header's shader type)"},
    {"level", "2|3", "glsl: the GLSL level, 3 allowing GLSL ES 3.00 for version-2 programs (default 2)"},
    {"vendor", "V", "glsl: the GL vendor string the workarounds are chosen by"},
    {"renderer", "R", "glsl: the GL renderer string the workarounds are chosen by"},
    {"gles", "2|3", "caps: the highest GL ES major version the host reports (default 3)"},
    {"fake", "FILE", "caps: describe the device by a file of \"key value\" lines instead of the driver"},
};

constexpr std::string_view kExamples[] = {
    "tshltool asm tests/tools/tshl/programs/colour.txt --out /dev/null",
    "tshltool validate tests/tools/tshl/programs/colour.txt --text --kind fragment --profile baseline",
    "tshltool summary tests/tools/tshl/programs/colour.txt --text --profile standard",
    "tshltool optimise tests/tools/tshl/programs/matrix-varying.txt --text --options 0x20001",
    "tshltool glsl tests/tools/tshl/programs/texture.txt --text --stage 1 --level 3",
    "tshltool caps --gles 2",
    "tshltool caps --fake fuzz/render/3d/gl/seeds/sgx543.txt",
};

// The argument limits count the command word itself: caps alone meets the minimum of 1, and link
// with its two files reaches the maximum of 3. Commands that take files test their exact count
// where they run.
constexpr ToolSpec kSpec {
    .name = "tshltool",
    .arguments = "asm TEXT | validate FILE | summary FILE | link VERTEX FRAGMENT | optimise FILE | glsl FILE | native FILE | caps",
    .about = "Assembles and checks TSHL programs. asm: writes the bytes of a text program. validate: prints \"ok\"\n"
             "or \"Error #<id>: <message>\". summary: validates, then prints the usage summary. link: validates\n"
             "both programs and checks that the pair may be linked. optimise: validates, optimises under the\n"
             "option words and prints the result as text. glsl: validates, then prints the GLSL source of the\n"
             "program's stage. native: validates, rewrites into native tokens under --profile baseline or\n"
             "baselineConstrained and prints them, their counts and limits, then \"ok\" or the limit error.\n"
             "caps: prints the GL device's description and the profile, compressed formats, limits and quirks GPU\n"
             "detection chooses for it (--profile: check that profile instead).",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 3,
};

// Gives nothing when the file can't be read or its text doesn't assemble, and callers turn that
// into a failing exit status without a further message. Bytes from a file without --text come back
// as they are, so the caller still has to validate them.
std::optional<std::vector<uint8_t>> readProgram(const ToolOptions& options, const std::string& path)
{
    std::optional<std::string> text = readInputFile(kSpec.name, path);
    if (!text)
        return std::nullopt;
    if (!options.has("text"))
        return std::vector<uint8_t>(text->begin(), text->end());
    tshltool::AssembleResult result = tshltool::assembleTshl(*text);
    if (!result.ok()) {
        fail(kSpec.name, path + ": " + result.error);
        return std::nullopt;
    }
    // The move is written out because bytes is a member of a local and not a local itself, so a
    // plain return would copy the vector.
    return std::move(result.bytes);
}

// The program kind the messages name: --kind, else the header's shader type.
std::string kindOf(const ToolOptions& options, const std::vector<uint8_t>& program)
{
    // The length is tested before byte 6, the shader type, is read. A program shorter than its
    // header therefore counts as a vertex program, and validation then runs on it under that kind.
    const bool fragment = program.size() >= render::TshlLayout::kHeaderBytes && program[6] == 1;
    return options.value("kind").value_or(std::string(fragment ? render::kTshlFragmentKind : render::kTshlVertexKind));
}

int assemble(const ToolOptions& options)
{
    // --out is asked for before the input is read, so a command line without it fails with a usage
    // error whatever the state of the text file.
    const auto out = options.value("out");
    if (!out)
        return usageError(kSpec.name, "asm needs --out FILE");
    std::optional<std::string> text = readInputFile(kSpec.name, options.arguments()[1]);
    if (!text)
        return kExitFailure;
    const tshltool::AssembleResult result = tshltool::assembleTshl(*text);
    if (!result.ok())
        return fail(kSpec.name, options.arguments()[1] + ": " + result.error);
    // The file is opened after the text has assembled, because opening truncates it: a mistake in
    // the text leaves an earlier output as it was. Binary mode keeps bytes of value 10 from being
    // expanded on platforms that translate line ends.
    std::ofstream file(*out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(result.bytes.data()), std::streamsize(result.bytes.size()));
    // One test covers opening, writing and flushing, since a stream keeps its failed state from an
    // earlier step. Without the flush, an error in writing the buffered bytes would surface in the
    // destructor, where nothing reports it.
    if (!file.flush())
        return fail(kSpec.name, *out + ": cannot write");
    return 0;
}

// link is handled first because it takes two files; the other three commands share the single-file
// path below it and part after validation.
int check(const ToolOptions& options, const std::string& command, int32_t profile)
{
    const bool internal = options.has("internal");
    if (command == "link") {
        if (options.arguments().size() != 3)
            return usageError(kSpec.name, "link needs VERTEX and FRAGMENT");
        render::TshlProgramInfo infos[2];
        for (int i = 0; i < 2; ++i) {
            // Argument 0 is the command word, so the vertex program is argument 1 and the fragment
            // program argument 2.
            const auto program = readProgram(options, options.arguments()[1 + i]);
            if (!program)
                return kExitFailure;
            // The position decides the kind here, so neither --kind nor the header's shader type
            // has a say: two fragment programs are still checked as one vertex and one fragment
            // program.
            const std::string_view kind = i == 0 ? render::kTshlVertexKind : render::kTshlFragmentKind;
            const tshltool::CheckOutcome outcome = tshltool::validateProgram(*program, kind, profile, internal);
            if (!outcome.valid) {
                // The first invalid program ends the command, so an error in the vertex program
                // hides those of the fragment program, which is not read by then.
                std::printf("%s\n", outcome.message.c_str());
                return kExitFailure;
            }
            render::TshlProgramInfo::build(*program, infos[i]);
        }
        // The fragment summary goes first, the reverse of the order on the command line.
        const tshltool::CheckOutcome linked = tshltool::checkPrograms(infos[1], infos[0]);
        std::printf("%s\n", linked.valid ? "ok" : linked.message.c_str());
        return linked.valid ? 0 : kExitFailure;
    }
    if (options.arguments().size() != 2)
        return usageError(kSpec.name, command + " takes one FILE");
    const auto program = readProgram(options, options.arguments()[1]);
    if (!program)
        return kExitFailure;
    const tshltool::CheckOutcome outcome = tshltool::validateProgram(*program, kindOf(options, *program), profile, internal);
    if (!outcome.valid) {
        std::printf("%s\n", outcome.message.c_str());
        return kExitFailure;
    }
    if (command == "validate") {
        std::printf("ok\n");
        return 0;
    }
    if (command == "optimise")
        return tshltool::runOptimiseCommand(options, *program);
    // What is left here is summary, as validate and optimise have returned. A command newly routed
    // to this function needs its own branch above, or it would print a summary.
    render::TshlProgramInfo info;
    render::TshlProgramInfo::build(*program, info);
    std::printf("%s", tshltool::summaryText(info).c_str());
    return 0;
}

int body(int argc, char** argv)
{
    int status = 0;
    std::optional<ToolOptions> options = ToolOptions::parse(kSpec, argc, argv, status);
    // Without options the run ends with the status that the parser set.
    if (!options)
        return status;
    const std::string command = options->arguments()[0];
    // caps takes no file, so it has to leave before the test for a second argument. It also gets
    // --profile unexamined.
    if (command == "caps")
        return tshltool::capsCommand(*options);
    if (options->arguments().size() < 2)
        return usageError(kSpec.name, command + " needs a FILE");
    // asm leaves before --profile and --kind are looked at, so their values have no effect on it.
    if (command == "asm")
        return options->arguments().size() == 2 ? assemble(*options) : usageError(kSpec.name, "asm takes one TEXT");
    const std::string profileName = options->value("profile").value_or("standard");
    const std::optional<int32_t> profile = render::contextProfileCode(profileName);
    if (!profile)
        return options->badValue("profile", profileName,
                                 "baselineConstrained, baseline, baselineExtended, standardConstrained, standard, "
                                 "standardExtended");
    std::string kind;
    // This call is made for its check: a --kind outside the two names ends the run here, and
    // kindOf later reads the option again.
    if (!options->choice("kind", {render::kTshlVertexKind, render::kTshlFragmentKind}, kind, status))
        return status;
    if (command == "validate" || command == "summary" || command == "link" || command == "optimise")
        return check(*options, command, *profile);
    if (command == "glsl") {
        if (options->arguments().size() != 2)
            return usageError(kSpec.name, "glsl takes one FILE");
        const auto program = readProgram(*options, options->arguments()[1]);
        return program ? tshltool::glslCommand(*options, *program, *profile) : kExitFailure;
    }
    if (command == "native") {
        if (options->arguments().size() != 2)
            return usageError(kSpec.name, "native takes one FILE");
        const auto program = readProgram(*options, options->arguments()[1]);
        return program ? tshltool::nativeCommand(*program, kindOf(*options, *program), *profile) : kExitFailure;
    }
    // An unknown word gets this far when a file, a known profile and a known kind accompany it:
    // "tshltool foo" alone is told that it needs a FILE, while "tshltool foo x" is told that the
    // command is unknown.
    return usageError(kSpec.name, "unknown command '" + command + "'");
}

} // namespace

int main(int argc, char** argv) { return guardedMain(kSpec.name, argc, argv, body); }
