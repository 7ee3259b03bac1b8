#pragma once
// The movie a loaded image becomes: it defines the image as bitmap 1 and
// shows it on its single frame. With a Loader the bitmap is placed as a
// bitmap shape; without one a shape filled with the bitmap is placed.

#include <cstdint>
#include <vector>

namespace coreplayer {

enum class ImageMovieType : int32_t { Mp3Sound = 0, Jpeg = 1, Png = 2, Gif = 3, JpegXr = 4, Qtf = 5 };

struct ImageMovieShape {
    ImageMovieType type = ImageMovieType::Jpeg;
    int32_t widthTwips = 0;
    int32_t heightTwips = 0;
    // The loading movie's version.
    int32_t version = 0;
    bool withLoader = false;
    // The Loader's JPEG deblocking strength.
    double deblocking = 0;
};

// The version byte: with a Loader at least 9; without, 'version' from 7 on, else 6.
int32_t imageMovieVersion(int32_t version, bool withLoader);
std::vector<uint8_t> writeImageMovie(const uint8_t* image, int32_t length, const ImageMovieShape& shape);

} // namespace coreplayer
