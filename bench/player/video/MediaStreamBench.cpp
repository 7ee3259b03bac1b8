// A 12-megapixel picture (4000 x 3000, a smooth gradient with noise, as a
// camera photo) through an InputMediaStream: opened, encoded on the
// reader's thread as JPEG (opaque) or PNG (with alpha), and delivered step
// by step on the main thread until "complete". Reports s_per_picture.
// Wall time.

#include "gc/roots/GCRoot.h"
#include "player/core/globals/CTGlobals.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/video/media/MediaBuffer.h"
#include "player/video/media/MediaNatives.h"
#include "player/video/media/MediaStreamReader.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <random>
#include <unistd.h>

using namespace coreplayer;

namespace {

// Paints a picture into a pixel store, wraps it in a MediaBufferSource and attaches that to a
// script stream, then serves the player's messages until the reader has closed and the buffer is
// loaded. Painting and wiring are done with the timer paused. The script core, realm and movie
// outlive the measuring block and are taken down in a second entry into the player.
constexpr int32_t kWidth = 4000, kHeight = 3000;

std::unique_ptr<render::LockablePixelStore> photo(CorePlayer& player, bool alpha)
{
    auto store = std::make_unique<render::CpuPixelStore>(player.globals().pixelStoreLock(), kWidth, kHeight, alpha ? render::kStoreArgb : render::kStoreArgbOpaque);
    std::mt19937 random(1);
    if (!store->lock(nullptr, 1))
        return store;
    for (int32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(store->getPixels() + size_t(y) * size_t(store->getRowBytes()));
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t n = random() & 7;
            // The noise can carry red and green past 255, where the mask wraps them: at x = 3999
            // the ramp gives 254, and noise of 7 makes 261, stored as 5. Blue stays within 96 to
            // 103.
            const uint32_t r = (uint32_t(x) * 255 / kWidth + n) & 0xff, g = (uint32_t(y) * 255 / kHeight + n) & 0xff, b = 96 + n;
            const uint32_t a = alpha && x < kWidth / 8 ? 128 : 255;
            // Colours are stored multiplied by alpha: a red of 200 at alpha 128 becomes 100. With
            // alpha, the left 500 columns are half transparent; elsewhere a is 255 and the colours
            // are unchanged.
            row[x] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
        }
    }
    store->unlock(true);
    return store;
}

void encodeAndDeliver(benchmark::State& state)
{
    const bool png = state.range(0) != 0;
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    PlayerOxmCore* core = nullptr;
    std::unique_ptr<SecurityRealm> realm;
    std::unique_ptr<ScriptMovie> movie;
    uint64_t bytes = 0;
    PlayerEntryGuard::enter(*player, [&] {
        core = new PlayerOxmCore(player->gc(), player, false, false);
        player->setOxmCore(core);
        realm = std::make_unique<SecurityRealm>(player->gc());
        movie = std::make_unique<ScriptMovie>(player->gc(), realm.get(), "app:/bench.qvx", 32);
        PlayerToplevel* top = core->toplevelFor(*movie);
        for (auto _ : state) {
            state.PauseTiming();
            auto source = std::make_unique<MediaBufferSource>();
            source->setImage(photo(*player, png));
            // The buffer is taken here because the source is moved into the stream below, and the
            // wait loop still has to ask the buffer whether it has loaded.
            std::shared_ptr<MediaBuffer> buffer = source->buffer();
            qorex::InputMediaStreamObject* stream = qorex::InputMediaStreamObject::create(top);
            // Roots the local pointer, so the stream stays alive if a collection runs while
            // messages are served.
            KKgc::GCRoot held(player->gc(), &stream, sizeof stream);
            stream->attachSource(std::move(source));
            state.ResumeTiming();
            stream->open();
            // Served as the player's tick serves them, until the reader completes.
            while (!stream->reader()->closed() || !buffer->isLoaded()) {
                player->serviceAsyncMessages(1000);
                // With nothing queued, the thread sleeps briefly to leave the processor to the
                // encoding, at the cost of a small delay in noticing the next message.
                if (player->queuedAsyncMessages() == 0)
                    ::usleep(50);
            }
            bytes = buffer->availableSize();
        }
        player->setOxmCore(nullptr);
    });
    state.counters["encoded_bytes"] = double(bytes);
    // Seconds of real time per picture; the reporter prints it with an SI
    // prefix ("194m" is 194 ms).
    state.counters["s_per_picture"] = benchmark::Counter(double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The movie was built on the realm, so it goes first. The core follows them, already detached
    // from the player, and the player is deleted last.
    PlayerEntryGuard::enter(*player, [&] {
        movie.reset();
        realm->clear();
        realm.reset();
        delete core;
    });
    delete player;
}

} // namespace

// The pass count is fixed at two, which bounds the untimed painting of 12 million pixels that
// comes with each pass.
BENCHMARK(encodeAndDeliver)->ArgName("png")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
