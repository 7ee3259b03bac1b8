#pragma once
// What the player core reads of its root movie: the frame rate, the URL,
// the version, the size in pixels and whether it holds VM content. The
// core keeps its own copy because it sits below the display engine: the
// root ScriptPlayer fills it when its header is read (ScriptPlayer.cpp),
// a session's options may set the rate, and the shell's runtime sets the
// application's version before any content loads.

#include <cstdint>
#include <string>

namespace coreplayer {

struct RootMovie {
    static constexpr int kDefaultVersion = 32;   // no header version known

    double frameRate = 0;        // frames per second (the header's 8.8 rate)
    std::string url;
    int version = kDefaultVersion;
    int width = 0;
    int height = 0;
    bool vmContent = false;
    int currentFrame = 0;
    int32_t level = 0;           // its level (0 for the root movie), or an import's level number
    bool importMovie = false;

    // 1000 / rate in ms (1.0 for rate 0).
    double frameInterval() const;
    // The text after the last "/" of the URL, "Unknown" without one.
    std::string fileName() const;
};

} // namespace coreplayer
