/*
 * Turns a decoded YUV picture into 32-bit pixels, and renumbers its colour space for planes that
 * take decoded frames. Both public functions choose through matrixOf, so they agree on the matrix
 * of a picture.
 */
#include "media/video/platform/PictureConversion.h"

#include "render/bitmaps/core/YuvMatrix.h"

namespace media::video::platform {

namespace {

render::YuvMatrixKind matrixOf(int32_t colourSpace)
{
    switch (colourSpace) {
    case 1:
        return render::YuvMatrixKind::Bt709;
    case 4:
        return render::YuvMatrixKind::Fcc;
    case 7:
        return render::YuvMatrixKind::Smpte240M;
    // Every other number, an unspecified one included, reads as BT.601.
    default:
        return render::YuvMatrixKind::Bt601;
    }
}

} // namespace

int32_t matrixCodeOf(int32_t colourSpace)
{
    // Goes by the matrix because the two numberings differ: 7 becomes 2, and 4 becomes 3.
    switch (matrixOf(colourSpace)) {
    case render::YuvMatrixKind::Bt709:
        return 1;
    case render::YuvMatrixKind::Smpte240M:
        return 2;
    case render::YuvMatrixKind::Fcc:
        return 3;
    default:
        return 0;
    }
}

void convertPicture(const ::platform::VideoPicture& picture, uint8_t* destination, int32_t rowBytes)
{
    // One table a thread, rebuilt only when the matrix or range changes.
    static thread_local render::YuvConverter converter(render::YuvMatrixKind::Bt601, false);
    // Must come before converter.table() is taken below, as the thread's converter still holds the
    // previous picture's matrix and range.
    converter.update(matrixOf(picture.colourSpace), picture.fullRange);
    render::YuvConversion conversion {};
    for (int p = 0; p < 3; ++p) {
        // Borrowed pointers: the picture must stay alive until the rows are written.
        conversion.planes[p] = picture.planes[p].data();
        conversion.strides[p] = picture.strides[p];
    }
    conversion.width = picture.width;
    conversion.height = picture.height;
    conversion.table = &converter.table();
    render::yuvaRowsToRgb(destination, rowBytes, picture.width, conversion, 0, picture.height);
}

} // namespace media::video::platform
