#pragma once
// The error ids the 3D script classes raise themselves (the core's own
// checks raise theirs through the environment).

#include <cstdint>

namespace coreplayer::context3d_errors {

constexpr int32_t kDisposed = 3694;             // Error: disposed by an earlier dispose()
constexpr int32_t kInvalidParameter = 2004;     // Error
constexpr int32_t kBufferTooBig = 3670;         // ArgumentError
constexpr int32_t kBufferZeroSize = 3671;       // ArgumentError
constexpr int32_t kBufferCreationFailed = 3672; // ArgumentError
constexpr int32_t kTextureSizeZero = 3681;      // ArgumentError
constexpr int32_t kNotPowerOfTwo = 3682;        // ArgumentError
constexpr int32_t kTextureTooBig = 3683;        // ArgumentError, %1 the maximum
constexpr int32_t kTextureCreationFailed = 3684;// Error
constexpr int32_t kResourceLimit = 3691;        // Error
constexpr int32_t kCubeTooBig = 3705;           // ArgumentError
constexpr int32_t kStreamingLevels = 3711;      // ArgumentError
constexpr int32_t kCompressedTooSmall = 3745;   // ArgumentError
constexpr int32_t kFormatNotInProfile = 3759;   // ArgumentError
constexpr int32_t kRectangleFormat = 3762;      // ArgumentError
constexpr int32_t kRectangleNeedsBaseline = 3765; // Error, content below version 30
constexpr int32_t kRectangleTooBig = 3766;      // ArgumentError, %1 the maximum
constexpr int32_t kRectangleNeedsBaselineNew = 3782; // Error, content from version 30
constexpr int32_t kInstancesPerElement = 3784;  // Error
constexpr int32_t kNeedsStandardExtended = 3787;// Error
constexpr int32_t kNullParameter = 2007;       // TypeError, %1 the parameter
constexpr int32_t kInvalidBitmapData = 2015;   // ArgumentError
constexpr int32_t kBadInputSize = 3669;        // RangeError
constexpr int32_t kMipLevelTooLarge = 3674;    // ArgumentError
constexpr int32_t kTextureFormatMismatch = 3675; // ArgumentError
constexpr int32_t kTextureDecodingFailed = 3677; // ArgumentError (RangeError on a length overflow)
constexpr int32_t kCubeSide = 3673;            // ArgumentError
constexpr int32_t kTextureNotSquare = 3678;    // ArgumentError
constexpr int32_t kTextureSizeMismatch = 3679; // ArgumentError
constexpr int32_t kNeedsStandardProfile = 3724;       // ArgumentError, content below version 30
constexpr int32_t kNeedsStandardProfileNew = 3779;    // ArgumentError, content from version 30
constexpr int32_t kColorOutputIndex = 3770;   // ArgumentError
constexpr int32_t kSurfaceSelector2D = 3771;  // ArgumentError
constexpr int32_t kSurfaceSelectorCube = 3772; // ArgumentError
constexpr int32_t kSurfaceSelectorRectangle = 3773; // ArgumentError
constexpr int32_t kProgramTooShort = 3615;      // ArgumentError
constexpr int32_t kProgramsLittleEndian = 3612; // ArgumentError

} // namespace coreplayer::context3d_errors
