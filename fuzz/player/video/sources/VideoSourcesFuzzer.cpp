// Stream messages run through the Video node's frame sources into a node's
// bitmap: nothing may read past the bytes, crash or hang, whatever the
// pictures' sizes and contents.
//
// Input: a control byte (bit 0: screen video, else H.263-style; bit 1:
// decode only; bit 2: a stage small enough for the scaled path; bit 3: a
// GPU context), then messages, each a 16-bit big-endian length and its
// bytes (the frame and codec byte first), to the end.

#include "player/core/player/CorePlayer.h"
#include "player/video/sources/ScreenVideoSource.h"
#include "player/video/sources/SorensonVideoSource.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/display/DisplayTreeTestSupport.h"
#include "tests/player/video/sources/TestVideoNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace coreplayer;

namespace {


test::TreeFixture* g_fixture;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    if (!g_fixture)
        g_fixture = new test::TreeFixture();
    CorePlayer& player = *g_fixture->player;
    const uint8_t control = data[0];
    const bool screen = control & 1, decodeOnly = control & 2;
    test::TestVideoNode node;
    node.stage = (control & 4) ? 64 * 48 : 550 * 400;
    node.gpu = control & 8;
    ScreenVideoSource* screenSource = screen ? new ScreenVideoSource(player) : nullptr;
    SorensonVideoSource* sorenson = screen ? nullptr : new SorensonVideoSource(player);
    for (size_t at = 1; at + 2 <= size;) {
        const size_t length = std::min<size_t>((size_t(data[at]) << 8) | data[at + 1], size - at - 2);
        const uint8_t* message = data + at + 2;
        at += 2 + length;
        // An exact-size copy, so that the address checker sees a read past it.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
        std::copy(message, message + length, copy.get());
        if (screenSource) {
            ScreenVideoSource::isKeyFrame(copy.get(), length);
            screenSource->decodeMessage(&node, copy.get(), length, decodeOnly);
        } else {
            sorenson->isKeyFrame(copy.get(), length);
            sorenson->decodeMessage(&node, copy.get(), length, true, decodeOnly);
            if (const VideoYuvPlanes* planes = sorenson->decodedPlanes(); planes && planes->width > 0)
                sorenson->copyFrameRgb(planes->width - 1, planes->height - 1);
        }
    }
    if (screenSource)
        screenSource->release();
    if (sorenson)
        sorenson->release();
    return 0;
}
