// InputMediaStream over its reader: the picture encoded as PNG (alpha) or
// JPEG (opaque) when the stream opens, delivered in 8192-byte steps with
// "progress" and then "complete", the bytes checked by pngcheck, ImageMagick
// and djpeg against the picture; reads while encoding and past what was
// announced; close during the delivery; an empty picture and a source
// without one; and the stream's argument checks.

#include "tests/player/video/media/MediaRun.h"
#include "tests/support/BoundedWait.h"

#include "player/video/media/MediaStreamReader.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>

namespace coreplayer::test {
namespace {

// Straight RGBA noise; rows from h / 2 on are half transparent when 'alpha'.
std::vector<uint8_t> noise(int32_t w, int32_t h, bool alpha, uint32_t seed)
{
    // mt19937 gives the same sequence for the same seed on every platform, so a picture is
    // identical from run to run. Noise also hardly compresses, which keeps a PNG of it long enough
    // to span several delivery steps.
    std::mt19937 random(seed);
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgba[4 * (size_t(y) * size_t(w) + size_t(x))];
            // The comma operator fixes the order of the three random calls, so the same seed puts
            // the same values in red, green and blue.
            p[0] = uint8_t(random()), p[1] = uint8_t(random()), p[2] = uint8_t(random());
            // The split is at h / 2: of 80 rows, 0 to 39 get alpha 255 and 40 to 79 get 128. The
            // PNG check relies on the same split to tell exact rows from rounded ones.
            p[3] = alpha && y >= h / 2 ? 128 : 255;
        }
    }
    return rgba;
}

// A smooth opaque picture, which JPEG keeps close.
std::vector<uint8_t> gradient(int32_t w, int32_t h)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgba[4 * (size_t(y) * size_t(w) + size_t(x))];
            // Dividing by w - 1 and h - 1 makes the ramps reach both ends, so w and h must be at
            // least 2. For w = 16, x = 0 gives red 0 and blue 255, and x = 15 gives red 255 and
            // blue 0.
            p[0] = uint8_t(x * 255 / (w - 1)), p[1] = uint8_t(y * 255 / (h - 1)), p[2] = uint8_t(255 - x * 255 / (w - 1)), p[3] = 255;
        }
    }
    return rgba;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a decoder is started on it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The largest difference of a channel between two pixel lists of 'channels'
// bytes each, over the pixels 'counted' picks (by index).
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels, int stride,
                  const std::function<bool(size_t)>& counted)
{
    int worst = 0;
    // 'a' advances by stride and 'b' by channels, so RGBA can be compared with RGB: with channels
    // 3 and stride 4, pixel 5 compares a[20..22] with b[15..17] and skips the alpha. The loop ends
    // with the shorter list, so callers check the decoded size themselves.
    for (size_t i = 0; i * size_t(stride) < a.size() && i * size_t(channels) < b.size(); ++i) {
        if (!counted(i))
            continue;
        for (int c = 0; c < channels; ++c)
            worst = std::max(worst, std::abs(int(a[i * size_t(stride) + size_t(c)]) - int(b[i * size_t(channels) + size_t(c)])));
    }
    return worst;
}

// The pixels of a binary PPM.
std::vector<uint8_t> ppmPixels(const std::string& path, int32_t& w, int32_t& h)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> w >> h >> max;
    // The >> for max leaves the single whitespace byte that ends the header; unless it is taken
    // here, all pixels would be shifted by one byte.
    in.get();
    // A failed or odd header can leave a negative size, which would become huge as size_t, so it
    // is clamped to 0.
    std::vector<uint8_t> rgb(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // The stream tests false after a short read, so a truncated file gives an empty list, as do
    // another format and another maximum.
    return magic == "P6" && max == 255 && in ? rgb : std::vector<uint8_t>();
}

// A source whose encoding waits until the test opens the gate.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    // Guarded by lock and never set back to false, so a wait that starts after release() passes at
    // once and a second release() changes nothing.
    bool open = false;
    void release()
    {
        std::lock_guard hold(lock);
        open = true;
        opened.notify_all();
    }
};

// Blocks inside loadDataBuffer(), so a test can hold the stream in its encoding state for as long
// as it needs.
class GatedSource final : public MediaBufferSource {
public:
    GatedSource(std::unique_ptr<render::LockablePixelStore> picture, std::shared_ptr<Gate> gate) : m_gate(std::move(gate))
    {
        setImage(std::move(picture));
    }
    bool loadDataBuffer() override
    {
        {
            // The inner scope drops the gate's lock before the encoding starts, so release() never
            // has to wait for an encoding to end.
            std::unique_lock hold(m_gate->lock);
            qx::test::waitUntil(m_gate->opened, hold, [&] { return m_gate->open; }, "the test to open the source's gate");
        }
        return MediaBufferSource::loadDataBuffer();
    }

private:
    // Shared with the test, so the gate lives until both the test and the source have let go of
    // it.
    std::shared_ptr<Gate> m_gate;
};

std::unique_ptr<MediaBufferSource> sourceOf(std::unique_ptr<render::LockablePixelStore> picture)
{
    auto source = std::make_unique<MediaBufferSource>();
    source->setImage(std::move(picture));
    return source;
}

TEST(MediaStream, PicturesWithAlphaComeOutAsPngAndOpaqueOnesAsJpegInSteps)
{
    struct Case {
        const char* name;
        int32_t w, h;
        bool alpha;
    };
    // The colour noise of 96 x 80 pixels is 23040 bytes, more than the two steps of 8192 that the
    // test demands. The gradient compresses well and so has to be much larger.
    const Case cases[] = {
        {"alpha", 96, 80, true},
        {"opaque", 1024, 768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaRun run;
        const std::vector<uint8_t> rgba = c.alpha ? noise(c.w, c.h, true, 7) : gradient(c.w, c.h);
        // An ASSERT inside this lambda returns from the lambda only, so a failing case does not
        // keep the next one from running.
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            auto source = sourceOf(pictureStore(run.player(), c.w, c.h, c.alpha, rgba));
            // Taken before the source is moved into the stream, since the local pointer is null
            // afterwards.
            std::shared_ptr<MediaBuffer> buffer = source->buffer();
            Atom stream = run.streamOver(std::move(source));
            EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), 0);
            run.call(stream, "open");
            ASSERT_TRUE(run.serveUntil([&] { return run.count("complete") == 1; }));
            const uint32_t total = buffer->availableSize();
            // With several steps the expected list has intermediate lines: a total of 20000 would
            // give progress at 8192, 16384 and 20000, then complete.
            ASSERT_GT(total, 2 * MediaStreamReader::kStepBytes) << "the picture spans several steps";
            EXPECT_EQ(run.events(), deliveryOf(total));
            EXPECT_EQ(buffer->encodedAsPng(), c.alpha);
            EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), total) << "nothing read yet";

            const std::vector<uint8_t> bytes = run.readDelivered(stream);
            ASSERT_EQ(bytes.size(), total);
            EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), 0);
            const std::string out = run.root() + "/tmp/picture." + (c.alpha ? "png" : "jpg");
            writeBytes(out, bytes);
            if (c.alpha) {
                ASSERT_TRUE(runs("pngcheck -q '" + out + "' > /dev/null"));
                ASSERT_TRUE(runs("convert '" + out + "' -depth 8 rgba:'" + out + ".rgba'"));
                const std::vector<uint8_t> decoded = readBytesOf(out + ".rgba");
                ASSERT_EQ(decoded.size(), rgba.size());
                // A pixel index, not a byte offset: 96 * 40 = 3840 is the first pixel of the
                // half-transparent rows.
                const size_t half = size_t(c.w) * size_t(c.h / 2);
                EXPECT_EQ(maxDifference(rgba, decoded, 4, 4, [&](size_t i) { return i < half; }), 0) << "opaque rows exact";
                // The store holds premultiplied colour, so at alpha 128 one stored level covers
                // about two straight ones: 200 is stored as (200 * 128 + 127) / 255 = 100, which
                // stands for about 199.
                EXPECT_LE(maxDifference(rgba, decoded, 4, 4, [&](size_t i) { return i >= half; }), 2)
                    << "half-transparent rows within the premultiplied rounding";
            } else {
                // 0xFF 0xD8 is the marker that starts a JPEG file.
                ASSERT_EQ(bytes[0], 0xFF);
                ASSERT_EQ(bytes[1], 0xD8);
                ASSERT_TRUE(runs("djpeg -pnm '" + out + "' > '" + out + ".ppm'"));
                int32_t w = 0, h = 0;
                const std::vector<uint8_t> decoded = ppmPixels(out + ".ppm", w, h);
                ASSERT_EQ(w, c.w);
                ASSERT_EQ(h, c.h);
                // The PPM has three bytes a pixel against four in rgba, hence channels 3 and
                // stride 4.
                EXPECT_LE(maxDifference(rgba, decoded, 3, 4, [](size_t) { return true; }), 12)
                    << "a smooth picture within JPEG's error at quality 90";
            }
        });
    }
}

// Walks one stream through its read states in order: not opened, encoding, encoded but
// unannounced, partly announced. The gate holds the second state, and serving no messages holds
// the third.
TEST(MediaStream, ReadsGive2029WhileEncodingAnd2030PastWhatWasAnnounced)
{
    MediaRun run;
    auto gate = std::make_shared<Gate>();
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        auto picture = pictureStore(run.player(), 96, 80, true, noise(96, 80, true, 3));
        Atom stream = run.streamOver(std::make_unique<GatedSource>(std::move(picture), gate));
        // Script sees no event when the encoding ends, so the test asks the native reader.
        auto* native = atomPointer<qorex::InputMediaStreamObject>(stream);
        Thrown early = run.raisedBy([&] { run.call(stream, "readInt"); });
        EXPECT_EQ(run.errorName(early), "IOError") << "no stream open";
        EXPECT_EQ(early.id, 2029);
        run.call(stream, "open");
        Thrown encoding = run.raisedBy([&] { run.call(stream, "readInt"); });
        EXPECT_EQ(run.errorName(encoding), "IOError") << "still encoding";
        EXPECT_EQ(encoding.id, 2029);
        gate->release();
        // Sleeps without serving messages, so the encoding can finish while no step is delivered.
        // The limit is 10000 sleeps of a millisecond, about ten seconds or somewhat more.
        for (int i = 0; i < 10000 && !native->reader()->sourceLoaded(); ++i)
            ::usleep(1000);
        ASSERT_TRUE(native->reader()->sourceLoaded());
        Thrown undelivered = run.raisedBy([&] { run.call(stream, "readInt"); });
        EXPECT_EQ(run.errorName(undelivered), "EOFError") << "encoded, nothing announced";
        EXPECT_EQ(undelivered.id, 2030);
        EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), 0);
        const std::string total = std::to_string(native->reader()->total());
        ASSERT_TRUE(run.serveUntil([&] { return run.count("progress 8192/" + total) == 1; }));
        // A loaded machine may run several steps in one service pass: what
        // is available is what the last progress announced.
        double announced = 0;
        // "progress " is 9 characters long, so in "progress 8192/23500" the slash is at 13 and the
        // 4 characters from 9 are the count. Later events overwrite earlier ones, leaving the last
        // announcement.
        for (const std::string& event : run.events())
            if (event.rfind("progress ", 0) == 0)
                announced = std::stod(event.substr(9, event.find('/') - 9));
        ASSERT_GE(announced, 8192);
        EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), announced);
        // Read before endian is set, so this also checks that a stream starts big-endian.
        EXPECT_EQ(run.numberOf(run.call(stream, "readUnsignedInt")), 0x89504E47u) << "the PNG signature";
        run.set(stream, "endian", run.text("littleEndian"));
        // The signature goes on with 0D 0A 1A 0A, which read with the lowest byte first is
        // 0x0A1A0A0D.
        EXPECT_EQ(run.numberOf(run.call(stream, "readUnsignedInt")), 0x0A1A0A0Du) << "its second word, little-endian";
        EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), announced - 8);
        run.call(stream, "close");
        ASSERT_TRUE(run.serveUntil([&] { return run.count("close") == 1; }));
    });
    // If an ASSERT left the lambda before the first release, the source could still be waiting at
    // the gate; this lets it go before run is destroyed.
    gate->release();
}

TEST(MediaStream, CloseDuringTheDeliveryGivesOneCloseAndNoCompleteAndReopeningStartsAgain)
{
    MediaRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        // Fifty steps and more: a loaded machine's late service passes, each
        // running several steps, still leave most of it undelivered.
        auto source = sourceOf(pictureStore(run.player(), 512, 512, true, noise(512, 512, false, 11)));
        std::shared_ptr<MediaBuffer> buffer = source->buffer();
        Atom stream = run.streamOver(std::move(source));
        run.call(stream, "open");
        ASSERT_TRUE(run.serveUntil([&] { return !run.events().empty(); }));
        const uint32_t total = buffer->availableSize();
        // The colour noise alone is 512 * 512 * 3 = 786432 bytes, or 96 steps, so there is ample
        // room above the 409600 bytes required here.
        ASSERT_GT(total, 50 * MediaStreamReader::kStepBytes);
        // The first step; a loaded machine may have run a few more.
        EXPECT_EQ(run.events().front(), "progress 8192/" + std::to_string(total));
        // The checks below mean something only if the stream is still delivering when it is
        // closed.
        ASSERT_EQ(run.count("complete"), 0u) << "closed during the delivery";
        run.call(stream, "close");
        ASSERT_TRUE(run.serveUntil([&] { return run.count("close") == 1; }));
        // One more pass after the close event gives a leftover step or a second close the chance
        // to show up in the log.
        run.serve();
        EXPECT_EQ(run.count("close"), 1u);
        EXPECT_EQ(run.count("complete"), 0u);
        EXPECT_LT(run.count("progress " + std::to_string(total) + "/" + std::to_string(total)), 1u);
        run.call(stream, "close");
        run.serve();
        EXPECT_EQ(run.count("close"), 1u) << "a closed stream closes once";

        // Without the clearing, the first delivery's lines would stay in front of the second's and
        // the comparison with deliveryOf(total) would fail.
        run.clearLog();
        run.call(stream, "open");
        ASSERT_TRUE(run.serveUntil([&] { return run.count("complete") == 1; }));
        EXPECT_EQ(run.events(), deliveryOf(total)) << "again from 0, the encoding kept";
        run.call(stream, "close");
        run.serve();
        EXPECT_EQ(run.count("close"), 0u) << "after complete nothing comes";
    });
}

TEST(MediaStream, AnEmptyPictureCompletesAtOnceAndNoPictureIsAStreamError)
{
    struct Case {
        const char* name;
        bool picture;
        std::vector<std::string> events;
        // The read error tells the two ends apart: a completed stream with no bytes is at its end,
        // while a failed one has no data to read from.
        const char* readError;
    };
    // The events are written out because deliveryOf(0) would begin with "progress 0/0", and an
    // empty picture logs no progress at all.
    const Case cases[] = {
        {"empty picture", true, {"complete"}, "EOFError"},
        {"no picture", false, {"ioError 2032"}, "IOError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaRun run;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            auto source = std::make_unique<MediaBufferSource>();
            if (c.picture)
                source->setImage(std::make_unique<render::CpuPixelStore>(run.player().globals().pixelStoreLock(), 0, 0, render::kStoreArgbOpaque));
            Atom stream = run.streamOver(std::move(source));
            run.call(stream, "open");
            ASSERT_TRUE(run.serveUntil([&] { return !run.events().empty(); }));
            // The wait above ends at the first event; this pass lets any further one arrive, so
            // the comparison also shows that nothing follows.
            run.serve();
            EXPECT_EQ(run.events(), c.events);
            EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), 0);
            EXPECT_EQ(run.errorName(run.raisedBy([&] { run.call(stream, "readByte"); })), c.readError);
        });
    }
}

TEST(MediaStream, TheSettingsAndArgumentsAreChecked)
{
    MediaRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom stream = run.streamOver(sourceOf(pictureStore(run.player(), 16, 16, false, gradient(16, 16))));
        struct Case {
            const char* what;
            std::function<void()> run;
            const char* error;
            int32_t id;
        };
        // Null gives 2007 and a value outside the accepted set gives 2008. The stream is never
        // opened, yet the null arguments are what gets reported, not the 2029 that readInt gives
        // on an unopened stream. The order matters: the two accepted settings come last and are
        // read back after the loop.
        const Case cases[] = {
            {"endian middle", [&] { run.set(stream, "endian", run.text("middle")); }, "ArgumentError", 2008},
            {"endian null", [&] { run.set(stream, "endian", kNullObjectAtom); }, "ArgumentError", 2007},
            {"objectEncoding 5", [&] { run.set(stream, "objectEncoding", run.number(5)); }, "ArgumentError", 2008},
            {"readBytes(null)", [&] { run.call(stream, "readBytes", {kNullObjectAtom}); }, "ArgumentError", 2007},
            {"readMultiByte(1, null)", [&] { run.call(stream, "readMultiByte", {run.number(1), kNullObjectAtom}); }, "ArgumentError", 2007},
            {"objectEncoding 0", [&] { run.set(stream, "objectEncoding", run.number(0)); }, "(nothing)", 0},
            {"endian littleEndian", [&] { run.set(stream, "endian", run.text("littleEndian")); }, "(nothing)", 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Thrown thrown = run.raisedBy(c.run);
            EXPECT_EQ(run.errorName(thrown), c.error);
            EXPECT_EQ(thrown.id, c.id);
        }
        EXPECT_EQ(run.getText(stream, "endian"), "littleEndian");
        EXPECT_EQ(run.numberOf(run.get(stream, "objectEncoding")), 0);
    });
}

} // namespace
} // namespace coreplayer::test
