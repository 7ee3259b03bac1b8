// BitmapData.encode through the bound script layer: PNG checked by pngcheck
// and decoded by libpng, JPEG byte for byte against cjpeg of the same RGB
// bytes (the same library), JPEG XR decoded by JxrDecApp and its
// codestream against JxrEncApp's, the argument errors and the output array.

#include "tests/player/bitmaps/BitmapScript.h"
#include "tests/player/loading/images/OracleTools.h"

#include "render/bitmaps/codecs/JxrCodec.h"
#include "render/bitmaps/codecs/JxrContainer.h"

#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using Bytes = std::vector<uint8_t>;

// Unwraps the script atom with unchecked casts, so the argument must be a ByteArray. The reference
// is to the array's own buffer: a write or setPosition through it changes what the script object
// holds.
qorex::ByteArrayBuffer& bufferOf(Atom array)
{
    return static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<qorex::OxmObject>(array))->array()->buffer();
}

// Copies the whole buffer from byte 0, whatever the current position is, so the result stays as it
// is when the array is later written.
Bytes bytesOf(Atom array)
{
    qorex::ByteArrayBuffer& b = bufferOf(array);
    return Bytes(b.getData(), b.getData() + b.getLength());
}

Atom pngOptions(DisplayWorld& w, bool fast) { return w.make("PNGEncoderOptions", { qorex::booleanAtom(fast) }); }
Atom jpegOptions(DisplayWorld& w, double quality) { return w.make("JPEGEncoderOptions", { w.num(quality) }); }
// colorSpace is a ready atom and not a C string, so that a test can also pass null for it.
Atom jxrOptions(DisplayWorld& w, double quantization, Atom colorSpace, double trimFlexBits = 0)
{
    return w.make("JPEGXREncoderOptions", { w.num(quantization), colorSpace, w.num(trimFlexBits) });
}

// Fills a bitmap with a pattern of every kind of pixel: ramps, alpha steps,
// fully transparent and opaque runs.
void paint(DisplayWorld& w, Atom bd, int width, int height)
{
    BitmapDataImpl* b = engineOf(bd);
    const bool alpha = b->transparent();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A transparent bitmap gets an alpha that steps by 37 along a row and 11 down a
            // column, modulo 256. Each seventh column then overrides it with 0 on even rows and
            // 255 on odd ones, the two alphas the unpremultiplying treats apart.
            uint32_t a = alpha ? uint32_t((x * 37 + y * 11) % 256) : 255;
            if (alpha && x % 7 == 0)
                a = y % 2 ? 255 : 0;
            // Colours are scaled by alpha here because the words go straight into the store, which
            // holds premultiplied pixels. With width 40, x 20 and y 0 the ramp gives 130, alpha is
            // 228 and the stored red is 130 * 228 / 255 = 116. The max keeps a bitmap one pixel
            // wide from dividing by zero.
            uint32_t r = uint32_t(x * 255 / std::max(1, width - 1)) * a / 255;
            uint32_t g = uint32_t(y * 255 / std::max(1, height - 1)) * a / 255;
            uint32_t bl = uint32_t((x ^ y) & 0xff) * a / 255;
            b->row(y)[x] = a << 24 | r << 16 | g << 8 | bl;
        }
}

// Straight RGBA, four bytes a pixel, rows from the top without padding. A width of 0 marks a
// failed decode.
struct Rgba {
    uint32_t width = 0, height = 0;
    Bytes pixels;
};

// Decodes with libpng's simplified API. The size is filled in last, after the pixels are read, so
// callers can assert on width and height before they index the pixels.
Rgba decodePng(const Bytes& png)
{
    Rgba out;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return out;
    // Asking for RGBA makes libpng expand a file without alpha to alpha 255, so opaque and
    // transparent bitmaps can be compared by the same code.
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // The row stride of 0 means tightly packed rows, which matches the size PNG_IMAGE_SIZE gave. A
    // failure drops the partly filled pixels too.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
        return Rgba();
    out.width = image.width;
    out.height = image.height;
    return out;
}

TEST(BitmapDataEncode, PngPassesPngcheckAndDecodesToTheUnpremultipliedPixels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        for (bool transparent : { true, false })
            for (bool fast : { false, true }) {
                SCOPED_TRACE(testing::Message() << (transparent ? "transparent" : "opaque") << (fast ? " fast" : ""));
                Atom bd = bitmapData(w, 40, 30, transparent, 0);
                paint(w, bd, 40, 30);
                // The rectangle starts off the origin and ends short of the right and bottom
                // edges, so an encoder that ignored its offset or took the bitmap's width as the
                // row length would give wrong pixels.
                Atom out = w.call(bd, "encode", { rectangle(w, 3, 2, 30, 25), pngOptions(w, fast) });
                const Bytes png = bytesOf(out);
                // Encoding into a new array leaves the position after the last byte written, not
                // at the start.
                EXPECT_EQ(bufferOf(out).getPosition(), png.size());
                const std::string path = imagetest::tempPath("encode.png");
                imagetest::writeFile(path, png);
                EXPECT_TRUE(imagetest::runTool("pngcheck -v '" + path + "' > /dev/null").ran);
                Rgba d = decodePng(png);
                // These must stop the test: the loop below indexes the decoded pixels by 30 by 25,
                // and a failed decode has none.
                ASSERT_EQ(d.width, 30u);
                ASSERT_EQ(d.height, 25u);
                int wrong = 0;
                const std::vector<uint32_t> words = wordsOf(bd);
                for (uint32_t y = 0; y < 25; ++y)
                    for (uint32_t x = 0; x < 30; ++x) {
                        // Maps a pixel of the file back to the 40 wide bitmap: file pixel (0, 0)
                        // is word 2 * 40 + 3 = 83.
                        uint32_t word = words[(y + 2) * 40 + x + 3];
                        uint32_t a = word >> 24;
                        // The unpremultiplying expected of the encoder, which truncates: colour 64
                        // at alpha 128 gives 64 * 256 / 128 = 128. A colour equal to its alpha
                        // gives 256 and is clamped to 255. Alpha 0 would divide by zero and alpha
                        // 255 needs no change, so both pass the colour through. Rounding here
                        // would no longer match exactly.
                        auto un = [a](uint32_t c) { return a == 0 || a == 255 ? c : std::min(255u, c * 256 / a); };
                        const uint8_t* p = &d.pixels[4 * (y * 30 + x)];
                        // Counts bad pixels, so that a broken encoder gives one failure with a
                        // number and not hundreds of messages.
                        wrong += p[0] != un((word >> 16) & 0xff) || p[1] != un((word >> 8) & 0xff) || p[2] != un(word & 0xff)
                            || p[3] != a;
                    }
                EXPECT_EQ(wrong, 0);
            }
    });
}

TEST(BitmapDataEncode, JpegEqualsCjpegOfTheSameRgbBytes)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const int width = 45, height = 29;
        for (bool transparent : { false, true }) {
            Atom bd = bitmapData(w, width, height, transparent, 0);
            paint(w, bd, width, height);
            // The PPM of the stored colour bytes (premultiplied: over black).
            const std::vector<uint32_t> words = wordsOf(bd);
            std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
            // Alpha is dropped and the colours are not divided by it. The words run row by row
            // from the top, which is the order a binary PPM wants.
            for (uint32_t word : words) {
                ppm.push_back(char((word >> 16) & 0xff));
                ppm.push_back(char((word >> 8) & 0xff));
                ppm.push_back(char(word & 0xff));
            }
            const std::string path = imagetest::tempPath("encode.ppm");
            imagetest::writeFile(path, Bytes(ppm.begin(), ppm.end()));
            // Both ends of the quality range are included, since a different clamping or scaling
            // of the tables would show there first.
            for (int quality : { 0, 50, 80, 100 }) {
                SCOPED_TRACE(testing::Message() << "quality " << quality << (transparent ? " transparent" : ""));
                // The rectangle covers the whole bitmap because the PPM given to cjpeg holds all
                // of it.
                Atom out = w.call(bd, "encode", { rectangle(w, 0, 0, width, height), jpegOptions(w, quality) });
                imagetest::ToolResult cjpeg = imagetest::runTool("cjpeg -quality " + std::to_string(quality) + " '" + path + "'");
                ASSERT_TRUE(cjpeg.ran);
                // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the
                // full contents of both files.
                EXPECT_TRUE(bytesOf(out) == cjpeg.output) << bytesOf(out).size() << " vs " << cjpeg.output.size();
            }
        }
        // All alpha 0 comes out black.
        Atom clear = bitmapData(w, 16, 16, true, 0x00ffffff);
        // The fill has white colour bits under alpha 0. None of that white may reach the JPEG,
        // which has no alpha to hide it.
        Atom out = w.call(clear, "encode", { rectangle(w, 0, 0, 16, 16), jpegOptions(w, 90) });
        const std::string jpg = imagetest::tempPath("clear.jpg");
        imagetest::writeFile(jpg, bytesOf(out));
        imagetest::ToolResult djpeg = imagetest::runTool("djpeg -pnm '" + jpg + "'");
        imagetest::Pnm pnm;
        ASSERT_TRUE(djpeg.ran && imagetest::parsePnm(djpeg.output, pnm));
        // Only the colour bits are tested, as the alpha of a parsed PNM pixel says nothing about
        // the JPEG.
        EXPECT_TRUE(std::all_of(pnm.argb.begin(), pnm.argb.end(), [](uint32_t p) { return (p & 0xffffff) == 0; }));
    });
}

TEST(BitmapDataEncode, ArgumentErrorsAndTheOutputArray)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom bd = bitmapData(w, 10, 10, true, 0x80336699);
        Atom whole = rectangle(w, 0, 0, 10, 10);
        // Gives the error's class and number as text, or an empty string when the call succeeds,
        // so refusals and accepted calls are checked the same way.
        auto raised = [&](Atom rect, Atom compressor) {
            return w.raised([&] { w.call(bd, "encode", { rect, compressor }); });
        };
        // A rectangle wholly outside the 10 by 10 bitmap and one of zero width both leave no
        // pixels to encode, and both are refused with the same error.
        EXPECT_EQ(raised(rectangle(w, 20, 20, 5, 5), pngOptions(w, false)), "ArgumentError #2006");
        EXPECT_EQ(raised(rectangle(w, 2, 2, 0, 5), pngOptions(w, false)), "ArgumentError #2006");
        EXPECT_EQ(raised(qorex::kNullObjectAtom, pngOptions(w, false)), "TypeError #2007");
        EXPECT_EQ(raised(whole, qorex::kNullObjectAtom), "TypeError #2007");
        // false and 0 are not objects and fail like null. A plain Object does get past that check
        // and fails later, as an unknown kind of compressor, with a different error.
        EXPECT_EQ(raised(whole, qorex::kFalseAtom), "TypeError #2007");
        EXPECT_EQ(raised(whole, w.num(0)), "TypeError #2007");
        EXPECT_EQ(raised(whole, w.make("Object")), "ArgumentError #2004");
        // The limit is inclusive: 101 is refused by encode and 100 on the next line is accepted.
        EXPECT_EQ(raised(whole, jpegOptions(w, 101)), "RangeError #2006");
        EXPECT_EQ(raised(whole, jpegOptions(w, 100)), "");

        // Into a given array at its position 3: the same array comes back.
        Atom array = w.make("zolvo.utils.ByteArray");
        bufferOf(array).write("abcdef", 6);
        // The position decides where the output starts: "abc" must survive, while "def" is
        // overwritten by the first bytes of the PNG.
        bufferOf(array).setPosition(3);
        Atom out = w.call(bd, "encode", { whole, pngOptions(w, true), array });
        EXPECT_EQ(out, array);
        const Bytes bytes = bytesOf(array);
        // Guards the iterators below, which reach up to byte 11: three kept bytes and the eight of
        // the PNG signature.
        ASSERT_GT(bytes.size(), 11u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "abc");
        EXPECT_EQ((Bytes(bytes.begin() + 3, bytes.begin() + 11)), (Bytes { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }));
        EXPECT_EQ(bufferOf(array).getPosition(), bytes.size());
        // Decoding from byte 3 shows that the rest of the file is intact behind the kept prefix,
        // not just its signature.
        Rgba d = decodePng(Bytes(bytes.begin() + 3, bytes.end()));
        EXPECT_EQ(d.width, 10u);

        // A shareable array is refused.
        Atom shared = w.make("zolvo.utils.ByteArray");
        w.set(shared, "shareable", qorex::kTrueAtom);
        // The array is refused for being marked shareable; the bitmap, rectangle and options are
        // ones that encode accepts.
        EXPECT_EQ(w.raised([&] { w.call(bd, "encode", { whole, pngOptions(w, false), shared }); }), "ArgumentError #3735");

        // A store wider than 65500 pixels cannot be a JPEG.
        Atom wide = bitmapData(w, 65501, 1, false, 0xff000000);
        // The rectangle is just 10 pixels wide, so it is the width of the bitmap that counts and
        // not that of the encoded part. The next line encodes the same rectangle as PNG without an
        // error, which ties the limit to JPEG.
        EXPECT_EQ(w.raised([&] { w.call(wide, "encode", { rectangle(w, 0, 0, 10, 1), jpegOptions(w, 80) }); }), "Error #3699");
        EXPECT_EQ(w.raised([&] { w.call(wide, "encode", { rectangle(w, 0, 0, 10, 1), pngOptions(w, false) }); }), "");
    });
}

// JxrDecApp's pixels of a file in its own format (24bppBGR or 32bppPBGRA,
// written as a BMP of 24 or 32 bits) as 0xAARRGGBB words.
std::vector<uint32_t> jxrDecApp(const Bytes& file, uint32_t w, uint32_t h)
{
    const std::string in = imagetest::tempPath("encoded.jxr"), out = imagetest::tempPath("decoded.bmp");
    imagetest::writeFile(in, file);
    // A failed run is recorded but does not stop here. The size checks below then return an empty
    // vector, which differs from any expected picture.
    EXPECT_TRUE(imagetest::runTool("JxrDecApp -i '" + in + "' -o '" + out + "' >/dev/null 2>&1").ran);
    const Bytes d = imagetest::readFile(out);
    // Both files go once the output is read, so no old picture is left behind to be taken for a
    // later result.
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::vector<uint32_t> pixels;
    // 54 bytes are the BMP file header of 14 and the info header of 40; the fields read below lie
    // within them.
    if (d.size() < 54)
        return pixels;
    // The pixel offset is stored little endian at byte 10. The top byte is cast first because
    // shifting it by 24 as an int could run into the sign bit.
    const uint32_t offset = d[10] | d[11] << 8 | d[12] << 16 | uint32_t(d[13]) << 24;
    const uint32_t bits = d[28];
    // BMP rows are padded to a multiple of four bytes: 41 pixels of 24 bits take 123 bytes and are
    // stored in 124.
    const uint32_t rowBytes = (w * bits / 8 + 3) & ~3u;
    if (d.size() < offset + size_t(rowBytes) * h)
        return pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // BMP rows run from the bottom up, so row 0 of the picture is the last one in the
            // file.
            const uint8_t* p = &d[offset + (h - 1 - y) * rowBytes + x * bits / 8];
            // Bytes come as blue, green, red and, at 32 bits, alpha. A 24 bit file has no alpha,
            // so 0xff is put in to match the words of an opaque bitmap.
            pixels.push_back(uint32_t(bits == 32 ? p[3] : 0xff) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    return pixels;
}

// The words of 'rect' of a bitmap.
std::vector<uint32_t> wordsIn(Atom bd, int x0, int y0, int w, int h)
{
    // Nothing is clipped, so the rectangle must lie inside the bitmap. Each row is fetched on its
    // own, which makes no assumption about the spacing of rows in the store.
    BitmapDataImpl* b = engineOf(bd);
    std::vector<uint32_t> out;
    for (int y = y0; y < y0 + h; ++y)
        out.insert(out.end(), b->row(y) + x0, b->row(y) + x0 + w);
    return out;
}

TEST(BitmapDataEncode, LosslessJpegXrDecodesToTheStoredWords)
{
    DisplayWorld::run([](DisplayWorld& w) {
        for (bool transparent : { true, false }) {
            SCOPED_TRACE(transparent ? "transparent" : "opaque");
            Atom bd = bitmapData(w, 53, 37, transparent, 0);
            paint(w, bd, 53, 37);
            // Quantization 0 is the lossless setting, which is why the words can be compared
            // exactly. 41 by 33 is no multiple of JPEG XR's 16 pixel macroblocks, so the right and
            // bottom ones are only partly filled.
            Atom out = w.call(bd, "encode", { rectangle(w, 4, 3, 41, 33), jxrOptions(w, 0, w.str("auto")) });
            const Bytes file = bytesOf(out);
            render::JxrContainer container;
            ASSERT_EQ(container.open(file.data(), file.size()), 0);
            EXPECT_EQ(container.pixelFormat(0), transparent ? render::JxrContainer::kFormat32bppPBGRA
                                                            : render::JxrContainer::kFormat24bppBGR);
            EXPECT_EQ(container.imageWidth(0), 41u);
            EXPECT_EQ(container.imageHeight(0), 33u);
            EXPECT_EQ(container.alphaOffset(0), 0u);   // alpha inside the codestream
            // The container's count may reach one byte past the file, as it is rounded up to even:
            // a file of 1001 bytes gives an end of 1002.
            EXPECT_EQ(container.imageOffset(0) + container.imageByteCount(0), (file.size() + 1) & ~size_t(1));
            const std::vector<uint32_t> expected = wordsIn(bd, 4, 3, 41, 33);
            EXPECT_TRUE(jxrDecApp(file, 41, 33) == expected);
            // The opaque file is also read back by the project's own decoder, so encoder and
            // decoder are checked against each other as well as against JxrDecApp.
            if (!transparent) {
                render::JxrImage back;
                ASSERT_EQ(render::decodeJxrImage(file.data(), file.size(), back), 0);
                EXPECT_TRUE(back.argb == expected);
            }
        }
    });
}

// The codestream of an opaque bitmap equals JxrEncApp's of the same RGB
// bytes with the quantizer the quantization maps to, 4:4:4 or 4:2:0, one
// level of overlap, spatial and sequential.
TEST(BitmapDataEncode, JpegXrCodestreamEqualsJxrEncAppAtTheMappedQuantizer)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const int width = 40, height = 24;
        Atom bd = bitmapData(w, width, height, false, 0);
        paint(w, bd, width, height);
        const std::vector<uint32_t> words = wordsOf(bd);
        std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (uint32_t word : words)
            ppm += { char(word >> 16 & 0xff), char(word >> 8 & 0xff), char(word & 0xff) };
        const std::string in = imagetest::tempPath("rgb.pnm"), ref = imagetest::tempPath("ref.jxr");
        imagetest::writeFile(in, Bytes(ppm.begin(), ppm.end()));
        // Cuts the image data out of a file, since the containers around it may differ. An
        // unreadable file or a range past its end gives an empty result. The sum is made in size_t
        // so that it cannot wrap at 32 bits.
        auto codestream = [](const Bytes& file) {
            render::JxrContainer c;
            if (c.open(file.data(), file.size()) != 0)
                return Bytes();
            const uint32_t at = c.imageOffset(0), n = c.imageByteCount(0);
            return at + size_t(n) <= file.size() ? Bytes(file.begin() + at, file.begin() + at + n) : Bytes();
        };
        // The cases sit on both sides of the mapping's jumps: 15 to 16 moves the quantizer from 30
        // to 34, and 48 to 49 from 66 to 69. Subsampling is JxrEncApp's -d number, 3 for 4:4:4, 2
        // for 4:2:2 and 1 for 4:2:0; "auto" is expected to act as 4:4:4 at quantization 16.
        const struct {
            int quantization;
            int quantizer;
            const char* space;
            int subsampling;
        } cases[] = {
            { 15, 30, "4:4:4", 3 }, { 16, 34, "auto", 3 }, { 48, 66, "4:2:2", 2 },
            { 49, 69, "4:2:0", 1 }, { 100, 120, "4:4:4", 3 }, { 1, 2, "4:2:0", 1 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "quantization " << c.quantization << " " << c.space);
            Atom out = w.call(bd, "encode", { rectangle(w, 0, 0, width, height), jxrOptions(w, c.quantization, w.str(c.space)) });
            ASSERT_TRUE(imagetest::runTool("JxrEncApp -i '" + in + "' -o '" + ref + "' -c 9 -q " + std::to_string(c.quantizer)
                                           + " -d " + std::to_string(c.subsampling) + " -l 1 -f -p >/dev/null 2>&1").ran);
            // The container counts the codestream's even end; JxrEncApp its last byte.
            const Bytes ours = codestream(bytesOf(out)), theirs = codestream(imagetest::readFile(ref));
            // Without this, two codestreams that both failed to parse would be empty and compare
            // equal.
            ASSERT_FALSE(theirs.empty());
            ASSERT_EQ(ours.size(), (theirs.size() + 1) & ~size_t(1));
            // Compares only the bytes JxrEncApp counts. When its length is odd, ours has one more
            // byte, which is left out.
            EXPECT_TRUE(Bytes(ours.begin(), ours.begin() + ptrdiff_t(theirs.size())) == theirs);
        }
        std::remove(in.c_str());
        std::remove(ref.c_str());
    });
}

TEST(BitmapDataEncode, JpegXrOptionsAndTheirErrors)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom defaults = w.make("JPEGXREncoderOptions");
        // The defaults are read back through script properties; the last check of this test also
        // encodes with them.
        EXPECT_EQ(w.number(defaults, "quantization"), 20);
        EXPECT_EQ(w.text(w.get(defaults, "colorSpace")), "auto");
        EXPECT_EQ(w.number(defaults, "trimFlexBits"), 0);

        Atom clear = bitmapData(w, 20, 20, true, 0x80336699);
        Atom opaque = bitmapData(w, 20, 20, false, 0xff336699);
        Atom whole = rectangle(w, 0, 0, 20, 20);
        auto raised = [&](Atom bd, Atom options) { return w.raised([&] { w.call(bd, "encode", { whole, options }); }); };
        // The options object takes the value 101; the error is expected from encode, whose call
        // alone is inside the checked lambda.
        EXPECT_EQ(raised(opaque, jxrOptions(w, 101, w.str("auto"))), "RangeError #2006");
        EXPECT_EQ(raised(opaque, jxrOptions(w, 100, qorex::kNullObjectAtom)), "TypeError #2007");
        EXPECT_EQ(raised(opaque, jxrOptions(w, 100, w.str("4:1:1"))), "ArgumentError #2004");
        // Colour space names are matched by exact case: "auto" is valid and "AUTO" is as unknown
        // as "4:1:1".
        EXPECT_EQ(raised(opaque, jxrOptions(w, 100, w.str("AUTO"))), "ArgumentError #2004");
        // 256 is outside the option's own range and gives a RangeError, while 20 further down
        // passes that check and fails only in the coder, with another error.
        EXPECT_EQ(raised(opaque, jxrOptions(w, 10, w.str("4:2:0"), 256)), "RangeError #2006");
        // The coder takes at most 15 flexbits to trim; a transparent bitmap trims none.
        EXPECT_EQ(raised(opaque, jxrOptions(w, 10, w.str("4:2:0"), 20)), "Error #3699");
        EXPECT_EQ(raised(opaque, jxrOptions(w, 10, w.str("4:2:0"), 15)), "");
        EXPECT_EQ(raised(clear, jxrOptions(w, 10, w.str("4:2:0"), 20)), "");
        EXPECT_EQ(raised(clear, defaults), "");
    });
}

} // namespace
} // namespace coreplayer::test
