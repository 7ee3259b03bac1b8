/*
 * Draws numbered test frames and delivers them from a thread of its own at the times the clock
 * makes them due. start launches the thread, run hands each due frame to the sink and then records
 * the clock reading it has caught up with, and waitForDueFrames waits on that record. The mutex
 * guards the stop flag and the record; size, rate and sink are set only while no thread runs.
 */
#include "media/capture/devices/SyntheticCameraSource.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

// BGRA words: white, yellow, cyan, green, magenta, red, blue, black.
constexpr uint32_t kBars[8] = { 0xffffffffu, 0xffffff00u, 0xff00ffffu, 0xff00ff00u,
                                0xffff00ffu, 0xffff0000u, 0xff0000ffu, 0xff000000u };

// 3 x 5 digit shapes, a row of three bits each (the high bit leftmost).
constexpr uint8_t kDigits[10][5] = {
    { 7, 5, 5, 5, 7 }, { 2, 6, 2, 2, 7 }, { 7, 1, 7, 4, 7 }, { 7, 1, 7, 1, 7 }, { 5, 5, 7, 1, 1 },
    { 7, 4, 7, 1, 7 }, { 7, 4, 7, 5, 7 }, { 7, 1, 1, 1, 1 }, { 7, 5, 7, 5, 7 }, { 7, 5, 7, 1, 7 },
};

// Drops pixels outside the frame, so the square and the number box need no clipping of their own
// on small frames.
void put(CameraPixelBuffer& frame, int32_t x, int32_t y, uint32_t word)
{
    if (x >= 0 && y >= 0 && x < frame.width && y < frame.height)
        memcpy(frame.row(y) + size_t(x) * 4, &word, 4);
}

} // namespace

// Needs 0 <= x < width. At width 640 a bar is 80 wide: x 79 gives bar 0, x 80 bar 1 and x 639 bar
// 7. The product is taken in 64 bits so that a large x cannot overflow.
uint32_t SyntheticCameraSource::barColour(int32_t x, int32_t width) { return kBars[int64_t(x) * 8 / width]; }

// At 640 x 480 the side is 60 and the travel 580, so the square is back at the left edge at frame
// 145 (145 * 4 = 580). Below 8 rows the side stays 8 and top goes negative.
void SyntheticCameraSource::squareBox(int32_t width, int32_t height, uint32_t frame, int32_t& left, int32_t& top,
                                      int32_t& side)
{
    side = std::max(8, height / 8);
    int32_t travel = std::max(1, width - side);
    left = int32_t((uint64_t(frame) * 4) % uint64_t(travel));
    top = (height - side) / 2;
}

CameraFrameRef SyntheticCameraSource::drawFrame(int32_t width, int32_t height, uint32_t frame)
{
    auto out = std::make_shared<CameraPixelBuffer>(width, height);
    for (int32_t x = 0; x < width; ++x)
        put(*out, x, 0, barColour(x, width));
    for (int32_t y = 1; y < height; ++y)
        memcpy(out->row(y), out->row(0), size_t(out->rowBytes));
    int32_t left, top, side;
    squareBox(width, height, frame, left, top, side);
    for (int32_t y = top; y < top + side; ++y)
        for (int32_t x = left; x < left + side; ++x)
            put(*out, x, y, kSquareColour);
    for (int32_t y = kNumberTop; y < kNumberTop + kNumberHeight; ++y)
        for (int32_t x = kNumberLeft; x < kNumberLeft + kNumberWidth; ++x)
            put(*out, x, y, kBars[7]);
    uint32_t value = frame;
    // Fills eight cells from the right with leading zeros: frame 123 reads 00000123. Digits above
    // the eighth are dropped.
    for (int32_t digit = 7; digit >= 0; --digit, value /= 10) {
        const uint8_t* shape = kDigits[value % 10];
        int32_t cellX = kNumberLeft + 2 + digit * 8;
        for (int32_t row = 0; row < 5; ++row)
            for (int32_t column = 0; column < 3; ++column)
                if (shape[row] & (4 >> column))
                    for (int32_t dy = 0; dy < 2; ++dy)
                        for (int32_t dx = 0; dx < 2; ++dx)
                            put(*out, cellX + column * 2 + dx, kNumberTop + 2 + row * 2 + dy, kBars[0]);
    }
    return out;
}

SyntheticCameraSource::SyntheticCameraSource(std::string name, CameraPosition position, const base::Clock& clock)
    : m_name(std::move(name)), m_position(position), m_clock(clock)
{
}

SyntheticCameraSource::~SyntheticCameraSource() { stop(); }

bool SyntheticCameraSource::supportsSize(int32_t width, int32_t height) const { return width > 0 && height > 0; }

bool SyntheticCameraSource::start(int32_t width, int32_t height, int32_t fps, Sink sink)
{
    // Joins a running thread first, which is what lets the fields below be written without the
    // mutex.
    stop();
    if (width <= 0 || height <= 0)
        return false;
    m_width = width;
    m_height = height;
    m_fps = std::max(fps, 0);
    m_sink = std::move(sink);
    m_stopping = false;
    m_caughtUp = 0;
    // Read before the thread exists, so a slow thread start does not shift the due times.
    uint64_t startNanos = m_clock.nowNanos();
    m_thread = std::thread([this, startNanos] { run(startNanos); });
    return true;
}

// Must not be called from the sink, which runs on the thread joined here. Once it returns no more
// frames arrive, and the sink and whatever it captured are released.
void SyntheticCameraSource::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard hold(m_mutex);
        m_stopping = true;
    }
    m_progress.notify_all();
    m_thread.join();
    m_sink = nullptr;
}

void SyntheticCameraSource::waitForDueFrames()
{
    // Read once, so frames that fall due during the wait are not waited for.
    uint64_t now = m_clock.nowNanos();
    std::unique_lock hold(m_mutex);
    m_progress.wait(hold, [&] { return m_stopping || !m_thread.joinable() || m_caughtUp >= now; });
}

void SyntheticCameraSource::run(uint64_t startNanos)
{
    uint64_t next = 0;
    std::unique_lock hold(m_mutex);
    while (!m_stopping) {
        uint64_t now = m_clock.nowNanos();
        // Due times are computed from the start, not from the last frame, so rounding does not add
        // up: at 30 fps frame 1 is due after 33333333 ns and frame 30 after exactly one second. A
        // rate of 0 makes no frames.
        if (m_fps > 0 && now >= startNanos + next * 1000000000ull / uint64_t(m_fps)) {
            // Unlocked while drawing and delivering, so stop and waitForDueFrames can take the
            // mutex meanwhile.
            hold.unlock();
            m_sink(drawFrame(m_width, m_height, uint32_t(next)));
            hold.lock();
            ++next;
            // Goes straight to the next frame without waiting: after a clock jump the overdue
            // frames all come in order, none skipped.
            continue;
        }
        m_caughtUp = now;
        m_progress.notify_all();
        // The clock may be a manual one: look at it again shortly.
        m_progress.wait_for(hold, std::chrono::milliseconds(1));
    }
}

} // namespace platform
