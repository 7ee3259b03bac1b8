#pragma once
// One scene session of the lab's scene movie for the whole test process
// (the session is never torn down, see SceneSession), with the catalogue
// named by LAB_CONTENT and the movie by LAB_SCENE_MOVIE. LAB_COLLECTOR=greedy
// runs the player's collector on every allocation, for the stress runs.

#include "gc/config/GCConfig.h"
#include "tools/labprobe/SceneRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace lab::test {

inline probe::SceneSession& sceneSession()
{
    static probe::SceneSession* shared = nullptr;
    if (!shared) {
        const char* movie = std::getenv("LAB_SCENE_MOVIE");
        const char* content = std::getenv("LAB_CONTENT");
        const char* collector = std::getenv("LAB_COLLECTOR");
        EXPECT_TRUE(movie && content) << "LAB_SCENE_MOVIE and LAB_CONTENT name the scene movie and the catalogue";
        EXPECT_TRUE(!collector || std::string_view(collector) == "greedy") << "LAB_COLLECTOR is greedy or unset";
        const uint32_t mode = collector && std::string_view(collector) == "greedy" ? KKgc::GCConfig::kModeGreedy : 0;
        shared = new probe::SceneSession(movie ? movie : "", content ? content : "", 0, {}, mode);
        EXPECT_EQ(shared->error(), "");
        EXPECT_TRUE(shared->tick(0));
    }
    return *shared;
}

// The number of the scene session's next frame: every test of a process
// ticks the one session forward through it.
inline int nextSceneFrame()
{
    static int frame = 0;
    return ++frame;
}

} // namespace lab::test
