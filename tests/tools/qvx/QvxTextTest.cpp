/*
 * Checks the text form of movies in three ways. Most lines of text are compared with the builder
 * calls that should give the same tags, so there the builders are the reference. A second group
 * compares with bytes written out by hand, which also pins down the encoding itself. Both go
 * through tagsOf, which supplies the movie line and returns the tags alone. The error cases call
 * readMovieText directly, because the movie line and the line numbers are themselves under test.
 */
#include "tools/qvx/QvxText.h"
#include "tools/qvx/ShapeBodies.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace qvx;

namespace {

std::vector<uint8_t> tagsOf(const std::string& lines)
{
    TextMovie movie = readMovieText("movie version=10 frame=0,100,0,100 rate=12\n" + lines);
    return movie.writer.bytes();
}

TEST(QvxText, LinesBuildTheSameTagsAsTheBuilders)
{
    // The builders are lambdas without captures, which convert to plain function pointers. A row
    // can therefore use nothing of the test's locals and has to make all its values itself.
    struct Case { const char* text; std::vector<uint8_t> (*build)(); };
    const Case cases[] = {
        { "ShowFrame\nEnd", [] { TagList t; t.showFrame().end(); return t.bytes(); } },
        { "FileAttributes flags=0x01000008", [] { TagList t; t.fileAttributes(0x01000008); return t.bytes(); } },
        { "SetBackgroundColor color=#102030", [] { TagList t; t.setBackgroundColor({ 0x10, 0x20, 0x30 }); return t.bytes(); } },
        { "FrameLabel name=\"a b\\\"c\" anchor=1", [] { TagList t; t.frameLabel("a b\"c", true); return t.bytes(); } },
        { "SceneLabels scenes=0:\"S\" labels=3:\"x\",300:\"y\"",
          [] { TagList t; t.sceneAndFrameLabelData({ { 0, "S" } }, { { 3, "x" }, { 300, "y" } }); return t.bytes(); } },
        { "DefineShape version=4 id=7 bounds=0,10,0,10 edges=1,9,1,9 flags=4 fills=#ff000080 lines=20:#00ff00 path=\"M 1,2 F0 1 L 1 l 5,0 q 1,1,1,-1\"",
          [] {
              // The path commands M, F0, L, l and q stand for moveTo, fill0, line, lineBy and
              // curveBy, in the order written. A colour of eight digits carries its alpha last, so
              // #ff000080 is 255, 0, 0, 128; the line's colour has six digits and gives none.
              Shape s;
              s.bounds = { 0, 10, 0, 10 };
              s.edgeBounds = { 1, 9, 1, 9 };
              s.flags = 4;
              s.fills = { { 255, 0, 0, 128 } };
              s.lines = { { 20, { 0, 255, 0 } } };
              s.moveTo(1, 2).fill0(1).line(1).lineBy(5, 0).curveBy(1, 1, 1, -1);
              TagList t;
              t.defineShape(4, 7, s);
              return t.bytes();
          } },
        { "DefineText version=2 id=3 bounds=0,100,0,50 matrix=1,0,0,1,5,6 glyphBits=33 runs=font=1/height=240/color=#01020304/x=-5/y=200/glyphs=0:600+3:-20;glyphs=1:10;flags=0x41/glyphs=2:1",
          [] {
              // In the text, ";" parts the runs, "/" the keys of a run and "+" its glyphs, each as
              // index:advance. The second run gives only glyphs and the third adds flags: keys
              // that are left out must leave the run as a fresh Text::Run has it. The matrix scale
              // 1 becomes 0x10000, while the offsets 5 and 6 stay whole numbers.
              Text text;
              text.bounds = { 0, 100, 0, 50 };
              text.matrix = Matrix { 0x10000, 0, 0, 0x10000, 5, 6 };
              text.glyphBits = 33;
              Text::Run a;
              a.font = 1;
              a.height = 240;
              a.colour = Rgba { 1, 2, 3, 4 };
              a.x = -5;
              a.y = 200;
              a.glyphs = { { 0, 600 }, { 3, -20 } };
              Text::Run b;
              b.glyphs = { { 1, 10 } };
              Text::Run c;
              c.flags = 0x41;
              c.glyphs = { { 2, 1 } };
              text.runs = { a, b, c };
              TagList t;
              t.defineText(2, 3, text);
              return t.bytes();
          } },
        { "PlaceObject version=3 depth=4 id=2 matrix=2,0,0,0.5,-20,40 name=\"n\" class=\"C\" blend=3 visible=0 ratio=9 clipDepth=5",
          [] {
              // Scales are written as decimals and stored in 16.16 fixed point: 2 becomes 0x20000
              // and 0.5 becomes 0x8000. The last two values, -20 and 40, are not scaled.
              Placement p;
              p.version = 3;
              p.depth = 4;
              p.character = 2;
              p.matrix = Matrix { 0x20000, 0, 0, 0x8000, -20, 40 };
              p.name = "n";
              p.className = "C";
              p.blendMode = 3;
              p.visible = 0;
              p.ratio = 9;
              p.clipDepth = 5;
              TagList t;
              t.placeObject(p);
              return t.bytes();
          } },
        { "PlaceObject version=4 depth=2 filters=blur/blurX=2/blurY=3.5/quality=2,dropshadow/color=#10203040/angle=-1/strength=2/inner=1/composite=0/quality=31,gradientglow/colors=#ff0000ff;#00ff0080/ratios=0;255/onTop=1,convolution/matrixX=2/matrixY=1/matrix=1;-1/divisor=2/default=#01020304/clamp=1,raw/id=9/bytes=01 filterCount=6 blend=1",
          [] {
              // filterCount sets the count that is written, here 6 for a list of five, so a text
              // can describe a list that does not match its count. Fixed point differs by field:
              // blurY=3.5 is 0x38000 and angle=-1 is 0xffff0000 with 16 fraction bits, but
              // strength=2 is 0x200 with 8. The "raw" filter takes an id and bytes as they are.
              FilterList list;
              list.count = 6;
              Filter blur;
              // No id is set for the blur, so the row also relies on blur being the kind a new
              // Filter starts with.
              blur.blurX = 0x20000;
              blur.blurY = 0x38000;
              blur.quality = 2;
              Filter shadow;
              shadow.id = Filter::DropShadow;
              shadow.color = { 0x10, 0x20, 0x30, 0x40 };
              shadow.angle = 0xffff0000;
              shadow.strength = 0x200;
              shadow.inner = true;
              shadow.compositeSource = false;
              shadow.quality = 31;
              Filter gradient;
              gradient.id = Filter::GradientGlow;
              gradient.colors = { { 255, 0, 0, 255 }, { 0, 255, 0, 128 } };
              gradient.ratios = { 0, 255 };
              gradient.onTop = true;
              Filter convolution;
              convolution.id = Filter::Convolution;
              convolution.matrixX = 2;
              convolution.matrixY = 1;
              convolution.matrix = { 1, -1 };
              convolution.divisor = 2;
              convolution.defaultColor = { 1, 2, 3, 4 };
              convolution.clamp = true;
              Filter unknown;
              unknown.id = 9;
              unknown.raw = std::vector<uint8_t> { 1 };
              list.filters = { blur, shadow, gradient, convolution, unknown };
              Placement p;
              p.version = 4;
              p.depth = 2;
              p.filters = list;
              p.blendMode = 1;
              TagList t;
              t.placeObject(p);
              return t.bytes();
          } },
        { "DoTVX2 flags=1 name=\"f\" bytes=aabb", [] { TagList t; std::vector<uint8_t> b { 0xaa, 0xbb }; t.doTvx2(1, "f", b); return t.bytes(); } },
        { "SymbolClass symbols=0:\"Main\",5:\"Ball\"", [] { TagList t; t.symbolClass({ { 0, "Main" }, { 5, "Ball" } }); return t.bytes(); } },
        { "ImportAssets2 url=\"lib.qvx\" assets=1:\"A\"", [] { TagList t; t.importAssets2("lib.qvx", { { 1, "A" } }); return t.bytes(); } },
        { "DefineBinaryData id=3 text=\"hi\\x00\"", [] { TagList t; std::vector<uint8_t> b { 'h', 'i', 0 }; t.defineBinaryData(3, b); return t.bytes(); } },
        { "Sprite id=9\nShowFrame\nEndSprite", [] { TagList inner; inner.showFrame(); TagList t; t.defineSprite(9, inner); return t.bytes(); } },
        { "DefineFont version=3 id=4 name=\"F\" flags=2 language=3 glyphs=65:\"M 0,0 F0 1 l 10,0 l 0,10\",300:\"\" layout=5,6,7 advances=11,12 kerning=65:300:-9",
          [] {
              // advances are matched to glyphs by position: 11 goes to code 65 and 12 to code 300.
              // layout=5,6,7 gives ascent, descent and leading and turns the layout on. A glyph
              // with an empty path still gets one fill in its outline, just like the one that
              // draws.
              Font font;
              font.name = "F";
              font.flags = 2;
              font.language = 3;
              Font::Glyph a;
              a.code = 65;
              a.outline.fills = { Rgba {} };
              a.outline.moveTo(0, 0).fill0(1).lineBy(10, 0).lineBy(0, 10);
              a.advance = 11;
              Font::Glyph wide;
              wide.code = 300;
              wide.outline.fills = { Rgba {} };
              wide.advance = 12;
              font.glyphs = { a, wide };
              font.layout = true;
              font.ascent = 5;
              font.descent = 6;
              font.leading = 7;
              font.kerning = { { 65, 300, -9 } };
              TagList t;
              t.defineFont(3, 4, font);
              return t.bytes();
          } },
        { "DefineFont4 id=5 name=\"Sans\" flags=5 data=4f54544f\nDefineFont4 id=6 name=\"\"",
          [] {
              TagList t;
              // The hex data 4f54544f is the four letters OTTO. The second line leaves out flags
              // and data, which must come out as 0 and as no bytes.
              t.defineFont4(5, 5, "Sans", std::vector<uint8_t> { 'O', 'T', 'T', 'O' }).defineFont4(6, 0, "", {});
              return t.bytes();
          } },
        { "DefineFontInfo version=2 id=4 name=\"F\" flags=0x20 language=2 codes=65,66",
          [] { TagList t; t.defineFontInfo(2, 4, "F", 0x20, 2, { 65, 66 }); return t.bytes(); } },
        { "DefineButton2 id=6 menu=1 records=1:2:3,8:2:4",
          [] {
              // A record in the text is states:id:depth. The first, 1:2:3, sets no states here
              // because 1 is what a new ButtonRecord has; the second needs its 8 spelled out.
              ButtonRecord up, hit;
              up.character = 2;
              up.depth = 3;
              hit.states = 8;
              hit.character = 2;
              hit.depth = 4;
              TagList t;
              t.defineButton2(6, true, { up, hit });
              return t.bytes();
          } },
        { "DefineButton id=6 records=1:2:3",
          [] {
              ButtonRecord up;
              up.character = 2;
              up.depth = 3;
              TagList t;
              t.defineButton(6, { up });
              return t.bytes();
          } },
        { "DefineMorphShape version=2 id=7 bounds=0,20,0,40 endBounds=0,60,0,80 flags=1\nDefineMorphShape id=8 bounds=0,1,0,1 bytes=00",
          [] {
              TagList t;
              // Without bytes= the reader supplies the body of a default MorphBody. The second
              // line leaves out version and endBounds: the version is then 1, and the end bounds
              // repeat the start bounds.
              t.defineMorphShape(2, 7, { 0, 20, 0, 40 }, { 0, 60, 0, 80 }, morphBody(MorphBody(), true), 1);
              t.defineMorphShape(1, 8, { 0, 1, 0, 1 }, { 0, 1, 0, 1 }, std::vector<uint8_t> { 0 });
              return t.bytes();
          } },
        { "DefineVideoStream id=5 frames=3 width=160 height=120 flags=3 codec=4\nVideoFrame id=5 frame=2 bytes=0102",
          [] { TagList t; t.defineVideoStream(5, 3, 160, 120, 3, 4).videoFrame(5, 2, std::vector<uint8_t> { 1, 2 }); return t.bytes(); } },
        { "EnableTelemetry\nEnableTelemetry digest=abcd",
          [] { TagList t; t.enableTelemetry().enableTelemetry(std::vector<uint8_t> { 0xab, 0xcd }); return t.bytes(); } },
        // The debugger tags as their bodies are laid out: 58 the password
        // text; 64 a reserved word, then the text.
        { "EnableDebugger password=\"pw\"\nEnableDebugger2 password=\"pw\"\nEnableDebugger2",
          [] {
              TagList t;
              t.raw(58, std::vector<uint8_t> { 'p', 'w', 0 }).raw(64, std::vector<uint8_t> { 0, 0, 'p', 'w', 0 });
              // Without a password the text is empty but its closing zero is still written, so the
              // body is the reserved word and one more byte.
              t.raw(64, std::vector<uint8_t> { 0, 0, 0 });
              return t.bytes();
          } },
        { "DoAction bytes=0700\nDoInitAction id=3 bytes=0800\nFreeCharacter id=3\nSetTabIndex depth=2 index=7",
          [] {
              TagList t;
              t.doAction(std::vector<uint8_t> { 7, 0 }).doInitAction(3, std::vector<uint8_t> { 8, 0 }).freeCharacter(3).setTabIndex(2, 7);
              return t.bytes();
          } },
        { "ImportAssets url=\"a.qvx\" assets=1:\"A\"\nScriptLimits depth=300 timeout=20\nBitmapShape id=7 depth=2 bounds=0,40,0,20",
          [] { TagList t; t.importAssets("a.qvx", { { 1, "A" } }).scriptLimits(300, 20).bitmapShape(7, 2, { 0, 40, 0, 20 }); return t.bytes(); } },
        { "PlaceObject version=3 depth=1 id=7 image=1 background=#01020304 actions=00000100",
          [] {
              Placement p;
              p.version = 3;
              p.depth = 1;
              p.character = 7;
              p.hasImage = true;
              p.opaqueBackground = Rgba { 1, 2, 3, 4 };
              // The clip actions are passed on as raw bytes and not interpreted, so the text has
              // to give them in file order.
              p.clipActions = std::vector<uint8_t> { 0, 0, 1, 0 };
              TagList t;
              t.placeObject(p);
              return t.bytes();
          } },
    };
    // EXPECT lets the remaining rows run after a mismatch, and the printed text tells which row it
    // was.
    for (const Case& c : cases)
        EXPECT_EQ(tagsOf(c.text), c.build()) << c.text;
}

TEST(QvxText, RawEscapesAndKnownEncodings)
{
    // Tag 700 in the long form: header 0xaf3f, length 2, then the bytes.
    EXPECT_EQ(tagsOf("Tag code=700 bytes=0102 long=1"), (std::vector<uint8_t> { 0x3f, 0xaf, 2, 0, 0, 0, 1, 2 }));
    EXPECT_EQ(tagsOf("Bytes bytes=ffee"), (std::vector<uint8_t> { 0xff, 0xee }));
    // ShowFrame (code 1, length 0), then the reference form: version word 0 and 20 id bytes.
    std::vector<uint8_t> reference = tagsOf("DoTVX block=000102030405060708090a0b0c0d0e0f10111213");
    // Two header bytes, then four for the version word and 20 for the identifier. The length 24 is
    // below 63 and so fits the short header. The identifier thus fills indexes 6 to 25, whose
    // first and last bytes are checked below.
    ASSERT_EQ(reference.size(), 2u + 24u);
    EXPECT_EQ(reference[0], 0x18);   // 72 << 6 | 24 = 0x1218
    EXPECT_EQ(reference[1], 0x12);
    EXPECT_EQ(reference[6], 0x00);
    EXPECT_EQ(reference[25], 0x13);
    // An encoded count of 300 takes two bytes: 0xac 0x02.
    std::vector<uint8_t> labels = tagsOf("SceneLabels labels=300:\"y\"");
    // After the two header bytes come a scene count of 0, a label count of 1, the frame number and
    // the name with its closing zero. 300 is 2 * 128 + 44: the low seven bits, 0x2c, go first with
    // the top bit set to say that more follows, which gives 0xac, then 2.
    EXPECT_EQ(std::vector<uint8_t>(labels.begin() + 2, labels.end()), (std::vector<uint8_t> { 0, 1, 0xac, 0x02, 'y', 0 }));

    TextMovie movie = readMovieText("movie version=9 frame=0,20,0,20 rate=12.5 frames=7 length=99\nShowFrame\n");
    // frames= and length= take effect through movie.options; they override the counted values, so
    // that a file with a false header can be made.
    std::vector<uint8_t> file = movie.writer.finish(movie.options);
    EXPECT_EQ(file[3], 9);
    EXPECT_EQ(file[4], 99);   // the given length, not the real one
    // Counted back from the end, so that the size of the frame rectangle before it does not
    // matter: the file ends with the two bytes of ShowFrame, and before them stand two bytes of
    // rate and two of frame count.
    size_t rate = file.size() - 2 - 4;
    EXPECT_EQ(file[rate], 0x80);   // 12.5 * 256 = 0x0c80
    EXPECT_EQ(file[rate + 1], 0x0c);
    EXPECT_EQ(file[rate + 2], 7);
}

// DefineEditText: each optional field given sets its flag bit and is written
// in the record's order after the id and bounds; raw= writes any bytes there.
TEST(QvxText, EditTextFieldsFollowTheirFlags)
{
    // An empty raw= writes nothing after the bounds, so this tag is exactly the part that all the
    // cases share. Its size tells where the bytes under test begin.
    const std::vector<uint8_t> head = tagsOf("DefineEditText id=3 bounds=0,0,0,0 raw=");
    const size_t prefix = head.size();
    // The flags are the first two bytes. Text, color, maxLength and font own the bits 0x87 of the
    // first; class and layout own 0x80 and 0x20 of the second. So 0xffff with no such field
    // shrinks to 0x78, 0x5f. The zero after it is the empty variable name, which is written even
    // when not given. In layout the first value takes one byte and the others two, with -4 stored
    // as fc ff.
    struct Case {
        const char* fields;
        std::vector<uint8_t> after;
    } cases[] = {
        { "font=2 height=240 color=#01020304 maxLength=9 layout=1,2,3,-4,5 variable=\"v\" text=\"t\" flags=0x20",
          { 0xa7, 0x20, 2, 0, 0xf0, 0, 1, 2, 3, 4, 9, 0, 1, 2, 0, 3, 0, 0xfc, 0xff, 5, 0, 'v', 0, 't', 0 } },
        { "class=\"C\" height=240", { 0x00, 0x80, 'C', 0, 0xf0, 0, 0 } },
        // Flag bits of absent fields are cleared; the rest pass as given.
        { "flags=0xffff", { 0x78, 0x5f, 0 } },
        { "raw=0a0b", { 0x0a, 0x0b } },
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> tag = tagsOf(std::string("DefineEditText id=3 bounds=0,0,0,0 ") + c.fields);
        ASSERT_EQ(tag.size(), prefix + c.after.size()) << c.fields;
        // The header word is stored low byte first and has the tag code above its six length bits.
        // The length differs from case to case, so only the code is compared.
        EXPECT_EQ((tag[0] | tag[1] << 8) >> 6, 37) << c.fields;
        EXPECT_EQ(std::vector<uint8_t>(tag.begin() + long(prefix), tag.end()), c.after) << c.fields;
    }
}

TEST(QvxText, ErrorsNameTheLine)
{
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        { "ShowFrame", "line 1: the first line must be 'movie'" },
        { "movie version=10 frame=0,1,0,1 rate=1\nWobble", "line 2: unknown tag 'Wobble'" },
        { "movie version=10 frame=0,1,0,1 rate=1\n\nShowFrame x=1", "line 3: 'x' is not a field of ShowFrame" },
        { "movie version=10 frame=0,1,0,1 rate=1\nFrameLabel name=\"open", "line 2: unterminated string" },
        { "movie version=10 frame=0,1,0,1 rate=1\nRemoveObject2 depth=70000", "line 2: 'depth': 70000 is out of range" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDoTVX block=00", "line 2: 'block': a block identifier has 20 bytes" },
        { "movie version=10 frame=0,1,0,1 rate=1\nTag code=5 bytes=abc", "line 2: 'bytes': odd number of hex digits" },
        { "movie version=10 frame=0,1,0,1 rate=1\nSprite id=1\nShowFrame", "line 2: Sprite without EndSprite" },
        { "movie version=10 frame=0,1,0 rate=1", "line 1: 'frame': expected 4 values" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineShape id=1 bounds=0,1,0,1 path=\"Z 1\"", "line 2: 'path': unknown command Z" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineFont version=2 id=1 name=\"F\" glyphs=65:\"\" advances=1,2", "line 2: 'advances': one per glyph" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineFont version=2 id=1 name=\"F\" kerning=65:66", "line 2: 'kerning': expected first:second:adjustment" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineButton2 id=1 records=1:2", "line 2: 'records': expected states:id:depth" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineText version=1 id=1 bounds=0,1,0,1 runs=wobble=1", "line 2: 'runs': unknown key 'wobble'" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineText version=1 id=1 bounds=0,1,0,1 runs=font", "line 2: 'runs': expected key=value, found 'font'" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineText version=1 id=1 bounds=0,1,0,1 runs=glyphs=1", "line 2: 'glyphs': expected index:advance" },
        { "movie version=10 frame=0,1,0,1 rate=1\nDefineText version=3 id=1 bounds=0,1,0,1", "line 2: 'version': 3 is out of range" },
    };
    for (const Case& c : cases) {
        try {
            readMovieText(c.text);
            // Reached only if the text was read without an exception. An exception of another type
            // is not caught here, so it fails the test as well.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const QvxTextError& e) {
            // Compares the characters of the two C strings and not their addresses. The whole
            // message has to match, so a change of wording in the reader needs a change here.
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

} // namespace
