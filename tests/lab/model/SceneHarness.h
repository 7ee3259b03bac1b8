#pragma once
// One scene session of the lab's scene movie for the whole test process
// (the session is never torn down, see SceneSession), with the catalogue
// named by LAB_CONTENT and the movie by LAB_SCENE_MOVIE.

#include "tools/labprobe/SceneRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lab::test {

inline probe::SceneSession& sceneSession()
{
    static probe::SceneSession* shared = nullptr;
    if (!shared) {
        const char* movie = std::getenv("LAB_SCENE_MOVIE");
        const char* content = std::getenv("LAB_CONTENT");
        EXPECT_TRUE(movie && content) << "LAB_SCENE_MOVIE and LAB_CONTENT name the scene movie and the catalogue";
        shared = new probe::SceneSession(movie ? movie : "", content ? content : "", 0);
        EXPECT_EQ(shared->error(), "");
        EXPECT_TRUE(shared->tick(0));
    }
    return *shared;
}

} // namespace lab::test
