// layercheck RULES ROOT: prints every quoted include below ROOT that runs
// from a layer to one it does not build on, every folder holding sources
// that is in no layer, and every circle of folders inside a layer the rules
// name circle-free (LayerRules.h has the rules format). With --graph it
// prints the include graph between the parts of the tree instead, its back
// edges and circles flagged (IncludeGraph.h). Exit status: 0 none, 1 some,
// 2 usage or unreadable rules.

#include "tools/layercheck/IncludeGraph.h"
#include "tools/layercheck/IncludeScan.h"
#include "base/commandline/ToolOptions.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr qorex::tools::OptionSpec kOptions[] = {
    {"graph", "", "print the include graph between the top folders' parts, back edges and circles flagged"},
};

constexpr qorex::tools::ToolSpec kSpec {
    .name = "layercheck",
    .arguments = "RULES ROOT",
    .about = "Prints every quoted include below ROOT that runs up a layer of RULES, every source folder in no layer and every circle of folders in a circle-free layer; exit status 1 when there is one.",
    .options = kOptions,
    .minArguments = 2,
    .maxArguments = 2,
};

} // namespace

static int runTool(int argc, char** argv)
{
    using namespace qorex::layercheck;
    namespace tools = qorex::tools;
    int status = 0;
    const std::optional<tools::ToolOptions> options = tools::ToolOptions::parse(kSpec, argc, argv, status);
    if (!options)
        return status;
    const std::string& rulesPath = options->arguments()[0];
    const std::string& root = options->arguments()[1];
    const std::optional<std::string> text = tools::readInputFile(kSpec.name, rulesPath);
    if (!text)
        return tools::kExitUsage;
    std::string error;
    std::optional<LayerRules> rules = LayerRules::parse(*text, error);
    if (!rules)
        return tools::fail(kSpec.name, rulesPath + ": " + error, tools::kExitUsage);
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
        return tools::fail(kSpec.name, "cannot scan " + root + ": " + (ec ? ec.message() : "Not a directory"), tools::kExitUsage);
    if (options->has("graph")) {
        const IncludeGraph graph = includeGraph(*rules, root);
        std::printf("%s", describe(graph).c_str());
        if (graph.layered())
            return 0;
        std::fprintf(stderr, "layercheck: the parts of the tree include one another against their order\n");
        return 1;
    }
    std::vector<Violation> found = scanTree(*rules, root);
    for (const Violation& v : found)
        std::printf("%s\n", describe(v).c_str());
    if (!found.empty())
        std::fprintf(stderr, "layercheck: %zu include(s) run up a layer\n", found.size());
    std::vector<std::string> unlayered = foldersInNoLayer(*rules, root);
    for (const std::string& folder : unlayered)
        std::printf("%s: holds sources but is in no layer\n", folder.c_str());
    if (!unlayered.empty())
        std::fprintf(stderr, "layercheck: %zu folder(s) in no layer\n", unlayered.size());
    std::vector<FolderCircle> circles = folderCircles(*rules, root);
    for (const FolderCircle& circle : circles)
        std::printf("%s\n", describe(circle).c_str());
    if (!circles.empty())
        std::fprintf(stderr, "layercheck: %zu circle(s) of folders inside a circle-free layer\n", circles.size());
    return found.empty() && unlayered.empty() && circles.empty() ? 0 : 1;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
