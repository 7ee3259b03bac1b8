// The data-message payloads: the value forms of the writer, onMetaData's
// tags, onTextData's modifiers, onImageData in both forms, and the XMP
// packet's search; read back by the peers' AMF0 reader where it can.
#include "media/stream/progressive/mp4/Mp4DataMessages.h"
#include "media/stream/progressive/mp4/Mp4PayloadWriter.h"
#include "media/stream/progressive/mp4/XmpScanner.h"

#include "tests/media/stream/progressive/mp4/AmfPeer.h"
#include "tests/media/stream/progressive/mp4/Mp4Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace media::stream::mp4::test {

namespace {

// std::search returns the end iterator when nothing matches, so the test is true only for an
// unbroken run of the needle's bytes. An empty needle would match any haystack that is not empty.
bool contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Only the entry list and the sample sizes are set; timescale, language and chunk layout stay at
// the TrackSpec defaults, which the expected strings below depend on.
TrackSpec textTrack(std::vector<uint32_t> sizes)
{
    TrackSpec t;
    t.entries = { timedTextEntry() };
    t.sizes = std::move(sizes);
    return t;
}

// The value sits two boxes deep: a box named by the key holds one "data" box, whose first 8 bytes
// are the 32-bit type and a 32-bit zero. An 8-byte payload therefore gives a "data" box of 24
// bytes inside a key box of 32.
Bytes itemAtom(const char* key, uint32_t type, const Bytes& payload)
{
    Bytes data;
    data.u32(type).u32(0).add(payload);
    return box(key, box("data", data));
}

// Boxes in udtaMore are written beside "meta", after it, so their items come after those of the
// list. The parse is checked with EXPECT, which lets the demuxer be returned even after a
// mismatch. The byte source lives only inside parseAll, so whatever a test builds from the result
// comes from data the demuxer holds itself.
std::unique_ptr<Mp4Demuxer> withItems(const Bytes& ilst, const Bytes& udtaMore = {})
{
    Bytes meta;
    // Four zero bytes stand before the first child, the version and flags that "meta" carries
    // ahead of its boxes.
    meta.u32(0).add(box("ilst", ilst));
    Bytes udta = box("meta", meta);
    udta.add(udtaMore);
    TrackSpec t = textTrack({ 2 });
    auto d = std::make_unique<Mp4Demuxer>();
    EXPECT_EQ(parseAll(*d, writeMovie(MovieSpec({ t }).withMoovExtra(box("udta", udta))).bytes), 1);
    return d;
}

}

TEST(Mp4PayloadWriter, TextForms)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Inputs with zero bytes pass their length to std::string, because a plain literal would end
    // at the first zero. The lone surrogate D83D is written as a three-byte unit: its bits split
    // 1101, 100000, 111101 and give ED A0 BD. U+20AC goes the same way to E2 82 AC.
    const Case cases[] = {
        { "UTF-8 as it is", "caf\xC3\xA9", "caf\xC3\xA9" },
        { "UTF-16 with its mark", std::string("\xFE\xFF\x00\x48\x00\x69", 6), "Hi" },
        { "UTF-16 of 2 and 3 bytes", std::string("\xFE\xFF\x00\xE9\x20\xAC", 6), "\xC3\xA9\xE2\x82\xAC" },
        { "a lone surrogate stays one unit", std::string("\xFE\xFF\xD8\x3D", 4), "\xED\xA0\xBD" },
        { "FF FF is empty", "\xFF\xFFxyz", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mp4PayloadWriter::convertText(c.in), c.out) << c.name;
    Mp4PayloadWriter w(false);
    w.text(std::string("\xFE\xFF\x00\x48\x00\x69", 6));
    // The 16-bit length counts the converted bytes, 2 for "Hi", and not the 6 bytes that went in.
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t> { 0x02, 0, 2, 'H', 'i' }));
    // From 65,536 bytes on: the long string.
    Mp4PayloadWriter longText(false);
    // 0x10000 is the first length that does not fit 16 bits. The marker changes to 0x0C and the
    // length takes four bytes, 00 01 00 00; only this head is compared.
    longText.text(std::string(0x10000, 'a'));
    EXPECT_EQ(std::vector<uint8_t>(longText.bytes().begin(), longText.bytes().begin() + 5),
        (std::vector<uint8_t> { 0x0C, 0, 1, 0, 0 }));
    // The byte A9 is taken as the character U+00A9 and becomes two UTF-8 bytes, so the
    // four-character code turns into a string of five bytes.
    EXPECT_EQ(Mp4PayloadWriter::fourCcString(fourCc("\xA9nam")), "\xC2\xA9nam");
    // The code packs three letters of 5 bits, each counted from 0x60: 0x15C7 splits into 5, 14 and
    // 7, which are e, n and g. A code of zero is expected as three spaces.
    EXPECT_EQ(Mp4PayloadWriter::languageString(0x15C7), "eng");
    EXPECT_EQ(Mp4PayloadWriter::languageString(0), "   ");
}

TEST(Mp4PayloadWriter, VariableLengthIntegers)
{
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    // Values stand on both sides of each change of length. Seven bits go into a byte, high bits
    // first, with 0x80 set while more follow, so 0x80 becomes 81 00. A fourth byte carries 8 bits
    // instead of 7: 0x200000 is shifted by 22, 15, 8 and 0 and gives 80 C0 80 00.
    const Case cases[] = {
        { 0x7F, { 0x7F } },
        { 0x80, { 0x81, 0x00 } },
        { 0x3FFF, { 0xFF, 0x7F } },
        { 0x4000, { 0x81, 0x80, 0x00 } },
        { 0x1FFFFF, { 0xFF, 0xFF, 0x7F } },
        { 0x200000, { 0x80, 0xC0, 0x80, 0x00 } },
        { 0x3FFFFFFF, { 0xFF, 0xFF, 0xFF, 0xFF } },
        { 0x40000000, { 0x00 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        Mp4PayloadWriter::putVariableInteger(out, c.value);
        EXPECT_EQ(out, c.bytes) << std::hex << c.value;
    }
}

TEST(Mp4DataMessages, TagsByDataType)
{
    Bytes ilst;
    // Four 16-bit words are stored, but only the two in the middle, 3 and 12, are expected in the
    // result.
    ilst.add(itemAtom("trkn", 0, Bytes().u16(0).u16(3).u16(12).u16(0)));
    ilst.add(itemAtom("tmpo", 21, Bytes().u16(0).u16(120)));
    ilst.add(itemAtom("\xA9nam", 1, Bytes().text("Clip")));
    // This item must leave no trace: neither its name nor a place in the count, which is 4 for the
    // items around it.
    ilst.add(itemAtom("rtng", 77, Bytes { 1 }));
    // "titl" is a direct child of "udta" and has no "data" box: a packed language code comes first
    // and the text runs to the end of the box.
    auto d = withItems(ilst, fullBox("titl", 0, 0, Bytes().u16(0x15C7).text("Title")));
    const std::vector<std::string> lines = describeAmf(buildOnMetaData(*d, false));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2 \"onMetaData\"");
    // A number pair as a strict array; a single value as a number; the
    // language after the key; a type kept as its bytes (77 is not kept).
    EXPECT_NE(lines[1].find("tags=ecma(4){trkn=[3,12],tmpo=120,\xC2\xA9nam=\"Clip\",titl-eng=\"Title\"}"), std::string::npos)
        << lines[1];
}

TEST(Mp4DataMessages, ImageItemsInBothForms)
{
    Bytes ilst;
    // Three different payloads under one key let the checks tell which items an array holds.
    ilst.add(itemAtom("covr", 13, Bytes { 0xFF, 0xD8 }));
    ilst.add(itemAtom("covr", 13, Bytes { 0xFF, 0xD9 }));
    ilst.add(itemAtom("covr", 13, Bytes { 0x01 }));
    auto d = withItems(ilst);
    ASSERT_EQ(d->items.size(), 3u);
    // AMF3: three properties of the name, holding the run from each on.
    const std::vector<uint8_t> amf3 = buildOnMetaData(*d, true);
    // The AMF3 form starts with one extra zero byte, which is why the reader below is told to
    // begin at position 1.
    ASSERT_EQ(amf3[0], 0);
    // Builds the bytes a property must begin with: the name with its 16-bit length, the strict
    // array marker 0x0A, a 32-bit count, then 0x11, which switches to AMF3, and 0x0C, the AMF3
    // byte array.
    auto arrayOf = [](uint32_t count) {
        return std::vector<uint8_t> { 0, 4, 'c', 'o', 'v', 'r', 0x0A, 0, 0, 0, uint8_t(count), 0x11, 0x0C };
    };
    // The first property holds all three images, the second the last two and the third only the
    // last, so each count has to occur.
    for (uint32_t count : { 3u, 2u, 1u })
        EXPECT_TRUE(contains(amf3, arrayOf(count))) << count;
    // The reader sees the byte arrays of the last property (names repeat).
    const std::vector<std::string> lines = describeAmf(amf3, 1);
    ASSERT_EQ(lines.size(), 2u);
    // The header counts three properties, yet one is shown: a later property of the same name
    // replaces the earlier one in the reader, which leaves the array with the single byte 01.
    EXPECT_NE(lines[1].find("tags=ecma(3){covr=[bytes(01)]}"), std::string::npos) << lines[1];
    // AMF0: three numbers 0.
    const std::vector<uint8_t> amf0 = buildOnMetaData(*d, false);
    // The name is followed by the number marker 0 and the eight zero bytes of a double.
    const std::vector<uint8_t> zero = { 0, 4, 'c', 'o', 'v', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    size_t zeros = 0;
    // The step by one byte after a match is needed, since a search from the same place would find
    // the same match without end.
    for (auto at = amf0.begin(); (at = std::search(at, amf0.end(), zero.begin(), zero.end())) != amf0.end(); ++at)
        ++zeros;
    EXPECT_EQ(zeros, 3u);
}

TEST(Mp4DataMessages, MetaDataDescribesTheTracks)
{
    TrackSpec video;
    video.entries = { visualEntry("avc1", 320, 240, avcConfig(77, 31)) };
    video.sizes = { 10, 4, 4, 4 };
    video.sync = { 1, 3 };
    video.timescale = 12800;
    // 51200 / 12800 is 4 seconds and the audio track lasts 5; the expected duration is 5.
    video.duration = 51200;
    // One run of 4 samples, 512 ticks each: 12800 / 512 gives the expected frame rate of 25, and
    // the third sample starts at 1024 / 12800 = 0.08.
    video.times = { { 4, 512 } };
    TrackSpec audio;
    // The top five bits of 0x12 are 2, which comes back as aacaot.
    audio.entries = { audioEntry("mp4a", 2, 44100, esds({ 0x12, 0x10 })) };
    audio.sizes = { 6, 6 };
    audio.timescale = 44100;
    audio.duration = 44100 * 5;
    audio.language = 0x15C7;
    Bytes chapters;
    // One chapter: an 8-bit count, a 64-bit start, an 8-bit title length and the title. The start
    // of 500 is expected as 0.5 seconds.
    chapters.u8(1).u64(500).u8(2).text("Go");
    const Movie movie = writeMovie(MovieSpec({ video, audio }).withMoovExtra(box("udta", fullBox("chpl", 0, 0, chapters))));
    Mp4Demuxer d;
    ASSERT_EQ(parseAll(d, movie.bytes), 1);
    const std::vector<std::string> lines = describeAmf(buildOnMetaData(d, false));
    ASSERT_EQ(lines.size(), 2u);
    // The whole line is compared, so the order of the properties is part of what is checked. Sync
    // samples 1 and 3 count from 1, hence the indexes 0 and 2 into the offsets. Video keeps the
    // default language and has no language property; audio sets one and has it.
    const std::string want = "8 ecma(0){duration=5,moovposition=" + std::to_string(movie.moovStart)
        + ",width=320,height=240,videocodecid=\"avc1\",audiocodecid=\"mp4a\",avcprofile=77,avclevel=31,aacaot=2,"
          "videoframerate=25,seekpoints=[{time=0,offset="
        + std::to_string(movie.offsets[0][0]) + "},{time=0.08,offset=" + std::to_string(movie.offsets[0][2])
        + "}],audiosamplerate=44100,audiochannels=2,chapters=[{time=0.5,title=\"Go\"}],trackinfo=["
          "{length=51200,timescale=12800,sampledescription=[{sampletype=\"avc1\"}]},"
          "{length=220500,timescale=44100,language=\"eng\",sampledescription=[{sampletype=\"mp4a\"}]}]}";
    EXPECT_EQ(lines[1], want);
}

TEST(Mp4DataMessages, TextDataWithModifiers)
{
    auto d = std::make_unique<Mp4Demuxer>();
    ASSERT_EQ(parseAll(*d, writeMovie(MovieSpec({ textTrack({ 2 }) })).bytes), 1);
    struct Case {
        const char* name;
        Bytes sample;
        std::string want;
    };
    Bytes styles;
    // A count of 2, then records of 12 bytes: start, end, font, face flags, size and colour. The
    // colour 0xFF0000FF is expected as the unsigned number 4278190335.
    styles.u16(2).u16(0).u16(2).u16(1).u8(1).u8(12).u32(0xFF0000FF).u16(2).u16(5).u16(1).u8(0).u8(14).u32(0x00FF00FF);
    // Each sample is a 16-bit text length in bytes, the text, then modifier boxes. The length of
    // the UTF-16 case is 6 because the byte order mark counts. The shadow offset 0xFFFE is read as
    // signed, so it gives -2. The karaoke times 500 and 1500 become 0.5 and 1.5. The cut colour
    // field has two bytes of its four, and 0x0102 gives 258.
    const std::vector<Case> cases = {
        { "only a length of 0", Bytes().u16(0), "8 ecma(0){trackid=0,text=\"\"}" },
        { "UTF-16 text", Bytes().u16(6).u16(0xFEFF).u16('H').u16('i'), "8 ecma(0){trackid=0,text=\"Hi\"}" },
        { "a text cut by the sample", Bytes().u16(10).text("abc"), "8 ecma(0){trackid=0,text=\"abc\"}" },
        { "two styles", Bytes().u16(5).text("Hello").add(box("styl", styles)),
            "8 ecma(0){trackid=0,text=\"Hello\",style=[{startchar=0,endchar=2,fontid=1,facestyleflags=1,fontsize=12,"
            "textcolor=4278190335},{startchar=2,endchar=5,fontid=1,facestyleflags=0,fontsize=14,textcolor=16711935}]}" },
        { "highlight, colour, box, wrap, shadow", Bytes().u16(0).add(box("hlit", Bytes().u16(1).u16(3))).add(box("hclr", Bytes().u32(7)))
            .add(box("tbox", Bytes().u16(1).u16(2).u16(3).u16(4))).add(box("twrp", Bytes { 1 }))
            .add(box("drpo", Bytes().u16(0xFFFE).u16(3))).add(box("drpt", Bytes().u16(9))),
            "8 ecma(0){trackid=0,text=\"\",highlight={startchar=1,endchar=3},highlightcolor=7,textbox={top=1,left=2,"
            "bottom=3,right=4},wrapflag=1,dropshadowoffsetx=-2,dropshadowoffsety=3,dropshadowalpha=9}" },
        { "karaoke and delay over the movie timescale", Bytes().u16(0).add(box("krok", Bytes().u32(500).u16(1).u32(1500).u16(0).u16(4)))
            .add(box("dlay", Bytes().u32(250))),
            "8 ecma(0){trackid=0,text=\"\",karaoke={starttime=0.5,highlight=[{endtime=1.5,startchar=0,endchar=4}]},"
            "scrolldelay=0.25}" },
        { "hypertext", Bytes().u16(0).add(box("href", Bytes().u16(0).u16(4).u8(3).text("a.b").u8(1).text("x"))),
            "8 ecma(0){trackid=0,text=\"\",hypertext={startchar=0,endchar=4,url=\"a.b\",alt=\"x\"}}" },
        { "a field cut by the sample end keeps its bytes", Bytes().u16(0).u32(10).text("hclr").u16(0x0102),
            "8 ecma(0){trackid=0,text=\"\",highlightcolor=258}" },
        // A modifier size below 8 once started the next box where this one
        // began and looped for ever; it ends the list.
        { "a size of 4 ends the modifiers", Bytes().u16(0).u32(4).text("hclr").u32(7).add(box("twrp", Bytes { 1 })),
            "8 ecma(0){trackid=0,text=\"\"}" },
        { "a 64-bit size whose low half is 0", Bytes().u16(0).u32(1).text("hclr").u64(uint64_t(1) << 32).u32(7),
            "8 ecma(0){trackid=0,text=\"\"}" },
        { "a size of 0 ends the modifiers", Bytes().u16(0).u32(0).text("twrp").u8(1), "8 ecma(0){trackid=0,text=\"\"}" },
        { "unknown modifiers are skipped", Bytes().u16(0).add(box("zzzz", Bytes { 1, 2 })).add(box("twrp", Bytes { 0 })),
            "8 ecma(0){trackid=0,text=\"\",wrapflag=0}" },
    };
    for (const Case& c : cases) {
        // The arguments after the demuxer are the track index, the sample bytes and their count;
        // false asks for the AMF0 form, which the reader takes from position 0.
        const std::vector<std::string> lines = describeAmf(buildOnTextData(*d, 0, c.sample.data(), c.sample.size(), false));
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], "2 \"onTextData\"") << c.name;
        EXPECT_EQ(lines[1], c.want) << c.name;
    }
    // The movie has one track, so index 1 names none and the payload is empty, without even the
    // name string.
    EXPECT_TRUE(buildOnTextData(*d, 1, nullptr, 0, false).empty());
}

TEST(Mp4DataMessages, ImageDataInBothForms)
{
    auto d = std::make_unique<Mp4Demuxer>();
    ASSERT_EQ(parseAll(*d, writeMovie(MovieSpec({ textTrack({ 2 }) })).bytes), 1);
    const uint8_t png[] = { 0x89, 'P', 'N', 'G' };
    const std::vector<std::string> amf3 = describeAmf(buildOnImageData(*d, 0, png, 4, true), 1);
    ASSERT_EQ(amf3.size(), 2u);
    EXPECT_EQ(amf3[1], "8 ecma(0){trackid=0,data=bytes(89504e47)}");
    // AMF0 has no byte array type, so the same image yields only the track id and no data
    // property.
    const std::vector<std::string> amf0 = describeAmf(buildOnImageData(*d, 0, png, 4, false));
    ASSERT_EQ(amf0.size(), 2u);
    EXPECT_EQ(amf0[1], "8 ecma(0){trackid=0}");
    // Index 5 is past the only track; as with text, an unknown track gives no bytes at all.
    EXPECT_TRUE(buildOnImageData(*d, 5, png, 4, true).empty());
}

namespace {

const uint8_t kXmpId[16] = { 0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC };

// An XMP packet in its "uuid" box, as the published format for ISO base
// media files places it.
Bytes xmpBox(const std::string& packet)
{
    Bytes body;
    // The 16-byte id directly follows the box header. The packet after it has no length field of
    // its own, so its end is the end of the box.
    body.insert(body.end(), kXmpId, kXmpId + 16);
    body.text(packet);
    return box("uuid", body);
}

// Both packet markers belong to the expected text, since the scanner's result is compared with
// this whole string. The three escaped bytes are the byte order mark in UTF-8.
const std::string kPacket = "<?xpacket begin=\"\xEF\xBB\xBF\"?>"
                            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                            "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>video/mp4</dc:format>"
                            "</rdf:Description></rdf:RDF><?xpacket end=\"w\"?>";

}

TEST(XmpScanner, FindsThePacketBeforeOrDirectlyAfterTheMovieBox)
{
    TrackSpec t = textTrack({ 2 });
    struct Case {
        const char* name;
        Movie movie;
        bool found;
    };
    // Directly after the movie box, with the media first.
    MovieSpec after = MovieSpec({ t }).withAfter(xmpBox(kPacket));
    // After the media, with the movie box first: not looked for there.
    MovieSpec late = MovieSpec({ t }).movieFirst().withAfter(xmpBox(kPacket));
    // Another uuid box first, then the packet: both directly after.
    Bytes twoUuids = box("uuid", Bytes().zeros(20));
    // Both boxes are written as one run, so the scanner has to step over the first by its size to
    // reach the packet.
    twoUuids.add(xmpBox(kPacket));
    MovieSpec second = MovieSpec({ t }).withAfter(twoUuids);
    // A free box in between ends the search.
    Bytes freeFirst = box("free", Bytes().zeros(4));
    freeFirst.add(xmpBox(kPacket));
    MovieSpec gap = MovieSpec({ t }).withAfter(freeFirst);
    const Case cases[] = {
        { "directly after moov", writeMovie(after), true },
        { "after the media", writeMovie(late), false },
        { "second uuid after moov", writeMovie(second), true },
        { "a free box in between", writeMovie(gap), false },
    };
    for (const Case& c : cases) {
        MemoryByteSource source(c.movie.bytes);
        XmpScanner scanner;
        // A result of 0 can mean "not there" or "not yet"; done() tells the two apart, which is
        // why it is checked for the cases without a packet too.
        EXPECT_EQ(scanner.scan(source, nullptr, int64_t(c.movie.bytes.size())), c.found ? 1 : 0) << c.name;
        EXPECT_EQ(scanner.found(), c.found) << c.name;
        EXPECT_TRUE(scanner.done()) << c.name;
        if (c.found) {
            EXPECT_EQ(scanner.text(), kPacket) << c.name;
        }
    }
    // Before its bytes are held the scan waits, then finds it.
    const Movie movie = writeMovie(after);
    MemoryByteSource source(movie.bytes);
    // With the media first, the packet's box is the last in the file, so holding back 10 bytes
    // cuts its tail while the movie box is complete.
    source.setAvailable(movie.bytes.size() - 10);
    XmpScanner scanner;
    EXPECT_EQ(scanner.scan(source, nullptr, int64_t(movie.bytes.size())), 0);
    EXPECT_FALSE(scanner.done());
    source.setAvailable(movie.bytes.size());
    // The same scanner goes on from its unfinished scan, with no reset in between.
    EXPECT_EQ(scanner.scan(source, nullptr, int64_t(movie.bytes.size())), 1);
    const std::vector<std::string> lines = describeAmf(scanner.buildOnXMPData(false));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2 \"onXMPData\"");
    // The reader shows this string only by its length; the content was compared through text()
    // above.
    EXPECT_EQ(lines[1], "8 ecma(0){data=string(" + std::to_string(kPacket.size()) + ")}");
}

}
