// QTF container bytes given to a Texture's or a CubeTexture's synchronous
// upload, through the script layer on a recording core whose textures
// become valid only when allocated (so the encoding is chosen from the
// data, as on a GL device). The first two bytes choose the texture (kind,
// format, size), the device's encodings and the content version. Every input must end in success or
// in one of the upload's errors; every level the upload hands to the core
// must lie inside the decoder's output (each byte is read).

#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Texture3DObjects.h"
#include "tests/render/3d/script/Context3DWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;
using namespace coreplayer::test;

const char* const kFormats[] = { "bgra", "compressed", "compressedAlpha", "bgrPacked565", "bgraPacked4444",
                                 "compressedSRGB", "bgraSRGB", "compressedAlphaSRGB" };
const uint32_t kMasks[] = { 0x99, 0x44, 0x11, 0x22, 0xCC, 0x00, 0x01, 0xFF };
const int32_t kVersions[] = { 29, 30, 45, 50 };

const std::set<std::string>& listedOutcomes()
{
    static const std::set<std::string> outcomes { "",
                                                  "RangeError #3669",
                                                  "RangeError #3677",
                                                  "ArgumentError #3674",
                                                  "ArgumentError #3675",
                                                  "ArgumentError #3677",
                                                  "ArgumentError #3678",
                                                  "ArgumentError #3679" };
    return outcomes;
}

volatile uint32_t g_sink = 0;

// Reads every byte of an uploaded level.
bool readLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width, int32_t height, bool)
{
    if (!pixels || bytesPerRow <= 0 || width <= 0 || height <= 0)
        std::abort();
    const bool blocks = sourceFormat == 6 || sourceFormat == 8 || sourceFormat == 14;
    const size_t rows = blocks ? size_t(std::max(height / 4, 1)) : size_t(height);
    uint32_t sum = 0;
    for (size_t i = 0; i < rows * size_t(bytesPerRow); ++i)
        sum += pixels[i];
    g_sink = g_sink + sum;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const char* format = kFormats[data[0] & 7];
    const int log2Width = (data[0] >> 3) & 7, log2Height = (data[1] >> 5) & 7;
    const bool cube = (data[0] & 0x40) != 0;   // a cube of edge 2^log2Width
    const uint32_t mask = kMasks[data[1] & 7];
    const int32_t version = kVersions[(data[1] >> 3) & 3];
    const std::vector<uint8_t> container(data + 2, data + size);
    DisplayWorld::run([&](DisplayWorld& w) {
        render::test::RecordingSettings settings;
        settings.lazyTextures = true;
        settings.textureUpload = readLevel;
        Context3DRig rig(w, 4, settings);
        rig.core->setContentVersion(version);
        qorex::Atom texture = qorex::kNullObjectAtom;
        // Sizes the format does not take are refused at creation: nothing to upload.
        if (!w.raised([&] {
                texture = cube ? rig.create("createCubeTexture", { w.num(1 << log2Width), w.str(format), qorex::kFalseAtom })
                               : rig.create("createTexture", { w.num(1 << log2Width), w.num(1 << log2Height),
                                                               w.str(format), qorex::kFalseAtom });
            }).empty())
            return;
        auto* object = qorex::atomPointer<qorex::OxmObject>(texture);
        if (cube)
            static_cast<TextureCube3DObject*>(object)->setCompressedFormatMask(mask);
        else
            static_cast<Texture3DObject*>(object)->setCompressedFormatMask(mask);
        const std::string outcome = w.raised([&] {
            w.call(texture, "uploadCompressedTextureFromByteArray", { byteArray(w, container), w.num(0), qorex::kFalseAtom });
        });
        if (!listedOutcomes().count(outcome))
            std::abort();
    });
    return 0;
}
