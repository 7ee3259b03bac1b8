// rasterscene SCENE.json OUT.pam [--workers N]: paints a scene description
// with the software rasteriser and writes the picture as a PAM file.

#include "platform/threads/ProcessorCount.h"
#include "tools/rasterscene/PamWriter.h"
#include "tools/rasterscene/Scene.h"
#include "tools/rasterscene/ScenePainter.h"
#include "base/commandline/ToolOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The range in the help text has to agree with the one runTool passes to integer.
constexpr qorex::tools::OptionSpec kOptions[] = {
    { "workers", "N", "render workers, 0 to 15 (default: the scene's own)" },
};

// Exactly two arguments are accepted, which lets runTool index both once parsing has succeeded.
constexpr qorex::tools::ToolSpec kSpec {
    .name = "rasterscene",
    .arguments = "SCENE.json OUT.pam",
    .about = "Paints a scene description with the software rasteriser and writes the picture as a PAM file.",
    .options = kOptions,
    .minArguments = 2,
    .maxArguments = 2,
};

} // namespace

// Parses, reads, paints and writes in that order and returns at the first failure, so the output
// file is not opened until the scene has been painted.
static int runTool(int argc, char** argv)
{
    namespace tools = qorex::tools;
    int status = 0;
    const std::optional<tools::ToolOptions> options = tools::ToolOptions::parse(kSpec, argc, argv, status);
    // No options means that the run ends here, with the exit code parse left in status.
    if (!options)
        return status;
    // -1 marks the option as not given; it lies outside 0..15, so an explicit 0 still overrides
    // the scene's own count.
    int64_t workers = -1;
    if (!options->integer("workers", 0, 15, workers, status))
        return status;
    const std::string& scenePath = options->arguments()[0];
    const std::string& outPath = options->arguments()[1];
    const std::optional<std::string> text = tools::readInputFile(kSpec.name, scenePath);
    if (!text)
        return tools::kExitFailure;
    rasterscene::Scene scene;
    std::string error;
    if (!rasterscene::readScene(*text, scene, error))
        return tools::fail(kSpec.name, scenePath + ": " + error);
    if (workers >= 0)
        scene.workers = int(workers);
    // Run as a device with a processor for each worker and one in reserve.
    platform::PlatformSetProcessorCount(std::max(platform::PlatformGetProcessorCount(), scene.workers + 1));
    // The worker pool is made inside this call, so the processor count has to be raised before it.
    rasterscene::PaintResult image = rasterscene::paintScene(scene);
    if (!rasterscene::writePam(image, outPath))
        return tools::fail(kSpec.name, "cannot write " + outPath);
    // Reports the workers the paint used, which can differ from the number asked for.
    std::printf("%dx%d format %d antialias %d workers %d\n", image.width, image.height, image.format, scene.antialias,
        image.workersUsed);
    return 0;
}

int main(int argc, char** argv) { return qorex::tools::guardedMain(kSpec.name, argc, argv, runTool); }
