// The "stsd" box: one sample description per entry, by format.
#include "media/stream/progressive/mp4/Mp4BoxParse.h"

namespace media::stream::mp4 {

namespace {

// The fixed fields of an entry of each family, header included.
constexpr uint32_t kEntryFields = 16;
// The 16 bytes of kEntryFields plus the 20 that audioEntry() reads; a version 1 entry has 16 more.
constexpr uint32_t kAudioFields = 36;
constexpr uint32_t kAudioVersion1Fields = 52;
// 16 bytes plus the 70 that visualEntry() reads, up to and including the closing 0xFFFF.
constexpr uint32_t kVisualFields = 86;
// 16 bytes plus the 30 that textEntry() reads before the optional font table.
constexpr uint32_t kTimedTextFields = 46;
constexpr uint32_t kMaxEntries = 155344;

bool isVisual(uint32_t format)
{
    switch (format) {
    case fourCc("avc1"):
    case fourCc("H264"):
    case fourCc("h264"):
    case fourCc("VP60"):
    case fourCc("VP61"):
    case fourCc("VP62"):
    case fourCc("VP6A"):
    case fourCc("VP6F"):
        return true;
    default:
        return false;
    }
}

}

// Reads the entries into the track in file order. One of an unknown format is stored too, because
// sample-to-chunk runs name a description by its position, counted from 1, and a gap would shift
// those after it.
Mp4BoxParse::Result Mp4BoxParse::sampleDescriptions(const Box& box)
{
    Mp4Track* t = firstTable(kDescriptionsBit);
    if (!t)
        return kStop;
    uint32_t count = 0;
    bool skip = false;
    // When tableHeader() asks for a skip, the box is passed over and parsing goes on; a kStop
    // without a skip ends it.
    if (tableHeader(count, skip) == kStop || skip)
        return skip ? kContinue : kStop;
    if (count < 1 || count > kMaxEntries)
        return fail();
    // Every entry is at least its fixed fields long, so no more than this
    // many fit the box; the descriptions never move while being filled.
    const uint64_t fit = box.remaining(in.position()) / kEntryFields;
    if (count > fit)
        return fail();
    t->descriptions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (stopped())
            return kStop;
        const uint64_t entryStart = in.position();
        const uint32_t size = in.u32();
        const uint32_t format = in.u32();
        in.skip(8);
        if (in.readError())
            break;
        if (size < kEntryFields || entryStart + size > box.end)
            return fail();
        t->descriptions.emplace_back();
        // sampleEntry() works through this pointer. It stays valid while entries are added because
        // of the reserve above, and is cleared once the loop is done.
        m_description = &t->descriptions.back();
        m_description->format = format;
        const Result result = sampleEntry(*t, entryStart + size, size, format);
        if (result == kStop)
            return kStop;
        // A read error ends the table without failing it: the descriptions so far stay and the
        // table still counts in tablesSeen.
        if (in.readError())
            break;
        in.seek(entryStart + size);
    }
    m_description = nullptr;
    ++t->tablesSeen;
    return kContinue;
}

// Picks the reader for the format, with the position 16 bytes into the entry. A case may return
// without reading further, since the caller seeks to the entry's end.
Mp4BoxParse::Result Mp4BoxParse::sampleEntry(Mp4Track& t, uint64_t entryEnd, uint32_t size, uint32_t format)
{
    Mp4SampleDescription& desc = *m_description;
    switch (format) {
    case fourCc(".mp3"):
    case fourCc("mp4a"):
        return audioEntry(t, desc, entryEnd, size, format);
    case fourCc("amf0"):
    case fourCc("amf3"):
        if (!d.dataTrackChosen) {
            t.enabled = true;
            d.dataTrackChosen = true;
        }
        return kContinue;
    case fourCc("gif "):
    case fourCc("jpeg"):
    case fourCc("png "):
        t.enabled = true;
        d.imageTrackPresent = true;
        return kContinue;
    case fourCc("text"):
        t.textSeen = true;
        t.enabled = true;
        d.textTrackPresent = true;
        return kContinue;
    case fourCc("tx3g"):
        return textEntry(t, desc, entryEnd);
    default:
        if (isVisual(format))
            return visualEntry(t, desc, entryEnd, size, format);
        return kContinue;
    }
}

// Reads the sample fields, then claims the audio slot for ".mp3" or looks for the "esds" box of
// "mp4a". The first to set audioKind holds the slot, so a later ".mp3" entry doesn't enable its
// track.
Mp4BoxParse::Result Mp4BoxParse::audioEntry(Mp4Track& t, Mp4SampleDescription& desc, uint64_t entryEnd, uint32_t size,
    uint32_t format)
{
    t.audioSeen = true;
    const uint16_t version = in.u16();
    if (size < (version == 1 ? kAudioVersion1Fields : kAudioFields))
        return fail();
    in.skip(6);
    desc.channels = in.u16();
    desc.sampleSize = in.u16();
    in.skip(4);
    // The rate is 16.16 fixed point: 0xAC440000 / 65536 is 44100.
    desc.sampleRate = in.u32() / 65536.0;
    if (version == 1)
        in.skip(16);
    if (format == fourCc(".mp3")) {
        if (d.audioKind == 0) {
            d.audioKind = 8;
            d.audioTrack = d.trackCount - 1;
            t.enabled = true;
        }
        return kContinue;
    }
    return scanFor(fourCc("esds"), in.position(), entryEnd);
}

// Reads the picture fields and marks the track as video. d.videoTrack is set to the track being
// read, the last one counted, so the latest track with a visual entry holds it.
Mp4BoxParse::Result Mp4BoxParse::visualEntry(Mp4Track& t, Mp4SampleDescription& desc, uint64_t entryEnd, uint32_t size,
    uint32_t format)
{
    if (size < kVisualFields)
        return fail();
    in.skip(16);
    d.videoTrack = d.trackCount - 1;
    t.videoSeen = true;
    const int64_t width = in.u16();
    const int64_t height = in.u16();
    const int64_t a = t.matrix[0], b = t.matrix[1], c = t.matrix[3], dd = t.matrix[4];
    // Applies the 2x2 part of the track matrix, in 16.16 fixed point, to the coded size; 0x8000
    // rounds to nearest. With a = 0x18000 (1.5) and c = 0, a width of 641 gives 962. The 64-bit
    // operands keep the products from overflowing.
    desc.width = int32_t((a * width + c * height + 0x8000) / 0x10000);
    desc.height = int32_t((b * width + dd * height + 0x8000) / 0x10000);
    t.displayWidth = desc.width;
    t.displayHeight = desc.height;
    in.skip(8);
    const uint32_t dataSize = in.u32();
    const uint16_t frames = in.u16();
    in.skip(34);
    const uint16_t depthEnd = in.u16();
    // Other values here are not a failure: the size already stored is kept, but the entry doesn't
    // enable its track.
    if (dataSize != 0 || frames != 1 || depthEnd != 0xFFFF)
        return kContinue;
    const uint64_t rest = entryEnd - in.position();
    // "avc1" goes on to its "avcC" box if at least a box header of 8 bytes is left. The other
    // visual formats need no such box and enable the track at once.
    if (format == fourCc("avc1"))
        return rest >= 8 ? scanFor(fourCc("avcC"), in.position(), entryEnd) : kContinue;
    t.enabled = true;
    d.videoPresent = true;
    return kContinue;
}

Mp4BoxParse::Result Mp4BoxParse::textEntry(Mp4Track& t, Mp4SampleDescription& desc, uint64_t entryEnd)
{
    // The position is already 16 bytes into the entry, so these are taken off to measure the whole
    // length.
    if (entryEnd - (in.position() - kEntryFields) < kTimedTextFields)
        return fail();
    t.textSeen = true;
    t.enabled = true;
    desc.displayFlags = in.u32();
    desc.horizontalJustification = in.u8();
    desc.verticalJustification = in.u8();
    desc.backgroundColor = in.u32();
    desc.boxTop = in.u16();
    desc.boxLeft = in.u16();
    desc.boxBottom = in.u16();
    desc.boxRight = in.u16();
    desc.styleStart = in.u16();
    desc.styleEnd = in.u16();
    desc.styleFont = in.u16();
    desc.faceStyle = in.u8();
    desc.fontSize = in.u8();
    desc.textColor = in.u32();
    d.textTrackPresent = true;
    // The font table box: its header, a count, then id, length and name.
    if (in.position() + 10 <= entryEnd) {
        in.skip(8);
        const uint16_t fonts = in.u16();
        for (uint16_t i = 0; i < fonts && in.position() + 3 <= entryEnd && !in.readError(); ++i) {
            Mp4Font font;
            font.id = in.u16();
            const uint8_t length = in.u8();
            if (in.position() + length > entryEnd)
                break;
            font.name.resize(length);
            in.bytes(reinterpret_cast<uint8_t*>(font.name.data()), length);
            desc.fonts.push_back(std::move(font));
        }
    }
    return kContinue;
}

// Tries every byte position for the box type, so a box nested inside others or placed after
// unknown fields is found too. It then parses boxes from that header to the entry's end. Finding
// none is not an error.
Mp4BoxParse::Result Mp4BoxParse::scanFor(uint32_t type, uint64_t from, uint64_t entryEnd)
{
    // A type follows its 4-byte size, so the search starts 4 bytes after 'from' and a match at
    // 'at' means a box that begins at at - 4.
    for (uint64_t at = from + 4; at + 4 <= entryEnd; ++at) {
        if (stopped())
            return kStop;
        in.seek(at);
        if (in.u32() != type)
            continue;
        if (in.readError())
            return kContinue;
        in.seek(at - 4);
        return boxes(entryEnd, false) ? kContinue : kStop;
    }
    return kContinue;
}

}
