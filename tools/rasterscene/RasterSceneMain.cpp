// rasterscene SCENE.json OUT.pam [--workers N]: paints a scene description
// with the software rasteriser and writes the picture as a PAM file.

#include "platform/threads/ProcessorCount.h"
#include "tools/rasterscene/PamWriter.h"
#include "tools/rasterscene/Scene.h"
#include "tools/rasterscene/ScenePainter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: rasterscene SCENE.json OUT.pam [--workers N]\n");
        return 2;
    }
    int workers = -1;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "rasterscene: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "rasterscene: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    rasterscene::Scene scene;
    std::string error;
    if (!rasterscene::readScene(text.str(), scene, error)) {
        std::fprintf(stderr, "rasterscene: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (workers >= 0)
        scene.workers = std::min(workers, 15);
    // Run as a device with a processor for each worker and one in reserve.
    platform::PlatformSetProcessorCount(std::max(platform::PlatformGetProcessorCount(), scene.workers + 1));
    rasterscene::PaintResult image = rasterscene::paintScene(scene);
    if (!rasterscene::writePam(image, argv[2])) {
        std::fprintf(stderr, "rasterscene: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%dx%d format %d antialias %d workers %d\n", image.width, image.height, image.format, scene.antialias,
        image.workersUsed);
    return 0;
}
