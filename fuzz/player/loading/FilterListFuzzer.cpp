// A placed object's filter list over arbitrary bytes: the reader never
// reads past the bytes, each effect's copy compares as the effect does with
// itself, and the effects whose work stays small are applied to a small
// picture.

#include "base/SpinLock.h"
#include "fuzz/support/FuzzCheck.h"
#include "player/loading/filters/FilterListReader.h"
#include "player/loading/parser/StreamParser.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/bitmaps/filters/FilterHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace coreplayer;

namespace {

base::SpinLock g_lock;

class Host final : public render::FilterHost {
public:
    int32_t contentVersion() const override { return 32; }
    bool isBitmapSizeAllowed(int32_t w, int32_t h) const override { return int64_t(w) * h <= 1 << 20; }
    std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t w, int32_t h, int32_t format, int32_t) override
    {
        if (w <= 0 || h <= 0 || int64_t(w) * h > 1 << 20)
            return nullptr;
        return std::make_unique<render::CpuPixelStore>(g_lock, w, h, format);
    }
    render::BandWorkers* bandWorkers() override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the list bytes, so that any read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    StreamParser parser;
    parser.attach(bytes.data(), 0, int32_t(bytes.size()));
    render::FilterEffectList list;
    int32_t result = readFilterList(list, parser);
    fuzz::fuzzCheck(result >= 0 && list.count() <= 255);
    render::FilterEffectList copy;
    copy.assign(list);
    // Equality compares floats as they are, so a NaN parameter makes an
    // effect unequal to itself; each copy compares as its original does.
    fuzz::fuzzCheck(copy.count() == list.count());
    for (render::FilterEffect *e = list.head(), *c = copy.head(); e && c; e = e->nextInList(), c = c->nextInList())
        fuzz::fuzzCheck(c->filterId() == e->filterId() && c->equals(*e) == e->equals(*e));

    Host host;
    render::CpuPixelStore source(g_lock, 8, 8, render::kStoreArgb);
    source.lock(nullptr, 0);
    for (int32_t i = 0; i < 64; ++i)
        reinterpret_cast<uint32_t*>(source.getPixels())[i] = uint32_t(i) * 0x04030201u | 0xff000000u;
    source.unlock(false);
    const render::SRECT bounds { 0, 8, 0, 8 };
    for (render::FilterEffect* e = list.head(); e; e = e->nextInList()) {
        render::SRECT out;
        e->computeBounds(bounds, bounds, out, 1, {});
        if (out.isEmpty())
            continue;
        int64_t area = int64_t(out.xmax - out.xmin) * (out.ymax - out.ymin);
        int64_t work = area;
        if (e->filterId() == render::FilterId::Convolution)
            work *= static_cast<render::ConvolutionEffect*>(e)->matrixCount() + 1;
        if (area <= 0 || area > 96 * 96 || work > 4000000)
            continue;
        render::CpuPixelStore destination(g_lock, out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb);
        e->applyToStores(host, &source, bounds, &destination, out, bounds, {});
    }
    return 0;
}
