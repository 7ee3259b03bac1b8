// glprobe: the GPU renderer's probes. "tess PATHFILE" runs a path file (see
// render/gpu/tess/TessPathText.h) through the shape tessellator and prints
// its regions, triangles and total area; "caps" prints what the GL platform
// context reads of the driver.

#include "base/commandline/ToolOptions.h"
#include "render/gpu/tess/TessPathText.h"
#include "tools/glprobe/CapsProbe.h"
#include "tools/glprobe/TessProbe.h"

#include <cstdio>
#include <fstream>

namespace {

using namespace qorex::tools;

constexpr OptionSpec kOptions[] = {
    {"evenodd", "", "fill by the even-odd rule (default: non-zero winding)"},
    {"svg", "OUT", "also write the triangles and the flattened edges as an SVG picture"},
    {"tolerance", "T", "the flattening tolerance in squared path units (default 4)"},
    {"caps", "LIST", "caps: limits laid over the driver's (version=M.N, mask=PART+PART, max=SIZE, stencilclip=0|1,\n"
                     "supersampling=0|1, offscreenms=0|1; comma-separated)"},
};

constexpr std::string_view kExamples[] = {
    "glprobe tess tests/render/gpu/tess/paths/star.path --evenodd",
    "glprobe tess tests/render/gpu/tess/paths/ring.path --svg ring.svg",
    "glprobe caps --caps version=2.0,max=1024",
};

constexpr ToolSpec kSpec {
    .name = "glprobe",
    .arguments = "tess PATHFILE | caps",
    .about = "Probes the GPU renderer. tess: tessellates the filled path of PATHFILE (lines \"M x y\", \"L x y\",\n"
             "\"Q cx cy x y\", \"Z\") and prints its regions, triangles and total area. caps: makes the GL platform\n"
             "context on the surfaceless display and prints its capability fields, the detected sample modes, the\n"
             "off-screen and screen sample-mode tables and the drawable configuration chosen per level.",
    .examples = kExamples,
    .options = kOptions,
    .minArguments = 1,
    .maxArguments = 2,
};

int runTess(const ToolOptions& options, const std::string& path)
{
    int status = 0;
    double tolerance = 4;
    if (!options.number("tolerance", 0, 1e12, tolerance, status))
        return status;
    const auto text = readInputFile(kSpec.name, path);
    if (!text)
        return kExitFailure;
    render::TessPathResult result = render::readTessPath(*text, options.has("evenodd"));
    if (!result.shape)
        return fail(kSpec.name, path + ": " + result.error);
    render::TessellatedShape& shape = *result.shape;
    if (!shape.flatten(float(tolerance)))
        return fail(kSpec.name, path + ": the flattened path has more than 65535 points");
    for (const auto& group : shape.fillGroups())
        group->triangulate();
    std::fputs(glprobe::describeTessellation(shape).c_str(), stdout);
    if (const auto svg = options.value("svg")) {
        std::ofstream out(*svg, std::ios::binary);
        out << glprobe::tessellationSvg(shape);
        if (!out.flush())
            return fail(kSpec.name, *svg + ": cannot write the picture");
    }
    return 0;
}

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
        const std::string report = glprobe::probeCapabilities(options->value("caps").value_or(""), error);
        if (report.empty())
            return fail(kSpec.name, "caps: " + error);
        std::fputs(report.c_str(), stdout);
        return 0;
    }
    if (command != "tess")
        return usageError(kSpec.name, "unknown subcommand '" + command + "' (tess, caps)");
    if (arguments.size() != 2)
        return usageError(kSpec.name, "tess takes one PATHFILE");
    return runTess(*options, arguments[1]);
}

} // namespace

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
