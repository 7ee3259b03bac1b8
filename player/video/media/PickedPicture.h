#pragma once
// The picker's pictures as the 32-bit stores a MediaBuffer encodes: a
// camera frame (opaque), or a picture file decoded by the player's image
// decoders (PNG and JPEG; the store has alpha when the decoded bitmap
// has).

#include "media/capture/devices/CameraFrame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace base { class SpinLock; }

namespace render { class LockablePixelStore; }

namespace coreplayer {

class CorePlayer;

// Null for an empty frame.
std::unique_ptr<render::LockablePixelStore> pictureOfFrame(base::SpinLock& storeLock, const platform::CameraPixelBuffer& frame);
// Null when the bytes are no picture the decoders read.
std::unique_ptr<render::LockablePixelStore> decodePicture(CorePlayer& player, const std::vector<uint8_t>& bytes);
// The file's bytes, decoded; null when it cannot be read or decoded.
std::unique_ptr<render::LockablePixelStore> decodePictureFile(CorePlayer& player, const std::string& path);

} // namespace coreplayer
