// The descriptive boxes: download hints, chapters, the text items and the
// item list.
#include "media/stream/progressive/mp4/Mp4BoxParse.h"

namespace media::stream::mp4 {

namespace {

// A text longer than this is cut, not refused. Together with kMaxPicture it bounds what a length
// from the file can make the item readers allocate.
constexpr uint32_t kMaxText = 0xFFFF;
constexpr uint32_t kMaxPicture = 0x400000;

}

// Reads pairs of rate and delay. A second box of this kind fails the parse, even when the first
// was passed over for its version, because the flag is set before the version is read.
Mp4BoxParse::Result Mp4BoxParse::downloadHints(const Box& box)
{
    if (d.m_hintsRead)
        return fail();
    d.m_hintsRead = true;
    if (in.u8() != 0)
        return kContinue;
    in.skip(3);
    if (box.remaining(box.payload) < 4)
        return fail();
    const uint64_t rest = box.remaining(in.position());
    // The data after version and flags must be whole 8-byte pairs: 24 bytes make 3 hints, 20 bytes
    // leave the box ignored. No pair at all is a failure.
    if (rest % 8 != 0)
        return kContinue;
    const uint64_t count = rest / 8;
    if (count < 1 || count > 0x1FFFFF)
        return fail();
    d.hints.resize(size_t(count));
    for (Mp4DownloadHint& hint : d.hints) {
        if (stopped())
            return kStop;
        hint.rate = in.u32();
        hint.initialDelay = in.u32();
    }
    return kContinue;
}

// Keeps the chapters of the first such box; later ones are ignored, not refused as in
// downloadHints(). It fails when track() gives none, and when a title would run past the box.
Mp4BoxParse::Result Mp4BoxParse::chapterList(const Box& box)
{
    if (!track())
        return fail();
    if (d.m_chaptersRead)
        return kContinue;
    d.m_chaptersRead = true;
    if (in.u8() != 0)
        return kContinue;
    in.skip(3);
    const uint8_t count = in.u8();
    d.chapters.reserve(count);
    for (int i = 0; i < count && !in.readError(); ++i) {
        if (stopped())
            return kStop;
        Mp4Chapter chapter;
        chapter.start = int64_t(in.u64());
        // The start is read unsigned, so a value from 2^63 up shows as negative here.
        if (chapter.start < 0)
            return fail();
        const uint8_t length = in.u8();
        if (in.position() + length > box.end)
            return fail();
        chapter.title.resize(length);
        in.bytes(reinterpret_cast<uint8_t*>(chapter.title.data()), length);
        // Checked before the push, so that a title cut short by a read error is not stored.
        if (in.readError())
            return kStop;
        d.chapters.push_back(std::move(chapter));
    }
    return kContinue;
}

// Stores a text box as an item of data type 1, which writeTags() writes as text. Once kMaxItems
// are held, further boxes are passed over without an error.
Mp4BoxParse::Result Mp4BoxParse::textItem(const Box& box)
{
    if (d.items.size() >= size_t(Mp4Demuxer::kMaxItems))
        return kContinue;
    if (in.u8() != 0)
        return kContinue;
    in.skip(3);
    // Four bytes of version and flags and two of language code; the text is what remains and may
    // be empty.
    if (box.remaining(box.payload) < 6)
        return fail();
    Mp4MetadataItem item;
    item.key = box.type;
    item.dataType = 1;
    item.language = in.u16();
    uint64_t length = box.remaining(in.position());
    if (length > kMaxText)
        length = kMaxText;
    item.text.resize(size_t(length));
    item.hasText = true;
    in.bytes(reinterpret_cast<uint8_t*>(item.text.data()), size_t(length));
    if (in.readError())
        return kStop;
    d.items.push_back(std::move(item));
    return kContinue;
}

// Walks two levels: atoms whose type is the item's key, and inside them the "data" boxes that
// itemData() reads. One atom can give several items with the same key.
Mp4BoxParse::Result Mp4BoxParse::itemList(const Box& box)
{
    while (box.remaining(in.position()) >= 8 && d.items.size() < size_t(Mp4Demuxer::kMaxItems)) {
        if (stopped())
            return kStop;
        Box atom;
        atom.start = in.position();
        const uint32_t size = in.u32();
        atom.type = in.u32();
        // A size below 8 doesn't cover its own header and could stall the walk; one past the list
        // would reach into other boxes. Either ends the list and keeps the items read so far.
        if (in.readError() || size < 8 || size > box.remaining(atom.start))
            break;
        atom.end = atom.start + size;
        while (atom.remaining(in.position()) >= 8 && d.items.size() < size_t(Mp4Demuxer::kMaxItems)) {
            const uint64_t subStart = in.position();
            const uint32_t subSize = in.u32();
            const uint32_t subType = in.u32();
            if (in.readError() || subSize < 8 || subSize > atom.remaining(subStart))
                break;
            if (subType == fourCc("data"))
                itemData(atom, atom.type, subStart + subSize);
            // itemData() may leave bytes unread, as with a clipped picture, so the next position
            // comes from the size and not from what was read.
            in.seek(subStart + subSize);
        }
        in.seek(atom.end);
    }
    return kContinue;
}

void Mp4BoxParse::itemData(const Box&, uint32_t key, uint64_t dataEnd)
{
    uint32_t type = in.u32();
    // These two keys are read as text whatever type the file gives them.
    if (key == fourCc("purl") || key == fourCc("egid"))
        type = 1;
    in.skip(4);
    if (in.readError() || in.position() >= dataEnd)
        return;
    uint64_t payload = dataEnd - in.position();
    Mp4MetadataItem item;
    item.key = key;
    item.dataType = type;
    if (type == 13 || type == 14) {
        if (payload > kMaxPicture)
            payload = kMaxPicture;
        item.data.resize(size_t(payload));
        in.bytes(item.data.data(), size_t(payload));
    } else if (type == 1) {
        if (payload > kMaxText)
            payload = kMaxText;
        item.text.resize(size_t(payload));
        item.hasText = true;
        in.bytes(reinterpret_cast<uint8_t*>(item.text.data()), size_t(payload));
    } else if (type == 0 && (key == fourCc("trkn") || key == fourCc("disk"))) {
        // A number and a total after two skipped bytes: payload 00 00 00 03 00 0C gives the values
        // 3 and 12.
        if (payload < 6)
            return;
        in.skip(2);
        item.values[0] = in.u16();
        item.values[1] = in.u16();
        item.valueCount = 2;
    } else if (type == 0 || type == 21) {
        // Takes 4 bytes per value and a shorter last one: 6 bytes give a value of 4 bytes and one
        // of 2. Values past the 64th are dropped.
        while (payload > 0 && item.valueCount < 64) {
            const int bytes = payload >= 4 ? 4 : int(payload);
            item.values[item.valueCount++] = uint32_t(in.read(bytes));
            payload -= uint64_t(bytes);
        }
    } else {
        return;
    }
    if (!in.readError())
        d.items.push_back(std::move(item));
}

}
