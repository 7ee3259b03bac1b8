#pragma once
// Where a platform camera's frames come from: the synthetic bars of the
// "front" and "back" stand-in cameras, or a V4L2 device. A started source
// calls its sink from a thread of its own for every frame it makes.

#include "media/capture/devices/CameraFrame.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class CameraPosition : int32_t { Unknown = 0, Back = 1, Front = 2 };

class CameraSource {
public:
    using Sink = std::function<void(CameraFrameRef)>;

    virtual ~CameraSource() = default;
    // The device's name (empty: none known).
    virtual std::string name() const = 0;
    virtual CameraPosition position() const = 0;
    // Whether the device offers frames of that size.
    virtual bool supportsSize(int32_t width, int32_t height) const = 0;
    // Starts frames of that size at 'fps' (0: as the device likes); false
    // when the device refuses. Stops a running capture first.
    virtual bool start(int32_t width, int32_t height, int32_t fps, Sink sink) = 0;
    // Ends the capture; no sink call comes after it returns.
    virtual void stop() = 0;
    // Returns once every frame due at the clock's present reading has been
    // handed to the sink (the synthetic source on its clock); others return.
    virtual void waitForDueFrames() { }
};

} // namespace platform
