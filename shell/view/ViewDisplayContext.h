#pragma once
// The display context a view's client makes under the application's
// rendering engine (CTPlayerConfiguration): with the GPU engine (3) and
// the direct engine (4) the GL context of that mode (headless, or on a
// window's display presenting into it), or, when GL cannot be had, as
// otherwise: a software context of the asked size whose screen store is
// an IOSTextureStore: each drawing's last unlock hands its rows to the
// screen uploads. The stage's client and the workers' clients both answer
// through it.

#include "player/display/context/SoftwareDisplayContext.h"
#include "render/raster/primitives/SRect.h"
#include "shell/view/IOSPixelStores.h"

#include <cstdint>
#include <memory>

namespace eagl { struct EaglWindow; }

namespace coreplayer {
class DisplayContext;
class View;
}

namespace shell {

// Where the screen stores send their drawn rows (the window's texture):
// one holder shared by a client and every store made for it, so that an
// upload set after a store was made (the window opens after the stage's
// first context) or cleared before it goes (the window closes first) is
// what each unlock finds. An empty function, or no holder: the rows go
// nowhere (headless).
using ScreenUploads = std::shared_ptr<IOSTextureStore::Upload>;

// The maker of the software contexts' screen stores: IOSTextureStores
// (flags 0x4900) uploading through 'uploads'; null for a store whose
// pixels cannot be had.
coreplayer::SoftwareDisplayContext::ScreenStoreMaker screenStoreMaker(const ScreenUploads& uploads);

// Null also without a view or player, for an empty size, or when the
// screen store of the size cannot be made. The caller owns the result.
// 'gl' false (a worker's view, whose code runs off the player thread that
// GL keeps to; a window's stage shown in software): software with the GL
// engines too. 'window' (with 'gl'): the GL context presents into it.
coreplayer::DisplayContext* displayContextForEngine(coreplayer::View* view, int32_t renderingEngineType,
    const render::SRECT& size, const ScreenUploads& uploads = nullptr, bool gl = true, const eagl::EaglWindow* window = nullptr);

} // namespace shell
