// The ID3 reader against tags python3-mutagen writes (its mid3v2 listing is
// the reference) and against hand-built tags for what mutagen does not write:
// version 2.2, unsynchronisation, compression, damaged sizes and flags. And
// the collection of a tag whose data arrives in pieces.

#include "media/sound/id3/Id3Arrival.h"
#include "media/sound/id3/Id3Reader.h"
#include "media/sound/id3/Id3v1.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Most significant byte first. Syncsafe numbers use seven bits of each byte, so a size cannot look
// like an MPEG sync: 5000 becomes 0, 0, 39, 8 (39 * 128 + 8), against 0, 0, 0x13, 0x88 plain. They
// hold 28 bits; higher bits of 'v' are dropped.
void put32(Bytes& b, uint32_t v, bool syncsafe)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(syncsafe ? (v >> (7 * i)) & 0x7F : v >> (8 * i)));
}

// A version 3 or 4 frame: four-character id, size, two flag bytes, body. Only version 4 writes the
// size syncsafe. 'sizeOverride' declares another size than the body has, for damaged frames and
// for bodies that shrink when stuffing is removed; -1 takes the real size.
Bytes frame(int version, const std::string& id, const Bytes& body, uint8_t status = 0, uint8_t format = 0, int64_t sizeOverride = -1)
{
    Bytes f(id.begin(), id.end());
    put32(f, uint32_t(sizeOverride >= 0 ? sizeOverride : int64_t(body.size())), version == 4);
    f.push_back(status);
    f.push_back(format);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// The text gets its encoding byte in front and no terminator. The byte does not change how the
// text is stored, so 7 simply makes a frame of unknown encoding.
Bytes latin(const std::string& text, uint8_t encoding = 0)
{
    Bytes b(text.size() + 1);
    b[0] = encoding;
    std::copy(text.begin(), text.end(), b.begin() + 1);
    return b;
}

// Ten header bytes, then the frames. The size is syncsafe in every version and leaves the header
// out: one frame of 12 bytes gives a size of 12 and a tag of 22.
Bytes tag(int version, uint8_t flags, const std::vector<Bytes>& frames)
{
    Bytes body;
    for (const Bytes& f : frames)
        body.insert(body.end(), f.begin(), f.end());
    Bytes t {'I', 'D', '3', uint8_t(version), 0, flags};
    put32(t, uint32_t(body.size()), true);
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

Pairs read(const Bytes& data)
{
    return Id3Reader::readAll(data.data(), data.size());
}

Bytes deflate(const Bytes& in)
{
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(size);
    compress(out.data(), &size, in.data(), uLong(in.size()));
    out.resize(size);
    return out;
}

TEST(Id3Reader, HeaderTable)
{
    // parseHeader() has three kinds of answer: the length of the whole tag with its header, 0 when
    // the header reads but the data stops before the tag does, and -1 when the header does not
    // read. Nine bytes give -1, not 0, as a header needs ten.
    struct Case {
        const char* name;
        Bytes data;
        int64_t expected;
    };
    const Bytes good = tag(3, 0, {frame(3, "TIT2", latin("a"))});
    Bytes shortData(good.begin(), good.end() - 1);
    Bytes v5 = good, flags20 = good, flagsFooter = good;
    v5[3] = 5;
    flags20[5] = 0x20;
    flagsFooter[5] = 0x10;
    // The tag is built empty and then gets four more bytes, so its size byte has to be set by
    // hand. The tag is complete at 14 bytes, but its extended header claims 5000, hence -1 and not
    // 0.
    Bytes extendedTooLong = tag(4, 0x40, {});
    put32(extendedTooLong, 5000, true);
    extendedTooLong[9] = 4;   // a 4-byte body: the extended header's size field
    const Case cases[] = {
        {"a valid tag", good, int64_t(good.size())},
        {"nine bytes", Bytes(good.begin(), good.begin() + 9), -1},
        {"no signature", Bytes(20, 'x'), -1},
        {"major version 5", v5, -1},
        {"flags 0x20", flags20, -1},
        {"footer flag", flagsFooter, int64_t(good.size())},
        {"longer than the data", shortData, 0},
        {"extended header past the tag", extendedTooLong, -1},
    };
    for (const Case& k : cases) {
        Id3Reader reader;
        EXPECT_EQ(reader.parseHeader(k.data.data(), k.data.size()), k.expected) << k.name;
    }
}

TEST(Id3Reader, HandBuiltFrameTable)
{
    // Stored with a 0x00 stuffed after the 0xFF.
    const Bytes stuffedText {0, 0xFF, 0x00, 0xE9, '!'};
    Bytes compressedBody = deflate(latin("packed text"));
    Bytes v3compressed;
    // A compressed body starts with its inflated length, 12 here: the encoding byte and 11
    // characters. Version 3 writes it as a plain number, version 4 as a syncsafe one.
    put32(v3compressed, uint32_t(latin("packed text").size()), false);
    v3compressed.insert(v3compressed.end(), compressedBody.begin(), compressedBody.end());
    Bytes v3wrongLength;
    put32(v3wrongLength, 99, false);
    v3wrongLength.insert(v3wrongLength.end(), compressedBody.begin(), compressedBody.end());
    Bytes v4compressed;
    put32(v4compressed, uint32_t(latin("packed text").size()), true);
    v4compressed.insert(v4compressed.end(), compressedBody.begin(), compressedBody.end());
    // 715827882 bytes announced from a 20-byte payload.
    Bytes bomb;
    // The size takes 4 of the 24 bytes. Deflate can expand by about 1032 to 1 at most, some 20 KB
    // from 20 bytes, so a length like this can be refused from the numbers alone.
    put32(bomb, 715827882, false);
    bomb.resize(24, 0x78);
    // After the encoding byte 1 comes a byte order mark, which decides how the pairs of bytes are
    // read. D834 DD1E is the surrogate pair of U+1D11E, F0 9D 84 9E in UTF-8. This text ends with
    // a zero unit and the next one has none; both must give the same string.
    const Bytes utf16le {1, 0xFF, 0xFE, 'h', 0, 'i', 0, 0x34, 0xD8, 0x1E, 0xDD, 0, 0};
    const Bytes utf16be {1, 0xFE, 0xFF, 0, 'h', 0, 'i', 0xD8, 0x34, 0xDD, 0x1E};
    const Bytes utf16noMark {2, 0, 'o', 0, 'k'};
    const Bytes loneHigh {2, 0xD8, 0x34, 0, 'x', 0, 'y'};
    Bytes txxx = latin("mood");
    txxx.push_back(0);
    txxx.insert(txxx.end(), {'c', 'a', 'l', 'm'});
    // The description is UTF-16 and ends with two zero bytes, while the address after it is
    // Latin-1 whatever the encoding byte says, so 0xE9 comes out as C3 A9.
    Bytes wxxx = {1, 0xFF, 0xFE, 'd', 0, 0, 0};
    wxxx.insert(wxxx.end(), {'h', 't', 't', 'p', ':', 0xE9});
    Bytes comm = {0, 'e', 'n', 'g', 'd', 's', 0, 'n', 'o', 't', 'e'};

    struct Case {
        const char* name;
        Bytes data;
        Pairs expected;
    };
    // Where a second frame follows, it tells a skipped frame from an ended tag: TALB is in the
    // result or it is not. Flag bits depend on the version: format 0x40 is encryption in version 3
    // and a grouping byte in version 4. Sizes do too: in the unsynchronised version 3 tag the
    // frame declares 4 bytes, counted without the stuffed zero, while the version 4 frame declares
    // the 5 bytes stored.
    const Case cases[] = {
        {"version 2.2 gives no frames", tag(2, 0, {Bytes {'T', 'T', '2', 0, 0, 2, 0, 'x'}}), {}},
        {"latin-1 and padding", [] {
             Bytes t = tag(3, 0, {frame(3, "TIT2", latin("Caf\xE9")), frame(3, "TPE1", latin("Band"))});
             t.resize(t.size() + 8, 0);
             // The padding counts in the tag's size: 30 + 8 = 38. Adding to the last size byte
             // works while the sum stays below 128.
             t[9] += 8;
             return t;
         }(), {{"TIT2", "Caf\xC3\xA9"}, {"TPE1", "Band"}}},
        {"non-text frames are skipped", tag(3, 0, {frame(3, "APIC", Bytes(40, 7)), frame(3, "TALB", latin("x"))}), {{"TALB", "x"}}},
        {"UTF-16 both marks and a surrogate pair", tag(3, 0, {frame(3, "TIT2", utf16le), frame(3, "TIT3", utf16be), frame(3, "TPE2", utf16noMark)}),
            {{"TIT2", "hi\xF0\x9D\x84\x9E"}, {"TIT3", "hi\xF0\x9D\x84\x9E"}, {"TPE2", "ok"}}},
        {"a lone high surrogate drops the next unit", tag(4, 0, {frame(4, "TIT2", loneHigh)}), {{"TIT2", "y"}}},
        {"user-defined frames give their value", tag(3, 0, {frame(3, "TXXX", txxx), frame(3, "WXXX", wxxx), frame(3, "COMM", comm)}),
            {{"TXXX", "calm"}, {"WXXX", "http:\xC3\xA9"}, {"COMM", "note"}}},
        {"unsynchronised version 3 tag", tag(3, 0x80, {frame(3, "TIT2", stuffedText, 0, 0, 4), frame(3, "TALB", latin("z"))}),
            {{"TIT2", "\xC3\xBF\xC3\xA9!"}, {"TALB", "z"}}},
        {"unsynchronised version 4 frame", tag(4, 0, {frame(4, "TIT2", stuffedText, 0, 0x02), frame(4, "TALB", latin("z"))}),
            {{"TIT2", "\xC3\xBF\xC3\xA9!"}, {"TALB", "z"}}},
        {"compressed version 3 frame", tag(3, 0, {frame(3, "TIT2", v3compressed, 0, 0x80)}), {{"TIT2", "packed text"}}},
        {"compressed version 4 frame", tag(4, 0, {frame(4, "TIT2", v4compressed, 0, 0x09)}), {{"TIT2", "packed text"}}},
        {"a wrong inflated size ends the tag", tag(3, 0, {frame(3, "TIT2", v3wrongLength, 0, 0x80), frame(3, "TALB", latin("after"))}), {}},
        {"a decoded length beyond deflate's ratio ends the tag", tag(3, 0, {frame(3, "TIT2", bomb, 0, 0x80), frame(3, "TALB", latin("after"))}), {}},
        {"encrypted frames are skipped", tag(3, 0, {frame(3, "TIT2", Bytes {1, 0, 'x'}, 0, 0x40), frame(3, "TALB", latin("y"))}), {{"TALB", "y"}}},
        {"a grouping byte with no payload ends the tag", tag(4, 0, {frame(4, "TIT2", {}, 0, 0x40), frame(4, "TALB", latin("y"))}), {}},
        {"a length indicator with no room ends the tag", tag(4, 0, {frame(4, "TIT2", Bytes {0, 1}, 0, 0x01), frame(4, "TALB", latin("y"))}), {}},
        {"a size past the tag ends it", tag(3, 0, {frame(3, "TIT2", latin("abc"), 0, 0, 400)}), {}},
        {"an unknown text encoding drops the frame", tag(3, 0, {frame(3, "TIT2", latin("q", 7)), frame(3, "TALB", latin("y"))}), {{"TALB", "y"}}},
        {"an empty payload has no text", tag(3, 0, {frame(3, "TIT2", {})}), {{"TIT2", ""}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(read(k.data), k.expected) << k.name;
}

TEST(Id3Reader, Id3v1BlocksOfVersions10And11)
{
    auto block = [](bool track) {
        // 200 bytes of other data come first: the block is the last 128 bytes of what is passed
        // in.
        Bytes b(200, 0xAA);
        Bytes t(128, 0);
        std::memcpy(t.data(), "TAG", 3);
        std::memcpy(t.data() + 3, "Song \t\r\n", 8);
        std::memcpy(t.data() + 33, "Artist", 6);
        std::memcpy(t.data() + 63, "Album  ", 7);
        std::memcpy(t.data() + 93, "1999", 4);
        std::memset(t.data() + 97, 'c', 30);
        // The comment fills bytes 97 to 126. A zero at byte 125 makes the block version 1.1, with
        // the track in byte 126, and cuts the comment to 28 characters. Track 0 is still reported,
        // as "0".
        if (track) {
            t[125] = 0;
            t[126] = 0;
        }
        t[127] = 17;
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    Id3v1Fields v10, v11;
    const Bytes a = block(false), b = block(true);
    ASSERT_TRUE(readId3v1(a.data(), a.size(), v10));
    ASSERT_TRUE(readId3v1(b.data(), b.size(), v11));
    EXPECT_EQ(v10.songName, "Song");
    EXPECT_EQ(v10.artist, "Artist");
    EXPECT_EQ(v10.album, "Album");
    EXPECT_EQ(v10.year, "1999");
    EXPECT_EQ(v10.comment, std::string(30, 'c'));
    EXPECT_EQ(v10.track, "");
    EXPECT_EQ(v10.genre, "17");
    EXPECT_EQ(v11.comment, std::string(28, 'c'));
    EXPECT_EQ(v11.track, "0");
    Id3v1Fields none;
    EXPECT_FALSE(readId3v1(a.data(), 127, none));
}

// mid3v2 -l: "ID=text" lines; COMM and TXXX put their description (and
// language) before the text, separated by '='.
Pairs listing(const std::string& path)
{
    Pairs out;
    FILE* p = qx::test::openToolOutput(("mid3v2 -l '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (s.size() < 5 || s[4] != '=')
            continue;
        std::string id = s.substr(0, 4);
        std::string text = s.substr(5);
        // The last '=' starts the text: TXXX=mood=calm gives "calm". A text that holds '=' itself
        // would be cut, so those in the script have none. Without a '=' rfind() gives npos, npos +
        // 1 is 0 and the text stays whole.
        if (id == "COMM" || id == "TXXX")
            text = text.substr(text.rfind('=') + 1);
        out.emplace_back(id, text);
    }
    qx::test::closeToolOutput(p);
    return out;
}

TEST(Id3Reader, MutagenTagsReadAsMid3v2ListsThem)
{
    for (int version : {3, 4}) {
        const std::string path = qx::test::temporaryPath("qx_id3_") + std::to_string(getpid()) + "_" + std::to_string(version) + ".mp3";
        // The file first gets 404 bytes that are no tag; save() then puts the tag in front of
        // them. Two COMM frames that differ in language and description are both kept, which makes
        // six entries.
        const std::string script = "import sys\n"
                                   "from mutagen.id3 import ID3, TIT2, TXXX, COMM, TPE1, TALB\n"
                                   "t = ID3()\n"
                                   "t.add(TIT2(encoding=3, text='Zolvo \\U0001D11E suite'))\n"
                                   "t.add(TPE1(encoding=1, text='Caf\\u00e9 band'))\n"
                                   "t.add(TALB(encoding=0, text='Plain'))\n"
                                   "t.add(TXXX(encoding=1, desc='mood', text='calm'))\n"
                                   "t.add(COMM(encoding=1, lang='eng', desc='', text='first comment'))\n"
                                   "t.add(COMM(encoding=3, lang='deu', desc='two', text='zweiter Kommentar'))\n"
                                   "open(sys.argv[1], 'wb').write(b'\\xff\\xfb\\x90\\x00' + bytes(400))\n"
                                   "t.save(sys.argv[1], v2_version=int(sys.argv[2]))\n";
        const std::string scriptPath = path + ".py";
        // The unnamed stream is destroyed at the end of this statement, which writes the script
        // out before python3 opens it.
        std::ofstream(scriptPath) << script;
        ASSERT_EQ(qx::test::shell(("/usr/bin/python3 " + scriptPath + " " + path + " " + std::to_string(version)).c_str()), 0);
        std::ifstream in(path, std::ios::binary);
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Id3Reader reader;
        ASSERT_GT(reader.parseHeader(data.data(), data.size()), 0) << version;
        EXPECT_EQ(reader.majorVersion(), version);
        Pairs ours = read(data);
        Pairs theirs = listing(path);
        ASSERT_EQ(theirs.size(), 6u) << version;
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs) << version;
        std::remove(path.c_str());
        std::remove(scriptPath.c_str());
    }
}

// A tag followed by MPEG data, handed over in pieces of one size: whole at
// the piece that brings its last byte (told once), holding the tag and
// none of what follows. What is no tag of version 3 or 4, or whose whole
// header does not read, is never whole.
TEST(Id3Arrival, ATagInPiecesIsWholeAtItsLastByte)
{
    const Bytes v3 = tag(3, 0, {frame(3, "TIT2", latin("Tone"))});
    // An extended header of 0x7F bytes, more than the tag holds.
    Bytes extended = tag(3, 0x40, {frame(3, "TIT2", latin("Tone"))});
    // Inserted after the ten header bytes; the tag's size then grows from 15 to 19 to match. The
    // tag is thus complete in length, and what fails is its header.
    extended.insert(extended.begin() + 10, {0, 0, 0, 0x7F});
    extended[9] = uint8_t(extended[9] + 4);
    Bytes notTag = v3;
    notTag[0] = 'X';
    Bytes badFlags = v3;
    badFlags[5] = 0x20;
    struct Case {
        const char* what;
        Bytes tag;
        bool whole;
    };
    for (const Case& c : {
             Case {"version 3", v3, true},
             Case {"version 4", tag(4, 0, {frame(4, "TIT2", latin("Tone"))}), true},
             Case {"no frames", tag(3, 0, {}), true},
             Case {"version 2", tag(2, 0, {}), false},
             Case {"no ID3", notTag, false},
             Case {"flags 0x20", badFlags, false},
             Case {"extended header past the end", extended, false},
         }) {
        // Pieces of 9 end one byte short of the ten-byte header, so it arrives in two parts. 4096
        // brings the tag and the data after it at once.
        for (size_t piece : {size_t(1), size_t(3), size_t(9), size_t(4096)}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            Bytes data = c.tag;
            data.insert(data.end(), 300, 0xFF);
            Id3Arrival arrival;
            size_t wholeAt = 0;
            int told = 0;
            for (size_t at = 0; at < data.size(); at += piece) {
                if (arrival.add(data.data() + at, std::min(piece, data.size() - at))) {
                    ++told;
                    wholeAt = at;
                }
            }
            EXPECT_EQ(arrival.complete(), c.whole);
            EXPECT_EQ(told, c.whole ? 1 : 0);
            if (!c.whole) {
                EXPECT_TRUE(arrival.tag().empty());
                continue;
            }
            // The start of the piece that holds the last byte. The version 3 tag has 25 bytes: in
            // pieces of 9 its byte 24 lies in the piece from 24 / 9 * 9 = 18.
            EXPECT_EQ(wholeAt, (c.tag.size() - 1) / piece * piece);
            EXPECT_EQ(arrival.tag(), c.tag);
        }
    }
    // Started again, it collects the next data.
    Id3Arrival arrival;
    ASSERT_TRUE(arrival.add(v3.data(), v3.size()));
    arrival.reset();
    EXPECT_TRUE(arrival.tag().empty());
    const Bytes v4 = tag(4, 0, {frame(4, "TPE1", latin("Maker"))});
    EXPECT_TRUE(arrival.add(v4.data(), v4.size()));
    EXPECT_EQ(read(arrival.tag()), (Pairs {{"TPE1", "Maker"}}));
}

} // namespace
} // namespace media
