// onTextData (a timed-text sample with its modifier boxes) and onImageData.
#include "media/stream/progressive/mp4/Mp4DataMessages.h"
#include "media/stream/progressive/mp4/Mp4PayloadWriter.h"

#include <string_view>

namespace media::stream::mp4 {

namespace {

// Big-endian fields inside [at, end): a field cut by the end keeps the
// bytes it has.
struct SampleReader {
    const uint8_t* bytes;
    size_t at;
    size_t end;

    // A cut field is not padded: a 4-byte read with only 01 02 left gives 0x0102, or 258. At the
    // end it gives 0, so callers need no checks of their own.
    uint64_t read(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count && at < end; ++i)
            value = value << 8 | bytes[at++];
        return value;
    }
    uint32_t u8() { return uint32_t(read(1)); }
    uint32_t u16() { return uint32_t(read(2)); }
    uint32_t u32() { return uint32_t(read(4)); }
    // The view points into the sample and copies nothing, so it is valid only as long as those
    // bytes are. A length past the end is shortened to what is left.
    std::string_view text(size_t length)
    {
        if (at >= end)
            return {};
        if (length > end - at)
            length = end - at;
        std::string_view out(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
        return out;
    }
};

void range(Mp4PayloadWriter& w, SampleReader& r)
{
    w.numberProperty("startchar", r.u16());
    w.numberProperty("endchar", r.u16());
}

// The reader is taken by value: whatever a box reads or leaves unread, the caller's position
// doesn't move. Unknown types add nothing to the message.
void modifier(Mp4PayloadWriter& w, SampleReader r, uint32_t type, double timescale)
{
    // Converts time units to seconds, so 1500 units at a timescale of 600 give 2.5. A timescale of
    // 0 gives 0 instead of a division by zero.
    auto seconds = [timescale](uint32_t units) { return timescale ? units / timescale : 0.0; };
    switch (type) {
    case fourCc("styl"): {
        const uint32_t count = r.u16();
        w.name("style");
        // The count is written ahead of the elements, so the loop must write exactly that many
        // objects, even if the box ends early and the remaining fields read as 0.
        w.strictArray(count);
        for (uint32_t i = 0; i < count; ++i) {
            w.beginObject();
            range(w, r);
            w.numberProperty("fontid", r.u16());
            w.numberProperty("facestyleflags", r.u8());
            w.numberProperty("fontsize", r.u8());
            w.numberProperty("textcolor", r.u32());
            w.endObject();
        }
        break;
    }
    case fourCc("hlit"):
        w.name("highlight");
        w.beginObject();
        range(w, r);
        w.endObject();
        break;
    case fourCc("hclr"):
        w.numberProperty("highlightcolor", r.u32());
        break;
    case fourCc("krok"): {
        w.name("karaoke");
        w.beginObject();
        w.numberProperty("starttime", seconds(r.u32()));
        // Each karaoke element holds only an end time and a character range; the one start time
        // before the array serves them all.
        const uint32_t count = r.u16();
        w.name("highlight");
        w.strictArray(count);
        for (uint32_t i = 0; i < count; ++i) {
            w.beginObject();
            w.numberProperty("endtime", seconds(r.u32()));
            range(w, r);
            w.endObject();
        }
        w.endObject();
        break;
    }
    case fourCc("dlay"):
        w.numberProperty("scrolldelay", seconds(r.u32()));
        break;
    case fourCc("href"): {
        w.name("hypertext");
        w.beginObject();
        range(w, r);
        // The inner call consumes the length byte before text() reads from the new position. The
        // url must be read before the alt text, as each string starts where the previous one
        // ended.
        w.textProperty("url", r.text(r.u8()));
        w.textProperty("alt", r.text(r.u8()));
        w.endObject();
        break;
    }
    case fourCc("tbox"):
        w.name("textbox");
        w.beginObject();
        w.numberProperty("top", r.u16());
        w.numberProperty("left", r.u16());
        w.numberProperty("bottom", r.u16());
        w.numberProperty("right", r.u16());
        w.endObject();
        break;
    case fourCc("blnk"):
        w.name("blink");
        w.beginObject();
        range(w, r);
        w.endObject();
        break;
    case fourCc("twrp"):
        w.numberProperty("wrapflag", r.u8());
        break;
    case fourCc("drpo"):
        // The casts restore the sign the reader drops: 0xFFFE becomes -2.
        w.numberProperty("dropshadowoffsetx", int16_t(r.u16()));
        w.numberProperty("dropshadowoffsety", int16_t(r.u16()));
        break;
    case fourCc("drpt"):
        w.numberProperty("dropshadowalpha", r.u16());
        break;
    default:
        break;
    }
}

}

// The sample is a 16-bit text length, the text, then boxes. With 00 02 'H' 'i' and a 16-byte
// "tbox", the text is "Hi", the box starts at 4, and its four 16-bit fields fill bytes 12 to 19.
// An empty sample still gives a message, with empty text.
std::vector<uint8_t> buildOnTextData(const Mp4Demuxer& d, int track, const uint8_t* sample, size_t length, bool amf3)
{
    if (track < 0 || track >= d.trackCount)
        return {};
    Mp4PayloadWriter w(amf3);
    w.begin("onTextData");
    w.numberProperty("trackid", track);
    SampleReader r { sample, 0, length };
    const uint32_t textLength = r.u16();
    w.textProperty("text", r.text(textLength));
    // Modifier boxes to the end of the sample; a size below 8 ends them.
    while (length - r.at >= 8) {
        const size_t start = r.at;
        uint64_t size = r.u32();
        const uint32_t type = r.u32();
        size_t header = 8;
        // A size of 1 means that the real size follows the type as a 64-bit field, which makes the
        // header 16 bytes long.
        if (size == 1) {
            size = r.read(8) & 0xFFFFFFFF;
            header = 16;
        }
        // A box smaller than its own header can't be stepped over reliably, so parsing stops; the
        // properties written so far are kept.
        if (size < 8 || size < header)
            break;
        // Compares against the bytes left rather than adding first, and clamps an oversized box to
        // the sample. r.at therefore never passes 'length', and the unsigned subtraction in the
        // loop condition can't wrap.
        const size_t boxEnd = size > length - start ? length : start + size_t(size);
        if (start + header < boxEnd)
            modifier(w, SampleReader { sample, start + header, boxEnd }, type, d.movieTimescale);
        r.at = boxEnd;
    }
    w.end();
    return w.take();
}

std::vector<uint8_t> buildOnImageData(const Mp4Demuxer& d, int track, const uint8_t* image, size_t length, bool amf3)
{
    if (track < 0 || track >= d.trackCount)
        return {};
    Mp4PayloadWriter w(amf3);
    w.begin("onImageData");
    w.numberProperty("trackid", track);
    // AMF0 has no byte array type, so without AMF3 the message carries the track id alone.
    if (amf3) {
        w.name("data");
        w.byteArray(image, length);
    }
    w.end();
    return w.take();
}

}
