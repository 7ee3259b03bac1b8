// The stream parser's readers over arbitrary bytes, in an order the input
// chooses: no read may leave the data, and positions stay where the readers
// promise.

#include "base/vmpi/VMPIAlloc.h"
#include "player/loading/parser/StreamParser.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    size_t opCount = data[0] % 32;
    if (size < 1 + opCount)
        return 0;
    const uint8_t* ops = data + 1;
    // A copy of exactly the record bytes, so that any read past them is caught.
    std::vector<uint8_t> bytes(data + 1 + opCount, data + size);
    StreamParser p;
    p.attach(bytes.data(), 0, int32_t(bytes.size()));
    for (size_t i = 0; i < opCount; ++i) {
        uint8_t op = ops[i];
        render::SRECT r;
        render::MATRIX m;
        render::ColorTransform ct;
        SoundInfo info;
        switch (op % 16) {
        case 0: p.getRect(r); break;
        case 1: p.getMatrix(m); break;
        case 2: p.getMatrixChecked(m); break;
        case 3: p.getColorTransform(ct, op & 0x10); break;
        case 4: p.getColorTransformChecked(ct, op & 0x10); break;
        case 5: p.readString(); break;
        case 6: p.readStringChecked(); break;
        case 7: VMPI_free(p.readStringCopyChecked()); break;
        case 8: VMPI_free(p.readStringCopy()); break;
        case 9: p.readSoundInfo(op & 0x10 ? &info : nullptr); break;
        case 10: p.readEncodedU32(); break;
        case 11: p.checkOffsetTable(p.getByte(), op & 0x10 ? 0x08 : 0); break;
        case 12: p.getSBits(op >> 3); p.rewindBufferedBytes(); break;
        case 13: { int32_t length; p.getTag(int32_t(bytes.size()), &length); break; }
        case 14: { uint8_t out[16]; p.readBytes(out, op >> 4); break; }
        default: p.skipString(); break;
        }
        // Every reader may overrun only with the flag set; the position
        // of a bounded holder never goes negative.
        if (p.position() > int32_t(bytes.size()) + 8 && !p.underrun())
            std::abort();
        if (p.position() < 0)
            std::abort();
    }
    return 0;
}
