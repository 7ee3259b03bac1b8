// Any text gives a scene or an error message, never a crash; an accepted
// scene stays inside the reader's limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/rasterscene/Scene.h"

namespace {

// Items at 'depth' groups in: a group, or a shape with a blend mode of its
// own (a group of one), only above the reader's depth limit; a shape may
// sit inside the deepest group and has no children.
void checkItems(const std::vector<rasterscene::Item>& items, int depth)
{
    for (const rasterscene::Item& item : items) {
        if (item.blend < 1 || item.blend > 15 || item.paint.stops.size() > 16)
            std::abort();
        if ((item.isGroup || item.blend != 1) && depth >= rasterscene::Scene::kMaxDepth)
            std::abort();
        if (!item.isGroup && !item.children.empty())
            std::abort();
        checkItems(item.children, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    rasterscene::Scene scene;
    std::string error;
    if (rasterscene::readScene(text, scene, error)) {
        if (scene.width < 1 || scene.width > rasterscene::Scene::kMaxSide || scene.height < 1
            || scene.height > rasterscene::Scene::kMaxSide)
            std::abort();
        checkItems(scene.items, 0);
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
