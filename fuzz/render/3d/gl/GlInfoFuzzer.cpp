// The GL description's text form (tshltool caps --fake), then GPU
// detection on what it parsed: a refused text leaves the record as it was
// and names a line; a detected device stays within the limits detection
// promises whatever numbers the text gave.

#include "fuzz/support/FuzzCheck.h"
#include "render/3d/gl/GpuDetection.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    render::GlInfo info;
    info.vendor = "before";
    std::string error;
    if (!render::parseGlInfo(text, info, error)) {
        fuzz::fuzzCheck(error.rfind("line ", 0) == 0 && info.vendor == "before");
        return 0;
    }
    fuzz::fuzzCheck(error.empty());
    for (int32_t profile = -1; profile <= 5; ++profile) {
        const auto caps = render::detectGpu(info, profile);
        if (!caps)
            continue;
        fuzz::fuzzCheck(caps->profile >= 0 && caps->profile <= 5 && (profile < 0 || caps->profile == profile));
        fuzz::fuzzCheck(caps->maxSurfaceSize >= 2048 && caps->maxSurfaceSize <= 16384);
        fuzz::fuzzCheck(caps->maxCubeTextureSize <= 1024);
        fuzz::fuzzCheck((caps->compressedFormatMask & ~uint32_t(0xDD)) == 0);
        fuzz::fuzzCheck(caps->useBufferObjects != caps->quirks.adreno);
    }
    return 0;
}
