// A load's pieces through the movie's loading half while its timeline
// plays: the input is one mode byte and a whole file (file header and a
// plain, zlib or LZMA body). The file arrives in pieces whose sizes the
// mode and the bytes pick, with frames played between them; then the load
// completes (or fails), the movie is unloaded and loaded again whole. No
// piece may crash, hang or read past the bytes that arrived.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace coreplayer;

namespace {

test::RunnerFixture* g_fixture;

test::RunnerFixture& fixture()
{
    if (!g_fixture || g_fixture->tree.player->contentAborted()) {
        delete g_fixture;
        g_fixture = new test::RunnerFixture();
        g_fixture->seams.vmCore = true;
    }
    return *g_fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    test::RunnerFixture& f = fixture();
    {
        ScriptPlayer movie(f.host);
        movie.attachDisplayList(f.tree.list.get(), false);
        movie.setUrl("app:/fuzz.qvx?a=1&b=%41");
        if (mode & 0x40)
            movie.hold(ScriptPlayer::kHoldPieces);
        // Piece sizes from 1 to 64, varied by the bytes themselves.
        size_t at = 0;
        for (int piece = 0; at < length; ++piece) {
            const size_t n = std::min(length - at, size_t(1 + ((mode & 0x3f) ^ file[at]) % 64));
            movie.pushData(file + at, int32_t(n));
            at += n;
            if (piece % (1 + (mode & 3)) == 0)
                movie.advanceFrame();
        }
        if (mode & 0x40)
            movie.resumeHeld((mode & 0x80) == 0);
        movie.streamComplete((mode & 0x20) == 0, 10);
        movie.advanceFrame();
        movie.gotoFrame(0);
        movie.advanceFrame();
        movie.resetMovie();
        movie.pushData(file, int32_t(length));
        movie.streamComplete(true, 10);
        movie.advanceFrame();
    }
    for (auto& queue : f.registry().queues)
        queue.clear();
    return 0;
}
