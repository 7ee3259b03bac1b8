/*
 * Adapts a JxrContainer to libjxr's stream callbacks and drives libjxr's decoder one macroblock
 * row at a time. Each callback reaches the container through the stream's pvObj, so copies of a
 * stream share the container's single position.
 */
#include "render/bitmaps/codecs/JxrStream.h"

#include "render/bitmaps/codecs/JxrContainer.h"

namespace render {

namespace {

JxrContainer& containerOf(WMPStream* s) { return *static_cast<JxrContainer*>(s->state.pvObj); }
// Frees nothing, since the stream only borrows the container.
ERR streamClose(WMPStream**) { return WMP_errSuccess; }
Bool streamAtEnd(WMPStream* s) { return containerOf(s).position() >= containerOf(s).size(); }
ERR streamRead(WMPStream* s, void* pv, size_t cb) { return containerOf(s).read(pv, cb) == cb ? WMP_errSuccess : WMP_errFileIO; }
// Success is 0 here, whereas read returns the byte count.
ERR streamWrite(WMPStream* s, const void* pv, size_t cb) { return containerOf(s).write(pv, cb) == 0 ? WMP_errSuccess : WMP_errFileIO; }
ERR streamSetPos(WMPStream* s, size_t at) { return containerOf(s).seek(int64_t(at), 0) == at ? WMP_errSuccess : WMP_errFileIO; }
ERR streamGetPos(WMPStream* s, size_t* at)
{
    *at = containerOf(s).position();
    return WMP_errSuccess;
}

} // namespace

WMPStream jxrStreamOf(JxrContainer& container)
{
    WMPStream s {};
    // A bare pointer: the container must outlive the stream and stay at its address.
    s.state.pvObj = &container;
    s.Close = streamClose;
    s.EOS = streamAtEnd;
    s.Read = streamRead;
    s.Write = streamWrite;
    s.SetPos = streamSetPos;
    s.GetPos = streamGetPos;
    return s;
}

bool decodeMacroblockRows(CTXSTRCODEC codec, uint8_t* pixels, uint32_t lines, size_t stride, uint32_t height,
                          const std::function<void(size_t decoded)>& decoded, uint32_t codedLines)
{
    constexpr uint32_t kMacroblock = 16;
    size_t done = 0;
    bool ok = true;
    uint32_t calls = (codedLines ? codedLines : lines) / kMacroblock;
    // The bound is inclusive because output lags input: 48 lines give calls = 3, so calls 0 to 3
    // may run, the last flushing the final row. It also ends the loop when no lines come out.
    for (uint32_t call = 0; ok && done < height && call <= calls; ++call) {
        CWMImageBufferInfo buffer {};
        buffer.pv = pixels;
        buffer.cLine = lines;
        buffer.cbStride = stride;
        buffer.uiFirstMBRow = buffer.uiLastMBRow = call;
        size_t out = 0;
        ok = ImageStrDecDecode(codec, &buffer, &out) == ICERR_OK;
        done += out;
        if (decoded)
            decoded(done);
    }
    return ok && done >= height;
}

} // namespace render
