#pragma once
// The stand-in cameras' frames: eight colour bars (white, yellow, cyan,
// green, magenta, red, blue, black, left to right), a grey square that moves
// four pixels to the right each frame along the middle row band, and the
// frame number in white digits on a black box at the top left. Frame k is
// due k / fps seconds after the start on the source's clock, so on a manual
// clock exactly fps frames are made per second of clock time.

#include "base/Clock.h"
#include "media/capture/devices/CameraSource.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

class SyntheticCameraSource final : public CameraSource {
public:
    // The box of the frame number: 4 + 8 digits of 8 pixels, 14 rows.
    static constexpr int32_t kNumberLeft = 4;
    static constexpr int32_t kNumberTop = 4;
    static constexpr int32_t kNumberWidth = 8 * 8 + 4;
    static constexpr int32_t kNumberHeight = 14;
    static constexpr uint32_t kSquareColour = 0xff808080u;

    SyntheticCameraSource(std::string name, CameraPosition position, const base::Clock& clock);
    ~SyntheticCameraSource() override;

    std::string name() const override { return m_name; }
    CameraPosition position() const override { return m_position; }
    bool supportsSize(int32_t width, int32_t height) const override;
    bool start(int32_t width, int32_t height, int32_t fps, Sink sink) override;
    void stop() override;
    void waitForDueFrames() override;

    // Frame number 'frame' of that size.
    static CameraFrameRef drawFrame(int32_t width, int32_t height, uint32_t frame);
    // The bar colour at column x (BGRA word), and the square's box.
    static uint32_t barColour(int32_t x, int32_t width);
    static void squareBox(int32_t width, int32_t height, uint32_t frame, int32_t& left, int32_t& top, int32_t& side);

private:
    void run(uint64_t startNanos);

    const std::string m_name;
    const CameraPosition m_position;
    const base::Clock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_progress;
    std::thread m_thread;
    bool m_stopping = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_fps = 0;
    Sink m_sink;
    // The clock reading up to which every due frame has gone to the sink.
    uint64_t m_caughtUp = 0;
};

} // namespace platform
