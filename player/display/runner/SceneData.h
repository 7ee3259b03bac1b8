#pragma once
// The scenes and frame labels of a movie (DefineSceneAndFrameLabelData):
// frames are 0-based, names UTF-8 as the movie holds them (the script
// classes intern them when they read them).

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

struct SceneData {
    struct Scene {
        uint32_t firstFrame = 0;
        std::string name;
        int64_t frameCount = 0;
    };
    struct Label {
        uint32_t frame = 0;
        std::string name;
    };
    std::vector<Scene> scenes;
    std::vector<Label> labels;
};

} // namespace coreplayer
