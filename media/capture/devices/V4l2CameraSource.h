#pragma once
// A V4L2 capture device through libv4l2: the sizes it offers (every size
// VIDIOC_ENUM_FRAMESIZES gives for any of its pixel formats), and frames
// read as BGR24 (libv4l2 converts the device's own format through
// libv4lconvert), widened to BGRA on a reader thread.

#include "media/capture/devices/CameraSource.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class V4l2CameraSource final : public CameraSource {
public:
    // Opens the device; null, with the reason in 'error', when it cannot be
    // opened or is not a video capture device.
    static std::unique_ptr<V4l2CameraSource> open(const std::string& path, std::string& error);
    ~V4l2CameraSource() override;

    std::string name() const override { return m_card.empty() ? m_path : m_card; }
    CameraPosition position() const override { return CameraPosition::Unknown; }
    bool supportsSize(int32_t width, int32_t height) const override;
    bool start(int32_t width, int32_t height, int32_t fps, Sink sink) override;
    void stop() override;

    const std::string& path() const { return m_path; }

private:
    struct SizeRange {
        uint32_t minWidth, maxWidth, stepWidth;
        uint32_t minHeight, maxHeight, stepHeight;
    };

    V4l2CameraSource(std::string path, int fd, std::string card, std::vector<SizeRange> sizes);
    void run(int32_t width, int32_t height, uint32_t rowBytes, uint32_t imageBytes);

    std::string m_path;
    int m_fd;
    std::string m_card;
    std::vector<SizeRange> m_sizes;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
    Sink m_sink;
};

} // namespace platform
