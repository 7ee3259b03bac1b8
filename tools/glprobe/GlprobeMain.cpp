// glprobe: the GPU renderer's probes. "tess PATHFILE" runs a path file (see
// render/gpu/tess/TessPathText.h) through the shape tessellator and prints
// its regions, triangles and total area; "caps" prints what the GL platform
// context reads of the driver; "framediff A B" compares a GPU frame with
// the software frame at interior and edge bounds; "program KIND:VARIANT"
// prints the renderer program of a key.

#include "base/WholeFile.h"
#include "base/commandline/ToolOptions.h"
#include "render/gpu/tess/TessPathText.h"
#include "tools/glprobe/CapsProbe.h"
#include "tools/glprobe/FrameDiffProbe.h"
#include "tools/glprobe/ProgramProbe.h"
#include "tools/glprobe/TessProbe.h"

#include <cstdio>

namespace {

using namespace qorex::tools;

// One table serves all four subcommands. Each looks its options up by these names, so renaming an
// entry means renaming it there as well.
constexpr OptionSpec kOptions[] = {
    {"evenodd", "", "fill by the even-odd rule (default: non-zero winding)"},
    {"svg", "OUT", "also write the triangles and the flattened edges as an SVG picture"},
    {"tolerance", "T", "the flattening tolerance in squared path units (default 4)"},
    {"interior", "N", "framediff: the bound of interior pixels (default 2)"},
    {"edge", "M", "framediff: the bound of edge pixels (default 64)"},
    {"fetch", "HOW", "program: how blended colours are read (none, nv, ext; default none)"},
    {"caps", "LIST", "caps: limits laid over the driver's (version=M.N, mask=PART+PART, add=NAME+NAME, max=SIZE,\n"
                     "pow2=0|1, stencilclip=0|1, supersampling=0|1, offscreenms=0|1; comma-separated)"},
};

constexpr std::string_view kExamples[] = {
    "glprobe tess tests/render/gpu/tess/paths/star.path --evenodd",
    "glprobe tess tests/render/gpu/tess/paths/ring.path --svg ring.svg",
    "glprobe caps --caps version=2.0,max=1024",
    "glprobe framediff tests/tools/glprobe/frames/software.ppm tests/tools/glprobe/frames/gpu.ppm --interior 2 --edge 64",
    "glprobe program 10000:00030000 --fetch ext",
};

// The argument limits count the subcommand itself: "caps" alone is 1 and "framediff A B" is 3.
// runTool reads arguments[0] without a check and so relies on the minimum of 1.
constexpr ToolSpec kSpec {
    .name = "glprobe",
    .arguments = "tess PATHFILE | caps | framediff A B | program KIND:VARIANT",
    .about = "Probes the GPU renderer. tess: tessellates the filled path of PATHFILE (lines \"M x y\", \"L x y\",\n"
             "\"Q cx cy x y\", \"Z\") and prints its regions, triangles and total area. caps: makes the GL platform\n"
             "context on the surfaceless display and prints its capability fields, the detected sample modes, the\n"
             "off-screen and screen sample-mode tables and the drawable configuration chosen per level. framediff:\n"
             "compares the binary PPM frames A (software) and B (GPU): the largest channel difference and the count\n"
             "over the bound, for interior pixels and for edge pixels (whose 3 x 3 neighbourhood in A varies by more\n"
             "than 8); exit status 1 when a count is not 0. program: prints both stages of the renderer program of\n"
             "the key KIND:VARIANT (hexadecimal words of the program cache), its attribute locations and samplers.",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 3,
};

// The steps depend on each other: the path is read, flattened, triangulated group by group, and
// only then described, since the report and the picture both read the finished triangles.
int runTess(const ToolOptions& options, const std::string& path)
{
    int status = 0;
    double tolerance = 4;
    // Without the option the tolerance stays 4; for a bad value, status holds the exit code to
    // return.
    if (!options.number("tolerance", 0, 1e12, tolerance, status))
        return status;
    const auto text = readInputFile(kSpec.name, path);
    if (!text)
        return kExitFailure;
    // A missing shape is the sign of a bad path file, with the reason in result.error. The result
    // must outlive the reference to its shape taken below.
    render::TessPathResult result = render::readTessPath(*text, options.has("evenodd"));
    if (!result.shape)
        return fail(kSpec.name, path + ": " + result.error);
    render::TessellatedShape& shape = *result.shape;
    // The triangles index points with 16-bit numbers, which is why the count of points has a
    // ceiling.
    if (!shape.flatten(float(tolerance)))
        return fail(kSpec.name, path + ": the flattened path has more than 65535 points");
    for (const auto& group : shape.fillGroups())
        group->triangulate();
    std::fputs(glprobe::describeTessellation(shape).c_str(), stdout);
    // The picture comes after the report, so a failed write still leaves the whole report on
    // stdout.
    if (const auto svg = options.value("svg")) {
        std::string reason;
        if (!base::writeWholeFile(*svg, glprobe::tessellationSvg(shape), reason))
            return fail(kSpec.name, *svg + ": cannot write the picture: " + reason);
    }
    return 0;
}

// The order of the paths matters: edge pixels are found in the software frame, so swapping the two
// would sort pixels by the other picture.
int runFrameDiff(const ToolOptions& options, const std::string& softwarePath, const std::string& gpuPath)
{
    int status = 0;
    double interior = 2;
    double edge = 64;
    // 0 to 255 is the full range of a difference between two 8-bit channels. The first bad option
    // ends the test, and status is the one it set.
    if (!options.number("interior", 0, 255, interior, status) || !options.number("edge", 0, 255, edge, status))
        return status;
    // Index 0 is the software frame and 1 the GPU frame, in step with paths. The images live to
    // the end of the function, past the views made of them.
    glprobe::PpmImage frames[2];
    const std::string* paths[2] = { &softwarePath, &gpuPath };
    for (int i = 0; i < 2; ++i) {
        const auto bytes = readInputFile(kSpec.name, *paths[i]);
        if (!bytes)
            return kExitFailure;
        std::string error;
        if (!glprobe::readPpm(*bytes, frames[i], error))
            return fail(kSpec.name, *paths[i] + ": " + error);
    }
    render::FrameComparison result;
    std::string error;
    const render::FrameView software { frames[0].width, frames[0].height, frames[0].pixels };
    const render::FrameView gpu { frames[1].width, frames[1].height, frames[1].pixels };
    // The bounds are cut to whole numbers, 2.9 to 2, and the report below gets the same cut
    // values, so it prints the bounds that were applied.
    if (!render::compareFrames(software, gpu, int32_t(interior), int32_t(edge), result, error))
        return fail(kSpec.name, error);
    std::fputs(glprobe::describeComparison(result, int32_t(interior), int32_t(edge)).c_str(), stdout);
    // The report is printed whether or not the frames agree. An unreadable frame ends with this
    // same failure status, so a script that must tell the two apart has to look for the report.
    return result.withinBounds() ? 0 : kExitFailure;
}

// Picks the subcommand by the first argument. The tool's own limits let 1 to 3 arguments through
// for any of them, so each branch checks its exact count before it reads further arguments.
int runTool(int argc, char** argv)
{
    int status = 0;
    const auto options = ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::vector<std::string>& arguments = options->arguments();
    const std::string& command = arguments[0];
    if (command == "caps") {
        if (arguments.size() != 1)
            return usageError(kSpec.name, "caps takes no argument");
        std::string error;
        // An empty report is the only sign of failure. The option shares its name with the
        // subcommand, and without it an empty override is passed.
        const std::string report = glprobe::probeCapabilities(options->value("caps").value_or(""), error);
        if (report.empty())
            return fail(kSpec.name, "caps: " + error);
        std::fputs(report.c_str(), stdout);
        return 0;
    }
    if (command == "framediff") {
        if (arguments.size() != 3)
            return usageError(kSpec.name, "framediff takes two frames");
        return runFrameDiff(*options, arguments[1], arguments[2]);
    }
    if (command == "program") {
        if (arguments.size() != 2)
            return usageError(kSpec.name, "program takes one KIND:VARIANT");
        std::string error;
        // A missing option is passed on as "none", which programText accepts and which leaves its
        // default fetch in place.
        const std::string text = glprobe::programText(arguments[1], options->value("fetch").value_or("none"), error);
        if (text.empty())
            return fail(kSpec.name, "program: " + error);
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    // "tess" is tested last, so any name that matched no branch above is refused here.
    if (command != "tess")
        return usageError(kSpec.name, "unknown subcommand '" + command + "' (tess, caps, framediff, program)");
    if (arguments.size() != 2)
        return usageError(kSpec.name, "tess takes one PATHFILE");
    return runTess(*options, arguments[1]);
}

} // namespace

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
