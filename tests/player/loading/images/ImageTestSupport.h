#pragma once
// What the PNG and GIF tests share: one player made for the whole test
// program (its content version set per case) and reading the Go source
// tree's test images that scripts/setup unpacks (through OracleTools).

#include "player/core/player/CorePlayer.h"
#include "tests/player/loading/images/OracleTools.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

// The image folder of the Go source tree's test files.
inline std::string goImageTestdata() { return imagetest::goTestFile("image"); }

// Fails the test (with the set-up command to run) when the file is absent.
inline std::vector<uint8_t> readTestImage(const std::string& path)
{
    std::vector<uint8_t> bytes = imagetest::readFile(path);
    if (bytes.empty())
        ADD_FAILURE() << path << " is missing or empty: scripts/setup unpacks the test images";
    return bytes;
}

// A player of the image tests with its root movie at 'version'.
class ImagePlayers {
public:
    CorePlayer& player(int version)
    {
        if (!m_fixture) {
            m_fixture = std::make_unique<PlayerFixture>();
            m_player = m_fixture->makePlayer();
        }
        m_player->rootMovie().version = version;
        return *m_player;
    }
    void reset()
    {
        m_player = nullptr;
        m_fixture.reset();
    }

private:
    std::unique_ptr<PlayerFixture> m_fixture;
    CorePlayer* m_player = nullptr;
};

// Content versions on either side of the rules that change at 13, and the
// oldest rules of the size check.
inline constexpr int kOldContent = 12;
inline constexpr int kCurrentContent = 32;
inline constexpr int kOldestSizeRules = 9;

} // namespace coreplayer::test
