// ShaderJob through the bound script layer: the checks of start in their
// order, the refusal of a job without a program, and, with a hand-made
// program handed over by the compile hook, jobs over bitmaps, byte arrays
// and number vectors on the worker pool.

#include "tests/player/shaders/ShaderTestSupport.h"

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/shaders/jobs/ShaderJobManager.h"
#include "player/shaders/script/ShaderNatives.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using namespace shadertest;

// r0 = x / 1000, r1 = y / 1000, r2 = 0.25, r3 = 1 in 'channels' output
// channels (the colour of a bitmap, or floats).
std::vector<render::ShaderInstruction> coordinateProgram(uint32_t channels)
{
    ProgramBuilder p(8, channels);
    // Both products take their factor from r4, and write(0) puts the registers out from r0 on.
    // With three channels the 1 in r3 is therefore left out; with four it is the alpha. CoordX and
    // CoordY give pixel centres: column 3 yields (3 + 0.5) * 0.001 = 0.0035, which is why the
    // expected values below add a half.
    p.coord(render::ShaderOp::CoordX, 0).coord(render::ShaderOp::CoordY, 1).number(4, 0.001f).op(render::ShaderOp::Mul, 0, 4, 0)
        .op(render::ShaderOp::Mul, 1, 4, 1).number(2, 0.25f).number(3, 1.0f).write(0).advance();
    return p.build();
}

// The sizes may stay 0 for a bitmap only; with a byte array or a vector as target, start refuses a
// 0 in either.
Atom job(DisplayWorld& w, Atom shader, Atom target, int width = 0, int height = 0)
{
    return w.make("ShaderJob", { shader, target, w.num(width), w.num(height) });
}

// Looks the manager up without making one, so null proves that no start has got as far as queueing
// a job.
ShaderJobManager* pool(DisplayWorld& w) { return ShaderJobManager::existing(w.core); }

// Player ticks until 'done' holds (the workers run on their own).
void tickUntil(DisplayWorld& w, const std::function<bool()>& done)
{
    // The bound turns a job that never completes into failed expectations instead of a hang.
    // 'done' is asked again after the tick, because the tick itself may deliver the event, and
    // then the sleep is saved.
    for (int i = 0; i < 100000 && !done(); ++i) {
        w.player->processNetworkAndIdle(0);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ShaderJob, StartChecksInOrder)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // Must be alive for the whole table: without a program start also answers #2004, and the
        // cases that expect #2004 would pass for the wrong reason.
        InjectedProgram program(coordinateProgram(4));
        Atom bytes = byteArray(w);
        const struct {
            const char* what;
            std::function<Atom()> make;
            const char* error;
        } cases[] = {
            { "no shader", [&] { return job(w, qorex::kNullObjectAtom, bytes, 4, 4); }, "TypeError #2007" },
            { "no byte code", [&] { return job(w, w.make("Shader"), bytes, 4, 4); }, "ArgumentError #2171" },
            { "no target", [&] { return job(w, shaderWithData(w), qorex::kNullObjectAtom, 4, 4); }, "TypeError #2007" },
            { "undefined target", [&] { return job(w, shaderWithData(w), qorex::kUndefinedAtom, 4, 4); },
              "TypeError #2007" },
            { "target of another type", [&] { return job(w, shaderWithData(w), w.make("Array"), 4, 4); },
              "ArgumentError #2004" },
            { "width 0", [&] { return job(w, shaderWithData(w), bytes, 0, 4); }, "ArgumentError #2004" },
            { "height 0", [&] { return job(w, shaderWithData(w), numberVector(w), 4, 0); }, "ArgumentError #2004" },
            { "width 8192", [&] { return job(w, shaderWithData(w), bytes, 8192, 1); }, "Error #1000" },
            { "disposed bitmap", [&] {
                  // The bitmap is disposed before the job is made; the constructor takes it all
                  // the same, and only start refuses it.
                  Atom bd = w.make("BitmapData", { w.num(4), w.num(4) });
                  w.call(bd, "dispose");
                  return job(w, shaderWithData(w), bd);
              }, "ArgumentError #2004" },
        };
        for (const auto& c : cases) {
            // Made outside 'raised', so the error compared is that of start alone.
            Atom j = c.make();
            EXPECT_EQ(w.raised([&] { w.call(j, "start"); }), c.error) << c.what;
        }
        // None of the refused starts has made the pool.
        EXPECT_EQ(pool(w), nullptr);
        // A started job refuses a second start, running or finished.
        Atom started = job(w, shaderWithData(w), byteArray(w), 4, 2);
        EXPECT_EQ(w.raised([&] { w.call(started, "start"); }), "");
        // A successful start takes the target out of the job at once, while the job may still be
        // running.
        EXPECT_TRUE(qorex::isNullAtom(w.get(started, "target")));
        // The target is null by now, yet the answer is #2172 and not #2007: the check for a
        // started job comes before the one for the target.
        EXPECT_EQ(w.raised([&] { w.call(started, "start"); }), "ArgumentError #2172");
        pool(w)->finishAll();
        EXPECT_EQ(w.raised([&] { w.call(started, "start"); }), "ArgumentError #2172");
        // After #1000 the target is already gone: the next start reports it.
        Atom big = job(w, shaderWithData(w), byteArray(w), 8192, 1);
        EXPECT_EQ(w.raised([&] { w.call(big, "start"); }), "Error #1000");
        EXPECT_EQ(w.raised([&] { w.call(big, "start"); }), "TypeError #2007");
    });
}

TEST(ShaderJob, WithoutAProgramNothingIsQueued)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // One target of each accepted kind, each passing all earlier checks at 8 by 8, so that the
        // #2004 below can only come from the missing program.
        const Atom targets[] = { w.make("BitmapData", { w.num(8), w.num(8) }), byteArray(w), numberVector(w) };
        for (Atom target : targets) {
            Atom j = job(w, shaderWithData(w), target, 8, 8);
            EXPECT_TRUE(std::isnan(w.number(j, "progress")));
            EXPECT_EQ(w.raised([&] { w.call(j, "start"); }), "ArgumentError #2004");
            // Not started: a second start runs the checks again, and the
            // target went with the first.
            EXPECT_TRUE(qorex::isNullAtom(w.get(j, "target")));
            EXPECT_EQ(w.raised([&] { w.call(j, "start"); }), "TypeError #2007");
            // Without a target put back the next start would stop at #2007 and never reach the
            // compile step. This one asks to wait, and is refused in the same way.
            w.set(j, "target", target);
            EXPECT_EQ(w.raised([&] { w.call(j, "start", { qorex::kTrueAtom }); }), "ArgumentError #2004");
        }
        EXPECT_EQ(pool(w), nullptr);
    });
}

TEST(ShaderJob, BitmapJobDeliversCompleteOnce)
{
    DisplayWorld::run([](DisplayWorld& w) {
        InjectedProgram program(coordinateProgram(4));
        // With 1000 pixels a side the largest coordinate gives 999.5 * 0.001 = 0.9995, so no
        // channel leaves the range 0 to 1. No size is passed to the job.
        Atom bd = w.make("BitmapData", { w.num(1000), w.num(1000), qorex::kTrueAtom, w.num(0) });
        Atom j = job(w, shaderWithData(w), bd);
        int completes = 0;
        Atom seen = qorex::kNullObjectAtom;
        w.call(j, "addEventListener", { w.str("complete"), w.listener([&](EventObject* e) {
                   ++completes;
                   seen = w.get(e->atom(), "bitmapData");
               }) });
        w.call(j, "start");
        tickUntil(w, [&] { return completes > 0; });
        // Some more ticks after the first event, so that a second delivery would be counted.
        for (int i = 0; i < 5; ++i)
            w.player->processNetworkAndIdle(0);
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(seen, bd);
        EXPECT_EQ(w.number(j, "progress"), 1.0);
        // Rounds to the nearest byte: 0.25 * 255 = 63.75 becomes 64.
        auto byteOf = [](float v) { return uint32_t(std::nearbyint(v * 255.0f)); };
        for (int y : { 0, 1, 499, 999 }) {
            for (int x : { 0, 3, 4, 997, 999 }) {
                // Red comes from x, green from y, blue and alpha from the constants. Pixel (999,
                // 0) has red 254.87, green 0.13 and blue 63.75, so 0xffff0040 is expected.
                uint32_t want = 0xff000000u | byteOf((float(x) + 0.5f) * 0.001f) << 16 |
                                byteOf((float(y) + 0.5f) * 0.001f) << 8 | byteOf(0.25f);
                EXPECT_EQ(uint32_t(w.core.atomToNumber(w.call(bd, "getPixel32", { w.num(x), w.num(y) }))), want)
                    << x << "," << y;
            }
        }
    });
}

// The bytes of a ByteArray as floats, read straight from its buffer, so the script's position and
// endian setting play no part. 'array' must be a ByteArray, as the cast is unchecked.
std::vector<float> floatsOf(Atom array, bool bigEndian)
{
    auto* object = static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<qorex::OxmObject>(array));
    qorex::ByteArrayBuffer& b = object->array()->buffer();
    // Bytes left over after the last whole float are ignored.
    std::vector<float> out(b.getLength() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t q[4];
        std::memcpy(q, b.getData() + 4 * i, 4);
        // The host is taken to be little-endian: big-endian data is turned round, byte 0 with 3
        // and 1 with 2, before the copy into a float.
        if (bigEndian)
            std::swap(q[0], q[3]), std::swap(q[1], q[2]);
        std::memcpy(&out[i], q, 4);
    }
    return out;
}

TEST(ShaderJob, WaitingJobsFillByteArraysAndVectorsWithoutAnEvent)
{
    DisplayWorld::run([](DisplayWorld& w) {
        InjectedProgram program(coordinateProgram(3));
        const int width = 7, height = 5;
        for (bool big : { false, true }) {
            Atom bytes = byteArray(w);
            // Set before start, since the job writes its floats in the byte order of the target.
            std::string why = w.raised([&] { w.set(bytes, "endian", w.str(big ? "bigEndian" : "littleEndian")); });
            ASSERT_EQ(why, "") << "endian";
            Atom j = job(w, shaderWithData(w), bytes, width, height);
            int completes = 0;
            w.call(j, "addEventListener", { w.str("complete"), w.listener([&](EventObject*) { ++completes; }) });
            // With true, start returns only when the target is filled, so the results can be read
            // without a tick.
            why = w.raised([&] { w.call(j, "start", { qorex::kTrueAtom }); });
            ASSERT_EQ(why, "") << "start";
            EXPECT_EQ(completes, 0);
            // 3 channels of 4 bytes for 35 pixels make 420 bytes; the empty array has been grown
            // by the job.
            EXPECT_EQ(w.number(bytes, "length"), 3 * 4 * width * height);
            EXPECT_EQ(w.number(bytes, "position"), 0);
            std::vector<float> got = floatsOf(bytes, big);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Pixels lie row by row, three floats each: (2, 1) starts at float 3 * (1 * 7
                    // + 2) = 27.
                    const float* px = &got[size_t(3 * (y * width + x))];
                    // Exact equality holds because the expectation does the same float steps as
                    // the program: the half added first, then one multiplication by 0.001f.
                    EXPECT_EQ(px[0], (float(x) + 0.5f) * 0.001f);
                    EXPECT_EQ(px[1], (float(y) + 0.5f) * 0.001f);
                    EXPECT_EQ(px[2], 0.25f);
                }
            // A tick is where a complete event would arrive; a waiting job must not send one late
            // either.
            w.player->processNetworkAndIdle(0);
            EXPECT_EQ(completes, 0);
        }
        // A width of 3 runs only the remainder pass.
        Atom numbers = numberVector(w);
        Atom j = job(w, shaderWithData(w), numbers, 3, 2);
        w.call(j, "start", { qorex::kTrueAtom });
        ASSERT_EQ(w.number(numbers, "length"), 3 * 3 * 2);
        auto* vector = static_cast<qorex::DoubleVectorObject*>(qorex::atomPointer<qorex::OxmObject>(numbers));
        for (uint32_t i = 0; i < 6; ++i) {
            // i counts pixels in rows of 3: i = 4 is x 1, y 1, at elements 12 to 14. The product
            // is made in float and widened afterwards; done in double it would differ in the last
            // digits.
            EXPECT_EQ(vector->getAt(3 * i), double((float(i % 3) + 0.5f) * 0.001f));
            EXPECT_EQ(vector->getAt(3 * i + 1), double((float(i / 3) + 0.5f) * 0.001f));
            EXPECT_EQ(vector->getAt(3 * i + 2), 0.25);
        }
    });
}

TEST(ShaderJob, CancelledJobsAndQueueOrder)
{
    DisplayWorld::run([](DisplayWorld& w) {
        InjectedProgram program(coordinateProgram(4));
        Atom bd = w.make("BitmapData", { w.num(16), w.num(16), qorex::kTrueAtom, w.num(0x11223344) });
        // Read back instead of taken as 0x11223344, so the comparison at the end does not depend
        // on how the bitmap stores a half-transparent colour.
        const uint32_t before = uint32_t(w.core.atomToNumber(w.call(bd, "getPixel32", { w.num(3), w.num(3) })));
        Atom cancelled = job(w, shaderWithData(w), bd);
        std::vector<int> order;
        w.call(cancelled, "addEventListener", { w.str("complete"), w.listener([&](EventObject*) { order.push_back(0); }) });
        // Cancelled before it was ever started. The start below is still accepted, but leaves the
        // bitmap alone and sends no event; a 0 in 'order' would betray one.
        w.call(cancelled, "cancel");
        Atom first = job(w, shaderWithData(w), byteArray(w), 9, 9);
        Atom second = job(w, shaderWithData(w), numberVector(w), 9, 9);
        w.call(first, "addEventListener", { w.str("complete"), w.listener([&](EventObject*) { order.push_back(1); }) });
        w.call(second, "addEventListener", { w.str("complete"), w.listener([&](EventObject*) { order.push_back(2); }) });
        w.call(cancelled, "start");
        w.call(first, "start");
        w.call(second, "start");
        // The workers may finish the two jobs in either order; the events have to come in the
        // order of the starts.
        tickUntil(w, [&] { return order.size() >= 2; });
        EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
        EXPECT_EQ(w.number(cancelled, "progress"), 1.0);
        EXPECT_EQ(uint32_t(w.core.atomToNumber(w.call(bd, "getPixel32", { w.num(3), w.num(3) }))), before);
        // A cancelled job counts as started once start was called, and cannot be used again.
        EXPECT_EQ(w.raised([&] { w.call(cancelled, "start"); }), "ArgumentError #2172");
    });
}

TEST(ShaderJob, PoolOfSixteenStartsAndStopsCleanly)
{
    DisplayWorld::run([](DisplayWorld& w) {
        InjectedProgram program(coordinateProgram(4));
        Atom shader = shaderWithData(w);
        Atom bytes = byteArray(w);
        auto* array = static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<qorex::OxmObject>(bytes));
        for (int round = 0; round < 100; ++round) {
            // Each round puts a new pool of sixteen workers in place and takes it down again at
            // the end, a hundred times over, to bring out faults in starting and joining the
            // threads.
            ShaderJobManager::replace(w.core, std::make_unique<ShaderJobManager>(w.core.gc(), nullptr, 16));
            ASSERT_EQ(pool(w)->workerCount(), 16);
            // A new job each round (values the world does not keep).
            qorex::ClassClosure* cls = w.playerClass("zolvo.display.ShaderJob");
            // Slot 0 is the receiver and is not counted, hence five slots and an argument count of
            // 4. The height runs through 33, 34 and 35, so the length changes from round to round
            // (2640, 2720, 2800 bytes) and a round that wrote nothing would show in the reused
            // array.
            Atom argv[5] = { cls->atom(), shader, bytes, w.num(5), w.num(33 + round % 3) };
            auto* j = static_cast<ShaderJobObject*>(qorex::atomPointer<qorex::OxmObject>(cls->construct(4, argv)));
            // Waits for the job, so none is under way when the pool is taken down.
            j->start(true);
            ASSERT_EQ(array->get_length(), uint32_t(4 * 4 * 5 * (33 + round % 3)));
            ShaderJobManager::replace(w.core, nullptr);
        }
    });
}

} // namespace
} // namespace coreplayer::test
