// Movie tags run by the timeline runner: the input is one mode byte and a
// movie after its 8-byte file header (movie header and tags, as the
// writer's movieBytes has them from byte 8). The movie is attached in part
// or whole, played, sought backwards (a rebuild) and forwards, fed the rest
// of its bytes and played on; no tag may read past the bytes, crash or
// hang. The mode picks the version, TV3 or legacy content, how much data
// arrives first and how far the timeline goes.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace coreplayer;

namespace {

constexpr size_t kFileHeader = 8;

// A fixture made again after an input aborted the content (which is
// sticky); kept to the end of the process, whose statics it outlives.
test::RunnerFixture* g_fixture;

test::RunnerFixture& fixture()
{
    if (!g_fixture || g_fixture->tree.player->contentAborted()) {
        delete g_fixture;
        g_fixture = new test::RunnerFixture();
        // Class names of TV3 placements resolve to the first shape ids.
        g_fixture->seams.classes = { { "A", 1 }, { "B", 2 } };
        g_fixture->seams.vmCore = true;
    }
    return *g_fixture;
}

void playSome(ScriptPlayer& movie, int32_t ticks)
{
    for (int32_t i = 0; i < ticks; ++i)
        movie.advanceFrame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    static constexpr uint8_t kVersions[4] = { 5, 7, 9, 10 };
    // An exact-size buffer: the file header, then the input's movie.
    std::vector<uint8_t> bytes(kFileHeader + size - 1);
    const uint32_t length = uint32_t(bytes.size());
    bytes[0] = 'X';
    bytes[1] = 'V';
    bytes[2] = 'Q';
    bytes[3] = kVersions[mode & 3];
    for (int i = 0; i < 4; ++i)
        bytes[size_t(4 + i)] = uint8_t(length >> (8 * i));
    std::copy(data + 1, data + size, bytes.begin() + kFileHeader);
    const bool tv3 = (mode & 4) != 0;
    // A quarter, a half, three quarters or all of the bytes arrive first.
    const int32_t first = int32_t(length * (((mode >> 3) & 3) + 1) / 4);
    const int32_t ticks = 1 + ((mode >> 5) & 7);

    test::RunnerFixture& f = fixture();
    {
        ScriptPlayer movie(f.host);
        if (!movie.attachMovieBytes(bytes.data(), int32_t(length), first))
            return 0;
        movie.setRunsVmCode(tv3);
        movie.setMovieSecurityContext(&f.securityContext, false);
        movie.attachDisplayList(f.tree.list.get(), false);
        playSome(movie, ticks);
        movie.gotoFrame(0);
        movie.setAvailable(int32_t(length));
        movie.gotoFrame(ticks + 2);
        movie.gotoFrame(1);
        movie.play(true);
        playSome(movie, ticks);
        movie.findLabel("f", 0, false);
    }
    for (auto& queue : f.registry().queues)
        queue.clear();
    return 0;
}
