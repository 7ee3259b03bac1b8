/*
 * Turns or mirrors a bitmap by working backwards from the result. imageRotatedToOrientation sizes
 * the new canvas, inverts the transform from imageToCanvas, and for each output pixel looks up the
 * source pixel under its centre. Working from the output side leaves no holes when the two scales
 * differ.
 */
#include "shell/controller/ImageOrientation.h"

#include "shell/controller/ViewTransform.h"

#include "render/bitmaps/core/SBitmapCore.h"

#include <cmath>
#include <cstring>

namespace shell {

// Defined here because the header only declares SBitmapCore, and unique_ptr needs the complete
// type to destroy it.
ShellImage::ShellImage() = default;
ShellImage::~ShellImage() = default;
ShellImage::ShellImage(ShellImage&&) noexcept = default;
ShellImage& ShellImage::operator=(ShellImage&&) noexcept = default;

double ShellImage::width() const { return bitmap ? bitmap->width() / double(scale) : 0; }
double ShellImage::height() const { return bitmap ? bitmap->height() / double(scale) : 0; }

namespace {

constexpr int32_t kFormat32 = 5;
// The angles as the single-precision values the drawing uses.
constexpr double kPi = double(3.1415927f);
constexpr double kHalfPi = double(1.5707964f);

// From the image's own coordinates (y up, the image in (0, 0, w, h)) to the
// canvas (top-left origin), both in points: the orientation's transform,
// then the flip to the canvas. Each step acts in the coordinates the steps
// after it left, as a drawing context's transform steps do.
ViewTransform imageToCanvas(int32_t orientation, double w, double h)
{
    // For 2, 3, 6 and 7 the canvas is h wide and w tall, so the flip mirrors x about h instead of
    // y. Traced for 2, an image point (x, y) lands at (h - y, w - x): the top left corner (0, h)
    // goes to (0, w), the canvas's bottom left.
    ViewTransform t;
    // The flip.
    if (orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7)
        t = t.scaled(-1, 1).translated(-h, 0);
    else
        t = t.scaled(1, -1).translated(0, -h);
    switch (orientation) {
    case 1: return t.translated(w, h).rotated(kPi);
    case 2: return t.translated(0, w).rotated(-kHalfPi);
    case 3: return t.translated(h, 0).rotated(kHalfPi);
    case 4: return t.translated(w, 0).scaled(-1, 1);
    case 5: return t.translated(0, h).scaled(1, -1);
    case 6: return t.translated(h, w).scaled(-1, 1).rotated(-kHalfPi);
    case 7: return t.scaled(-1, 1).rotated(kHalfPi);
    default: return t;
    }
}

} // namespace

std::shared_ptr<ShellImage> imageRotatedToOrientation(const std::shared_ptr<ShellImage>& image, int32_t orientation,
    float screenScale)
{
    // Comes before the checks, so the same object is returned, at its own scale and whatever its
    // format; a null image comes back null.
    if (orientation == 0)
        return image;
    if (orientation < 0 || orientation > 7 || !image || !image->bitmap || screenScale <= 0)
        return nullptr;
    render::SBitmapCore& source = *image->bitmap;
    if (source.format() != kFormat32)
        return nullptr;
    const double w = image->width();
    const double h = image->height();
    const bool turned = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    // An image of 320 by 480 points turned for a screen scale of 2 gives 960 by 640 pixels.
    const int32_t outWidth = int32_t(std::lround((turned ? h : w) * screenScale));
    const int32_t outHeight = int32_t(std::lround((turned ? w : h) * screenScale));

    ViewTransform canvasToImage;
    if (!imageToCanvas(orientation, w, h).invert(canvasToImage))
        return nullptr;

    auto result = std::make_shared<ShellImage>();
    result->bitmap = std::make_unique<render::SBitmapCore>();
    result->scale = screenScale;
    if (!result->bitmap->setup(kFormat32, outWidth, outHeight, nullptr, false, true))
        return nullptr;

    // The pointers are fetched only once both bitmaps are locked. Every failure return lies above,
    // so each lock meets its unlock.
    source.lockBits(false);
    result->bitmap->lockBits(true);
    const uint8_t* in = source.getBits();
    uint8_t* out = result->bitmap->getBits();
    const int32_t inWidth = source.width();
    const int32_t inHeight = source.height();
    for (int32_t row = 0; row < outHeight; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(out + size_t(row) * result->bitmap->rowBytes());
        for (int32_t col = 0; col < outWidth; ++col) {
            // The half pixel aims at the centre, which keeps the floor below from slipping to a
            // neighbour through the small error of the rounded angles. For a 2 by 1 image at scale
            // 1 and orientation 1, column 0 has its centre at 0.5, maps back to 1.5 and reads
            // source column 1.
            const ViewPointF at = canvasToImage.apply(ViewPointF {(col + 0.5) / screenScale, (row + 0.5) / screenScale});
            const double sourceCol = std::floor(at.x * image->scale);
            // Image y runs upwards while rows are stored from the top, hence h - y.
            const double sourceRow = std::floor((h - at.y) * image->scale);
            uint32_t pixel = 0;
            // Rounding the output size up can put a centre past the edge: 5 pixels at scale 2 are
            // 2.5 points, so 3 columns at screen scale 1, and under orientation 5 the last reads
            // column 5. Such pixels stay 0, transparent. The test also precedes the casts to
            // size_t, which cannot take negative values.
            if (sourceCol >= 0 && sourceCol < inWidth && sourceRow >= 0 && sourceRow < inHeight)
                std::memcpy(&pixel, in + size_t(sourceRow) * source.rowBytes() + 4 * size_t(sourceCol), 4);
            line[col] = pixel;
        }
    }
    result->bitmap->unlockBits();
    source.unlockBits();
    return result;
}

} // namespace shell
