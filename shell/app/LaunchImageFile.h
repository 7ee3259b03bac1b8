#pragma once
// The chosen launch image as pixels: the bundle's PNG file decoded by the
// player's PNG reader, at the scale its name carries ("@2x", "@3x"; 1
// without), turned by the choice's rotation code at the screen's scale.

#include "shell/app/LaunchImage.h"
#include "shell/controller/ImageOrientation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace base {
class SpinLock;
}

namespace render { class CpuPixelStore; }

namespace coreplayer {
class CorePlayer;
}

namespace shell {

// The scale a file name carries: "Default@2x.png" 2, "Default.png" 1.
float imageScaleOfName(const std::string& name);

// None for no image, a file that cannot be read (or is larger than the
// buffer limit) and one the reader refuses.
std::shared_ptr<ShellImage> loadLaunchImage(const std::string& bundlePath, const LaunchImage& choice,
    coreplayer::CorePlayer& player, float screenScale);

// The image's pixels in a pixel store under 'globalsLock' (unlocked), for
// a window to show; none when the image has no pixels or the store cannot
// be made.
std::unique_ptr<render::CpuPixelStore> shellImageStore(const ShellImage& image, base::SpinLock& globalsLock);

// The image as PNG bytes appended to 'out' (through a pixel store under
// 'globalsLock'); false when it cannot be encoded.
bool encodeShellImagePng(const ShellImage& image, base::SpinLock& globalsLock, std::vector<uint8_t>& out);

} // namespace shell
